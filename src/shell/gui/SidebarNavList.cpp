#include "shell/gui/SidebarNavList.h"

#include <QKeyEvent>

namespace tavrin {

SidebarNavList::SidebarNavList(QWidget* parent)
    : QListWidget(parent)
{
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

} // namespace tavrin
