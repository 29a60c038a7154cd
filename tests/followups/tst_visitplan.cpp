/*
 * Checks how the next visit is planned: which plans a status offers, which date a plan leads to,
 * and how visit times given as text are read and written back. Three of the tests are
 * table-driven: a _data() slot fills the rows, and Qt Test runs the slot of the same name once for
 * each of them. In the tables of suggest() and parse() an empty expected text means that there
 * must be no result. The last two tests call the weekend functions directly.
 */
#include "followups/VisitPlan.h"
#include "support/TestMain.h"
#include "support/TestText.h"

using namespace tavrin;
using tavrin::test::S;

class VisitPlanTest : public QObject
{
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void suggest_data();
    void suggest();
    void parse_data();
    void parse();
    void skipWeekendDropsMilliseconds();
    void adjustKeepsUnreadableTextTrimmed();
};

void VisitPlanTest::options_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("defaultPlan");
    // Three rows share these day plans and differ only in the default: d7 for "unconverted",
    // custom_days for the other two.
    const QStringList days{QStringLiteral("3天回访"), QStringLiteral("7天回访"), QStringLiteral("30天回访"), QStringLiteral("自定义天数")};
    QTest::newRow("converted") << QStringLiteral("converted")
                               << QStringList{QStringLiteral("每月回访"), QStringLiteral("每季度回访"), QStringLiteral("每年回访")}
                               << QStringLiteral("monthly");
    QTest::newRow("unconverted") << QStringLiteral("unconverted") << days << QStringLiteral("d7");
    QTest::newRow("other status") << QStringLiteral("negotiating") << days << QStringLiteral("custom_days");
    // The status is compared with its case, so "Converted" counts as some other status and gets
    // day plans instead of the monthly ones.
    QTest::newRow("case matters") << QStringLiteral("Converted") << days << QStringLiteral("custom_days");
    // No plan is offered here, yet a default code still comes back. A default is therefore no
    // proof that the status has plans.
    QTest::newRow("blacklisted") << QStringLiteral("blacklisted") << QStringList{} << QStringLiteral("custom_days");
}

void VisitPlanTest::options()
{
    QFETCH(QString, status);
    QFETCH(QStringList, labels);
    QFETCH(QString, defaultPlan);
    QStringList got;
    for (const VisitPlanOption& o : visitPlanOptions(status))
        got << o.label;
    QCOMPARE(got, labels);
    QCOMPARE(defaultVisitPlan(status), defaultPlan);
    // last() must not be called on an empty list, which is what the blacklisted row has.
    if (!labels.isEmpty()) {
        QCOMPARE(visitPlanCodeForLabel(status, labels.last()), visitPlanOptions(status).last().code);
        // One blank more and the label matches nothing: the lookup is exact and answers with an
        // empty string.
        QCOMPARE(visitPlanCodeForLabel(status, labels.last() + QLatin1Char(' ')), QString());
    }
}

void VisitPlanTest::suggest_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("customDays"); // -1: not given
    QTest::addColumn<bool>("sat");
    QTest::addColumn<bool>("sun");
    QTest::addColumn<QString>("next"); // empty: no suggestion
    QTest::addColumn<QString>("label");
    const QString conv = QStringLiteral("converted"), unconv = QStringLiteral("unconverted");
    // One month after 31 January would be 31 February, so the day is clamped to the last of the
    // month: 28 in 2025, 29 in the leap year of the next row. The time of day is kept.
    QTest::newRow("month end clamps") << conv << S("2025-01-31 10:30:00") << S("monthly") << -1 << false << false << S("2025-02-28 10:30:00") << S("每月回访");
    QTest::newRow("leap february") << conv << S("2024-01-31 08:00:00") << S("monthly") << -1 << false << false << S("2024-02-29 08:00:00") << S("每月回访");
    // Three months after 30 November cross into the next year and meet the short February, so the
    // year change and the clamp are tested together.
    QTest::newRow("quarter") << conv << S("2024-11-30 09:00:00") << S("quarterly") << -1 << false << false << S("2025-02-28 09:00:00") << S("每季度回访");
    QTest::newRow("year from leap day") << conv << S("2024-02-29 09:00:00") << S("yearly") << -1 << false << false << S("2025-02-28 09:00:00") << S("每年回访");
    // 5 June 2024 is a Wednesday, so three days lead to Saturday the 8th. With both days skipped
    // the visit moves to Monday the 10th, with Saturday alone to Sunday the 9th, and with Sunday
    // alone it stays on the 8th.
    QTest::newRow("d3 both skipped") << unconv << S("2024-06-05 14:00:00") << S("d3") << -1 << true << true << S("2024-06-10 14:00:00") << S("3天回访");
    QTest::newRow("d3 saturday only") << unconv << S("2024-06-05 14:00:00") << S("d3") << -1 << true << false << S("2024-06-09 14:00:00") << S("3天回访");
    QTest::newRow("d3 sunday only") << unconv << S("2024-06-05 14:00:00") << S("d3") << -1 << false << true << S("2024-06-08 14:00:00") << S("3天回访");
    // 30 days reach 31 January and the other 15 lead to 15 February. The base has no seconds but
    // the result does, and the label is built from the number of days.
    QTest::newRow("custom 45") << QStringLiteral("talking") << S("2024-01-01 09:00") << S("custom_days") << 45 << false << false << S("2024-02-15 09:00:00") << S("45天回访");
    // Without a number of days, or with 0, the custom plan gives no suggestion instead of the base
    // date itself.
    QTest::newRow("custom none") << unconv << S("2024-01-01 09:00:00") << S("custom_days") << -1 << false << false << S("") << S("");
    QTest::newRow("custom zero") << unconv << S("2024-01-01 09:00:00") << S("custom_days") << 0 << false << false << S("") << S("");
    // A plan counts only when the status offers it: d7 is refused for "converted", and monthly for
    // "unconverted" in the next row.
    QTest::newRow("day plan on converted") << conv << S("2024-01-01 09:00:00") << S("d7") << -1 << false << false << S("") << S("");
    QTest::newRow("month plan on unconverted") << unconv << S("2024-01-01 09:00:00") << S("monthly") << -1 << false << false << S("") << S("");
    QTest::newRow("blacklisted") << QStringLiteral("blacklisted") << S("2024-01-01 09:00:00") << S("d3") << -1 << false << false << S("") << S("");
    QTest::newRow("unreadable base") << unconv << S("明天") << S("d3") << -1 << false << false << S("") << S("");
}

void VisitPlanTest::suggest()
{
    QFETCH(QString, status);
    QFETCH(QString, base);
    QFETCH(QString, plan);
    QFETCH(int, customDays);
    QFETCH(bool, sat);
    QFETCH(bool, sun);
    QFETCH(QString, next);
    QFETCH(QString, label);
    // An int column cannot hold "not given", so -1 becomes nullopt here. 0 is passed on as it is,
    // which keeps "custom none" and "custom zero" two different cases.
    const auto got = suggestNextVisit(status, base, plan, customDays < 0 ? std::nullopt : std::optional<int>(customDays), sat, sun);
    if (next.isEmpty()) {
        // The return that follows is needed, since reading through an empty optional is undefined.
        QVERIFY(!got.has_value());
        return;
    }
    QVERIFY(got.has_value());
    QCOMPARE(got->nextVisit, next);
    QCOMPARE(got->label, label);
}

void VisitPlanTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: invalid
    QTest::newRow("full") << S(" 2024-06-08 09:05:07 ") << S("2024-06-08 09:05:07");
    QTest::newRow("minutes") << S("2024-06-08 09:05") << S("2024-06-08 09:05:00");
    // A date followed by words that are no time gets 09:00, while the bare date in the next row
    // gets midnight.
    QTest::newRow("date and words") << S("2024-06-08 上午") << S("2024-06-08 09:00:00");
    QTest::newRow("date alone is ISO midnight") << S("2024-06-08") << S("2024-06-08 00:00:00");
    // The clock reading stays at 10:00 and only the zone is dropped. A conversion would make the
    // result depend on the zone of the machine.
    QTest::newRow("utc is relabelled, not converted") << S("2024-05-06T10:00:00Z") << S("2024-05-06 10:00:00");
    QTest::newRow("offset is relabelled") << S("2024-05-06T10:00:00+08:00") << S("2024-05-06 10:00:00");
    QTest::newRow("empty") << S("  ") << S("");
    QTest::newRow("garbage") << S("下周") << S("");
}

void VisitPlanTest::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QDateTime dt = parseVisitDateTime(text);
    if (expected.isEmpty()) {
        QVERIFY(!dt.isValid());
        return;
    }
    QVERIFY(dt.isValid());
    // Checked on its own, because the formatted text would look the same for a value still marked
    // as UTC.
    QCOMPARE(dt.timeSpec(), Qt::LocalTime);
    QCOMPARE(formatVisitDateTime(dt), expected);
}

void VisitPlanTest::skipWeekendDropsMilliseconds()
{
    const QDateTime wednesday(QDate(2024, 6, 5), QTime(14, 0, 0, 250));
    // No day has to be skipped from a Wednesday, yet the 250 ms are dropped all the same.
    QCOMPARE(skipWeekendDays(wednesday, true, true).time(), QTime(14, 0, 0));
    QVERIFY(!skipWeekendDays(QDateTime(), true, true).isValid());
}

void VisitPlanTest::adjustKeepsUnreadableTextTrimmed()
{
    QCOMPARE(adjustVisitForWeekend(QStringLiteral("  下周一  "), true, true), QStringLiteral("下周一"));
    // 8 June 2024 is a Saturday, so the text moves two days on to Monday and comes back with
    // seconds added.
    QCOMPARE(adjustVisitForWeekend(QStringLiteral("2024-06-08 10:00"), true, true), QStringLiteral("2024-06-10 10:00:00"));
}

TAVRIN_TEST_MAIN(VisitPlanTest)
#include "tst_visitplan.moc"
