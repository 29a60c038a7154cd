/*
 * Drives the main window for tests of the customers page: the window is shown and exposed first,
 * then the page is opened by a sidebar click, and entries of its menu are triggered without
 * popping the menu up.
 */
#include "support/gui/CustomersWindow.h"

#include "customers/gui/CustomersPage.h"
#include "shell/gui/MainWindow.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/NavEntry.h"

#include <QMenu>
#include <QStackedWidget>
#include <QTest>

namespace tavrin::test {

std::unique_ptr<MainWindow> shownMainWindow(AppContext& context)
{
    auto window = std::make_unique<MainWindow>(context);
    window->resize(1400, 860);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

CustomersPage* openCustomersPage(MainWindow& window)
{
    auto* page = window.findChild<CustomersPage*>();
    if (!page || !clickNavEntry(&window, QStringLiteral("customers")))
        return nullptr;
    // A click that landed is not enough: the page must also have become the stack's current
    // widget.
    return window.findChild<QStackedWidget*>()->currentWidget() == page ? page : nullptr;
}

bool triggerMoreMenuEntry(CustomersPage& page, const QString& text)
{
    // Holding the menu here keeps it alive until trigger has returned.
    std::unique_ptr<QMenu> menu(page.buildMoreMenu());
    QAction* action = actionWithText(menu.get(), text);
    if (!action)
        return false;
    action->trigger();
    return true;
}

} // namespace tavrin::test
