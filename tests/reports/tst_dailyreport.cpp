/*
 * Checks the text of daily and period reports built from a sales database, together with the
 * helpers around them: labels, numbering, manual corrections of the deal figure, date ranges,
 * keyword search and the text file. DayFixture fills a book with one fixed day of work, the
 * service turns it into text under a set of options, and whole reports are compared, so wording,
 * order and numbering are all pinned. The dates are constants and do not come from the clock. Each
 * test builds its own book or calls functions that need none, so no order of tests is required.
 */
#include "reports/DailyReportService.h"
#include "reports/DealOverride.h"
#include "reports/ReportText.h"
#include "reports/TextReportFile.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The day all fixture rows are placed around. A row dated elsewhere is there to be left out, or to
// count only for the month, the year or a longer period.
const QDate kDay(2026, 4, 28);

// One day of work: follow-ups (one created today with an earlier time, one of a blacklisted
// customer, one with blank content), two identical new customers, an order, and visits
// planned for the next day.
struct DayFixture
{
    SalesBookFixture book;
    qint64 fareast = 0;

    DayFixture()
    {
        // Complete in every label part, and created in 2025 so that it is not listed as a new
        // customer of the day.
        fareast = book.insertRow(QStringLiteral("customers"),
                                 {{"company_name", "远东贸易"}, {"contact_name", "张三"}, {"country_region", "上海"},
                                  {"industry", "制药"}, {"created_at", "2025-01-01 08:00:00"}});
        // The region is two blanks: the label must drop it and read "黑名单厂：" without a trailing " /
        // ".
        const qint64 black = book.insertRow(QStringLiteral("customers"),
                                            {{"company_name", "黑名单厂"}, {"status", "blacklisted"},
                                             {"country_region", "  "}, {"created_at", "2025-01-01 08:00:00"}});
        // Has no name to show, so the reports call it 未命名客户.
        const qint64 blank = book.insertRow(QStringLiteral("customers"),
                                            {{"company_name", ""}, {"created_at", "2025-01-01 08:00:00"}});
        // Two rows equal in every field must give a single line in the report.
        for (int i = 0; i < 2; ++i)
            book.insertRow(QStringLiteral("customers"),
                           {{"company_name", "新客户"}, {"country_region", "北京"}, {"source", "展会"},
                            {"created_at", "2026-04-28 10:00:00"}});
        // The line break and the spaces after it shrink to one blank, giving "电话沟通 报价". The next
        // visit on the 29th supplies the plan line.
        followup(fareast, "电话沟通\n  报价", "2026-04-28 09:00:00", "2026-04-28 09:05:00", "2026-04-29 10:00:00", "电话");
        // 141 characters are one more than the normal report lets through: it shows 139 and an
        // ellipsis, the full one shows them all. The visit planned for the 29th appears in no
        // expected plan.
        followup(black, QString(141, QLatin1Char('x')), "2026-04-28 11:00:00", "2026-04-20 08:00:00",
                 "2026-04-29 09:00:00", "");
        // Belongs to the day by its creation date alone. It is still listed by its follow-up time,
        // the 20th, and so comes before the 09:00 and 11:00 entries. Blank content turns into
        // 已完成沟通。
        followup(blank, "   ", "2026-04-20 08:00:00", "2026-04-28 08:30:00", "", "");
        // Neither date falls on the day, so the daily report leaves it out; the April report
        // counts it.
        followup(fareast, "旧的记录", "2026-04-01 08:00:00", "2026-04-01 08:00:00", "", "");
        // Both invoice flags are set, and the full report says 未税无票: the exemption wins over the
        // issued invoice.
        book.addOrder(fareast, {{"contract_no", "HT-7"}, {"subject", "压片机"}, {"order_time", "2026-04-28 15:30:00"},
                                {"amount_total", 120000}, {"amount_received", 20000}, {"amount_unreceived", 100000},
                                {"commission_pre_tax", 1000}, {"commission_post_tax", 800}, {"invoice_issued", 1},
                                {"invoice_exempt", 1}, {"delivery_due_date", "2026-05-10"}});
        // An order of March: it raises the cumulative deal figure from 120000 to 150000 and leaves
        // the April figure alone.
        book.addOrder(fareast, {{"order_time", "2026-03-01 10:00:00"}, {"amount_total", 30000}});
    }

    // Takes the follow-up time and the creation time apart, because either of them can place an
    // entry on the day.
    void followup(qint64 customer, const QString& content, const char* time, const char* created, const char* next,
                  const char* method)
    {
        book.insertRow(QStringLiteral("followups"), {{"customer_id", customer}, {"content", content},
                                                     {"followup_time", time}, {"created_at", created},
                                                     {"next_visit_time", next}, {"method", method}});
    }
};

} // namespace

class DailyReportTest : public QObject
{
    Q_OBJECT
private slots:
    void normalAndFullReports_data();
    void normalAndFullReports();
    void emptyDayShowsThePlaceholders();
    void customerLabel_data();
    void customerLabel();
    void elideAndEntries();
    void dealOverrides_data();
    void dealOverrides();
    void dealOverrideJson_data();
    void dealOverrideJson();
    void periodRanges();
    void followingPeriods_data();
    void followingPeriods();
    void periodReportLines();
    void searchCandidates();
    void likePatternIsLiteral();
    void textReportHasABom();
};

void DailyReportTest::normalAndFullReports_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("includeName");
    QTest::addColumn<bool>("includeNew");
    QTest::addColumn<QString>("expected");
    // The amounts are in units of 10000: 120000 becomes 12.00 for the month, and 120000 + 30000
    // becomes 15.00 in total. The target is the default of 5000000.
    const QString head = QStringLiteral("2026年04月28日-李四工作汇报\n年销售目标：500.00 万元，本月成交：12.00 万元，累计成交：15.00 万元\n");
    QTest::newRow("normal, region only")
        << false << false << false
        << head + QStringLiteral("今日工作内容：\n"
                                 "1.已完成沟通。\n"
                                 "2.上海：电话沟通 报价\n"
                                 "3.") + QString(139, QLatin1Char('x')) + QStringLiteral("…\n"
                                 "4.整理样品\n"
                                 "明天工作计划：\n"
                                 "1.上海：按计划跟进（2026-04-29 10:00；电话；电话沟通 报价）\n"
                                 "2.联系展会客户");
    // With names on, the contact follows the name after a dash and the region after a slash. The
    // industry is still missing, as its option is not set.
    QTest::newRow("normal, names and new customers")
        << false << true << true
        << head + QStringLiteral("今日工作内容：\n"
                                 "1.未命名客户：已完成沟通。\n"
                                 "2.远东贸易-张三 / 上海：电话沟通 报价\n"
                                 "3.黑名单厂：") + QString(139, QLatin1Char('x')) + QStringLiteral("…\n"
                                 "4.新客户 / 北京：当日新增客户资料录入（来源：展会）。\n"
                                 "5.整理样品\n"
                                 "明天工作计划：\n"
                                 "1.远东贸易-张三 / 上海：按计划跟进（2026-04-29 10:00；电话；电话沟通 报价）\n"
                                 "2.联系展会客户");
    // All flags are off, yet names, industries, new customers and the order appear: the full
    // report does not depend on these options. It does not shorten the long entry either.
    QTest::newRow("full")
        << true << false << false
        << head + QStringLiteral("今日工作内容：\n"
                                 "1.未命名客户：已完成沟通。\n"
                                 "2.远东贸易-张三 / 上海 / 制药：电话沟通 报价\n"
                                 "3.黑名单厂：") + QString(141, QLatin1Char('x')) + QStringLiteral("\n"
                                 "4.新客户 / 北京：当日新增客户资料录入（来源：展会）。\n"
                                 "5.远东贸易-张三 / 上海 / 制药：新增/更新订单：HT-7 / 压片机（2026-04-28 15:30）；"
                                 "总额12.00 万元；已收2.00 万元；未收10.00 万元；税前佣金0.10 万元；税后佣金0.08 万元；"
                                 "佣金未付；未税无票；未安排发机；交付：2026-05-10\n"
                                 "6.整理样品\n"
                                 "明天工作计划：\n"
                                 "1.远东贸易-张三 / 上海 / 制药：按计划跟进（2026-04-29 10:00；电话；电话沟通 报价）\n"
                                 "2.联系展会客户");
}

void DailyReportTest::normalAndFullReports()
{
    QFETCH(bool, full);
    QFETCH(bool, includeName);
    QFETCH(bool, includeNew);
    QFETCH(QString, expected);
    DayFixture day;
    DailyReportOptions options;
    // The blanks around the name must be trimmed, as the title expects "-李四工作汇报".
    options.reporter = QStringLiteral(" 李四 ");
    options.unit = QStringLiteral("万元");
    options.includeName = includeName;
    options.includeNewCustomers = includeNew;
    // Entries typed by the user come after those from the database and continue the numbering.
    options.customToday = {QStringLiteral("整理样品")};
    options.customPlan = {QStringLiteral("联系展会客户")};
    const QString report = DailyReportService(day.book.db()).dailyReport(kDay, full, options);
    // Compared as lists of lines, so a failure names the first line that differs instead of
    // printing two long texts.
    QCOMPARE(report.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
}

void DailyReportTest::emptyDayShowsThePlaceholders()
{
    // Uses the filled book on a day without entries, so the placeholders come from the choice of
    // day and not from an empty database.
    DayFixture day;
    DailyReportOptions options;
    // Leaves the planned visits out; with no typed plan either, the section falls back to its
    // standard sentence.
    options.includeTomorrow = false;
    const QString report = DailyReportService(day.book.db()).dailyReport(QDate(2026, 1, 5), false, options);
    // No reporter gives "XXX", and no unit gives plain 元. The cumulative 150000 includes the
    // orders of March and April although the report is for 5 January, so that sum does not stop at
    // the report date.
    QCOMPARE(report, QStringLiteral("2026年01月05日-XXX工作汇报\n"
                                    "年销售目标：5000000.00 元，本月成交：0.00 元，累计成交：150000.00 元\n"
                                    "今日工作内容：\n1.（今日暂无跟进记录）\n明天工作计划：\n1.持续客户跟进与资源拓展。"));
}

void DailyReportTest::customerLabel_data()
{
    QTest::addColumn<bool>("name");
    QTest::addColumn<bool>("region");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("label");
    // With no part left the label is empty and has no lone colon. The industry option is on in
    // every row, but the industry passed in is blank.
    QTest::newRow("nothing") << false << false << QStringLiteral("张三") << QString();
    // A contact of blanks counts as missing, so no dash follows the name.
    QTest::newRow("name without contact") << true << false << QStringLiteral("  ") << QStringLiteral("远东：");
    QTest::newRow("name and region") << true << true << QStringLiteral("张三") << QStringLiteral("远东-张三 / 上海：");
}

void DailyReportTest::customerLabel()
{
    QFETCH(bool, name);
    QFETCH(bool, region);
    QFETCH(QString, contact);
    QFETCH(QString, label);
    DailyReportOptions options;
    options.includeName = name;
    options.includeRegion = region;
    options.includeIndustry = true;
    // The name is passed with blanks around it, and the expected labels hold it trimmed.
    QCOMPARE(DailyReportService::customerLabel(QStringLiteral(" 远东 "), contact, QStringLiteral("上海"), QStringLiteral(" "),
                                               false, options),
             label);
}

void DailyReportTest::elideAndEntries()
{
    // The limit includes the ellipsis: 140 characters pass untouched, while 141 become 139 and the
    // ellipsis, again 140.
    QCOMPARE(elideText(QString(140, QLatin1Char('a')), 140), QString(140, QLatin1Char('a')));
    QCOMPARE(elideText(QString(141, QLatin1Char('a')), 140).size(), 140);
    QCOMPARE(numberLines({QStringLiteral("甲"), QStringLiteral("乙")}), (QStringList{"1.甲", "2.乙"}));
    // A JSON array is read entry by entry; blanks around an entry are trimmed and empty entries
    // dropped.
    QCOMPARE(entriesFromSetting(QStringLiteral("[\" a \",\"\",\"b\"]")), (QStringList{"a", "b"}));
    // Text that is no JSON array is taken as one entry per line, under the same trimming rules.
    QCOMPARE(entriesFromSetting(QStringLiteral("第一条\n\n  第二条 ")), (QStringList{"第一条", "第二条"}));
    QCOMPARE(entriesFromSetting(QStringLiteral("  ")), QStringList{});
    QCOMPARE(entriesToSetting({QStringLiteral("甲"), QStringLiteral("乙")}), QStringLiteral("[\"甲\",\"乙\"]"));
    // An empty list is written as an empty array and not as empty text.
    QCOMPARE(entriesToSetting({}), QStringLiteral("[]"));
}

void DailyReportTest::dealOverrides_data()
{
    // "automatic" is the computed figure at the time of typing, "laterAutomatic" the one computed
    // afterwards, and "shown" what the user should then see.
    QTest::addColumn<double>("automatic");
    QTest::addColumn<double>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<double>("laterAutomatic");
    QTest::addColumn<double>("shown");
    // What is kept is the difference: 1100000 - 1000000 = 100000, which is added to the later
    // figure, 1050000 + 100000 = 1150000.
    QTest::newRow("correction keeps its offset") << 1000000.0 << 1100000.0 << true << 1050000.0 << 1150000.0;
    // A difference of 0.01 is taken for rounding and nothing is stored, so the later automatic
    // figure shows unchanged.
    QTest::newRow("one cent is no change") << 1000000.0 << 1000000.01 << false << 1050000.0 << 1050000.0;
    QTest::newRow("five cents is one") << 1000000.0 << 1000000.05 << true << 1000000.0 << 1000000.05;
}

void DailyReportTest::dealOverrides()
{
    QFETCH(double, automatic);
    QFETCH(double, typed);
    QFETCH(bool, stored);
    QFETCH(double, laterAutomatic);
    QFETCH(double, shown);
    std::optional<DealOverride> override = makeDealOverride(typed, automatic, QStringLiteral("2026-04-28T10:00:00"));
    QCOMPARE(override.has_value(), stored);
    // The sums are floating point, so they are compared with a small tolerance; 1000000.05 has no
    // exact binary form.
    QVERIFY(std::fabs(applyDealOverride(laterAutomatic, override) - shown) < 1e-6);
    // Pruning must leave alone what makeDealOverride() chose to store, and do nothing to an empty
    // value.
    pruneDealOverride(override);
    QCOMPARE(override.has_value(), stored);

    // A stored correction that differs from its anchor by 0.015 is dropped. With the 0.05 kept
    // above, the limit lies between these two, and the sign of the difference does not matter.
    std::optional<DealOverride> tiny = DealOverride{100.0, 100.015, QString()};
    pruneDealOverride(tiny);
    QVERIFY(!tiny);
}

void DailyReportTest::dealOverrideJson_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("present");
    // The text "null" is what an absent correction is written as, so it must read back as absent.
    QTest::newRow("null") << QStringLiteral("null") << false;
    QTest::newRow("blank") << QStringLiteral("  ") << false;
    // Valid JSON that is not an object is refused like broken text: the result is empty and no
    // error is raised.
    QTest::newRow("array") << QStringLiteral("[1,2]") << false;
    QTest::newRow("broken") << QStringLiteral("{\"value\":") << false;
    QTest::newRow("object") << QStringLiteral("{\"value\":2,\"anchor_auto\":1,\"saved_at\":\"x\"}") << true;
}

void DailyReportTest::dealOverrideJson()
{
    QFETCH(QString, stored);
    QFETCH(bool, present);
    const std::optional<DealOverride> override = dealOverrideFromJson(stored);
    QCOMPARE(override.has_value(), present);
    // No stored setting at all gives the same answer as one without a usable object.
    QVERIFY(!dealOverrideFromJson(std::nullopt));
    QCOMPARE(dealOverrideToJson(std::nullopt), QStringLiteral("null"));
    // The checks inside read through the optional, which is allowed only when it holds a value.
    if (present) {
        QCOMPARE(override->value, 2.0);
        // The anchor must survive writing and reading, since the offset cannot be worked out
        // without it.
        QCOMPARE(dealOverrideFromJson(dealOverrideToJson(override))->anchorAuto, 1.0);
    }
}

void DailyReportTest::periodRanges()
{
    // Weeks run from Monday to Sunday, so Sunday 3 May closes the week of 27 April and does not
    // open a new one. The first day of the week must lead to the same range.
    const QDate sunday(2026, 5, 3);
    QCOMPARE(DailyReportService::weekRange(sunday).first, QDate(2026, 4, 27));
    QCOMPARE(DailyReportService::weekRange(sunday).second, sunday);
    QCOMPARE(DailyReportService::weekRange(QDate(2026, 4, 27)).second, QDate(2026, 5, 3));
    // The end of the month follows the calendar: February 2026 ends on the 28th.
    QCOMPARE(DailyReportService::monthRange(QDate(2026, 2, 10)).second, QDate(2026, 2, 28));
    QCOMPARE(DailyReportService::yearRange(QDate(2026, 2, 10)).second, QDate(2026, 12, 31));
}

void DailyReportTest::followingPeriods_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("nextFirst");
    QTest::addColumn<QDate>("nextLast");
    // The next period starts the day after and has the same number of days, whatever the calendar
    // month: 31 days from 1 June end on 1 July.
    QTest::newRow("May") << QDate(2026, 5, 1) << QDate(2026, 5, 31) << QDate(2026, 6, 1) << QDate(2026, 7, 1);
    // 28 days from 1 March end on 28 March and not on the 31st.
    QTest::newRow("February") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << QDate(2026, 3, 1) << QDate(2026, 3, 28);
    // 2028 has 366 days, one more than 2029, so the following period reaches 1 January 2030.
    QTest::newRow("leap year") << QDate(2028, 1, 1) << QDate(2028, 12, 31) << QDate(2029, 1, 1) << QDate(2030, 1, 1);
    QTest::newRow("week") << QDate(2026, 4, 27) << QDate(2026, 5, 3) << QDate(2026, 5, 4) << QDate(2026, 5, 10);
}

void DailyReportTest::followingPeriods()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QDate, nextFirst);
    QFETCH(QDate, nextLast);
    const QPair<QDate, QDate> next = DailyReportService::followingPeriod(first, last);
    QCOMPARE(next.first, nextFirst);
    QCOMPARE(next.second, nextLast);
}

void DailyReportTest::periodReportLines()
{
    DayFixture day;
    DailyReportOptions options;
    options.includeName = true;
    options.includeRegion = false;
    // The title is passed in and printed as it is; the reporter's name in it does not come from
    // the options.
    const QString report = DailyReportService(day.book.db())
                               .periodReport(QStringLiteral("2026年04月-李四月报"), QDate(2026, 4, 1), QDate(2026, 4, 28),
                                             QDate(2026, 4, 28), options);
    // Follow-ups are summed up by customer with the latest time: 远东贸易 has those of 1 and 28 April,
    // so 2. The entry with blank content counts as well. The blacklisted customer is counted for
    // its work, but its visit on the 29th is missing from the plan.
    QCOMPARE(report.split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("2026年04月-李四月报"),
                          QStringLiteral("年销售目标：5000000.00 元，本月成交：120000.00 元，累计成交：150000.00 元"),
                          QStringLiteral("本期工作内容："),
                          QStringLiteral("1.远东贸易-张三：跟进2次（最近：2026-04-28 09:00:00）"),
                          QStringLiteral("2.未命名客户：跟进1次（最近：2026-04-20 08:00:00）"),
                          QStringLiteral("3.黑名单厂：跟进1次（最近：2026-04-28 11:00:00）"),
                          QStringLiteral("下周期工作计划："),
                          QStringLiteral("1.远东贸易-张三（2026-04-29 10:00:00）")}));
}

void DailyReportTest::searchCandidates()
{
    SalesBookFixture book;
    const qint64 c = book.addCustomer(QStringLiteral("甲"));
    book.insertRow(QStringLiteral("followups"),
                   {{"customer_id", c}, {"content", "讨论 ZP-35 的报价"}, {"followup_time", "2026-04-28 09:00:00"},
                    {"created_at", "2026-04-28 09:00:00"}, {"next_visit_time", "2026-05-03 10:00:00"}});
    const DailyReportService service(book.db());
    // Each match gives two days, its own and the one before, whose report may announce it as a
    // plan: the visit of 3 May gives 3 and 2 May, the follow-up of 28 April gives 28 and 27 April.
    // The newest comes first, and case is ignored.
    QCOMPARE(service.searchDates(QStringLiteral("zp-35"), QString(), QDate(2026, 6, 1)),
             (QList<QDate>{QDate(2026, 5, 3), QDate(2026, 5, 2), QDate(2026, 4, 28), QDate(2026, 4, 27)}));
    // Only the days whose full report holds the keyword are results.
    DailyReportOptions options;
    QVERIFY(service.dailyReport(QDate(2026, 4, 28), true, options).contains(QStringLiteral("ZP-35")));
    // 2 May has no work of its own; the keyword gets in through the plan for the visit on the 3rd.
    QVERIFY(service.dailyReport(QDate(2026, 5, 2), true, options).contains(QStringLiteral("ZP-35")));
    // 27 April shows why the caller must check the report text: it is a candidate, but no visit
    // was planned for the 28th.
    QVERIFY(!service.dailyReport(QDate(2026, 4, 27), true, options).contains(QStringLiteral("ZP-35")));
    // The second argument holds the user's typed entries. They contain the keyword, so the date
    // passed last is returned although the database has no match.
    QCOMPARE(service.searchDates(QStringLiteral("样品"), QStringLiteral("送样品"), QDate(2026, 6, 1)),
             QList<QDate>{QDate(2026, 6, 1)});
}

void DailyReportTest::likePatternIsLiteral()
{
    // The percent sign, the underscore and the backslash each get a backslash in front, and the
    // percent signs added outside make it a search anywhere in the text.
    QCOMPARE(likeContainsPattern(QStringLiteral("5%_a\\b")), QStringLiteral("%5\\%\\_a\\\\b%"));
    SalesBookFixture book;
    const qint64 c = book.addCustomer(QStringLiteral("甲"));
    book.insertRow(QStringLiteral("followups"), {{"customer_id", c}, {"content", "降价50%"},
                                                 {"followup_time", "2026-04-10 09:00:00"}});
    // Unescaped, "50%" would match this text as well and bring in 10 and 9 March; only the
    // follow-up with a real percent sign may be found.
    book.insertRow(QStringLiteral("followups"), {{"customer_id", c}, {"content", "降价500"},
                                                 {"followup_time", "2026-03-10 09:00:00"}});
    QCOMPARE(DailyReportService(book.db()).searchDates(QStringLiteral("50%"), QString(), QDate(2026, 6, 1)),
             (QList<QDate>{QDate(2026, 4, 10), QDate(2026, 4, 9)}));
}

void DailyReportTest::textReportHasABom()
{
    QTemporaryDir dir;
    // The file name is not ASCII, so the path handling is tested along with the content.
    const QString path = dir.filePath(QStringLiteral("李四日报.txt"));
    QString error;
    QVERIFY(writeTextReport(path, QStringLiteral("第一行\n第二行"), &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content is compared byte for byte: mark, UTF-8 text, and a bare line feed that must not
    // become a carriage return pair on Windows.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("第一行\n第二行").toUtf8());
    // A directory stands in for a file that cannot be written; the call must return false and also
    // fill in the error text.
    QVERIFY(!writeTextReport(dir.path(), QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());
}

TAVRIN_TEST_MAIN(DailyReportTest)
#include "tst_dailyreport.moc"
