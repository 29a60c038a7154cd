#include "shell/gui/SidebarNavList.h"

#include <QKeyEvent>

namespace tavrin {

SidebarNavList::SidebarNavList(QWidget* parent)
    : QListWidget(parent)
{
}

bool SidebarNavList::event(QEvent* event)
{
    // Rows laid out before the list was polished (asked for their place while it was being
    // filled) have the sizes of an unstyled item, and Qt keeps their places until the next
    // layout: lay them out again with the style sheet's sizes.
    if (event->type() == QEvent::Polish)
        scheduleDelayedItemsLayout();
    return QListWidget::event(event);
}

void SidebarNavList::updateGeometries()
{
    QListWidget::updateGeometries();
    emit rowsLaidOut();
}

void SidebarNavList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QListWidgetItem* item = currentItem())
            emit currentTriggeredByKey(item);
        event->accept();
        return;
    }
    QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    QListWidgetItem* after = currentItem();
    if (after && after != before)
        emit currentMovedByKey(after);
}

QModelIndex SidebarNavList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex index = QListWidget::moveCursor(action, modifiers);
    if (!index.isValid() || (model()->flags(index) & Qt::ItemIsEnabled))
        return index;
    // Towards the row the key started from: down after Home and Page Up, up after End and Page Down.
    const bool down = action == MoveHome || action == MovePageUp;
    const bool up = action == MoveEnd || action == MovePageDown;
    if (!down && !up)
        return currentIndex();
    for (int row = index.row(); row >= 0 && row < count(); row += down ? 1 : -1) {
        const QModelIndex candidate = model()->index(row, 0, rootIndex());
        if (model()->flags(candidate) & Qt::ItemIsEnabled)
            return candidate;
    }
    return currentIndex();
}

} // namespace tavrin
