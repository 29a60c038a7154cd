/*
 * Drives a real MainWindow through its follow-up reminders and daily knowledge prompt, and checks
 * the corner cards, question boxes, sound verbs and stored settings that come out. The database
 * and settings in ctx_ are shared by the whole run, so init() empties the rows and keys the cases
 * depend on. A case then seeds follow-ups and settings, builds the window, calls a tick or check
 * itself or waits for the start-up refresh, and looks at the result. Message boxes go to a prompt
 * handler that records them, and the sound goes to a recording device. cleanup() destroys the
 * window first and then requires that no card is left.
 */
#include "app/AppContext.h"
#include "platform/SoundDevice.h"
#include "shell/AccessGuard.h"
#include "shell/gui/CornerAdPopup.h"
#include "shell/gui/CornerReminderToast.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/DailyKnowledge.h"
#include "support/TestHttpServer.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace tavrin;

namespace {

// Has the same form as the stored acknowledgement day, so the two can be compared as plain text.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Records the verbs the reminder sound sends to the device.
class RecordingSound : public platform::SoundDevice
{
public:
    // Kept in call order; tests clear it or look at its tail, because earlier verbs may already be
    // there.
    QStringList verbs;
    void stop(const QString&) override { verbs << QStringLiteral("stop"); }
    void close(const QString&) override { verbs << QStringLiteral("close"); }
    // Success is reported so that a caller checking the result can go on to play().
    bool open(const QString&, const QString&, const QString&) override
    {
        verbs << QStringLiteral("open");
        return true;
    }
    bool play(const QString&) override
    {
        verbs << QStringLiteral("play");
        return true;
    }
    QUrl source(const QString&) const override { return {}; }
};

// Rejects every modal dialog that opens and remembers its class; answers the access
// password's offer to set one with No so the action goes on.
class DialogRecorder : public QObject
{
public:
    DialogRecorder()
    {
        // A modal dialog blocks the click that opened it in its own event loop. A timer still
        // fires inside that loop, which is how the recorder gets control while the test waits.
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            // QMessageBox is itself a QDialog, so it has to be tested first or it would land in
            // dialogs and be rejected instead of answered.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->windowTitle();
                // button() gives null when the box has no No button; the default button is clicked
                // then.
                QAbstractButton* no = box->button(QMessageBox::No);
                (no ? no : box->defaultButton())->click();
                return;
            }
            // The meta-object name carries the namespace, as in "tavrin::CustomerEditor", and the
            // expected values in the data table are written the same way.
            dialogs << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        timer_.start(20);
    }
    QStringList boxes;
    QStringList dialogs;

private:
    QTimer timer_;
};

} // namespace

// One window lives per case, while the context, server and sound device last for the whole class.
class MainWindowRemindersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startShowsACornerCardAndAcknowledgesTheDay();
    void laterSnoozesAndStopsTheSound();
    void anOpenCardIsNotShownAgain();
    void aDestroyedWindowTakesItsCards();
    void cardsStackAboveTheAdvertPopup();
    void withoutCornerCardsTheQuestionBoxAsks_data();
    void withoutCornerCardsTheQuestionBoxAsks();
    void quietChecksStaySilentWithoutATray();
    void outsideActiveHoursTheTickDoesNothing();
    void viewOpensTheChosenTarget_data();
    void viewOpensTheChosenTarget();
    void closingWithoutATrayClosesTheWindow();
    void dailyKnowledgeCyclesOverStarts();

private:
    qint64 addCustomer(const QString& name);
    void addDueFollowup(qint64 customerId);
    CornerReminderToast* onlyToast() const;

    AppContext ctx_;
    std::unique_ptr<test::TestHttpServer> server_;
    // Declared after server_, so it is destroyed before the server it points to.
    std::unique_ptr<test::ScopedServiceUrl> serviceUrl_;
    std::unique_ptr<MainWindow> window_;
    RecordingSound sound_;
    QTemporaryDir soundDir_;
    QList<PromptRecord> prompts_;
    // Read when a question comes up, so a case may change it after init() has installed the
    // handler.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void MainWindowRemindersTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    server_ = std::make_unique<test::TestHttpServer>();
    QVERIFY(server_->isListening());
    serviceUrl_ = std::make_unique<test::ScopedServiceUrl>(server_->baseUrl());
    // The device is handed over by address, and every case records into this one object.
    platform::replaceSoundDevice(&sound_);
    // A chime of our own, so the sound layer has a file to hand the device.
    const QString chime = soundDir_.filePath(QStringLiteral("chime.wav"));
    QFile file(chime);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four bytes are enough, because the recording device never reads the file.
    file.write("RIFF");
    file.close();
    ctx_.settings->setString(QStringLiteral("reminder_corner_sound_path_v1"), chime);
}

void MainWindowRemindersTest::init()
{
    // Follow-ups refer to customers by id, so they are deleted first.
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM followups")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM customers")));
    // Snoozes, shown marks and view targets share this prefix and would otherwise hide or redirect
    // cards in the next case. The sound path is spared because initTestCase() writes it just once.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'reminder_corner_%' AND key <> "
                                  "'reminder_corner_sound_path_v1'")));
    // These keys lack the prefix above, so the DELETE does not reach them.
    for (const char* key : {"due_remind_ack_day_v1", "remind_on_start_v1", "reminder_active_hours_mode_v1",
                            "startup_knowledge_enabled_v1"})
        ctx_.settings->setString(QLatin1String(key), QString());
    // Overrides the empty value from the loop, so that knowledge prompts do not mix into prompts_,
    // which some cases count.
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    prompts_.clear();
    answer_ = QMessageBox::Yes;
    sound_.verbs.clear();
    setPromptHandler([this](const PromptRecord& record) {
        prompts_.append(record);
        return record.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
}

// The window goes while the handler is still installed, so a prompt raised during its destruction
// would not open a real box. A card left over would make onlyToast() fail in the next case.
void MainWindowRemindersTest::cleanup()
{
    window_.reset();
    setPromptHandler({});
    QCOMPARE(CornerReminderToast::openToastList().size(), 0);
}

// Returns the new row's id, or 0 if the insert fails.
qint64 MainWindowRemindersTest::addCustomer(const QString& name)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name) VALUES(?)"));
    q.addBindValue(name);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// The due time is taken from the clock: at 14:30:00 next_visit_time becomes 14:28:00. A failing
// QVERIFY here leaves just this helper; the calling case runs on.
void MainWindowRemindersTest::addDueFollowup(qint64 customerId)
{
    // Due a few minutes ago: inside its first reminder window now.
    const QString due = QDateTime::currentDateTime().addSecs(-120).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) "
                             "VALUES(?, ?, ?, ?)"));
    q.addBindValue(customerId);
    q.addBindValue(QStringLiteral("报价已发"));
    q.addBindValue(today() + QStringLiteral(" 08:00:00"));
    q.addBindValue(due);
    QVERIFY(q.exec());
}

// Gives null for no card and also for two or more, so a non-null result proves there is exactly
// one. The caller does not own it.
CornerReminderToast* MainWindowRemindersTest::onlyToast() const
{
    const QList<CornerReminderToast*> toasts = CornerReminderToast::openToastList();
    return toasts.size() == 1 ? toasts.first() : nullptr;
}

// No tick is called here: the card has to come from the window's own start-up refresh, which is
// why this case waits in the event loop.
void MainWindowRemindersTest::startShowsACornerCardAndAcknowledgesTheDay()
{
    addDueFollowup(addCustomer(QStringLiteral("华东机械")));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->show();
    // The start-up refresh runs 1.5 s after construction.
    QTRY_VERIFY_WITH_TIMEOUT(onlyToast() != nullptr, 15000);
    CornerReminderToast* toast = onlyToast();
    QCOMPARE(toast->titleLabel()->text(), QStringLiteral("回访提醒"));
    QVERIFY(toast->bodyLabel()->text().contains(QStringLiteral("华东机械")));
    QCOMPARE(toast->parentWidget(), window_.get());
    const QRect area = window_->screen()->availableGeometry();
    // QRect::right() is one less than the true edge. On a screen 1920 wide starting at 0 it is
    // 1919, so the card ends at 1896 and leaves 24 pixels.
    QCOMPARE(toast->x() + toast->width(), area.right() - 23);
    QCOMPARE(toast->y() + toast->height(), area.bottom() - 47 - CornerAdPopup::reservedHeight());
    QCOMPARE(ctx_.settings->getString(QStringLiteral("due_remind_ack_day_v1")).value_or(QString()), today());
    // Takes the last two verbs, since others may come before them when the sound starts.
    QCOMPARE(sound_.verbs.mid(sound_.verbs.size() - 2), QStringList({QStringLiteral("open"), QStringLiteral("play")}));
    // Prompts with other titles are tolerated; this one would mean the user was asked twice.
    for (const PromptRecord& r : std::as_const(prompts_))
        QVERIFY2(r.title != QStringLiteral("待回访提醒"), "no question box with corner cards on");
    toast->dismiss();
}

void MainWindowRemindersTest::laterSnoozesAndStopsTheSound()
{
    addDueFollowup(addCustomer(QStringLiteral("远东贸易")));
    window_ = std::make_unique<MainWindow>(ctx_);
    // Calling the tick directly avoids waiting for the start-up refresh, and it works without
    // showing the window.
    window_->tickCornerReminder();
    // The card deletes itself after the click, and QPointer turns null then where a raw pointer
    // would dangle.
    QPointer<CornerReminderToast> toast = onlyToast();
    QVERIFY(toast);
    QCOMPARE(window_->openCornerReminderKeys().size(), 1);
    // Copied before the click, because the click empties the set.
    const QString key = *window_->openCornerReminderKeys().begin();
    // Cleared so that first() below is the first verb caused by the click and not by the card's
    // arrival.
    sound_.verbs.clear();
    toast->laterButton()->click();
    QTRY_VERIFY(toast.isNull());
    QCOMPARE(sound_.verbs.first(), QStringLiteral("stop"));
    QVERIFY(window_->openCornerReminderKeys().isEmpty());
    const QString snooze = ctx_.settings->getString(QStringLiteral("reminder_corner_snooze_until_v1")).value_or(QString());
    QVERIFY2(snooze.contains(key), qPrintable(snooze));
    // Snoozed: the next tick shows nothing.
    window_->tickCornerReminder();
    QVERIFY(CornerReminderToast::openToastList().isEmpty());
}

void MainWindowRemindersTest::anOpenCardIsNotShownAgain()
{
    addDueFollowup(addCustomer(QStringLiteral("北方重工")));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->tickCornerReminder();
    QVERIFY(onlyToast());
    // The follow-ups side would offer it again once its shown mark is gone.
    ctx_.settings->setString(QStringLiteral("reminder_corner_last_shown_v1"), QString());
    // With the shown mark emptied, the card still on screen is what has to hold back a second one.
    window_->tickCornerReminder();
    QCOMPARE(CornerReminderToast::openToastList().size(), 1);
    onlyToast()->dismiss();
}

void MainWindowRemindersTest::aDestroyedWindowTakesItsCards()
{
    addDueFollowup(addCustomer(QStringLiteral("华东机械")));
    addDueFollowup(addCustomer(QStringLiteral("远东贸易")));
    window_ = std::make_unique<MainWindow>(ctx_);
    // The popup is put up so that the last check can prove its reserved height is given back.
    window_->cornerAdPopup()->showAds(QString(), {SponsorAdItem{QPixmap(), QString(), QString()}}, 8);
    // A tick brings up one card, so two due follow-ups take two ticks.
    window_->tickCornerReminder();
    window_->tickCornerReminder();
    // value(0) yields null on an empty list, so a missing card fails the check below instead of
    // crashing.
    QPointer<CornerReminderToast> card = CornerReminderToast::openToastList().value(0);
    QVERIFY(card);
    window_.reset(); // a book switch: the cards go with their window
    QVERIFY(card.isNull());
    QVERIFY(CornerReminderToast::openToastList().isEmpty());
    // The height is read through a static function and so outlives the popup; a stale value would
    // lift the next window's cards.
    QCOMPARE(CornerAdPopup::reservedHeight(), 0);
}

void MainWindowRemindersTest::cardsStackAboveTheAdvertPopup()
{
    for (const char* name : {"甲公司", "乙公司", "丙公司"})
        addDueFollowup(addCustomer(QString::fromUtf8(name)));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->cornerAdPopup()->showAds(QStringLiteral("赞助"), {SponsorAdItem{QPixmap(), QString(), QStringLiteral("广告位")}}, 8);
    for (int i = 0; i < 3; ++i)
        window_->tickCornerReminder();
    QList<CornerReminderToast*> toasts = CornerReminderToast::openToastList();
    QCOMPARE(toasts.size(), 3);
    CornerAdPopup* popup = window_->cornerAdPopup();
    // QRect::bottom() is y + height - 1, so adding 11 means a gap of 10 pixels. A card at y 500
    // with height 100 has bottom 599 and the popup starts at 610.
    QCOMPARE(toasts[0]->geometry().bottom() + 11, popup->y());
    QCOMPARE(toasts[1]->geometry().bottom() + 11, toasts[0]->y());
    // The list runs from the lowest card upwards, so this is the place the next card must drop
    // into.
    const int bottomY = toasts[0]->y();
    QPointer<CornerReminderToast> first = toasts[0];
    // toasts is a copy of the list and does not notice the deletion; from here on just entries 1
    // and 2 may be used.
    toasts[0]->dismiss();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(toasts[1]->y(), bottomY); // the gap closes
    // Closing the advert frees its space too, so the remaining stack moves down to the screen
    // margin at once.
    window_->dismissSponsorAdToday();
    QCOMPARE(toasts[1]->y() + toasts[1]->height(), window_->screen()->availableGeometry().bottom() - 47);
    toasts[1]->dismiss();
    toasts[2]->dismiss();
}

void MainWindowRemindersTest::withoutCornerCardsTheQuestionBoxAsks_data()
{
    // The button travels as an int and is cast back in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("page");
    QTest::newRow("Yes opens the due list") << int(QMessageBox::Yes) << QStringLiteral("due");
    QTest::newRow("No stays") << int(QMessageBox::No) << QStringLiteral("dashboard");
}

void MainWindowRemindersTest::withoutCornerCardsTheQuestionBoxAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, page);
    addDueFollowup(addCustomer(QStringLiteral("华东机械")));
    ctx_.settings->setBool(QStringLiteral("reminder_corner_toast_enabled_v1"), false);
    ctx_.settings->setString(QStringLiteral("due_remind_ack_day_v1"), today()); // acknowledged or not
    answer_ = QMessageBox::StandardButton(answer);
    window_ = std::make_unique<MainWindow>(ctx_);
    // With true the box appears although the day is already acknowledged; with false, further
    // down, it does not.
    window_->showDueReminderPopup(true);
    QCOMPARE(prompts_.size(), 1);
    const PromptRecord& box = prompts_.first();
    QCOMPARE(box.kind, PromptKind::Question);
    QCOMPARE(box.title, QStringLiteral("待回访提醒"));
    // The number in the text is the one follow-up seeded above.
    QCOMPARE(box.text, QStringLiteral("今日有 1 条到期/逾期回访，是否打开待回访清单？"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::Yes);
    QCOMPARE(window_->currentPageId(), page);
    QCOMPARE(ctx_.settings->getString(QStringLiteral("due_remind_ack_day_v1")).value_or(QString()), today());
    QVERIFY(CornerReminderToast::openToastList().isEmpty());
    // The periodic check never asks.
    window_->showDueReminderPopup(false);
    QCOMPARE(prompts_.size(), 1);
}

void MainWindowRemindersTest::quietChecksStaySilentWithoutATray()
{
    addDueFollowup(addCustomer(QStringLiteral("华东机械")));
    window_ = std::make_unique<MainWindow>(ctx_);
    QVERIFY(!window_->trayIcon()); // offscreen has no tray
    window_->showDueReminderPopup(false);
    QVERIFY(prompts_.isEmpty());
    QVERIFY(CornerReminderToast::openToastList().isEmpty());
    // Nothing was shown to the user, so the day must not count as acknowledged.
    QVERIFY(!ctx_.settings->getString(QStringLiteral("due_remind_ack_day_v1")).value_or(QString()).contains(today()));
    QCOMPARE(window_->dueCount(), 1); // the reminder button's count is still kept current
}

void MainWindowRemindersTest::outsideActiveHoursTheTickDoesNothing()
{
    // The start hour is set to the next full hour, so at 14:20 it is 15 and the present lies
    // outside. At 23 the sum would be 24, which is no hour of the day.
    const QTime now = QTime::currentTime();
    if (now.hour() >= 23)
        QSKIP("no later start hour today");
    addDueFollowup(addCustomer(QStringLiteral("华东机械")));
    ctx_.settings->setString(QStringLiteral("reminder_active_hours_mode_v1"), QStringLiteral("from_hour"));
    ctx_.settings->setString(QStringLiteral("reminder_active_start_hour_v1"), QString::number(now.hour() + 1));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->tickCornerReminder();
    QVERIFY(CornerReminderToast::openToastList().isEmpty());
    QVERIFY(sound_.verbs.isEmpty());
    // init() resets the mode but not this key, so it is emptied here.
    ctx_.settings->setString(QStringLiteral("reminder_active_start_hour_v1"), QString());
}

void MainWindowRemindersTest::viewOpensTheChosenTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("missing: the customer") << QString() << QStringLiteral("tavrin::CustomerEditor");
    QTest::newRow("customer") << QStringLiteral("customer") << QStringLiteral("tavrin::CustomerEditor");
    // The blanks around the value show that it is trimmed before it is compared.
    QTest::newRow("followups") << QStringLiteral(" followups ") << QStringLiteral("tavrin::FollowupEditor");
    QTest::newRow("other values count as customer") << QStringLiteral("customers")
                                                    << QStringLiteral("tavrin::CustomerEditor");
}

void MainWindowRemindersTest::viewOpensTheChosenTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, dialog);
    addDueFollowup(addCustomer(QStringLiteral("华东机械")));
    ctx_.settings->setString(QStringLiteral("reminder_corner_view_target_v1"), target);
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->tickCornerReminder();
    QPointer<CornerReminderToast> toast = onlyToast();
    QVERIFY(toast);
    // Must exist before the click, because the dialogs it has to close keep the click from
    // returning.
    DialogRecorder recorder;
    setPromptHandler({}); // the access guard's boxes are real ones here
    toast->viewButton()->click();
    // Can be compared straight away because the click returns after the recorder has closed the
    // dialog.
    QCOMPARE(recorder.dialogs, QStringList{dialog});
    // The page is the same for all the targets; the target decides which editor opens on it.
    QCOMPARE(window_->currentPageId(), QStringLiteral("customers"));
    QTRY_VERIFY(toast.isNull());
    QVERIFY(window_->openCornerReminderKeys().isEmpty());
    // Picks the last verb but one: with open, play, stop, close that is index 2, the stop.
    QCOMPARE(sound_.verbs.mid(sound_.verbs.size() - 2, 1), QStringList{QStringLiteral("stop")});
}

void MainWindowRemindersTest::closingWithoutATrayClosesTheWindow()
{
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->show();
    // Without a visible window, closing it would not count as closing the last one.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Closing the last window ends the event loop with 0, as the program's main loop does.
    QTimer::singleShot(0, window_.get(), [this] { window_->close(); });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); }); // never hang the suite
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window_->isVisible());
}

void MainWindowRemindersTest::dailyKnowledgeCyclesOverStarts()
{
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), true);
    // init() leaves the cursor alone, so it is emptied here to begin the cycle afresh.
    ctx_.settings->setString(QStringLiteral("startup_knowledge_cursor_v1"), QString());
    const QString list = QDir(ctx_.paths.dataDir).filePath(QStringLiteral("每日知识提醒清单.txt"));
    QVERIFY(writeKnowledgeFile(list, QStringLiteral("【001】先问需求\n【002】再报价格\n【003】按时回访\n")));
    QStringList shown;
    // A new window is built for every pass, so the position can carry over just through the stored
    // settings.
    for (int start = 0; start < 4; ++start) {
        window_ = std::make_unique<MainWindow>(ctx_);
        window_->showDailyKnowledge();
        QCOMPARE(prompts_.size(), start + 1);
        QCOMPARE(prompts_.last().title, QStringLiteral("今日知识提醒"));
        QCOMPARE(prompts_.last().kind, PromptKind::Information);
        shown << prompts_.last().text;
    }
    // Three entries give three different texts, and the fourth start wraps round to the first.
    // Which entry comes first is left open.
    QVERIFY2(shown[0] != shown[1] && shown[1] != shown[2] && shown[0] != shown[2], qPrintable(shown.join('|')));
    QCOMPARE(shown[3], shown[0]);
    // The data directory is shared with the other cases, so the list must not stay behind.
    QFile::remove(list);
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
}

// The moc file is included below because a Q_OBJECT class defined in a .cpp needs its generated
// code in the same file.
TAVRIN_WIDGET_TEST_MAIN(MainWindowRemindersTest)
#include "tst_mainwindowreminders.moc"
