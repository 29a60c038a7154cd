/*
 * Checks that ReceivedRowsCache never answers with rows the database no longer holds. Each test
 * first lets the cache read a year, then changes the data or asks for another year, and compares
 * the next answer. Amounts are added up, so a single total shows whether the old or the new rows
 * came back. The same cache object must be used throughout a test, or nothing would be cached.
 */
#include "reports/ReceivedRowsCache.h"
#include "support/OtherConnection.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include <QDate>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Payment entries with one payment on April 1 of the current year, so it belongs to the year the
// tests ask for whatever the order's own date is.
QString paidThisYear(double amount)
{
    return QStringLiteral("[{\"amount\":%1,\"date\":\"%2-04-01\"}]").arg(amount).arg(QDate::currentDate().year());
}

double total(const QList<ReceivedRow>& rows)
{
    double sum = 0;
    for (const ReceivedRow& r : rows)
        sum += r.amount;
    return sum;
}

} // namespace

class ReceivedRowsCacheTest : public QObject
{
    Q_OBJECT
private slots:
    void changesAreSeen_data();
    void changesAreSeen();
    void anotherYearIsReadAgain();
};

// The book starts with one payment of 100. A saved order adds 50, the edit replaces 100 by 70, and
// the rollback returns to 100.
void ReceivedRowsCacheTest::changesAreSeen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("expected");
    QTest::newRow("nothing changed") << QStringLiteral("none") << 100.0;
    QTest::newRow("an order saved here") << QStringLiteral("here") << 150.0;
    QTest::newRow("an order saved by another program") << QStringLiteral("other") << 150.0;
    QTest::newRow("a payment edited here") << QStringLiteral("edit") << 70.0;
    // Read inside a transaction that is then rolled back: what it saw must not be kept.
    QTest::newRow("a transaction rolled back") << QStringLiteral("rollback") << 100.0;
}

void ReceivedRowsCacheTest::changesAreSeen()
{
    QFETCH(QString, change);
    QFETCH(double, expected);
    SalesBookFixture book;
    QVERIFY(book.isOpen());
    const qint64 customer = book.addCustomer(QStringLiteral("远东"));
    const qint64 order = book.addOrder(customer, {{"payment_entries_json", paidThisYear(100)}});
    const int year = QDate::currentDate().year();
    ReceivedRowsCache cache;
    // Fills the cache before the change; without this call the later reads would prove nothing
    // about stale rows.
    QCOMPARE(total(cache.rows(book.db(), year)), 100.0);

    if (change == QLatin1String("here")) {
        QVERIFY(book.addOrder(customer, {{"payment_entries_json", paidThisYear(50)}}) > 0);
    } else if (change == QLatin1String("other")) {
        // Writes through a second connection to the same database, so the cache cannot rely on
        // noticing only the writes of its own connection.
        const OtherConnection other(book.db().databaseName());
        QVERIFY(other.exec(QStringLiteral("INSERT INTO orders(customer_id, payment_entries_json) VALUES(?, ?)"),
                           {customer, paidThisYear(50)}));
    } else if (change == QLatin1String("edit")) {
        // The number of orders stays the same here, so counting rows would not reveal this change.
        QVERIFY(book.exec(QStringLiteral("UPDATE orders SET payment_entries_json='%1' WHERE id=%2")
                              .arg(paidThisYear(70))
                              .arg(order)));
    } else if (change == QLatin1String("rollback")) {
        QVERIFY(book.exec(QStringLiteral("BEGIN")));
        QVERIFY(book.addOrder(customer, {{"payment_entries_json", paidThisYear(50)}}) > 0);
        // Inside the transaction the uncommitted order must be visible; after the rollback this
        // 150 must not come back.
        QCOMPARE(total(cache.rows(book.db(), year)), 150.0);
        QVERIFY(book.exec(QStringLiteral("ROLLBACK")));
    }
    QCOMPARE(total(cache.rows(book.db(), year)), expected);
    // Asked twice, so that the answer given after a reread is checked as well as the reread
    // itself.
    QCOMPARE(total(cache.rows(book.db(), year)), expected);
}

// The data does not change, only the year does. Going there and back shows that rows kept for one
// year are not returned for another.
void ReceivedRowsCacheTest::anotherYearIsReadAgain()
{
    SalesBookFixture book;
    const int year = QDate::currentDate().year();
    book.addOrder(book.addCustomer(QStringLiteral("远东")),
                  {{"payment_entries_json", QStringLiteral("[{\"amount\":30,\"date\":\"%1-04-01\"}]").arg(year - 1)}});
    ReceivedRowsCache cache;
    QCOMPARE(cache.rows(book.db(), year).size(), 0);
    QCOMPARE(total(cache.rows(book.db(), year - 1)), 30.0);
    QCOMPARE(cache.rows(book.db(), year).size(), 0);
}

TAVRIN_TEST_MAIN(ReceivedRowsCacheTest)
#include "tst_receivedrowscache.moc"
