/*
 * Runs a data move that was registered for the next start and checks both ends of it: the data
 * arrives and the location switches, or the user is asked what to do and the old book stays in
 * use. Each run builds a small source folder, registers the move and installs a prompt handler
 * that records questions and answers them. To see the progress dialog reliably, a hook holds the
 * move back until a check of the visible windows has set a shared flag.
 */
#include "app/gui/StartupDataMove.h"
#include "shell/gui/UserPrompts.h"
#include "storage/RuntimeLocation.h"
#include "storage/StorageFiles.h"
#include "support/BookFixture.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QThread>

#include <atomic>

using namespace tavrin;
using namespace tavrin::test;

class StartupDataMoveTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moveShowsProgressAndSwitches();
    void failedMoveIsExplained_data();
    void failedMoveIsExplained();

private:
    void watchForProgressDialog();

    QString source_;
    QString target_;
    QString book_;
    QList<PromptRecord> prompts_;
    // Read when a prompt comes up, not when the handler is installed, so a test can still change
    // it after init().
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    // Set by the check of the windows and polled by the hook in a loop that only sleeps. The two
    // must therefore be on different threads, and the flag has to be atomic.
    std::atomic<bool> dialogSeen_ = false;
};

void StartupDataMoveTest::init()
{
    // Function and row name together keep the runs apart. A function without rows has no tag, and
    // its folder name simply ends in "_".
    const QString root = TestEnvironment::instance().path(QStringLiteral("start_%1_%2").arg(QTest::currentTestFunction(),
                                                                                           QString::fromLatin1(QTest::currentDataTag())));
    source_ = root + QStringLiteral("/old");
    target_ = root + QStringLiteral("/new");
    book_ = source_ + QStringLiteral("/corvello.sqlite3");
    QVERIFY(makeBookDatabase(book_, 5, 2));
    // Enough to take more than one progress step.
    for (int i = 0; i < 8; ++i)
        QVERIFY(writeWholeFile(source_ + QStringLiteral("/attachments/%1/图纸.dwg").arg(i), QByteArray(1024 * 1024, char('a' + i))));
    // Registered last, when the book and its attachments are in place. From here on the move is
    // pending and runs when runPendingDataMove() is called.
    QVERIFY(requestRelocation(book_, target_));
    prompts_.clear();
    dialogSeen_ = false;
    setPromptHandler([this](const PromptRecord& r) {
        prompts_.append(r);
        return answer_;
    });
}

void StartupDataMoveTest::cleanup()
{
    // Hook and handler are global and capture this object, so they are taken out after every run,
    // also after a failed one.
    setMoveFaultHookForTesting({});
    setPromptHandler({});
    QFile::remove(runtimeLocationFile());
}

// The move waits before its first file until the dialog has shown some progress, so a fast
// machine cannot finish before the test looks.
void StartupDataMoveTest::watchForProgressDialog()
{
    whenShown([this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (dialog && dialog->objectName() == QLatin1String("dataMoveProgress") && dialog->isVisible()
                && dialog->value() > 0) {
                // Only a value above 0 counts, so a dialog that merely opened without showing
                // progress is not enough.
                dialogSeen_ = true;
                return true;
            }
        }
        return false;
    });
    setMoveFaultHookForTesting([this](MoveStep step, const QString&) {
        // Waits only at file steps and for 30 seconds at most (3000 sleeps of 10 ms). After that
        // the move goes on, and the test fails at its check of dialogSeen_ instead of hanging.
        for (int waited = 0; step == MoveStep::File && !dialogSeen_ && waited < 30'000; waited += 10)
            QThread::msleep(10);
        return true;
    });
}

void StartupDataMoveTest::moveShowsProgressAndSwitches()
{
    watchForProgressDialog();
    QVERIFY(runPendingDataMove());
    QVERIFY(dialogSeen_);
    QVERIFY(prompts_.isEmpty());
    bool configured = false;
    QCOMPARE(readRuntimeLocation(&configured), target_ + QStringLiteral("/corvello.sqlite3"));
    QCOMPARE(countCustomers(target_ + QStringLiteral("/corvello.sqlite3")), 5);
    // init() fills attachment i with the letter 'a' + i, so number 7 must hold 'h' throughout.
    QCOMPARE(readWholeFile(target_ + QStringLiteral("/attachments/7/图纸.dwg")), QByteArray(1024 * 1024, 'h'));
    // The dialog is gone before the program goes on.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<QProgressDialog*>(w) && w->isVisible()));
    // Nothing pending: the next start goes straight on.
    QVERIFY(runPendingDataMove());
}

// Yes keeps the move registered for the next start, No drops it. The move fails in both rows.
void StartupDataMoveTest::failedMoveIsExplained_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("stillRegistered");
    QTest::newRow("try again next start") << QMessageBox::Yes << true;
    QTest::newRow("give the move up") << QMessageBox::No << false;
}

void StartupDataMoveTest::failedMoveIsExplained()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, stillRegistered);
    answer_ = answer;
    // A plain file now has the name of the folder that the move must create for the attachments,
    // so it cannot complete.
    QVERIFY(writeWholeFile(target_ + QStringLiteral("/attachments"), "in the way"));
    watchForProgressDialog();
    QVERIFY(!runPendingDataMove());
    QVERIFY(dialogSeen_);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_[0].kind, PromptKind::Question);
    QCOMPARE(prompts_[0].title, QStringLiteral("数据迁移未完成"));
    QVERIFY(prompts_[0].text.contains(QStringLiteral("没有丢失")));
    QVERIFY(prompts_[0].text.contains(QStringLiteral("attachments")));
    QVERIFY(prompts_[0].text.contains(QDir::toNativeSeparators(source_)));

    bool configured = false;
    // Whatever the answer was, the program stays on the old database, and the registration alone
    // differs between the rows.
    QCOMPARE(readRuntimeLocation(&configured), book_);
    QCOMPARE(!pendingRelocation().isEmpty(), stillRegistered);
    QCOMPARE(countCustomers(book_), 5);
    // The target holds only the file that was in the way.
    QCOMPARE(QDir(target_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("attachments")});
    QCOMPARE(readWholeFile(target_ + QStringLiteral("/attachments")), QByteArray("in the way"));
}

TAVRIN_WIDGET_TEST_MAIN(StartupDataMoveTest)
#include "tst_startupdatamove.moc"
