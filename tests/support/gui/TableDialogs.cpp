/*
 * Opens one of two table dialogs and runs a test step on its table while the dialog is up, then
 * rejects the dialog so that the opening call can return.
 */
#include "support/gui/TableDialogs.h"

#include "common/PaymentEntries.h"
#include "orders/gui/PaymentEntriesDialog.h"
#include "support/gui/WhenShown.h"
#include "workorders/gui/WorkOrderEditorDialog.h"

#include <QDialog>
#include <QTableWidget>

namespace tavrin::test {

void onTableDialog(const QString& title, QWidget* parent, AppContext& ctx, qint64 workOrderId,
                   const std::function<bool(QTableWidget*)>& step, std::source_location where)
{
    // Registered before the dialog opens, since exec does not return until the dialog is closed.
    // Returning false leaves the dialog open.
    whenShown(
        [title, step] {
            QDialog* dialog = shownDialog(title);
            auto* table = dialog ? dialog->findChild<QTableWidget*>() : nullptr;
            if (!table || !table->isVisible() || table->rowCount() < 3 || !step(table))
                return false;
            dialog->reject();
            return true;
        },
        title + QStringLiteral(" with a table of three rows or more"), kWaitLimitMs, where);
    if (title == QStringLiteral("收款明细")) {
        QList<PaymentEntry> entries;
        // For i = 3 this gives 3000.0, "2026-03-03" and "第3期".
        for (int i = 1; i <= 5; ++i)
            entries.append(PaymentEntry{1000.0 * i, QStringLiteral("2026-03-0%1").arg(i), QStringLiteral("第%1期").arg(i)});
        PaymentEntriesDialog(entries, QStringLiteral("元"), parent).exec();
    } else {
        // Any title other than the payment one leads here.
        WorkOrderEditorDialog::edit(parent, ctx, workOrderId);
    }
}

} // namespace tavrin::test
