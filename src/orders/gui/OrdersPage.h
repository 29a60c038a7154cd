#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QTableView;

namespace tavrin {

class AppContext;
class OrdersTableModel;

// 订单收款: the newest orders of all customers or of one, filtered by a search text and by
// payment state; adds, edits and deletes orders.
class OrdersPage : public QWidget
{
    Q_OBJECT
public:
    explicit OrdersPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void reloadCustomerFilter();
    void showUnreceived();
    void showForCustomer(qint64 customerId);
    void addOrder();
    void editSelected();
    void deleteSelected();
    void clearFilters();

signals:
    void navigateRequested(QString pageId);

private:
    AppContext& context_;
    QLineEdit* searchEdit_ = nullptr;
    QComboBox* paymentFilter_ = nullptr;
    QComboBox* customerFilter_ = nullptr;
    QTableView* table_ = nullptr;
    OrdersTableModel* model_ = nullptr;
};

} // namespace tavrin
