/*
 * Tests OrdersService on a fresh TestBook: saving and updating orders, the filters and limits of
 * the lists, the money totals, and reading an order from a partial record. Orders mostly go in
 * through the service itself, and plain SQL is used to check the stored rows or to create states
 * that a save would refuse. As an order needs its customer, the tests add customers first.
 */
#include "storage/OrdersService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace tavrin;
using tavrin::test::TestBook;

namespace {

// The contact is an empty string by default, not a null one, so the column gets '' instead of
// NULL.
qint64 addCustomer(const TestBook& book, const QString& company, const QString& contact = QString(""))
{
    book.exec(QStringLiteral("INSERT INTO customers(company_name, contact_name) VALUES(?, ?)"), {company, contact});
    return book.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();
}

// The order has no id, so its first save inserts it. Received and unreceived amounts keep their
// defaults, and a test that needs an open amount must set it.
Order orderOf(qint64 customer, const QString& contractNo)
{
    Order o;
    o.customerId = customer;
    o.contractNo = contractNo;
    o.orderTime = QStringLiteral("2024-03-05");
    o.amountTotal = 1000;
    return o;
}

// Keeps the order of the list, so the comparisons also check the sorting.
QStringList contractsOf(const QList<OrderListItem>& items)
{
    QStringList out;
    for (const OrderListItem& o : items)
        out << o.contractNo;
    return out;
}

} // namespace

class OrdersServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void saveInsertsThenUpdates();
    void saveOfMissingOrderFails_data();
    void saveOfMissingOrderFails();
    void listFilters_data();
    void listFilters();
    void listLimitsAndOrder();
    void sums();
    void recordReaderDefaults();
};

// The first save inserts and writes the new id into the object; the second finds that id and
// updates the same row.
void OrdersServiceTest::saveInsertsThenUpdates()
{
    TestBook book;
    QVERIFY(book.isOpen());
    OrdersService service(book.db());
    const qint64 customer = addCustomer(book, QStringLiteral("华东机械"));
    Order o = orderOf(customer, QStringLiteral("HT-1"));
    o.paymentEntriesJson = QStringLiteral(R"([{"amount":500,"date":"2024-03-06","note":"首付"}])");
    o.amountReceived = 500;
    o.amountUnreceived = 500;
    o.commissionPaid = true;
    o.invoiceExempt = true;
    QString error;
    QVERIFY2(service.save(o, &error), qPrintable(error));
    QVERIFY(o.id);
    // Sets a creation time that no save would write, so the check below can tell whether the
    // update left it alone.
    QVERIFY(book.exec(QStringLiteral("UPDATE orders SET created_at='2000-01-01 00:00:00'")));

    o.subject = QStringLiteral("压片机 2 台");
    o.amountTotal = 2000;
    QVERIFY(service.save(o, &error));
    const std::optional<Order> stored = service.get(*o.id);
    QVERIFY(stored);
    QCOMPARE(stored->subject, o.subject);
    QCOMPARE(stored->amountTotal, 2000.0);
    QCOMPARE(stored->paymentEntriesJson, o.paymentEntriesJson);
    // Neither the currency nor the unit is set in this test, so both values come from defaults.
    QCOMPARE(stored->currency, QStringLiteral("CNY"));
    QCOMPARE(stored->amountDisplayUnit, QStringLiteral("元"));
    // Two flags are set and one is not, so a save that mixed up their columns would be noticed.
    QVERIFY(stored->commissionPaid && stored->invoiceExempt && !stored->invoiceIssued);
    QCOMPARE(stored->createdAt, QStringLiteral("2000-01-01 00:00:00"));
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM orders")).toInt(), 1);
    // The equipment list was never set and still must not be stored as NULL.
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM orders WHERE equipment_items_json IS NULL")).toInt(), 0);

    Order orphan = orderOf(777, QStringLiteral("HT-X"));
    QVERIFY(!service.save(orphan, &error)); // the foreign key refuses an unknown customer
    QVERIFY(!error.isEmpty());
    // The id must stay empty after a failed insert, or a later save would be taken for an update.
    QVERIFY(!orphan.id);
}

void OrdersServiceTest::saveOfMissingOrderFails_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted meanwhile") << true;
    QTest::newRow("other customer") << false;
}

// An update must match both the id and the customer. When the row is gone or belongs to someone
// else, the save reports an error instead of inserting the order anew or moving it.
void OrdersServiceTest::saveOfMissingOrderFails()
{
    QFETCH(bool, deleted);
    TestBook book;
    OrdersService service(book.db());
    const qint64 customer = addCustomer(book, QStringLiteral("乙"));
    Order o = orderOf(customer, QStringLiteral("HT-2"));
    QVERIFY(service.save(o));
    if (deleted)
        QVERIFY(book.exec(QStringLiteral("DELETE FROM orders")));
    else
        o.customerId = addCustomer(book, QStringLiteral("丙"));
    // A contract number that no other order has, so the count at the end shows whether anything
    // was written.
    o.contractNo = QStringLiteral("改过");
    QString error;
    QVERIFY(!service.save(o, &error));
    QCOMPARE(error, QStringLiteral("订单不存在或已被删除"));
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM orders WHERE contract_no='改过'")).toInt(), 0);
}

// A customer id of 0 means no filter by customer, and the results are listed newest first.
void OrdersServiceTest::listFilters_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<qint64>("customer");
    QTest::addColumn<bool>("unpaid");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{QStringLiteral("C-ORPHAN"), QStringLiteral("C-3"), QStringLiteral("C-2"), QStringLiteral("C-1")};
    QTest::newRow("everything") << QString() << qint64(0) << false << all;
    // The deleted customer's name also began with "华东", but its order is not expected: with the
    // customer row gone there is no name left to match.
    QTest::newRow("company name") << "华东" << qint64(0) << false << QStringList{"C-2", "C-1"};
    // Spaces around the keyword are ignored, while the row below shows that upper and lower case
    // do not matter.
    QTest::newRow("contact name") << "  王经理 " << qint64(0) << false << QStringList{"C-3"};
    QTest::newRow("contract no") << "c-2" << qint64(0) << false << QStringList{"C-2"};
    QTest::newRow("customer contract no") << "KH-77" << qint64(0) << false << QStringList{"C-1"};
    QTest::newRow("subject") << "混合机" << qint64(0) << false << QStringList{"C-ORPHAN", "C-3"};
    QTest::newRow("customer") << QString() << qint64(1) << false << QStringList{"C-2", "C-1"};
    QTest::newRow("unpaid only") << QString() << qint64(0) << true << QStringList{"C-3"};
    QTest::newRow("unpaid of customer") << QString() << qint64(1) << true << QStringList{};
}

void OrdersServiceTest::listFilters()
{
    QFETCH(QString, keyword);
    QFETCH(qint64, customer);
    QFETCH(bool, unpaid);
    QFETCH(QStringList, expected);
    TestBook book;
    OrdersService service(book.db());
    const qint64 east = addCustomer(book, QStringLiteral("华东机械"));
    const qint64 west = addCustomer(book, QStringLiteral("西南设备"), QStringLiteral("王经理"));
    // The data rows name this customer by the number 1, so the test stops here if the id turns out
    // different.
    QCOMPARE(east, qint64(1));
    Order a = orderOf(east, QStringLiteral("C-1"));
    a.customerContractNo = QStringLiteral("KH-77");
    a.amountUnreceived = 0.01; // not more than 0.01 open: paid
    Order b = orderOf(east, QStringLiteral("C-2"));
    Order c = orderOf(west, QStringLiteral("C-3"));
    c.subject = QStringLiteral("混合机");
    c.amountUnreceived = 0.02;
    // Pointers are used because a list of the orders themselves would hold constant copies, while
    // the save has to write the id into each order.
    for (Order* o : {&a, &b, &c})
        QVERIFY(service.save(*o));
    // An order whose customer is gone is still listed, found by its own columns only.
    const qint64 gone = addCustomer(book, QStringLiteral("华东已删"));
    Order d = orderOf(gone, QStringLiteral("C-ORPHAN"));
    d.subject = QStringLiteral("混合机");
    QVERIFY(service.save(d));
    // With foreign keys on, the delete could not leave the order pointing at a customer that no
    // longer exists. SQLite ignores this switch inside a transaction, so it is set outside one.
    QVERIFY(book.exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
    QVERIFY(book.exec(QStringLiteral("DELETE FROM customers WHERE id=?"), {gone}));
    QVERIFY(book.exec(QStringLiteral("PRAGMA foreign_keys = ON")));

    OrderQuery q;
    q.keyword = keyword;
    q.customerId = customer;
    q.unpaidOnly = unpaid;
    const QList<OrderListItem> items = service.list(q);
    QCOMPARE(contractsOf(items), expected);
    // The order without a customer must come back with an empty company name instead of being
    // dropped from the list.
    for (const OrderListItem& item : items)
        QCOMPARE(item.companyName, item.customerId == east ? QStringLiteral("华东机械")
                                   : item.customerId == west ? QStringLiteral("西南设备") : QString(""));
}

void OrdersServiceTest::listLimitsAndOrder()
{
    TestBook book;
    OrdersService service(book.db());
    const qint64 customer = addCustomer(book, QStringLiteral("大客户"));
    QVERIFY(book.db().transaction());
    // Five more rows than the default limit of 500, so that the cut can be seen.
    for (int i = 1; i <= 505; ++i)
        QVERIFY(book.exec(QStringLiteral("INSERT INTO orders(customer_id, contract_no) VALUES(?, ?)"),
                          {customer, QStringLiteral("N-%1").arg(i)}));
    QVERIFY(book.db().commit());
    OrderQuery q;
    QCOMPARE(service.list(q).size(), 500);
    // The cut removes the oldest orders: N-505 comes first and N-1 to N-5 are left out.
    QCOMPARE(service.list(q).first().contractNo, QStringLiteral("N-505"));
    q.limit = 20;
    QCOMPARE(service.list(q).size(), 20);
    QCOMPARE(contractsOf(service.listRecent(2)), (QStringList{QStringLiteral("N-505"), QStringLiteral("N-504")}));
    const QList<Order> forCustomer = service.listForCustomer(customer);
    // The list for one customer is not cut at 500; it reaches back to N-1.
    QCOMPARE(forCustomer.size(), 505);
    QCOMPARE(forCustomer.last().contractNo, QStringLiteral("N-1"));
    QVERIFY(service.listForCustomer(customer + 1).isEmpty());
    QVERIFY(!service.get(9999));
}

void OrdersServiceTest::sums()
{
    TestBook book;
    OrdersService service(book.db());
    // With no orders, SQL's SUM gives NULL, which must arrive as 0.
    QCOMPARE(service.totalAmount(), 0.0);
    QCOMPARE(service.monthTotal(QStringLiteral("2024-03")), 0.0);
    const qint64 customer = addCustomer(book, QStringLiteral("月度"));
    // The month is matched by its text. "2024-03-01" and "2024-03-31 18:00" belong to 2024-03,
    // giving 100 + 250.5 = 350.5. "2024-3-05" lacks the zero and the last row has no time, so
    // neither falls in a month, but both count in the total: 350.5 + 1000 + 7 + 3 = 1360.5.
    const struct { const char* time; double amount; } rows[] = {
        {"2024-03-01", 100}, {"2024-03-31 18:00", 250.5}, {"2024-3-05", 1000}, {"2024-04-01", 7}, {"", 3}};
    for (const auto& r : rows) {
        Order o = orderOf(customer, QStringLiteral("M"));
        o.orderTime = QString::fromLatin1(r.time);
        o.amountTotal = r.amount;
        QVERIFY(service.save(o));
    }
    QCOMPARE(service.monthTotal(QStringLiteral("2024-03")), 350.5);
    QCOMPARE(service.monthTotal(QStringLiteral("2024-04")), 7.0);
    QCOMPARE(service.totalAmount(), 1360.5);
}

// An order can be read from a query that selects just some columns. Absent columns get a default,
// which for the commission tax is 20 and not 0; a NULL amount reads as 0, and a flag stored as 2
// reads as true.
void OrdersServiceTest::recordReaderDefaults()
{
    TestBook book;
    QSqlQuery q(book.db());
    // Builds the record without a table, so exactly these four columns are present.
    QVERIFY(q.exec(QStringLiteral("SELECT 3 AS id, 9 AS customer_id, NULL AS amount_total, 2 AS invoice_issued")));
    QVERIFY(q.next());
    const Order o = orderFromRecord(q.record());
    QCOMPARE(o.id, std::optional<qint64>(3));
    QCOMPARE(o.customerId, qint64(9));
    QCOMPARE(o.commissionTaxPercent, 20.0);
    QVERIFY(!o.invoiceExempt);
    QVERIFY(o.invoiceIssued);
    QCOMPARE(o.amountTotal, 0.0);
    QCOMPARE(o.currency, QString("")); // read unconditionally: absent gives empty
}

// The .moc include below must stay, as the Q_OBJECT class is declared in this .cpp file.
TAVRIN_TEST_MAIN(OrdersServiceTest)
#include "tst_ordersservice.moc"
