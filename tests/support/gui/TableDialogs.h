#pragma once

#include <QString>

#include <functional>
#include <source_location>

class QTableWidget;
class QWidget;

namespace tavrin {
class AppContext;
}

namespace tavrin::test {

// The two dialogs whose tables are edited in place, as the program opens them over `parent`:
// "收款明细" with five payments, or "编辑工作单" for the work order `workOrderId` of `ctx`.
// `step` runs on the shown table (three rows or more) until it returns true; the dialog is then
// rejected. A dialog that never shows fails the test at `where` (see whenShown).
void onTableDialog(const QString& title, QWidget* parent, AppContext& ctx, qint64 workOrderId,
                   const std::function<bool(QTableWidget*)>& step,
                   std::source_location where = std::source_location::current());

} // namespace tavrin::test
