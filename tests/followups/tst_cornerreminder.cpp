/*
 * Follows a corner reminder through its life: nextCornerReminder() picks a due followup for a
 * given moment, marking it shown silences it for that window, a snooze lets it return, and a newly
 * saved followup clears it for its customer. Shown marks and snooze times are kept as maps in the
 * settings, so each call sees what earlier calls stored. Times are passed in explicitly, which
 * makes the window limits testable to the second. The last tests cover how those maps are capped
 * and read, and the text built from an item.
 */
#include "app/AppContext.h"
#include "followups/CornerReminder.h"
#include "followups/ReminderHours.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::S;
using tavrin::test::at;

class CornerReminderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void shownOncePerWindow();
    void earlierVisitFirst();
    void snoozeComesBackOnceInTheSameWindow();
    void snoozeLateMovesToTheAfternoon();
    void rowsThatCannotBeRemindedAreSkipped();
    void savedFollowupClearsOnlyThatCustomer();
    void mapKeepsSixHundredEntries();
    void damagedMapReadsEmpty();
    void text_data();
    void text();

private:
    void addCustomer(qint64 id, const QString& name, const QString& status = QStringLiteral("unconverted"));
    void addFollowup(qint64 id, qint64 customerId, const QString& followupTime, const QString& nextVisit,
                     const QString& content = QStringLiteral("谈了报价"));
    // Does what displaying the reminder would do: the mark is stored under the item's key and
    // window label together, so the same followup can still appear in a later window.
    void mark(const CornerReminderItem& item) { markCornerReminderShown(*ctx_.settings, item.key, item.windowLabel); }
    // One database and one settings store serve the whole class, so init() has to remove whatever
    // the previous test left in them.
    AppContext ctx_;
};

void CornerReminderTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

// Runs before each test. The settings pattern covers the shown marks and snooze times as well as
// the active hours that one test changes; a leftover start hour of 10 would silence the 09:00
// cases elsewhere.
void CornerReminderTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM followups")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM customers")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'reminder_%'")));
}

void CornerReminderTest::addCustomer(qint64 id, const QString& name, const QString& status)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(id, company_name, status) VALUES(?,?,?)"));
    q.addBindValue(id);
    q.addBindValue(name);
    q.addBindValue(status);
    QVERIFY(q.exec());
}

void CornerReminderTest::addFollowup(qint64 id, qint64 customerId, const QString& followupTime, const QString& nextVisit,
                                     const QString& content)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO followups(id, customer_id, content, followup_time, next_visit_time, method) VALUES(?,?,?,?,?,?)"));
    q.addBindValue(id);
    q.addBindValue(customerId);
    q.addBindValue(content);
    q.addBindValue(followupTime);
    q.addBindValue(nextVisit);
    q.addBindValue(QStringLiteral("电话"));
    QVERIFY(q.exec());
}

void CornerReminderTest::shownOncePerWindow()
{
    addCustomer(12, QStringLiteral("甲机械"));
    addFollowup(345, 12, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 14:00:00"));
    // The primary window opens exactly at the due time: one minute earlier yields nothing, and
    // 14:00:00 already counts.
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 13:59:00")));
    const auto item = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 14:00:00"));
    QVERIFY(item);
    // The key joins customer id, followup id and due text, so moving the visit to another time
    // produces a new key with no marks.
    QCOMPARE(item->key, QStringLiteral("12:345:2024-06-10 14:00:00"));
    QCOMPARE(item->windowLabel, QStringLiteral("primary:2024-06-10"));
    QCOMPARE(item->customerName, QStringLiteral("甲机械"));
    QCOMPARE(item->lastContent, QStringLiteral("谈了报价"));
    mark(*item);
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 14:30:00")));
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 15:30:00"))); // due after noon: no afternoon window
    // The mark from the 10th belongs to the primary window, so the next_morning window starts
    // unmarked and the same followup is offered again.
    const auto morning = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-11 09:00:00"));
    QVERIFY(morning);
    QCOMPARE(morning->windowLabel, QStringLiteral("next_morning:2024-06-11"));
    // Nothing was marked this morning; the reminder is gone because the window runs from 09:00 up
    // to, but not including, 10:00.
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-11 10:00:00")));
}

void CornerReminderTest::earlierVisitFirst()
{
    addCustomer(1, QStringLiteral("晚"));
    addCustomer(2, QStringLiteral("早"));
    // The later visit gets the lower ids and is inserted first, so choosing by id or insertion
    // order would fail this test.
    addFollowup(10, 1, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 09:00:00"));
    addFollowup(11, 2, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-09 09:00:00"));
    // Both are in a next-morning or primary window at 09:30 on the 10th.
    const auto first = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:30:00"));
    QVERIFY(first);
    QCOMPARE(first->customerId, qint64(2));
    mark(*first);
    // With the first reminder marked, the lookup moves on to the other customer instead of
    // returning nothing.
    const auto second = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:31:00"));
    QVERIFY(second);
    QCOMPARE(second->customerId, qint64(1));
}

void CornerReminderTest::snoozeComesBackOnceInTheSameWindow()
{
    addCustomer(5, QStringLiteral("乙"));
    addFollowup(50, 5, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 09:00:00"));
    const auto item = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:05:00"));
    QVERIFY(item);
    mark(*item);
    // Ten minutes from 09:10 gives 09:20:00. Until then the reminder is hidden; afterwards it may
    // appear once more, although the primary window was already marked at 09:05.
    snoozeCornerReminder(*ctx_.settings, item->key, item->dueText, 10, at("2024-06-10 09:10:00"));
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:19:59")));
    const auto back = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:20:01"));
    QVERIFY(back);
    QCOMPARE(back->windowLabel, QStringLiteral("primary:2024-06-10"));
    // The second mark uses up the single return that the snooze granted, so 09:25 stays silent
    // with the window still open.
    mark(*back);
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:25:00")));
}

void CornerReminderTest::snoozeLateMovesToTheAfternoon()
{
    addCustomer(6, QStringLiteral("丙"));
    addFollowup(60, 6, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 09:00:00"));
    const auto item = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:50:00"));
    QVERIFY(item);
    mark(*item);
    snoozeCornerReminder(*ctx_.settings, item->key, item->dueText, 0, at("2024-06-10 09:55:00")); // 0 counts as 1 minute
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:55:30")));
    // The snooze is long over, but the primary window closed at 10:00 and the afternoon one opens
    // at 15:00, so no window holds this moment.
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 10:06:00")));
    const auto afternoon = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 15:00:00"));
    QVERIFY(afternoon);
    QCOMPARE(afternoon->windowLabel, QStringLiteral("afternoon:2024-06-10"));
    mark(*afternoon);
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 15:30:00")));
    // After the afternoon mark the next morning stays silent too. In shownOncePerWindow(), where
    // the due time had no afternoon window, the reminder did come back at 09:00.
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-11 09:30:00")));
}

void CornerReminderTest::rowsThatCannotBeRemindedAreSkipped()
{
    addCustomer(7, QString(QStringLiteral("")));
    addCustomer(8, QStringLiteral("黑名单"), QStringLiteral("blacklisted"));
    addCustomer(9, QStringLiteral("乱写"));
    addFollowup(70, 7, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 09:00:00"));
    addFollowup(80, 8, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 08:00:00"));
    addFollowup(90, 9, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-0? 上午"));
    const auto item = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:00:00"));
    QVERIFY(item);
    QCOMPARE(item->customerId, qint64(7));
    // A customer without a name is still reminded, under a label made from the id.
    QCOMPARE(item->customerName, QStringLiteral("客户 #7"));
    mark(*item);
    // The blacklisted customer is not due, and a due text that reads as no time is never shown.
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:10:00")));

    // Outside the active hours nothing is chosen.
    ctx_.settings->setString(QStringLiteral("reminder_active_hours_mode_v1"), QStringLiteral("from_hour"));
    ctx_.settings->setString(QStringLiteral("reminder_active_start_hour_v1"), QStringLiteral("10"));
    QVERIFY(!nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:30:00")));
}

void CornerReminderTest::savedFollowupClearsOnlyThatCustomer()
{
    addCustomer(12, QStringLiteral("十二"));
    // The id begins with the digits of the other customer's id. Clearing 12 has to match up to the
    // colon, as in "12:", or the entries of 123 would go as well.
    addCustomer(123, QStringLiteral("一二三"));
    addFollowup(1, 12, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 09:00:00"));
    addFollowup(2, 123, QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-10 09:00:00"));
    const QString key12 = cornerReminderKey(12, 1, QStringLiteral("2024-06-10 09:00:00"));
    const QString key123 = cornerReminderKey(123, 2, QStringLiteral("2024-06-10 09:00:00"));
    const QDateTime now = at("2024-06-10 09:10:00");
    // Snoozing stores two things: the time until which the reminder is hidden, and a separate mark
    // in the shown map that permits one return. The checks below look at both.
    snoozeCornerReminder(*ctx_.settings, key12, QStringLiteral("2024-06-10 09:00:00"), 10, now);
    snoozeCornerReminder(*ctx_.settings, key123, QStringLiteral("2024-06-10 09:00:00"), 10, now);
    // An older reminder of customer 12 that is no longer in the due list.
    snoozeCornerReminder(*ctx_.settings, QStringLiteral("12:99:2024-05-01 09:00:00"), QString(), 10, now);

    clearCornerRemindersForCustomer(*ctx_.settings, *ctx_.followups, 12, now);
    const ReminderTimeMap snooze = loadReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_snooze_until_v1"));
    const ReminderTimeMap shown = loadReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_last_shown_v1"));
    // Both snoozes of customer 12 are gone, including the one whose followup isn't in the database
    // and so can only be found by its key.
    QCOMPARE(snooze.keys(), QStringList{key123});
    QVERIFY(!shown.contains(snoozeResurfaceKey(key12)));
    QVERIFY(!shown.contains(snoozeResurfaceKey(QStringLiteral("12:99:2024-05-01 09:00:00"))));
    QCOMPARE(shown.value(snoozeResurfaceKey(key123)), QStringLiteral("1"));
    // Clearing also marks windows that haven't opened yet. The due time is 09:00 on the 10th, and
    // the window of the 11th is already recorded as shown, so the old visit won't return the next
    // day.
    QVERIFY(shown.contains(reminderWindowKey(key12, QStringLiteral("next_morning:2024-06-11"))));
    // Still due, but already marked in the current and earlier windows.
    const auto item = nextCornerReminder(*ctx_.settings, *ctx_.followups, at("2024-06-10 09:40:00"));
    // Either outcome is accepted as long as it isn't customer 12: the snooze of 123 ended at
    // 09:20, so that reminder may be returned here.
    QVERIFY(!item || item->customerId != 12);
}

void CornerReminderTest::mapKeepsSixHundredEntries()
{
    ReminderTimeMap map;
    // Zero-padded numbers give 599 distinct keys, k000 to k598, and the minutes repeat after 60,
    // so k061 holds 09:01. With the two entries below, the map is one over the limit of 600.
    for (int i = 0; i < 599; ++i)
        map.insert(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("2024-06-10 09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
    map.insert(QStringLiteral("zz|allow_snooze_resurface"), QStringLiteral("1"));
    map.insert(QStringLiteral("old"), QStringLiteral("2023-01-01 00:00:00"));
    QCOMPARE(map.size(), 601);
    saveReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_last_shown_v1"), map);
    ReminderTimeMap stored = loadReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_last_shown_v1"));
    QCOMPARE(stored.size(), 600);
    // The entry holding "1" instead of a time is dropped before even the oldest dated one.
    QVERIFY(!stored.contains(QStringLiteral("zz|allow_snooze_resurface")));
    QVERIFY(stored.contains(QStringLiteral("old")));
    // Brings the map back to 601. Every remaining value is a time now, so the oldest, from 2023,
    // has to make room.
    stored.insert(QStringLiteral("new"), QStringLiteral("2025-01-01 00:00:00"));
    saveReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_last_shown_v1"), stored);
    stored = loadReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_last_shown_v1"));
    QVERIFY(!stored.contains(QStringLiteral("old")));
    QVERIFY(stored.contains(QStringLiteral("new")));
}

void CornerReminderTest::damagedMapReadsEmpty()
{
    // Valid JSON but an array, not an object, so there are no entries to take over.
    ctx_.settings->setString(QStringLiteral("reminder_corner_snooze_until_v1"), QStringLiteral("[\"a\"]"));
    QVERIFY(loadReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_snooze_until_v1")).isEmpty());
    // Entries are judged one by one: the number under b is dropped, while a stays because its
    // value is a string, even though it isn't a time.
    ctx_.settings->setString(QStringLiteral("reminder_corner_snooze_until_v1"), QStringLiteral("{\"a\":\"x\",\"b\":3}"));
    QCOMPARE(loadReminderTimeMap(*ctx_.settings, QStringLiteral("reminder_corner_snooze_until_v1")).keys(), QStringList{QStringLiteral("a")});
}

void CornerReminderTest::text_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no history") << S("甲") << S("") << S("") << S("") << S("甲\n下次回访：2024-06-10 09:00:00");
    // The text has its own fallback for a blank name, without the id that nextCornerReminder()
    // puts into its label.
    QTest::newRow("empty name") << S(" ") << S("") << S("") << S("") << S("客户\n下次回访：2024-06-10 09:00:00");
    // Both kinds of carriage return end up as plain line feeds, so "a\r\nb\rc" becomes three lines
    // with no blank one between them.
    QTest::newRow("full") << S("甲") << S("2024-06-01 10:00:00") << S("电话") << S("a\r\nb\rc")
                          << S("甲\n下次回访：2024-06-10 09:00:00\n\n最后跟进：2024-06-01 10:00:00 电话\na\nb\nc");
    // Content alone is enough to add the last-followup section; its heading then stands with
    // nothing after the colon.
    QTest::newRow("content only") << S("甲") << S("") << S("") << S("内容")
                                  << S("甲\n下次回访：2024-06-10 09:00:00\n\n最后跟进：\n内容");
    // The content has 219 + 5 = 224 characters. Its first 220 end in the space, which is removed
    // before the ellipsis is added, leaving 219 letters and the ellipsis.
    QTest::newRow("long content cut") << S("甲") << S("") << S("微信") << QString(QString(219, QLatin1Char('x')) + QStringLiteral(" yyyy"))
                                      << QString(S("甲\n下次回访：2024-06-10 09:00:00\n\n最后跟进：微信\n") + QString(219, QLatin1Char('x')) + QChar(0x2026));
}

void CornerReminderTest::text()
{
    QFETCH(QString, name);
    QFETCH(QString, time);
    QFETCH(QString, method);
    QFETCH(QString, content);
    QFETCH(QString, expected);
    CornerReminderItem item;
    item.customerName = name;
    item.dueText = QStringLiteral("2024-06-10 09:00:00");
    item.lastFollowupTime = time;
    item.lastMethod = method;
    item.lastContent = content;
    QCOMPARE(cornerReminderText(item), expected);
}

TAVRIN_TEST_MAIN(CornerReminderTest)
#include "tst_cornerreminder.moc"
