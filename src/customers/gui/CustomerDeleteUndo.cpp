#include "customers/gui/CustomerDeleteUndo.h"

#include "app/AppContext.h"
#include "shell/gui/MainWindow.h"

#include <QWidget>

namespace tavrin {

std::function<void()> undoToastExtendCallback(AppContext& context, const QString& token)
{
    return [&context, token] {
        // After a book switch the context holds another book's services, or none.
        if (context.deleteUndo)
            context.deleteUndo->extendUndoWindow(token, kCustomerUndoToastMs);
    };
}

MainWindow* owningMainWindow(const QWidget* widget)
{
    return widget ? qobject_cast<MainWindow*>(widget->window()) : nullptr;
}

} // namespace tavrin
