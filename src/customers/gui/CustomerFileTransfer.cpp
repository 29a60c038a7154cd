/*
 * Runs the customer export and import from the choice of a file to the closing message box, as two
 * free functions that keep no state between calls. Each asks its questions first and returns if
 * the user backs out, then hands the path to the export or import code under a TransferProgress,
 * and reports once that progress object is gone. The chosen file type picks the export branch. The
 * import mode decides whether a confirmation and a password stand before any data is touched.
 */
#include "customers/gui/CustomerFileTransfer.h"

#include "app/AppContext.h"
#include "customers/CustomerExport.h"
#include "customers/CustomerImport.h"
#include "customers/gui/CustomerImportOptionsDialog.h"
#include "customers/gui/TransferProgress.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/UserPrompts.h"

namespace tavrin {

void runCustomerExport(AppContext& context, QWidget* parent, const CustomerQuery& filter)
{
    const QString csv = QStringLiteral("CSV (*.csv)");
    QString chosenType;
    const QString path = chooseSaveFile(parent, QStringLiteral("导出客户"), QStringLiteral("customers.xlsx"),
                                        QStringLiteral("Excel (*.xlsx);;") + csv, &chosenType);
    if (path.isEmpty())
        return;
    QString error;
    // Compared with the very string that went into the dialog's type list. Any other type, an
    // empty one included, takes the workbook path below, whatever extension the path has.
    if (chosenType == csv) {
        int written = 0;
        bool ok = false;
        {
            // The inner block destroys the progress object before a message box opens. The
            // callback holds it by reference, so it must not be kept after the export call
            // returns.
            TransferProgress progress(parent, QStringLiteral("导出客户"));
            ok = exportCustomersCsv(context, filter, path, &written, &error,
                                    [&progress](const QString& step, int done, int total) { progress.step(step, done, total); });
        }
        if (!ok) {
            showWarning(parent, QStringLiteral("导出失败"), error.isEmpty() ? QStringLiteral("无法写入文件。") : error);
            return;
        }
        showInformation(parent, QStringLiteral("导出完成"), QStringLiteral("已导出 %1 条客户（CSV）。").arg(written));
        return;
    }
    bool ok = false;
    {
        TransferProgress progress(parent, QStringLiteral("导出客户"));
        ok = exportCustomersWorkbook(context, path, &error,
                                     [&progress](const QString& step, int done, int total) { progress.step(step, done, total); });
    }
    if (!ok) {
        showWarning(parent, QStringLiteral("导出失败"), error.isEmpty() ? QStringLiteral("导出失败") : error);
        return;
    }
    showInformation(parent, QStringLiteral("导出完成"), QStringLiteral("已导出客户与跟进记录到 Excel。"));
}

void runCustomerImport(AppContext& context, QWidget* parent, const std::function<void()>& reload)
{
    const QString path = chooseOpenFile(parent, QStringLiteral("导入客户"), QString(),
                                        QStringLiteral("表格 (*.xlsx *.csv);;Excel (*.xlsx);;CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString mode;
    QString policy;
    {
        CustomerImportOptionsDialog options(parent);
        if (options.exec() != QDialog::Accepted)
            return;
        // Copied out here, as the dialog is gone at the end of the block.
        mode = options.mode();
        policy = options.policy();
    }
    if (mode == QLatin1String("full")) {
        if (askQuestion(parent, QStringLiteral("确认全新导入"),
                        QStringLiteral("即将清空现有客户及关联数据，再写入表格。此操作不可撤销，确定继续？"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
        // Clearing the book is a deletion of every customer: it needs the same right as one.
        if (!context.settings
            || !requireAccessPassword(*context.settings, parent, QStringLiteral("删除客户需要验证")))
            return;
    }
    CustomerImportResult result;
    {
        TransferProgress progress(parent, QStringLiteral("导入客户"));
        // Gives the user something to see before the first callback; no count is known yet, hence
        // 0 of 0.
        progress.step(QStringLiteral("正在读取文件…"), 0, 0);
        result = importCustomersFile(context, path, mode, policy, [&progress](int done, int total) {
            progress.step(QStringLiteral("正在导入客户…"), done, total);
        });
    }
    // An empty std::function is allowed and skips the refresh; calling one would throw.
    if (reload)
        reload();
    if (!result.ok) {
        showWarning(parent, QStringLiteral("导入失败"), result.error.isEmpty() ? QStringLiteral("导入失败") : result.error);
        return;
    }
    // Fills %5 below. With 3 customers cleared it adds a tail naming 3; with none it is empty and
    // the sentence ends after the fourth count.
    const QString cleared = result.cleared > 0 ? QStringLiteral("；已清空原有 %1 户").arg(result.cleared) : QString();
    showInformation(parent, QStringLiteral("导入完成"),
                    QStringLiteral("新增 %1，覆盖 %2，跳过同名 %3，空公司跳过 %4%5")
                        .arg(result.added)
                        .arg(result.overwritten)
                        .arg(result.skippedSameName)
                        .arg(result.skippedEmptyCompany)
                        .arg(cleared));
}

} // namespace tavrin
