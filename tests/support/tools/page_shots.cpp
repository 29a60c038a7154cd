// Opens the book of the data folder (CORVELLO_DATA_DIR) in the program's main window, as the
// program does after its start-up checks, shows each page asked for and saves the window as
// PNG files: page_shots OUT_FOLDER PAGE_ID... ("customers" is written to customers-page.png).
// Run under a real X server (scripts/screenshots uses Xvfb) so fonts and style are the program's.

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "customers/gui/CustomersPage.h"
#include "shell/AppIdentity.h"
#include "shell/gui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QStyleFactory>
#include <QTextStream>

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 3 || qEnvironmentVariableIsEmpty("CORVELLO_DATA_DIR")) {
        err << "usage: CORVELLO_DATA_DIR=FOLDER page_shots OUT_FOLDER PAGE_ID..." << Qt::endl;
        return 2;
    }
    QCoreApplication::setApplicationName(tavrin::appName());
    QGuiApplication::setApplicationDisplayName(tavrin::appName());
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    const QIcon icon = tavrin::AppIdentity::appIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    tavrin::AppContext context;
    QString error;
    if (!context.open(&error)) {
        err << "cannot open the book: " << error << Qt::endl;
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << Qt::endl;
        return 1;
    }

    tavrin::MainWindow window(context);
    window.stopTimers(); // no reminders popping up over the page
    window.resize(1440, 860);
    window.show();
    settle(600);
    for (int i = 2; i < argc; ++i) {
        const QString page = QString::fromLocal8Bit(argv[i]);
        window.navigateTo(page);
        if (page == QLatin1String("customers")) {
            // The panel shows the first customer, as after a click on it.
            if (auto* customers = window.findChild<tavrin::CustomersPage*>())
                customers->layoutDetailPanel();
        }
        settle(400);
        const QString file = out.filePath(page + QStringLiteral("-page.png"));
        if (!window.grab().save(file)) {
            err << "cannot write " << file << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << file << Qt::endl;
    }
    return 0;
}
