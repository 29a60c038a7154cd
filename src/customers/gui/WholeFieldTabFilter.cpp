#include "customers/gui/WholeFieldTabFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tavrin {

void WholeFieldTabFilter::install(QWidget* field)
{
    field->installEventFilter(new WholeFieldTabFilter(field));
}

bool WholeFieldTabFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || field->isWindow() || !field->parentWidget())
        return false;
    // The parent moves the focus along the window's chain as it does from any other field
    // (and a scroll area on the way shows the field that gets it).
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(field->parentWidget(), &copy);
    return true;
}

} // namespace tavrin
