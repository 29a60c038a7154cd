#include "shell/gui/WheelGuard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace tavrin {

namespace {

bool isBox(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// Qt hands the focus to a wheel-focus widget under the pointer before any filter sees the
// wheel; such a box keeps the click and Tab focus alone.
void dropWheelFocus(QWidget* widget)
{
    if (widget && isBox(widget) && widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

bool passesOver(const QObject* object)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(object))
        return !combo->view() || !combo->view()->isVisible(); // an open list takes the wheel
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(object))
        return !box->hasFocus();
    return false;
}

} // namespace

WheelGuard::WheelGuard(QObject* parent)
    : QObject(parent)
{
    for (QWidget* widget : QApplication::allWidgets())
        dropWheelFocus(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish) {
        dropWheelFocus(qobject_cast<QWidget*>(watched));
        return false;
    }
    if (event->type() != QEvent::Wheel || !passesOver(watched))
        return false;
    // Only a scroll area of the box's own window: a dialog's parent chain goes on into the page
    // behind it, which must not move under a modal window.
    const auto nextUp = [](QWidget* w) { return w->isWindow() ? nullptr : w->parentWidget(); };
    for (QWidget* up = nextUp(static_cast<QWidget*>(watched)); up; up = nextUp(up)) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            QCoreApplication::sendEvent(area->viewport(), event);
            break;
        }
    }
    return true;
}

} // namespace tavrin
