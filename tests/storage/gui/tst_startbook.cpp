/*
 * Takes a program start and a switch between two books through the real main loop. A data folder
 * is filled with two book databases, a context is opened on it, and a polling timer then plays the
 * user from inside the loop. The first tick that finds a visible main window records the open book
 * and requests the other one; a later tick that sees a new database path records again and quits.
 * The two books hold 1 and 3 customers, so a mix-up shows in the data as well as in the id.
 */
#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "shell/gui/MainWindow.h"
#include "storage/BooksStore.h"
#include "support/BookFixture.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTimer>

using namespace tavrin;

// The start and a book switch, through the program's own main loop and main window.
class StartBookTest : public QObject
{
    Q_OBJECT
private slots:
    void windowOpensDataFolderBookThenSwitches();
};

namespace {

MainWindow* visibleMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Gives -1 when the query fails, which no real count can equal.
int customersIn(AppContext& context)
{
    QSqlQuery q(context.db->handle());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

void StartBookTest::windowOpensDataFolderBookThenSwitches()
{
    const QString data = QDir(qEnvironmentVariable("CORVELLO_DATA_DIR")).absolutePath();
    QVERIFY(test::makeBookDatabase(QDir(data).filePath(QStringLiteral("corvello.sqlite3")), 1));
    const std::optional<BookInfo> branch = createBook(data, QStringLiteral("第二帐套"), QString());
    QVERIFY(branch);
    QVERIFY(test::makeBookDatabase(bookDatabasePath(data, *branch), 3));

    AppContext context;
    QString error;
    QVERIFY2(context.open(&error), qPrintable(error));

    QStringList seenBooks;
    QList<int> seenCustomers;
    bool switched = false;
    // A copy of the path, since the switch changes context.paths in place.
    const QString firstDatabase = context.paths.databasePath;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MainWindow* window = visibleMainWindow();
        if (!window)
            return;
        if (!switched) {
            // Set before the request goes out, so that a later tick cannot ask for a second
            // switch.
            switched = true;
            seenBooks << context.paths.activeBookId;
            seenCustomers << customersIn(context);
            // The books dialog's part: the other book becomes active, then the switch.
            setActiveBook(data, branch->id);
            emit window->bookSwitchRequested();
        } else if (context.db && context.paths.databasePath != firstDatabase) {
            // The reopened context; a timer still due in the old loop sees the old paths.
            seenBooks << context.paths.activeBookId;
            seenCustomers << customersIn(context);
            QCoreApplication::quit();
        }
    });
    poll.start();
    // Any exit code but 0 fails the comparison below, so running out of time counts as a failure.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); }); // never hang the suite
    QCOMPARE(runMainLoop(context, QIcon()), 0);

    QCOMPARE(seenBooks, (QStringList{QStringLiteral("main"), branch->id}));
    QCOMPARE(seenCustomers, (QList<int>{1, 3}));
    QCOMPARE(context.db->handle().databaseName(), bookDatabasePath(data, *branch));
}

TAVRIN_WIDGET_TEST_MAIN(StartBookTest)
#include "tst_startbook.moc"
