#pragma once

#include <QString>

#include <memory>

namespace tavrin {
class AppContext;
class CustomersPage;
class MainWindow;
} // namespace tavrin

namespace tavrin::test {

// A main window on `context`, shown at 1400×860 and exposed; null when it was not exposed.
std::unique_ptr<MainWindow> shownMainWindow(AppContext& context);
// Opens the customers page through its sidebar entry, as a user does; the page, or null when
// it did not become the shown page.
CustomersPage* openCustomersPage(MainWindow& window);
// Triggers the entry `text` of the customers page's 更多 menu; false when it has none.
bool triggerMoreMenuEntry(CustomersPage& page, const QString& text);

} // namespace tavrin::test
