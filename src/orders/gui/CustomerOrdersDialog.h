#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

namespace tavrin {

class AppContext;
class UndoToast;

// All orders of one customer with their totals; adds, edits and deletes them. A deletion
// takes the order's work and mould orders with it and can be taken back from the toast.
class CustomerOrdersDialog : public QDialog
{
public:
    CustomerOrdersDialog(AppContext& context, qint64 customerId, QWidget* parent = nullptr);
    ~CustomerOrdersDialog() override;

    void reload();
    void addOrder();
    void editSelected();
    void deleteSelected();
    qint64 selectedOrderId() const;

private:
    void undoDeletion(const QString& token);

    AppContext& context_;
    qint64 customerId_;
    QLabel* caption_ = nullptr;
    QLabel* totals_ = nullptr;
    QTableWidget* table_ = nullptr;
    UndoToast* toast_ = nullptr;
};

} // namespace tavrin
