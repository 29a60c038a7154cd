/*
 * Finds a sidebar item by the key in its user-role data and clicks its centre.
 */
#include "support/gui/NavEntry.h"

#include <QListWidget>
#include <QTest>

namespace tavrin::test {

bool clickNavEntry(QWidget* window, const QString& key)
{
    auto* list = window->findChild<QListWidget*>(QStringLiteral("navList"));
    if (!list)
        return false;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == key) {
            // Scrolling comes first because the item's rectangle is in viewport coordinates and
            // could otherwise lie outside the visible part.
            list->scrollToItem(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            return true;
        }
    return false;
}

} // namespace tavrin::test
