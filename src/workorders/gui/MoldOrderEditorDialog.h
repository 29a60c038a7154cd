#pragma once

#include "common/KeptValue.h"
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
    // shownBrand: what 品牌 shows for a blank stored brand.
    MoldOrderEditorDialog(const MoldOrder& order, const QString& shownBrand, QWidget* parent);
    // The record with what the user changed; a field left as shown keeps its stored text
    // (a blank brand or material behind its shown default, a speed or cap the lists lack).
    MoldOrder edited() const;

    struct LineField
    {
        QString MoldOrder::*field;
        QLineEdit* edit;
        KeptValue<QString> kept;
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
    KeptValue<QString> speedKept_;
    KeptValue<QString> capKept_;
    KeptValue<QString> remarksKept_;
};

} // namespace tavrin
