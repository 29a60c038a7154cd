#pragma once

#include "common/KeptValue.h"
#include "workorders/WorkOrder.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace tavrin {

class AppContext;

// 编辑工作单: the form of one work order with its equipment table.
class WorkOrderEditorDialog : public QDialog
{
public:
    // Runs the dialog; true only when OK was pressed and the store took the change.
    static bool edit(QWidget* parent, AppContext& ctx, qint64 workOrderId);

private:
    WorkOrderEditorDialog(const WorkOrder& order, QWidget* parent);
    // The record with what the user changed; every field left as shown keeps its stored text
    // (a date with its time of day, a blank field behind its shown default, untrimmed text).
    WorkOrder edited() const;

    struct LineField
    {
        QString WorkOrder::*field;
        QLineEdit* edit;
        KeptValue<QString> kept;
    };

    WorkOrder order_;
    QList<LineField> lines_;
    QPlainTextEdit* mainConfig_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QTableWidget* items_ = nullptr;
    KeptValue<QString> mainConfigKept_;
    KeptValue<QString> notesKept_;
    KeptValue<QString> itemsKept_;
};

} // namespace tavrin
