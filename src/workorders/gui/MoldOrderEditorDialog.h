#pragma once

#include "workorders/MoldOrder.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin {

class AppContext;

// 编辑模具单: the mould order of one sales order, created first when it is missing.
class MoldOrderEditorDialog : public QDialog
{
public:
    // Runs the dialog; true only when OK was pressed and the store took the change.
    static bool edit(QWidget* parent, AppContext& ctx, qint64 orderId);

private:
    MoldOrderEditorDialog(const MoldOrder& order, QWidget* parent);
    MoldOrder edited() const;

    struct LineField
    {
        QString MoldOrder::*field;
        QLineEdit* edit;
    };
    struct FlagField
    {
        bool MoldOrder::*field;
        QCheckBox* box;
    };

    MoldOrder order_;
    QList<LineField> lines_;
    QList<FlagField> flags_;
    QComboBox* speed_ = nullptr;
    QComboBox* cap_ = nullptr;
    QPlainTextEdit* remarks_ = nullptr;
};

} // namespace tavrin
