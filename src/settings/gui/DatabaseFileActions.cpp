/*
 * Carries out backup, restore, deal data alignment, database switch and data folder move for the
 * page that calls it. Blocking work runs behind a busy indicator that is gone before the result is
 * reported. Restore closes and reopens the book of the shared context and then restarts the
 * program, while switch and move register a new location and leave the change to the next start.
 * Each restart is preceded by endCloudUploadFirst(), which can call it off.
 */
#include "settings/gui/DatabaseFileActions.h"

#include "app/AppContext.h"
#include "platform/ApplicationRestart.h"
#include "settings/DataRepair.h"
#include "settings/DatabaseFileOps.h"
#include "settings/RegisteredBooks.h"
#include "settings/gui/CloudUploadStop.h"
#include "settings/gui/DatabasePickerDialog.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/OrdersChangeNotice.h"
#include "shell/gui/UserPrompts.h"
#include "storage/RuntimeLocation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <memory>

namespace tavrin {

namespace {

// A busy indicator for work that blocks the window; painted before the work starts.
std::unique_ptr<QProgressDialog> showBusy(QWidget* parent, const QString& text)
{
    // Minimum and maximum are both 0, which makes QProgressDialog show a moving bar without a
    // percentage. The caller owns the dialog, and its destruction takes the dialog off the screen.
    auto dialog = std::make_unique<QProgressDialog>(text, QString(), 0, 0, parent);
    dialog->setWindowTitle(QStringLiteral("请稍候"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setCancelButton(nullptr);
    dialog->show();
    // The work that follows blocks the event loop, so the dialog gets its chance to paint here.
    // User input is left out, so a click cannot start a second action in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return dialog;
}

// An empty book id counts as the company book, just like "main". The refusal is already shown
// here, so callers only have to return.
bool companyBookOpen(AppContext& context, QWidget* parent)
{
    if (context.paths.activeBookId.isEmpty() || context.paths.activeBookId == QLatin1String("main"))
        return true;
    showWarning(parent, QStringLiteral("提示"), QStringLiteral("请先切换到「公司帐套」再切换数据库/更改位置"));
    return false;
}

// The window the action runs in, when it runs in one.
MainWindow* mainWindowOf(QWidget* parent)
{
    // Null also when the top-level window is of another class, for example a dialog; callers have
    // to check the result.
    return parent ? qobject_cast<MainWindow*>(parent->window()) : nullptr;
}

// A restart leaves the book: a running upload ends first. False when the user keeps it.
bool restartLeavingTheBook(AppContext& context, QWidget* parent, const QString& action)
{
    // The restart is tried only once the upload is out of the way. False also covers a restart
    // that failed, so the caller's message has to fit both cases.
    return endCloudUploadFirst(context, parent, action) && platform::restartApplication();
}

} // namespace

DatabaseActionTexts backupPageTexts()
{
    DatabaseActionTexts t;
    t.alignQuestion = QStringLiteral(
        "将做两件事（不覆盖已有非空字段、不改已有订单金额）：\n1. 用订单回填客户概况里空的成交标的/时间/合同号；\n"
        "2. 扫描本机其它库，按合同号/公司名找回当前库缺失的订单。\n\n完成后请到「统计」点「本年」或「全部」查看汇总。是否继续？");
    t.moveTitle = QStringLiteral("确认更改数据库位置并重启");
    // %1 and %2 must both stay in this text: changeDataLocation() fills them with the present and
    // the new folder.
    t.moveQuestion = QStringLiteral(
        "当前位置：\n%1\n\n新位置：\n%2\n\n将保存当前数据并重启，在启动时复制数据库和同目录文件。\n"
        "原数据保留不删除。数据较多时迁移可能需要一些时间，请勿中断。\n\n是否继续？");
    t.moveNativePaths = true;
    t.moveLaterTitle = QStringLiteral("位置变更已保存");
    t.moveLaterText = QStringLiteral("请手动关闭并重新打开软件，下次启动时会迁移到新位置。\n当前会话仍使用原位置。");
    return t;
}

DatabaseActionTexts settingsPageTexts()
{
    DatabaseActionTexts t;
    t.alignQuestion = QStringLiteral(
        "将用订单回填空的客户成交字段，并扫描本机其它库找回缺失订单（不覆盖已有数据）。完成后请到统计点「本年/全部」。是否继续？");
    t.moveTitle = QStringLiteral("确认更改并重启");
    t.moveQuestion = QStringLiteral(
        "当前位置：\n%1\n\n新位置：\n%2\n\n将在下次启动时复制数据库及同目录文件到新位置（不删除原数据）。\n是否立即重启以开始迁移？");
    t.moveNativePaths = false;
    t.moveLaterTitle = QStringLiteral("已登记");
    t.moveLaterText = QStringLiteral("位置变更已保存。请手动关闭并重新打开软件以完成迁移。");
    return t;
}

void backupOpenBook(AppContext& context, QWidget* parent)
{
    const QString target = chooseSaveFile(parent, QStringLiteral("选择备份文件位置"),
                                          proposedBackupFileName(QDate::currentDate()),
                                          QStringLiteral("SQLite 数据库 (*.sqlite3);;所有文件 (*.*)"));
    // A cancelled choice and a context without an open database both end here; the handle is
    // dereferenced below.
    if (target.isEmpty() || !context.db)
        return;
    QString error;
    bool ok = false;
    {
        // The inner block ends the indicator before a message box opens; otherwise both would be
        // on screen together.
        const auto busy = showBusy(parent, QStringLiteral("正在备份数据库…"));
        ok = backupDatabase(context.db->handle(), target, &error);
    }
    if (ok)
        showInformation(parent, QStringLiteral("备份成功"), QStringLiteral("已备份到：\n%1").arg(QDir::toNativeSeparators(target)));
    else
        showWarning(parent, QStringLiteral("备份失败"), error);
}

// Everything up to the upload check runs with the book open, so each early return leaves it as it
// was. From close() on there is no return until openServices() has been tried, and only then are
// the two results sorted out: not reopened, reopened but not restored, or both done, which leads
// to the restart.
void restoreOpenBook(AppContext& context, QWidget* parent)
{
    const QString source = chooseOpenFile(parent, QStringLiteral("选择要恢复的备份文件"), QString(),
                                          QStringLiteral("SQLite 数据库 (*.sqlite3 *.db);;所有文件 (*.*)"));
    if (source.isEmpty())
        return;
    // An empty text means no objection. Asked before the confirmation, so the user is not made to
    // agree to a restore that cannot start.
    const QString problem = inspectRestoreSource(source);
    if (!problem.isEmpty()) {
        showWarning(parent, QStringLiteral("无法恢复"), QStringLiteral("%1\n当前数据库未做任何更改。").arg(problem));
        return;
    }
    if (!askYesNo(parent, QStringLiteral("确认恢复"),
                  QStringLiteral("恢复将覆盖当前数据库文件，是否继续？\n（恢复后软件将自动重启）")))
        return;
    // Comes after the confirmation, so declining the restore leaves a running upload alone.
    if (!endCloudUploadFirst(context, parent, QStringLiteral("恢复数据库")))
        return;

    // A copy made before close(), so the restore and the final message name the same file whatever
    // closing and reopening do to the context's paths.
    const QString databasePath = context.paths.databasePath;
    QString error;
    bool restored = false;
    QString reopenError;
    bool reopened = false;
    {
        const auto busy = showBusy(parent, QStringLiteral("正在恢复数据库…"));
        // No event is handled while the book is closed: nothing may reach it meanwhile.
        context.close();
        restored = restoreDatabaseFile(source, databasePath, &error);
        // Success or not, the program goes on with a working book until it restarts.
        reopened = context.openServices(&reopenError);
    }
    // Before any message box lets the window's timers run: everything of the window now
    // follows the reopened book (or, without one, stops reaching for it).
    MainWindow* window = mainWindowOf(parent);
    if (window)
        window->bindToReopenedBook();
    if (!reopened) {
        // The first part tells whether the file was replaced, the second why the book did not
        // open; both can matter, as a restored file may still fail to open.
        const QString text = (restored ? QStringLiteral("已恢复数据库文件。") : error)
            + QStringLiteral("\n\n无法重新打开数据库：%1\n程序将关闭，请重新打开软件。").arg(reopenError);
        showWarning(parent, restored ? QStringLiteral("请重新打开软件") : QStringLiteral("恢复失败"), text);
        // exit() only asks the event loop to end, and the code after it would still run; hence the
        // return.
        if (window)
            QCoreApplication::exit(1);
        return;
    }
    // The book was reopened, so the program carries on with it and needs no restart.
    if (!restored) {
        showWarning(parent, QStringLiteral("恢复失败"), error);
        return;
    }
    showInformation(parent, QStringLiteral("恢复完成"),
                    QStringLiteral("已恢复数据库文件。\n确定后软件将重新启动以加载恢复后的数据。\n\n原库已另存为：\n%1")
                        .arg(QDir::toNativeSeparators(beforeRestorePath(databasePath))));
    if (!platform::restartApplication())
        showInformation(parent, QStringLiteral("请手动重启"), QStringLiteral("无法自动重启，请关闭后重新打开软件。"));
}

void alignDealData(AppContext& context, QWidget* parent, const DatabaseActionTexts& texts)
{
    if (!askYesNo(parent, QStringLiteral("对齐/找回成交数据"), texts.alignQuestion, true) || !context.db)
        return;
    DataRepairReport report;
    {
        const auto busy = showBusy(parent, QStringLiteral("正在对齐成交数据…"));
        // A plain pointer for the callback to capture; the dialog outlives it because
        // runDataRepair() returns before this block ends.
        QProgressDialog* dialog = busy.get();
        report = runDataRepair(context.db->handle(), context.paths.databasePath,
                               registeredBookDatabasePaths(context.paths.dataDir), [dialog](const QString& source) {
                                   dialog->setLabelText(QStringLiteral("正在读取：%1").arg(QDir::toNativeSeparators(source)));
                                   // The repair runs in this thread, so the new label is painted
                                   // only if events are handled here; user input stays excluded
                                   // while it runs.
                                   QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                               });
    }
    // Either count is enough: 0 copied orders with 3 backfilled customers notifies, 0 and 0 does
    // not.
    if (report.copiedOrders > 0 || report.backfilledCustomers > 0)
        notifyOrdersChanged(parent);
    showInformation(parent, QStringLiteral("对齐完成"), report.summaryText());
}

void switchOpenDatabase(AppContext& context, QWidget* parent)
{
    if (!companyBookOpen(context, parent))
        return;
    // True only after the new location was recorded. If the restart then does not happen, the
    // choice still stands, which is why the message below asks for a manual one.
    if (!runDatabasePicker(parent, context.paths.databasePath, context.paths.dataDir))
        return;
    if (!restartLeavingTheBook(context, parent, QStringLiteral("切换数据库")))
        showInformation(parent, QStringLiteral("请手动重启"), QStringLiteral("位置已锁定。请关闭并重新打开软件以加载所选数据库。"));
}

void changeDataLocation(AppContext& context, QWidget* parent, const DatabaseActionTexts& texts)
{
    if (!companyBookOpen(context, parent))
        return;
    // The chooser starts one level above the data folder: for D:/data/books it opens D:/data,
    // where a sibling folder can be picked.
    QDir up(QFileInfo(context.paths.dataDir).absoluteFilePath());
    up.cdUp();
    const QString folder = chooseFolder(parent, QStringLiteral("选择新的数据库位置（空文件夹）"), up.absolutePath());
    if (folder.isEmpty())
        return;
    QString error;
    // The move is registered before the question below is asked, so answering no there only puts
    // off the restart; that is why this path ends with the "later" text.
    if (!requestRelocation(context.paths.databasePath, folder, &error)) {
        showWarning(parent, QStringLiteral("无法更改位置"), error.isEmpty() ? QStringLiteral("校验失败") : error);
        return;
    }
    const QString from = texts.moveNativePaths ? QDir::toNativeSeparators(context.paths.dataDir) : context.paths.dataDir;
    const QString to = texts.moveNativePaths ? QDir::toNativeSeparators(folder) : folder;
    // The two-argument arg() replaces both places in one pass. With chained calls, a folder name
    // containing %2 would itself be filled in.
    if (askYesNo(parent, texts.moveTitle, texts.moveQuestion.arg(from, to), true)) {
        // Kept apart from restartLeavingTheBook() because the outcomes need different messages: a
        // kept upload means the move waits, a failed restart means the user has to do it by hand.
        if (!endCloudUploadFirst(context, parent, QStringLiteral("重启迁移")))
            showInformation(parent, texts.moveLaterTitle, texts.moveLaterText);
        else if (!platform::restartApplication())
            showInformation(parent, QStringLiteral("请手动重启"), QStringLiteral("无法自动重启，请关闭后重新打开软件。"));
        return;
    }
    showInformation(parent, texts.moveLaterTitle, texts.moveLaterText);
}

} // namespace tavrin
