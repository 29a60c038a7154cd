/*
 * Lays an item view's editor over the cell's whole rectangle, option.rect, in place of the base
 * delegate's own geometry.
 */
#include "shell/gui/CellEditorDelegate.h"

#include <QWidget>

namespace tavrin {

CellEditorDelegate::CellEditorDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CellEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

} // namespace tavrin
