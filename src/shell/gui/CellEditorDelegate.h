#pragma once

#include <QStyledItemDelegate>

namespace tavrin {

// The delegate of a table edited in place. Its editors take the whole cell: the style sheet's
// item padding would otherwise leave them the text's strip of the cell, and their own minimum
// height would push them over the next row.
class CellEditorDelegate : public QStyledItemDelegate
{
public:
    explicit CellEditorDelegate(QObject* parent = nullptr);

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace tavrin
