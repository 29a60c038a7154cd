#include "app/AppContext.h"
#include "app/AppInfo.h"
#include "app/gui/StartupSequence.h"
#include "shell/gui/MainWindow.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

using namespace tavrin;
using tavrin::test::TestEnvironment;

namespace {

// Drives the main loop from inside: calls onWindow for each new main window once it is
// shown, and answers message boxes, noting whether a main window was still on screen.
class LoopDriver : public QObject
{
public:
    std::function<void(MainWindow*, int)> onWindow;
    QStringList titles, texts;
    bool windowVisibleDuringMessage = false;
    int windows = 0;

    LoopDriver()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(10);
    }

private:
    void poll()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles << box->windowTitle();
            texts << box->text();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(w) && w->isVisible())
                    windowVisibleDuringMessage = true;
            box->buttons().first()->click();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<MainWindow*>(w);
            if (window && window->isVisible() && !window->property("driverSeen").toBool()) {
                window->setProperty("driverSeen", true);
                onWindow(window, windows++);
                return;
            }
        }
    }
    QTimer timer_;
};

QString writeGarbageBook(const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("corvello.sqlite3"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("not a database at all\n").repeated(100));
    return path;
}

QByteArray digestOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class MainLoopTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void twoBookSwitchesBuildFreshWindows();
    void failedReopenReportsWithTheOldWindowHidden();
    void startFailures_data();
    void startFailures();

private:
    QByteArray dataDir_;
};

void MainLoopTest::init()
{
    static int run = 0;
    dataDir_ = TestEnvironment::instance().path(QStringLiteral("data-%1").arg(++run)).toUtf8();
    qputenv("CORVELLO_DATA_DIR", dataDir_);
}

void MainLoopTest::twoBookSwitchesBuildFreshWindows()
{
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    QStringList connections;
    LoopDriver driver;
    driver.onWindow = [&](MainWindow* window, int index) {
        QCOMPARE(window->windowTitle(), appTitle());
        connections << ctx.db->connectionName();
        if (index < 2)
            emit window->bookSwitchRequested();
        else
            window->close();
    };
    const int code = runMainLoop(ctx, QIcon());
    QCOMPARE(code, 0);
    QCOMPARE(driver.windows, 3);
    QCOMPARE(connections.size(), 3);
    QCOMPARE(QSet<QString>(connections.begin(), connections.end()).size(), 3);
    QVERIFY(driver.titles.isEmpty());
}

void MainLoopTest::failedReopenReportsWithTheOldWindowHidden()
{
    AppContext ctx;
    QVERIFY(ctx.open(nullptr));
    const QString broken = TestEnvironment::instance().path(QStringLiteral("broken-target"));
    const QString garbage = writeGarbageBook(broken);
    const QByteArray before = digestOf(garbage);
    LoopDriver driver;
    driver.onWindow = [&](MainWindow* window, int) {
        qputenv("CORVELLO_DATA_DIR", broken.toUtf8());
        emit window->bookSwitchRequested();
    };
    QCOMPARE(runMainLoop(ctx, QIcon()), 1);
    QCOMPARE(driver.titles, QStringList{QStringLiteral("切换帐套失败")});
    QVERIFY(driver.texts.first().startsWith(QStringLiteral("无法打开目标帐套数据库：\n")));
    QVERIFY(!driver.windowVisibleDuringMessage);
    QCOMPARE(digestOf(garbage), before);
}

void MainLoopTest::startFailures_data()
{
    QTest::addColumn<QString>("missingFiles");
    QTest::addColumn<bool>("garbageBook");
    QTest::addColumn<QString>("expectedStart");
    QTest::newRow("installation incomplete") << QStringLiteral("无法定位程序目录") << false << QStringLiteral("数据库组件不完整：\n无法定位程序目录");
    QTest::newRow("book is not a database") << QString() << true << QStringLiteral("无法打开数据库：\n");
}

void MainLoopTest::startFailures()
{
    QFETCH(QString, missingFiles);
    QFETCH(bool, garbageBook);
    QFETCH(QString, expectedStart);
    QString garbage;
    QByteArray before;
    if (garbageBook) {
        garbage = writeGarbageBook(QString::fromUtf8(dataDir_));
        before = digestOf(garbage);
    }
    LoopDriver driver;
    driver.onWindow = [](MainWindow* window, int) { window->close(); };
    const int code = runStartedApplication(*qApp, QString(), missingFiles);
    QCOMPARE(code, 1);
    QCOMPARE(driver.windows, 0);
    QCOMPARE(driver.titles, QStringList{QStringLiteral("启动失败")});
    QVERIFY2(driver.texts.first().startsWith(expectedStart), qPrintable(driver.texts.first()));
    if (garbageBook)
        QCOMPARE(digestOf(garbage), before);
}

TAVRIN_WIDGET_TEST_MAIN(MainLoopTest)
#include "tst_mainloop.moc"
