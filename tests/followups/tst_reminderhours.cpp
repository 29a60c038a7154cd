/*
 * Checks the time rules behind reminders: the active hours read from the settings, and the windows
 * derived from a due time. A due time gives a one-hour primary window, an afternoon window if it
 * falls before noon, and one on the next morning; findActiveReminderWindow() then picks the window
 * containing a given moment. Most cases are table rows, and only the active hours touch the
 * database. One test switches the process time zone and puts it back.
 */
#include "followups/ReminderHours.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QSqlQuery>
#include <ctime>

using namespace tavrin;
using tavrin::test::S;
using tavrin::test::at;

class ReminderHoursTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void activeHours_data();
    void activeHours();
    void windows_data();
    void windows();
    void activeWindow_data();
    void activeWindow();
    void utcDueIsConvertedToLocal();
    void windowKeyIsOnePass();

private:
    // Shared by every row of activeHours(), which therefore deletes its settings before writing
    // its own.
    std::unique_ptr<Database> db_;
};

void ReminderHoursTest::initTestCase()
{
    AppPaths p;
    p.databasePath = tavrin::test::TestEnvironment::instance().path(QStringLiteral("hours.sqlite3"));
    db_ = std::make_unique<Database>(p);
    QVERIFY(db_->open(nullptr));
}

void ReminderHoursTest::activeHours_data()
{
    QTest::addColumn<QString>("mode"); // "-": no row
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<int>("startHour");
    // The start hour is reported as 9 even when no mode is stored, but it restricts nothing: 03:00
    // counts as inside.
    QTest::newRow("no rows: all day") << S("-") << S("-") << S("2024-06-10 03:00:00") << true << 9;
    QTest::newRow("from 9, 08:59 outside") << S("from_hour") << S("9") << S("2024-06-10 08:59:59") << false << 9;
    QTest::newRow("from 9, 09:00 inside") << S("from_hour") << S("9") << S("2024-06-10 09:00:00") << true << 9;
    QTest::newRow("from 9, 23:59 inside") << S("from_hour") << S("9") << S("2024-06-10 23:59:59") << true << 9;
    // Both values are trimmed before use, and 25 is limited to 23, the last hour of a day, so
    // 22:59 is still outside.
    QTest::newRow("start 25 reads 23") << S(" from_hour ") << S(" 25 ") << S("2024-06-10 22:59:00") << false << 23;
    QTest::newRow("start -4 reads 0") << S("from_hour") << S("-4") << S("2024-06-10 00:00:00") << true << 0;
    // A number too large for an int must end at the upper limit as well, not wrap around or drop
    // to the default of 9.
    QTest::newRow("beyond 32 bits reads 23") << S("from_hour") << S("99999999999") << S("2024-06-10 22:59:00") << false << 23;
    QTest::newRow("beyond 64 bits reads 23") << S("from_hour") << S("99999999999999999999999") << S("2024-06-10 22:59:00")
                                             << false << 23;
    QTest::newRow("far below 0 reads 0") << S("from_hour") << S("-99999999999") << S("2024-06-10 00:00:00") << true << 0;
    // Text that is no number gives the default of 9, unlike a number out of range, which moves to
    // the nearest limit.
    QTest::newRow("letters read 9") << S("from_hour") << S("nine") << S("2024-06-10 08:00:00") << false << 9;
    // The mode is compared with case, so this spelling doesn't switch the limit on and 03:00 stays
    // inside.
    QTest::newRow("mode case differs: all day") << S("FROM_HOUR") << S("9") << S("2024-06-10 03:00:00") << true << 9;
}

void ReminderHoursTest::activeHours()
{
    QFETCH(QString, mode);
    QFETCH(QString, start);
    QFETCH(QString, time);
    QFETCH(bool, inside);
    QFETCH(int, startHour);
    SettingsService settings(db_->handle());
    // Removes both rows, so that "-" really means a missing setting and not the value of the
    // previous data row.
    QSqlQuery(db_->handle()).exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'reminder_active_%'"));
    if (mode != QLatin1String("-"))
        settings.setString(QStringLiteral("reminder_active_hours_mode_v1"), mode);
    if (start != QLatin1String("-"))
        settings.setString(QStringLiteral("reminder_active_start_hour_v1"), start);
    QCOMPARE(loadReminderActiveHours(settings).startHour, startHour);
    QCOMPARE(isWithinReminderActiveHours(settings, QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"))), inside);
}

void ReminderHoursTest::windows_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QStringList>("expected"); // label start end
    QTest::newRow("morning due") << S("2024-06-10 09:00:00")
        << QStringList{S("primary:2024-06-10 2024-06-10 09:00:00 2024-06-10 10:00:00"),
                       S("afternoon:2024-06-10 2024-06-10 15:00:00 2024-06-10 16:00:00"),
                       S("next_morning:2024-06-11 2024-06-11 09:00:00 2024-06-11 10:00:00")};
    QTest::newRow("11:59 still morning") << S("2024-06-10 11:59:00")
        << QStringList{S("primary:2024-06-10 2024-06-10 11:59:00 2024-06-10 12:59:00"),
                       S("afternoon:2024-06-10 2024-06-10 15:00:00 2024-06-10 16:00:00"),
                       S("next_morning:2024-06-11 2024-06-11 09:00:00 2024-06-11 10:00:00")};
    // The afternoon window exists only for due times before 12:00:00. One minute earlier, in the
    // row above, still has it.
    QTest::newRow("noon has no afternoon") << S("2024-06-10 12:00:00")
        << QStringList{S("primary:2024-06-10 2024-06-10 12:00:00 2024-06-10 13:00:00"),
                       S("next_morning:2024-06-11 2024-06-11 09:00:00 2024-06-11 10:00:00")};
    // The label takes the date on which the window starts, though this one ends at 00:30 on the
    // 11th.
    QTest::newRow("late evening crosses midnight") << S("2024-06-10 23:30:00")
        << QStringList{S("primary:2024-06-10 2024-06-10 23:30:00 2024-06-11 00:30:00"),
                       S("next_morning:2024-06-11 2024-06-11 09:00:00 2024-06-11 10:00:00")};
    QTest::newRow("date alone is midnight") << S("2024-06-10")
        << QStringList{S("primary:2024-06-10 2024-06-10 00:00:00 2024-06-10 01:00:00"),
                       S("afternoon:2024-06-10 2024-06-10 15:00:00 2024-06-10 16:00:00"),
                       S("next_morning:2024-06-11 2024-06-11 09:00:00 2024-06-11 10:00:00")};
    // A due text that can't be parsed yields an empty list, so callers get no window instead of a
    // made-up one.
    QTest::newRow("unreadable") << S("later") << QStringList{};
}

void ReminderHoursTest::windows()
{
    QFETCH(QString, due);
    QFETCH(QStringList, expected);
    QStringList got;
    const QString f = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Label, start and end are joined into one string per window, so a single comparison checks
    // the count, the order and both limits.
    for (const ReminderWindow& w : buildReminderWindows(parseReminderDateTime(due)))
        got << QStringLiteral("%1 %2 %3").arg(w.label, w.start.toString(f), w.end.toString(f));
    QCOMPARE(got, expected);
}

void ReminderHoursTest::activeWindow_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("label"); // empty: none
    QTest::newRow("inside primary") << S("2024-06-10 09:00:00") << S("2024-06-10 09:30:00") << S("primary:2024-06-10");
    QTest::newRow("between windows") << S("2024-06-10 09:00:00") << S("2024-06-10 10:30:00") << QString();
    QTest::newRow("last second of afternoon") << S("2024-06-10 09:00:00") << S("2024-06-10 15:59:59") << S("afternoon:2024-06-10");
    // The end doesn't belong to the window: 15:59:59 matches in the row above, 16:00:00 no longer
    // does.
    QTest::newRow("afternoon end is open") << S("2024-06-10 09:00:00") << S("2024-06-10 16:00:00") << QString();
    QTest::newRow("next morning") << S("2024-06-10 09:00:00") << S("2024-06-11 09:00:00") << S("next_morning:2024-06-11");
    // A due time after noon has no afternoon window, and its primary one opens only at 15:30, so
    // 15:10 finds nothing.
    QTest::newRow("before due, even at 15:00") << S("2024-06-10 15:30:00") << S("2024-06-10 15:10:00") << QString();
    // The last window of a visit due on the 8th is the morning of the 9th, so by the 10th none is
    // left.
    QTest::newRow("two days back") << S("2024-06-08 09:00:00") << S("2024-06-10 09:30:00") << QString();
}

void ReminderHoursTest::activeWindow()
{
    QFETCH(QString, due);
    QFETCH(QString, now);
    QFETCH(QString, label);
    const auto w = findActiveReminderWindow(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")), due);
    QCOMPARE(w ? w->label : QString(), label);
}

void ReminderHoursTest::utcDueIsConvertedToLocal()
{
    // Kept for the end of the test, since the variable applies to the whole process.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // The C library has to read TZ again before local times follow the new zone.
    tzset();
    const QDateTime due = parseReminderDateTime(QStringLiteral("2024-06-10T01:00:00Z"));
    QCOMPARE(due.timeSpec(), Qt::LocalTime);
    // Shanghai is eight hours ahead of UTC, so 01:00Z becomes 09:00 local time, and the windows
    // are built from that.
    QCOMPARE(due.time(), QTime(9, 0));
    QCOMPARE(buildReminderWindows(due).first().label, QStringLiteral("primary:2024-06-10"));
    QVERIFY(findActiveReminderWindow(at("2024-06-10 09:10:00"), QStringLiteral("2024-06-10T01:00:00Z")).has_value());
    // A null value means TZ wasn't set at all, which differs from being set to an empty text, so
    // the variable is removed instead of written.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

void ReminderHoursTest::windowKeyIsOnePass()
{
    // The key itself contains "%2". If key and label were filled in by two arg() calls in a row,
    // the second would replace that part too and give "1:2:primary:x|primary:x".
    QCOMPARE(reminderWindowKey(QStringLiteral("1:2:%2"), QStringLiteral("primary:x")), QStringLiteral("1:2:%2|primary:x"));
}

TAVRIN_TEST_MAIN(ReminderHoursTest)
#include "tst_reminderhours.moc"
