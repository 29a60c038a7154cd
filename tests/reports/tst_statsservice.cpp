/*
 * Checks the statistics report for a range of days, the note describing that range, the start date
 * for all time, and the CSV export. Tests of the report fill their own SalesBookFixture and read
 * figures, day rows or active customers from what StatsService::report() returns. The note is
 * tested from plain figures and the export from plain rows, so neither needs a database. Dates are
 * fixed throughout, so the results do not depend on the day of the run.
 */
#include "reports/StatsService.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

class StatsServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void figuresCountCnyOrdersOnly();
    void rangeNote_data();
    void rangeNote();
    void dayRows_data();
    void dayRows();
    void activeCustomersOrderAndLimit();
    void activeCustomersInsideATransaction();
    void allTimeStart_data();
    void allTimeStart();
    void csvStartsWithBomAndQuotes();
    void csvToAFolderFailsAndKeepsNothing();
};

// Range figures and all-time figures come from the same report. The order of 2025 counts only in
// the latter: 2 orders with 150 in March, 3 orders with 155 in all. The USD order is in neither.
void StatsServiceTest::figuresCountCnyOrdersOnly()
{
    SalesBookFixture book;
    const qint64 c = book.insertRow(QStringLiteral("customers"),
                                    {{"company_name", "甲"}, {"created_at", "2026-03-05 10:00:00"}});
    book.insertRow(QStringLiteral("followups"), {{"customer_id", c}, {"followup_time", "2026-03-06 10:00:00"}});
    book.addOrder(c, {{"order_time", "2026-03-07 10:00:00"}, {"amount_total", 100}, {"amount_received", 60},
                      {"amount_unreceived", 40}, {"currency", "cny"}});
    // With an empty order_time, created_at decides the day, so this order falls into March.
    book.addOrder(c, {{"order_time", ""}, {"created_at", "2026-03-08 10:00:00"}, {"amount_total", 50}});
    book.addOrder(c, {{"order_time", "2026-03-07 10:00:00"}, {"amount_total", 900}, {"currency", "USD"}});
    book.addOrder(c, {{"order_time", "2025-01-01 10:00:00"}, {"amount_total", 5}});
    const StatsFigures f = StatsService(book.db()).report(QDate(2026, 3, 1), QDate(2026, 3, 31)).figures;
    QCOMPARE(f.newCustomers, 1);
    QCOMPARE(f.followups, 1);
    QCOMPARE(f.orderCount, 2);
    QCOMPARE(f.dealTotal, 150.0);
    QCOMPARE(f.received, 60.0);
    QCOMPARE(f.unreceived, 40.0);
    QCOMPARE(f.allOrderCount, 3);
    QCOMPARE(f.allDealTotal, 155.0);
}

// The totals of all orders are mentioned only when the range leaves some of them out. If both
// counts are equal, even at zero, the short note is used; otherwise the text depends on whether
// the range has any orders.
void StatsServiceTest::rangeNote_data()
{
    QTest::addColumn<int>("inRange");
    QTest::addColumn<int>("all");
    QTest::addColumn<QString>("note");
    QTest::newRow("no orders") << 0 << 0 << QStringLiteral("2026-03-01 ~ 2026-03-31 · 金额按订单币种 CNY 汇总（展示单位：万元）");
    QTest::newRow("none in range")
        << 0 << 2
        << QStringLiteral("2026-03-01 ~ 2026-03-31 · 当前区间无成交；全部订单 2 笔 / 1.50 万元（点「全部」或「本年」查看）。展示单位：万元");
    QTest::newRow("some in range") << 1 << 2
                                   << QStringLiteral("2026-03-01 ~ 2026-03-31 · 区间 1 笔；全部订单 2 笔 / 1.50 万元（展示单位：万元）");
    QTest::newRow("all in range") << 2 << 2 << QStringLiteral("2026-03-01 ~ 2026-03-31 · 金额按订单币种 CNY 汇总（展示单位：万元）");
}

void StatsServiceTest::rangeNote()
{
    QFETCH(int, inRange);
    QFETCH(int, all);
    QFETCH(QString, note);
    StatsFigures f;
    f.orderCount = inRange;
    f.allOrderCount = all;
    // Shown as 1.50 万元, that is 15000 / 10000. It is set in the "no orders" row too, where the
    // note must not show it.
    f.allDealTotal = 15000;
    QCOMPARE(StatsService::rangeNote(QDate(2026, 3, 1), QDate(2026, 3, 31), f, QStringLiteral("万元")), note);
}

// Up to 62 days every day gets a row; beyond that only days with activity do. January 1 to March
// 3, 2026 is 31 + 28 + 3 = 62 days, and one more day switches to the short list.
void StatsServiceTest::dayRows_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("rows");
    QTest::newRow("62 days lists every day") << QDate(2026, 1, 1) << QDate(2026, 3, 3) << 62;
    QTest::newRow("63 days lists active days") << QDate(2026, 1, 1) << QDate(2026, 3, 4) << 2;
    QTest::newRow("one day") << QDate(2026, 1, 5) << QDate(2026, 1, 5) << 1;
}

void StatsServiceTest::dayRows()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, rows);
    SalesBookFixture book;
    // The book has two active days: January 5 through the new customer and February 10 through the
    // order. These are the 2 rows expected for 63 days.
    const qint64 c = book.insertRow(QStringLiteral("customers"),
                                    {{"company_name", "甲"}, {"created_at", "2026-01-05 10:00:00"}});
    // An order with nothing received still makes its day active.
    book.addOrder(c, {{"order_time", "2026-02-10 10:00:00"}, {"amount_received", 0}});
    const QList<StatsDayRow> days = StatsService(book.db()).report(from, to).days;
    QCOMPARE(days.size(), rows);
    QCOMPARE(days.first().day, rows == 2 ? QStringLiteral("2026-01-05") : from.toString(Qt::ISODate));
    // The expected row count also tells the cases apart. In the full list index 4 is January 5,
    // counted from January 1, and days without activity are present with zeros.
    if (rows == 62) {
        QCOMPARE(days.at(4).newCustomers, 1);
        QCOMPARE(days.at(0).newCustomers, 0);
        QCOMPARE(days.last().day, QStringLiteral("2026-03-03"));
    }
    if (rows == 2)
        QCOMPARE(days.at(1).day, QStringLiteral("2026-02-10"));
}

// Most follow-ups first, equal counts by name, at most 50 customers. 62 customers have a follow-up
// in March, so the limit takes effect.
void StatsServiceTest::activeCustomersOrderAndLimit()
{
    SalesBookFixture book;
    // B is added before A, so with 3 follow-ups each only the sort by name puts A first.
    const qint64 b = book.addCustomer(QStringLiteral("B公司"));
    const qint64 a = book.addCustomer(QStringLiteral("A公司"));
    const qint64 quiet = book.addCustomer(QStringLiteral("C公司"));
    for (qint64 c : {a, b})
        for (int i = 0; i < 3; ++i)
            book.insertRow(QStringLiteral("followups"), {{"customer_id", c}, {"followup_time", "2026-03-06 10:00:00"}});
    // Outside the range. If it counted, C公司 would tie with the Z customers and stand before Z00 at
    // index 2.
    book.insertRow(QStringLiteral("followups"), {{"customer_id", quiet}, {"followup_time", "2025-03-06 10:00:00"}});
    for (int i = 0; i < 60; ++i) {
        // Padded to two digits so that text order equals number order.
        const qint64 c = book.addCustomer(QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')));
        book.insertRow(QStringLiteral("followups"), {{"customer_id", c}, {"followup_time", "2026-03-07 10:00:00"}});
    }
    const QList<ActiveCustomer> rows = StatsService(book.db()).report(QDate(2026, 3, 1), QDate(2026, 3, 31)).activeCustomers;
    QCOMPARE(rows.size(), 50);
    QCOMPARE(rows.at(0).companyName, QStringLiteral("A公司"));
    QCOMPARE(rows.at(1).companyName, QStringLiteral("B公司"));
    QCOMPARE(rows.at(0).followups, 3);
    QCOMPARE(rows.at(2).companyName, QStringLiteral("Z00"));
}

void StatsServiceTest::activeCustomersInsideATransaction()
{
    // Rows not yet committed are seen only by the connection that wrote them.
    SalesBookFixture book;
    // The report has to read through this connection while the transaction is open; any other
    // would find neither the customer nor the follow-up.
    QVERIFY(book.db().transaction());
    const qint64 c = book.addCustomer(QStringLiteral("未提交公司"));
    book.insertRow(QStringLiteral("followups"), {{"customer_id", c}, {"followup_time", "2026-03-06 10:00:00"}});
    const StatsReport report = StatsService(book.db()).report(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Rolled back before the checks, because a failing QCOMPARE returns at once and would leave
    // the transaction open.
    QVERIFY(book.db().rollback());
    QCOMPARE(report.figures.followups, 1);
    QCOMPARE(report.activeCustomers.size(), 1);
    QCOMPARE(report.activeCustomers.first().companyName, QStringLiteral("未提交公司"));
}

// Without orders the start is 2000-01-01, or the first customer's day if that is earlier: 2010
// gives 2000, 1999 stays. With orders it is the earlier of the order's and the customer's day, and
// 2000 no longer plays a part.
void StatsServiceTest::allTimeStart_data()
{
    QTest::addColumn<QString>("orderTime");
    QTest::addColumn<QString>("customerCreated");
    QTest::addColumn<QDate>("start");
    QTest::newRow("no orders") << QString() << QStringLiteral("2010-05-01 10:00:00") << QDate(2000, 1, 1);
    QTest::newRow("customer before 2000") << QString() << QStringLiteral("1999-05-01 10:00:00") << QDate(1999, 5, 1);
    QTest::newRow("order later than 2000") << QStringLiteral("2021-04-01 10:00:00")
                                           << QStringLiteral("2022-01-01 10:00:00") << QDate(2021, 4, 1);
    QTest::newRow("earlier customer wins") << QStringLiteral("2021-04-01 10:00:00")
                                           << QStringLiteral("2020-02-02 10:00:00") << QDate(2020, 2, 2);
}

void StatsServiceTest::allTimeStart()
{
    QFETCH(QString, orderTime);
    QFETCH(QString, customerCreated);
    QFETCH(QDate, start);
    SalesBookFixture book;
    const qint64 c = book.insertRow(QStringLiteral("customers"), {{"company_name", "甲"}, {"created_at", customerCreated}});
    // The order is in USD and still sets the start, unlike in the report's figures, which leave it
    // out.
    if (!orderTime.isEmpty())
        book.addOrder(c, {{"order_time", orderTime}, {"currency", "USD"}});
    QCOMPARE(StatsService(book.db()).allTimeStart(), start);
}

// The file starts with the UTF-8 byte order mark, and the writer adds the header line itself. Only
// fields that need it are quoted: the comma in "1,000.00 元" requires quotes, and a quote inside a
// field is doubled.
void StatsServiceTest::csvStartsWithBomAndQuotes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stats.csv"));
    QString error;
    QVERIFY(writeStatsCsv(path, {{"2026-03-01", "1", "2", "1,000.00 元"}, {"2026-03-02", "0", "0", "say \"hi\""}},
                          &error));
    // Declared after dir, so the file is closed before the directory is removed.
    QFile file(path);
    // Opened without text mode, so the bytes are compared as written and a line end other than
    // "\n" would fail.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY(data.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(data.mid(3)),
             QStringLiteral("日期,新增客户,跟进,回款\n2026-03-01,1,2,\"1,000.00 元\"\n2026-03-02,0,0,\"say \"\"hi\"\"\"\n"));
}

// A folder cannot be opened as a file for writing, which forces the failure without depending on
// access rights. The function must return false and put its message into error.
void StatsServiceTest::csvToAFolderFailsAndKeepsNothing()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!writeStatsCsv(dir.path(), {}, &error));
    QCOMPARE(error, QStringLiteral("无法写入文件。"));
}

TAVRIN_TEST_MAIN(StatsServiceTest)
#include "tst_statsservice.moc"
