/*
 * Counts show and hide events through an event filter that returns false, so the watched widgets
 * still receive them.
 */
#include "support/gui/ShowHideCounter.h"

#include <QEvent>
#include <QWidget>

namespace tavrin::test {

void ShowHideCounter::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool ShowHideCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        ++count_;
    return false;
}

} // namespace tavrin::test
