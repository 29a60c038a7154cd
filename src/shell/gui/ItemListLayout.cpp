/*
 * Keeps a layout's items in an owned list and leaves their placing to subclasses.
 */
#include "shell/gui/ItemListLayout.h"

namespace tavrin {

ItemListLayout::ItemListLayout(QWidget* parent)
    : QLayout(parent)
{
}

ItemListLayout::~ItemListLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

int ItemListLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    // An index out of range gives null, which Qt takes as the end of the items.
    return items_.value(index, nullptr);
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    // From here on the caller owns the item.
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

} // namespace tavrin
