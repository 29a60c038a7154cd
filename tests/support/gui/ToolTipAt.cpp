/*
 * Sends a synthetic help event and reads the answer from QToolTip's global state.
 */
#include "support/gui/ToolTipAt.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace tavrin::test {

QString toolTipAt(QWidget* widget, const QPoint& at)
{
    // A tip left from earlier would otherwise be read as this one.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return shown;
}

} // namespace tavrin::test
