#pragma once

#include "storage/EquipmentLines.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace tavrin {

class AppContext;

// The equipment lines of one sales order, picked from the catalogue or typed. Edits a copy;
// the caller takes lines() after Accepted.
class OrderEquipmentDialog : public QDialog
{
    Q_OBJECT
public:
    OrderEquipmentDialog(AppContext& context, const QList<OrderEquipmentLine>& lines, QWidget* parent = nullptr);
    ~OrderEquipmentDialog() override;

    QList<OrderEquipmentLine> lines() const { return lines_; }

private:
    void addLine();
    void editSelected();
    void removeSelected();
    void refreshTable();
    int firstSelectedRow() const;
    // The line dialog: true when the line was confirmed and has a name or a model.
    bool editLine(OrderEquipmentLine& line);
    void fillFromCatalogue(QComboBox* choice, QLineEdit* name, QLineEdit* model, QLineEdit* unit);

    AppContext& context_;
    QList<OrderEquipmentLine> lines_;
    QTableWidget* table_ = nullptr;
};

} // namespace tavrin
