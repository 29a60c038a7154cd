/*
 * Fills a fresh book with demo data once and then checks it with plain SQL counts and the
 * statistics service. The tests only read, so they can share the one context and do not depend on
 * their order.
 */
#include "app/AppContext.h"
#include "reports/StatsService.h"
#include "support/DemoBook.h"
#include "support/TestMain.h"

#include <QSqlQuery>

using namespace tavrin;

// The demo book of the README's screenshots must keep building as the services change.
class DemoBookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fillsAFreshBookWithEveryKindOfRecord();
    void chineseCustomersOrderInYuan();

private:
    AppContext ctx_;
};

namespace {
// Returns -1 when the query fails, so an error in the SQL cannot pass for an empty table.
int count(AppContext& ctx, const QString& sql)
{
    QSqlQuery q(ctx.db->handle());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

// If the filling fails here, Qt Test skips the tests that rely on the data.
void DemoBookTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY2(test::fillDemoBook(ctx_, &error), qPrintable(error));
}

void DemoBookTest::fillsAFreshBookWithEveryKindOfRecord()
{
    QCOMPARE(count(ctx_, QStringLiteral("SELECT COUNT(*) FROM customers")), 36);
    // More follow-ups than the 36 customers means that at least one customer has several.
    QVERIFY(count(ctx_, QStringLiteral("SELECT COUNT(*) FROM followups")) > 36);
    QVERIFY(count(ctx_, QStringLiteral("SELECT COUNT(*) FROM orders")) > 10);
    QVERIFY(count(ctx_, QStringLiteral("SELECT COUNT(*) FROM work_orders")) > 0);
    QVERIFY(count(ctx_, QStringLiteral("SELECT COUNT(DISTINCT status) FROM customers")) == 3);
}

void DemoBookTest::chineseCustomersOrderInYuan()
{
    // Compares two conditions with each other: an order counts when both hold (a customer in
    // China, paid in CNY) or neither does (a customer elsewhere, another currency). A Chinese
    // customer with a USD order would be left out, and the count would fall short of all orders.
    const QString byCurrency = QStringLiteral(
        "SELECT COUNT(*) FROM orders o JOIN customers c ON c.id = o.customer_id "
        "WHERE (c.country_region = '中国') = (o.currency = '%1')");
    const int all = count(ctx_, QStringLiteral("SELECT COUNT(*) FROM orders"));
    QCOMPARE(count(ctx_, byCurrency.arg(QStringLiteral("CNY"))), all);
    QVERIFY(count(ctx_, QStringLiteral("SELECT COUNT(*) FROM orders WHERE currency = 'USD'")) > 0);

    // The statistics count yuan orders, so the page of the screenshots shows figures.
    StatsService stats(ctx_.db->handle());
    // Covers all time up to today, so the figures do not depend on the day the test runs.
    const StatsFigures figures = stats.report(stats.allTimeStart(), QDate::currentDate()).figures;
    QVERIFY(figures.orderCount > 0);
    QVERIFY(figures.dealTotal > 0);
}

TAVRIN_TEST_MAIN(DemoBookTest)
#include "tst_demobook.moc"
