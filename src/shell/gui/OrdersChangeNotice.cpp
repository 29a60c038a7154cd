#include "shell/gui/OrdersChangeNotice.h"

#include <QMetaObject>
#include <QWidget>

namespace tavrin {

void notifyOrdersChanged(QWidget* from)
{
    if (!from)
        return;
    // A dialog is its own window: the window that matters is the one it was opened over.
    QWidget* anchor = (from->isWindow() && from->parentWidget()) ? from->parentWidget() : from;
    QWidget* top = anchor->window();
    if (!top || top->metaObject()->indexOfMethod("notifyOrdersChanged()") < 0)
        return;
    QMetaObject::invokeMethod(top, "notifyOrdersChanged");
}

} // namespace tavrin
