/*
 * Takes the program from a constructed QApplication to its exit code. runStartedApplication sets
 * names, TLS and look, checks the SQLite driver, carries out a pending data move, asks for the
 * book's password and opens the AppContext. An unusable driver or a book that does not open ends
 * the start with a message and code 1. runMainLoop then keeps one MainWindow at a time and reopens
 * the same context whenever a book switch ends the event loop.
 */
#include "app/gui/StartupSequence.h"

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "app/Startup.h"
#include "app/gui/StartupDataMove.h"
#include "common/ServiceUrl.h"
#include "shell/AppIdentity.h"
#include "shell/QtTranslations.h"
#include "shell/gui/AppStyle.h"
#include "shell/gui/ChineseUiFilter.h"
#include "shell/gui/FileListLocale.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/ScreenFit.h"
#include "storage/AppPaths.h"
#include "storage/BooksStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSslSocket>
#include <QThread>

#include <memory>

namespace tavrin {

namespace {

// Prefers Schannel where Qt offers it, then OpenSSL; with neither, Qt's own choice stands. Qt
// wants the backend chosen before TLS is first used, so this runs before a window is built.
void chooseTlsBackend()
{
    const QList<QString> backends = QSslSocket::availableBackends();
    if (backends.contains(QStringLiteral("schannel")))
        QSslSocket::setActiveBackend(QStringLiteral("schannel"));
    else if (backends.contains(QStringLiteral("openssl")))
        QSslSocket::setActiveBackend(QStringLiteral("openssl"));
}

// The result serves as the process exit code, so a caller can show the message and leave in one
// statement.
int fail(const QString& title, const QString& text)
{
    QMessageBox::critical(nullptr, title, text);
    return 1;
}

// A protected active book is opened only with its password. False when the user cancels.
bool unlockActiveBook(const AppPaths& paths)
{
    if (!paths.startupError.isEmpty())
        return true; // the context reports that itself
    const BooksConfig config = loadBooks(paths.dataDir);
    // An id without an entry in the list, like an entry without a password hash, leaves nothing to
    // ask for.
    const BookInfo* book = config.findBook(paths.activeBookId);
    if (!book || book->passwordHash.isEmpty())
        return true;
    // A wrong password asks again; cancelling is the only way out without the right one.
    for (;;) {
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, QStringLiteral("验证帐套密码"),
                                                   QStringLiteral("打开「%1」需要密码：").arg(book->name),
                                                   QLineEdit::Password, QString(), &ok);
        if (!ok)
            return false;
        if (book->checkPassword(text))
            return true;
        QMessageBox::warning(nullptr, QStringLiteral("密码错误"), QStringLiteral("帐套密码不正确。"));
    }
}

QString databaseFileLine(const AppContext& context)
{
    return QStringLiteral("\n数据库文件：%1").arg(QDir::toNativeSeparators(context.paths.databasePath));
}

} // namespace

void prepareApplicationLook(QApplication& app)
{
    installQtTranslations(&app);
    installAppStyle();
    installFileListLocale(&app);
    installChineseUiFilter(&app);
    screen_fit::installDialogAutoFit(&app);
}

int runStartedApplication(QApplication& app, QString programFolder, const QString& missingFiles)
{
    // The folder is empty when prepareRuntime could not find it; with the application object in
    // place, Qt can be asked instead.
    if (programFolder.isEmpty())
        programFolder = QCoreApplication::applicationDirPath();
    // Repeated because the folder may have become known only now; Qt ignores a path that is
    // already on its list.
    QCoreApplication::addLibraryPath(programFolder);

    // QSettings and QStandardPaths build their locations from these names, so they are set before
    // paths are resolved below.
    QCoreApplication::setApplicationName(appName());
    // No explicit display name: it already defaults to the application name, and once set
    // Qt on Linux appends it to every window title ("沐衡AI v1.0.0 — 沐衡AI").
    QCoreApplication::setOrganizationName(appOrganisation());
    QCoreApplication::setOrganizationDomain(serviceDomain());
    QCoreApplication::setApplicationVersion(appVersion());

    AppIdentity::installShortcutWithAppId();
    chooseTlsBackend();
    // Done before the checks, so that their failure messages already appear in the program's style
    // and language.
    prepareApplicationLook(app);

    if (!missingFiles.isEmpty())
        return fail(QStringLiteral("启动失败"), QStringLiteral("数据库组件不完整：\n%1").arg(missingFiles));

    // A load error alone does not end the start: Qt may still find the driver through its own
    // plugin folders. The text is shown only when QSQLITE is not available.
    const QString pluginError = loadSqlitePlugin(programFolder);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        return fail(QStringLiteral("启动失败"),
                    QStringLiteral("无法加载 SQLite 驱动（Driver not loaded）。\n\n%1\n可用驱动：%2\n程序目录：%3\n\n"
                                   "这与 Python 版数据库文件无关；请重新安装本程序所需的软件包，并确认 Qt 插件目录 sqldrivers 下的 libqsqlite.so 未被删除。")
                        .arg(pluginError.isEmpty() ? QStringLiteral("插件文件存在但未被 Qt 识别。") : pluginError,
                             QSqlDatabase::drivers().join(QStringLiteral(", ")),
                             QDir::toNativeSeparators(programFolder)));
    }

    // Checked only once the driver is known to be available; otherwise a missing driver would be
    // reported as a version mismatch.
    const QString libraryMismatch = checkSqliteLibraryMatch();
    if (!libraryMismatch.isEmpty())
        return fail(QStringLiteral("启动失败"), QStringLiteral("数据库组件不完整：\n%1").arg(libraryMismatch));

    const QIcon icon = AppIdentity::appIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    // A move registered in the last session happens before any book is opened.
    runPendingDataMove();
    // Resolved after the move, so the paths take its outcome into account.
    const AppPaths paths = resolveAppPaths();
    // A notice only warns and the start goes on, whereas a startupError makes context.open() fail
    // further down.
    if (!paths.startupNotice.isEmpty()) {
        QMessageBox::warning(nullptr, QStringLiteral("数据目录不可写"),
                             paths.startupNotice
                                 + QStringLiteral("\n\n原目录中的数据没有被改动，也没有被复制。请检查该目录的写入权限后重新启动。"));
    }
    // Cancelling is the user's choice and not a failure, hence exit code 0.
    if (!unlockActiveBook(paths))
        return 0;

    AppContext context;
    QString error;
    // After a restart the previous process may still hold the book for a moment.
    QElapsedTimer waited;
    waited.start();
    bool opened = context.open(&error);
    // Tries again every 250 ms, with no new try once 5 seconds have passed. close() clears what
    // the failed try left behind, so each attempt starts from null pointers.
    while (!opened && waited.elapsed() < 5000) {
        context.close();
        QThread::msleep(250);
        opened = context.open(&error);
    }
    // The last failed try is not closed, so db is still set when the database itself did not open,
    // and null when a startupError ended open() before it was created.
    if (!opened) {
        QString text = QStringLiteral("无法打开数据库：\n%1\n\n程序目录：%2").arg(error, QDir::toNativeSeparators(programFolder));
        // The driver's text rarely says which file it was.
        if (context.db)
            text += databaseFileLine(context);
        return fail(QStringLiteral("启动失败"), text);
    }
    return runMainLoop(context, icon);
}

// Each pass builds a window and runs the event loop, then either returns the loop's exit code or
// reopens the context and goes round again. The old window is destroyed only at the end of its
// pass, so it still exists while the context is closed and reopened.
int runMainLoop(AppContext& context, const QIcon& icon)
{
    int switchFlag = 0;
    for (;;) {
        auto window = std::make_unique<MainWindow>(context);
        if (!icon.isNull())
            window->setWindowIcon(icon);
        // The flag is set before quit(), which lets the code after exec() tell a book switch from
        // an ordinary exit.
        QObject::connect(window.get(), &MainWindow::bookSwitchRequested, qApp, [&switchFlag] {
            switchFlag = 42;
            QCoreApplication::quit();
        });
        window->show();
        // Cleared right before exec(), so only a request made while this window's loop is running
        // counts as a switch.
        switchFlag = 0;
        const int code = QCoreApplication::exec();
        if (switchFlag != 42)
            return code;

        // The old window must not reach the book any more once the context reopens:
        // hide it and stop its timers first, so a failure message stands alone.
        window->stopTimers();
        window->hide();
        QString error;
        // There is no way back to the previous book here, as reopen() has already closed it; the
        // program ends with code 1.
        if (!context.reopen(&error)) {
            QString text = QStringLiteral("无法打开目标帐套数据库：\n%1").arg(error);
            if (context.db)
                text += QStringLiteral("\n") + databaseFileLine(context);
            QMessageBox::critical(nullptr, QStringLiteral("切换帐套失败"), text);
            return 1;
        }
    }
}

} // namespace tavrin
