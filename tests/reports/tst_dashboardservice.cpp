/*
 * Checks the figures and lists that DashboardService computes against sales books with known
 * content. Each test, or each data row of a test, creates its own SalesBookFixture, writes
 * customers, follow-ups and orders into it, and only then asks a service on book.db() for its
 * result, so no test depends on rows left by another. The cards, received rows and commission rows
 * are built around the current date or year, while recent activity and the trend use fixed dates.
 * Expected values are worked out by hand, except in the test with many orders, which builds its
 * own expected list while inserting.
 */
#include "reports/DashboardService.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include <QDate>
#include <QTest>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// ISO text of a date. Tests append a time to it for the time columns and compare it directly with
// receivedDate; in this form text order is also date order.
QString day(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the clock on each call. Expected counts relative to today need the inserted rows and the
// date passed to figures() to come from the same day.
QDate today()
{
    return QDate::currentDate();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row and picks up its values with QFETCH, so column
// names and types must agree in both.
class DashboardServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void dueFigures_data();
    void dueFigures();
    void cardFigures();
    void warrantyWindow_data();
    void warrantyWindow();
    void receivedRows();
    void receivedRowsSameDayByLabel();
    void receivedRowsOfManyOrders();
    void commissionSplit_data();
    void commissionSplit();
    void commissionRowsSkipWithheldOnlyAndForeignCurrency();
    void recentActivityTakesSixOfEight();
    void activityContentIsShortened_data();
    void activityContentIsShortened();
    void trendCoversSixMonthsOfCny();
};

// The due figure covers next visits up to and including today, and is split into overdue and due
// today. With one visit today and one yesterday that gives 2 = 1 + 1.
void DashboardServiceTest::dueFigures_data()
{
    QTest::addColumn<QStringList>("visits");
    QTest::addColumn<int>("due");
    QTest::addColumn<int>("overdue");
    QTest::addColumn<int>("dueToday");
    QTest::newRow("today and yesterday") << QStringList{day(today()), day(today().addDays(-1))} << 2 << 1 << 1;
    QTest::newRow("only today") << QStringList{day(today()), day(today())} << 2 << 0 << 2;
    // The split need not add up: text that is no real date still counts as due, but is neither
    // overdue nor due today, hence 1, 0, 0.
    QTest::newRow("invalid day counts only in the value") << QStringList{QStringLiteral("2020-00-00")} << 1 << 0 << 0;
    QTest::newRow("none") << QStringList{} << 0 << 0 << 0;
}

void DashboardServiceTest::dueFigures()
{
    QFETCH(QStringList, visits);
    QFETCH(int, due);
    QFETCH(int, overdue);
    QFETCH(int, dueToday);
    SalesBookFixture book;
    QVERIFY(book.isOpen());
    // Each visit gets its own customer, so the expected counts do not depend on how several visits
    // to one customer would be counted. The follow-up itself lies nine days back in every row;
    // only next_visit_time varies, and it decides the result.
    for (const QString& visit : visits) {
        const qint64 c = book.addCustomer(QStringLiteral("客户"));
        QVERIFY(book.insertRow(QStringLiteral("followups"),
                               {{"customer_id", c}, {"content", "电话"}, {"followup_time", day(today().addDays(-9))},
                                {"next_visit_time", visit + QStringLiteral(" 09:00:00")}}));
    }
    const DashboardFigures f = DashboardService(book.db()).figures(today());
    QCOMPARE(f.dueCount, due);
    QCOMPARE(f.overdueCount, overdue);
    QCOMPARE(f.dueTodayCount, dueToday);
}

// One book serves all the cards, so each order is chosen to separate two rules: which currencies a
// figure includes, and from what amount an order counts as unreceived.
void DashboardServiceTest::cardFigures()
{
    SalesBookFixture book;
    // Inserted through insertRow() to set created_at: one customer created today and one in 2020
    // give 1 new customer out of 2.
    const qint64 a = book.insertRow(QStringLiteral("customers"),
                                    {{"company_name", "今日客户"}, {"created_at", day(today()) + " 08:00:00"}});
    book.insertRow(QStringLiteral("customers"), {{"company_name", "旧客户"}, {"created_at", "2020-01-01 08:00:00"}});
    // The orders lie on the first three days of the current month. Early in a month some of them
    // are later than today, so the month figures must cover the whole month and not stop at today.
    const QString month = today().toString(QStringLiteral("yyyy-MM"));
    // Lower-case "cny" must be recognised as CNY: this is the one order behind both unreceived
    // figures. Its 0.02 lies just above the 0.01 that no longer counts.
    book.addOrder(a, {{"order_time", month + "-01 10:00:00"}, {"amount_total", 1000}, {"amount_unreceived", 0.02},
                      {"currency", "cny"}});
    book.addOrder(a, {{"order_time", month + "-02 10:00:00"}, {"amount_total", 500}, {"amount_unreceived", 300},
                      {"currency", "USD"}});
    book.addOrder(a, {{"order_time", month + "-03 10:00:00"}, {"amount_total", 0}, {"amount_unreceived", 0.01},
                      {"currency", ""}});
    const DashboardFigures f = DashboardService(book.db()).figures(today());
    QCOMPARE(f.newCustomersToday, 1);
    QCOMPARE(f.customersTotal, 2);
    QCOMPARE(f.monthOrderCount, 3); // every currency
    // 1000 + 500 + 0: the USD order is added at face value, without conversion.
    QCOMPARE(f.monthDeal, 1500.0);
    QVERIFY(f.yearDeal >= 1500.0);
    QCOMPARE(f.unreceivedCount, 1); // USD and 0.01 are left out
    QCOMPARE(f.unreceivedSum, 0.02);
}

// The window runs from today to day 30, both ends included: 30 counts, 31 and -1 do not. The last
// row has two hits for one customer, the order and the customer's own holdback.
void DashboardServiceTest::warrantyWindow_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("holdback");
    QTest::addColumn<int>("count");
    QTest::newRow("order in 30 days") << 30 << false << 1;
    QTest::newRow("order in 31 days") << 31 << false << 0;
    QTest::newRow("order yesterday") << -1 << false << 0;
    QTest::newRow("customer holdback today") << 0 << true << 2;
}

void DashboardServiceTest::warrantyWindow()
{
    QFETCH(int, offset);
    QFETCH(bool, holdback);
    QFETCH(int, count);
    SalesBookFixture book;
    const QString due = day(today().addDays(offset));
    // The customer carries the due date in every row, but it counts only when
    // has_warranty_holdback is set. That is why "order in 30 days" gives 1 and not 2.
    const qint64 c = book.insertRow(QStringLiteral("customers"),
                                    {{"company_name", "质保客户"}, {"has_warranty_holdback", holdback ? 1 : 0},
                                     {"warranty_due_date", due}});
    book.addOrder(c, {{"warranty_due_date", due}});
    QCOMPARE(DashboardService(book.db()).figures(today()).warrantyDueCount, count);
}

// Received rows belong to the year the money came in, not the year of the order. Four orders go in
// and two rows come out: a payment entry of this year, and an order without entries that falls
// back to its amount_received.
void DashboardServiceTest::receivedRows()
{
    SalesBookFixture book;
    const int year = today().year();
    const qint64 c = book.addCustomer(QStringLiteral("远东"));
    // Last year's order paid this March; this year's order paid last December.
    const qint64 old = book.addOrder(
        c, {{"order_time", QStringLiteral("%1-11-01 10:00:00").arg(year - 1)}, {"contract_no", "HT-9"},
            {"payment_entries_json", QStringLiteral("[{\"amount\":300,\"date\":\"%1-03-03\",\"note\":\"历史已收款\"}]").arg(year)}});
    // Gives no row at all: the 200 was paid last year, and the entry dated this year has amount 0.
    // The order's own date in this year does not bring it in.
    book.addOrder(c, {{"order_time", QStringLiteral("%1-01-05 10:00:00").arg(year)},
                      {"payment_entries_json",
                       QStringLiteral("[{\"amount\":200,\"date\":\"%1-12-20\",\"note\":\"\"},{\"amount\":0,\"date\":\"%2-02-02\"}]")
                           .arg(year - 1)
                           .arg(year)}});
    // Without payment entries the whole amount_received becomes one row dated with the order's
    // day, here February 10.
    const qint64 plain = book.addOrder(c, {{"order_time", QStringLiteral("%1-02-10 10:00:00").arg(year)},
                                           {"amount_received", 5000}, {"payment_entries_json", ""}});
    // Would give a row like the order before it if it were not in USD; the row count of 2 shows
    // that it is left out.
    book.addOrder(c, {{"order_time", QStringLiteral("%1-02-11 10:00:00").arg(year)}, {"amount_received", 7000},
                      {"currency", "USD"}});

    const QList<ReceivedRow> rows = DashboardService(book.db()).receivedRows(year);
    QCOMPARE(rows.size(), 2);
    // Later day first, so March 3 comes before February 10 although its order is the older one.
    QCOMPARE(rows.at(0).receivedDate, QStringLiteral("%1-03-03").arg(year));
    QCOMPARE(rows.at(0).label, QStringLiteral("远东 · HT-9"));
    // The stored note is "历史已收款"; the row shows it as "已收款". A row made from amount_received gets
    // the same note.
    QCOMPARE(rows.at(0).note, QStringLiteral("已收款"));
    // The source text names where the amount came from, the order id, the contract if there is
    // one, and whether the order is from this year or an earlier one. The second row has no
    // contract, so that part is missing there.
    QCOMPARE(rows.at(0).source, QStringLiteral("订单收款明细 · 订单#%1 · 合同 HT-9 · 历年订单·本年到账").arg(old));
    QCOMPARE(rows.at(1).receivedDate, QStringLiteral("%1-02-10").arg(year));
    QCOMPARE(rows.at(1).amount, 5000.0);
    QCOMPARE(rows.at(1).note, QStringLiteral("已收款"));
    QCOMPARE(rows.at(1).source, QStringLiteral("订单已收字段 · 订单#%1 · 本年订单").arg(plain));
    QCOMPARE(rows.at(1).orderId, plain);
    QCOMPARE(rows.at(1).customerId, c);
}

// The customers are added in the reverse of the expected order, so rows left in table order would
// fail. Without a contract number the label is just the company name.
void DashboardServiceTest::receivedRowsSameDayByLabel()
{
    SalesBookFixture book;
    const int year = today().year();
    const QString json = QStringLiteral("[{\"amount\":10,\"date\":\"%1-05-05\"}]").arg(year);
    book.addOrder(book.addCustomer(QStringLiteral("乙公司")), {{"payment_entries_json", json}});
    book.addOrder(book.addCustomer(QStringLiteral("B")), {{"payment_entries_json", json}});
    book.addOrder(book.addCustomer(QStringLiteral("A")), {{"payment_entries_json", json}});
    const QList<ReceivedRow> rows = DashboardService(book.db()).receivedRows(year);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).label, QStringLiteral("A"));
    QCOMPARE(rows.at(1).label, QStringLiteral("B"));
    QCOMPARE(rows.at(2).label, QStringLiteral("乙公司"));
}

// Enough orders to be read on several threads: the rows must come out as one stable sort of all
// payments in table order would give them (later day first, one day by label).
void DashboardServiceTest::receivedRowsOfManyOrders()
{
    SalesBookFixture book;
    QVERIFY(book.isOpen());
    // Some orders below point to customer ids that do not exist, so this must be called before
    // they are inserted.
    QVERIFY(book.allowMissingCustomers());
    const int year = today().year();
    // The four fields of a ReceivedRow that are compared. Entries are appended in insertion order,
    // which the stable sort further down relies on.
    struct Expected
    {
        QString day;
        QString label;
        qint64 orderId;
        double amount;
    };
    QList<Expected> expected;
    // One transaction around all inserts avoids a commit for each of them. It has to be committed
    // before the service reads, because other connections do not see uncommitted rows.
    QVERIFY(book.exec(QStringLiteral("BEGIN")));
    QList<qint64> customers;
    for (int i = 0; i < 1500; ++i) // few names, so that many payments of one day share a label
        customers << book.addCustomer(QStringLiteral("公司%1").arg(i % 40));
    for (int i = 0; i < 9000; ++i) {
        const bool gone = i % 997 == 0; // its customer was deleted: the label is empty
        const qint64 customer = gone ? 900000 + i : customers.at(i * 7 % customers.size());
        // The index must be reduced by the number of customers before the number of names, as the
        // customer's name was made from its index. For i = 215, 1505 % 1500 = 5 gives 公司5, while
        // 1505 % 40 would give 25.
        const QString company = gone ? QString() : QStringLiteral("公司%1").arg(i * 7 % customers.size() % 40);
        const QString contract = i % 3 == 0 ? QStringLiteral("HT-%1").arg(i % 50) : QStringLiteral("");
        // With a contract, an order whose customer is gone still has the separator in its label: i
        // = 0 gives " · HT-0".
        const QString label = contract.isEmpty() ? company : company + QStringLiteral(" · ") + contract;
        const QDate orderDay = QDate(year, 1, 1).addDays(i % 365);
        QVariantMap columns{{"order_time", day(orderDay) + QStringLiteral(" 10:00:00")}, {"contract_no", contract}};
        QList<Expected> mine;
        if (i % 4 == 0) {
            // Two payments, one of them last year; and a day that is no date but lies in the year.
            const QString odd = QStringLiteral("%1-0%2-01").arg(year).arg(QChar(u'a' + i % 3));
            const QString paid = i % 8 == 0 ? odd : day(orderDay.addDays(3));
            columns.insert("payment_entries_json",
                           QStringLiteral("[{\"amount\":%1,\"date\":\"%2\"},{\"amount\":5,\"date\":\"%3-06-01\"}]")
                               .arg(i + 1)
                               .arg(paid)
                               .arg(year - 1));
            // A payment three days after an order at the end of December falls into the next year
            // and must not be expected. For i = 364 the order is on December 30 or 31, so the
            // payment is in January. The second payment, of 5, is always last year's and never
            // expected.
            if (paid.left(4) == QString::number(year))
                mine.append({paid, label, 0, double(i + 1)});
        } else {
            // No entries here, so the row is expected on the order's own day with the full amount.
            columns.insert("amount_received", 100 + i);
            mine.append({day(orderDay), label, 0, double(100 + i)});
        }
        const qint64 id = book.addOrder(customer, columns);
        QVERIFY(id > 0);
        // The id is known only after the insert, so the entries wait in mine with orderId 0 until
        // it can be filled in.
        for (Expected& e : mine) {
            e.orderId = id;
            expected.append(e);
        }
    }
    QVERIFY(book.exec(QStringLiteral("COMMIT")));
    // Must be stable: payments equal in day and label keep their insertion order, and the service
    // has to return them in that same order.
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        if (a.day != b.day)
            return a.day > b.day;
        return a.label < b.label;
    });

    const QList<ReceivedRow> rows = DashboardService(book.db()).receivedRows(year);
    // Checked before the loop, which reads expected at the same index as rows.
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ReceivedRow& r = rows.at(i);
        const Expected& e = expected.at(i);
        // The fields are compared together so that a failure reports the whole row beside the
        // expected one. QFAIL leaves the test at the first difference.
        if (r.orderId != e.orderId || r.receivedDate != e.day || r.label != e.label || r.amount != e.amount)
            QFAIL(qPrintable(QStringLiteral("row %1: order %2 %3 \"%4\" %5, expected order %6 %7 \"%8\" %9")
                                 .arg(i)
                                 .arg(r.orderId)
                                 .arg(r.receivedDate, r.label)
                                 .arg(r.amount)
                                 .arg(e.orderId)
                                 .arg(e.day, e.label)
                                 .arg(e.amount)));
    }
}

// With nothing settled, the whole post-tax amount is shown as settled. Otherwise withheld is the
// rest of post-tax, never below zero: 800 - 300 = 500, and 800 - 900 gives 0.
void DashboardServiceTest::commissionSplit_data()
{
    QTest::addColumn<double>("postTax");
    QTest::addColumn<double>("settled");
    QTest::addColumn<double>("withheld");
    QTest::addColumn<double>("shownSettled");
    QTest::addColumn<double>("shownWithheld");
    QTest::newRow("nothing split") << 800.0 << 0.0 << 0.0 << 800.0 << 0.0;
    // The stored withheld amount of 123 differs from the rest on purpose: the row must show the
    // computed 500.
    QTest::newRow("settled 300") << 800.0 << 300.0 << 123.0 << 300.0 << 500.0;
    QTest::newRow("settled above post-tax") << 800.0 << 900.0 << 0.0 << 900.0 << 0.0;
}

void DashboardServiceTest::commissionSplit()
{
    QFETCH(double, postTax);
    QFETCH(double, settled);
    QFETCH(double, withheld);
    QFETCH(double, shownSettled);
    QFETCH(double, shownWithheld);
    SalesBookFixture book;
    const int year = today().year();
    book.addOrder(book.addCustomer(QStringLiteral("甲")),
                  {{"order_time", QStringLiteral("%1-04-01 10:00:00").arg(year)}, {"commission_pre_tax", 1000},
                   {"commission_post_tax", postTax}, {"commission_settled_amount", settled},
                   {"commission_withheld_amount", withheld}, {"commission_paid", 1}});
    const QList<CommissionRow> rows = DashboardService(book.db()).commissionRows(year);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).settled, shownSettled);
    QCOMPARE(rows.at(0).withheld, shownWithheld);
    QCOMPARE(rows.at(0).paidText, QStringLiteral("已付"));
}

// Three orders each miss one condition: only a withheld amount, a foreign currency, or last year's
// date. The two that remain have nothing but a pre-tax amount, which is enough for a row.
void DashboardServiceTest::commissionRowsSkipWithheldOnlyAndForeignCurrency()
{
    SalesBookFixture book;
    const int year = today().year();
    const qint64 c = book.addCustomer(QStringLiteral("甲"));
    const QString when = QStringLiteral("%1-04-01 10:00:00").arg(year);
    book.addOrder(c, {{"order_time", when}, {"commission_withheld_amount", 50}});
    book.addOrder(c, {{"order_time", when}, {"commission_post_tax", 50}, {"currency", "USD"}});
    book.addOrder(c, {{"order_time", QStringLiteral("%1-04-01 10:00:00").arg(year - 1)}, {"commission_post_tax", 50}});
    const qint64 newer = book.addOrder(c, {{"order_time", when}, {"commission_pre_tax", 10}});
    const qint64 newest = book.addOrder(c, {{"order_time", when}, {"commission_pre_tax", 10}});
    const QList<CommissionRow> rows = DashboardService(book.db()).commissionRows(year);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).orderId, newest); // equal times: higher id first
    QCOMPARE(rows.at(1).orderId, newer);
    QCOMPARE(rows.at(0).paidText, QStringLiteral("未付"));
}

// Ten follow-ups and ten orders alternate in time, at 09:00 and 10:00 on January 10 to 19. The six
// newest entries therefore reach back three days, and the last is the follow-up of the 17th.
void DashboardServiceTest::recentActivityTakesSixOfEight()
{
    SalesBookFixture book;
    // An empty company name lets the test see the title used in its place, "客户".
    const qint64 c = book.addCustomer(QString());
    for (int i = 0; i < 10; ++i) {
        book.insertRow(QStringLiteral("followups"),
                       {{"customer_id", c}, {"content", QStringLiteral("跟进%1").arg(i)},
                        {"followup_time", QStringLiteral("2026-01-%1 09:00:00").arg(10 + i)}});
        book.addOrder(c, {{"order_time", QStringLiteral("2026-01-%1 10:00:00").arg(10 + i)}, {"contract_no", "HT"},
                          {"amount_total", 12000}, {"amount_display_unit", "万元"}, {"currency", "USD"}});
    }
    const QList<ActivityEntry> entries = DashboardService(book.db()).recentActivity();
    QCOMPARE(entries.size(), 6);
    QCOMPARE(entries.at(0).when, QStringLiteral("2026-01-19 10:00:00"));
    // The amount is shown in the order's display unit, 12000 / 10000 = 1.20 万元, followed by the
    // foreign currency.
    QCOMPARE(entries.at(0).detail, QStringLiteral("订单 HT · 1.20 万元 · USD"));
    QCOMPARE(entries.at(0).title, QStringLiteral("客户"));
    QCOMPARE(entries.at(1).when, QStringLiteral("2026-01-19 09:00:00"));
    // No method was stored, so the detail starts with "跟进"; a stored method such as 电话 takes that
    // place.
    QCOMPARE(entries.at(1).detail, QStringLiteral("跟进 · 跟进9"));
    QCOMPARE(entries.at(5).when, QStringLiteral("2026-01-17 09:00:00"));
}

// At most 40 characters are shown, the ellipsis included: 41 characters become 39 plus "…". White
// space is trimmed at the ends, and each run inside becomes one space.
void DashboardServiceTest::activityContentIsShortened_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shown");
    QTest::newRow("40 whole") << QString(40, QLatin1Char('x')) << QString(40, QLatin1Char('x'));
    QTest::newRow("41 cut") << QString(41, QLatin1Char('x')) << QString(39, QLatin1Char('x')) + QStringLiteral("…");
    QTest::newRow("white space folded") << QStringLiteral("  a \n\t b  ") << QStringLiteral("a b");
}

void DashboardServiceTest::activityContentIsShortened()
{
    QFETCH(QString, content);
    QFETCH(QString, shown);
    SalesBookFixture book;
    book.insertRow(QStringLiteral("followups"), {{"customer_id", book.addCustomer(QStringLiteral("甲"))},
                                                 {"content", content}, {"method", "电话"},
                                                 {"followup_time", "2026-01-01 09:00:00"}});
    const QList<ActivityEntry> entries = DashboardService(book.db()).recentActivity();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).detail, QStringLiteral("电话 · ") + shown);
}

void DashboardServiceTest::trendCoversSixMonthsOfCny()
{
    SalesBookFixture book;
    const qint64 c = book.addCustomer(QStringLiteral("甲"));
    // A fixed March makes the six months cross a year boundary: October 2026 to March 2027.
    const QDate march(2027, 3, 15);
    // The first two orders sit near both ends of October and must both count, 100 + 50 = 150. The
    // one on the evening of September 30 is just outside, and its 999 would show up at once.
    book.addOrder(c, {{"order_time", "2026-10-01 00:00:00"}, {"amount_total", 100}, {"amount_received", 40}});
    book.addOrder(c, {{"order_time", "2026-10-31 23:00:00"}, {"amount_total", 50}});
    book.addOrder(c, {{"order_time", "2026-09-30 23:00:00"}, {"amount_total", 999}});
    book.addOrder(c, {{"order_time", "2027-03-02 00:00:00"}, {"amount_total", 70}, {"currency", "USD"}});
    book.addOrder(c, {{"order_time", "2027-03-03 00:00:00"}, {"amount_total", 30}});
    const QList<TrendPoint> points = DashboardService(book.db()).trend(march);
    QStringList labels;
    for (const TrendPoint& p : points)
        labels << p.label;
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(labels, (QStringList{"10月", "11月", "12月", "1月", "2月", "3月"}));
    QCOMPARE(points.at(0).deal, 150.0);
    QCOMPARE(points.at(0).received, 40.0);
    QCOMPARE(points.at(5).deal, 30.0);
    // January has no orders but still gets its point, with zero; the series has no gaps.
    QCOMPARE(points.at(3).deal, 0.0);
}

TAVRIN_TEST_MAIN(DashboardServiceTest)
#include "tst_dashboardservice.moc"
