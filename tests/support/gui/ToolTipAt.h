#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace tavrin::test {

// The tooltip `widget` shows when the mouse rests at `at` (a help event, as the window system
// brings it), or empty when it shows none. The tooltip is hidden again before returning.
QString toolTipAt(QWidget* widget, const QPoint& at);

} // namespace tavrin::test
