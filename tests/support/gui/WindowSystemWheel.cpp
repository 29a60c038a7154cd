/*
 * Injects a wheel turn through Qt's platform interface and flushes it before returning.
 */
#include "support/gui/WindowSystemWheel.h"

#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace tavrin::test {

void turnWheelOver(QWidget* widget, int notches)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    // A window not yet created natively has no handle, so nothing is sent.
    if (!window)
        return;
    const QPoint local = widget->mapTo(top, widget->rect().center());
    const QPoint global = top->mapToGlobal(local);
    // Angle deltas use 120 per notch: -2 notches give -240.
    QWindowSystemInterface::handleWheelEvent(window, QPointF(local), QPointF(global), QPoint(),
                                             QPoint(0, 120 * notches), Qt::NoModifier);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace tavrin::test
