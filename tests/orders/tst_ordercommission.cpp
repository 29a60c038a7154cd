/*
 * Checks how an order's commission amounts become display cells, how a tax rate is taken from
 * typed text or a customer row, and how orders are deleted while their dependent rows stay. The
 * table-driven tests come in pairs: Qt Test runs the _data slot first, then calls the slot of the
 * same name once per row, where QFETCH reads the columns by name and type. The database tests each
 * build a local SalesBookFixture, and their absolute row counts rely on it starting without
 * orders.
 */
#include "orders/OrderCommission.h"
#include "orders/PlainOrderDeletion.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"
#include "support/TestText.h"

using namespace tavrin;
using tavrin::test::S;

class OrderCommissionTest : public QObject
{
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void rateFromText_data();
    void rateFromText();
    void postTaxIsRoundedToCents();
    void customerDefaultRate_data();
    void customerDefaultRate();
    void plainDeletionKeepsWorkAndMouldOrders();
    void plainDeletionIsAllOrNothing();
};

void OrderCommissionTest::cells_data()
{
    // Columns must be declared before the first row, and each row streams its values in this order
    // and with exactly these types; a plain 0 in a double column would stop the test.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("preTax");
    QTest::addColumn<double>("postTax");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("settled");
    QTest::addColumn<double>("withheld");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QStringList>("expected");

    // With no amounts and no paid flag the first cell drops its "(20%)" suffix and the state reads
    // 无, although a rate is set.
    QTest::newRow("none") << S("元") << 0.0 << 0.0 << 20.0 << 0.0 << 0.0 << false
                          << QStringList{S("0.00 元"), S("0.00 元"), S("0.00 元"), S("无")};
    // A pre-tax amount of 0.009 still counts as no commission, so the cells equal those of the row
    // above.
    QTest::newRow("below the threshold") << S("元") << 0.009 << 0.0 << 20.0 << 0.0 << 0.0 << false
                                         << QStringList{S("0.00 元"), S("0.00 元"), S("0.00 元"), S("无")};
    // The paid flag is enough to bring back the rate and a state, even with all amounts at zero.
    QTest::newRow("paid flag only") << S("元") << 0.0 << 0.0 << 20.0 << 0.0 << 0.0 << true
                                    << QStringList{S("0.00 元 (20%)"), S("0.00 元"), S("0.00 元"), S("已付")};
    // When settled and withheld are both 0, the settled cell shows the whole post-tax 800.00, not
    // the stored 0.
    QTest::newRow("nothing settled: all of it") << S("元") << 1000.0 << 800.0 << 20.0 << 0.0 << 0.0 << false
                                                << QStringList{S("800.00 元 (20%)"), S("800.00 元"), S("0.00 元"), S("未付")};
    QTest::newRow("part settled") << S("元") << 1000.0 << 800.0 << 20.0 << 500.0 << 300.0 << false
                                  << QStringList{S("800.00 元 (20%)"), S("500.00 元"), S("300.00 元"), S("未付")};
    // A stored withheld amount turns off the rule that shows everything as settled. The withheld
    // cell then holds the remainder, 800 - 0 = 800.00, and not the stored 100.
    QTest::newRow("withheld, nothing settled") << S("元") << 1000.0 << 800.0 << 20.0 << 0.0 << 100.0 << false
                                               << QStringList{S("800.00 元 (20%)"), S("0.00 元"), S("800.00 元"), S("未付")};
    // The remainder 800 - 900 = -100 is shown as 0.00, while the settled cell keeps its 900.00.
    QTest::newRow("settled above post-tax") << S("元") << 1000.0 << 800.0 << 20.0 << 900.0 << 0.0 << true
                                            << QStringList{S("800.00 元 (20%)"), S("900.00 元"), S("0.00 元"), S("已付")};
    // The amounts go in as yuan and are divided by 10000 for display: 8500 becomes 0.85.
    QTest::newRow("wan") << S("万元") << 10000.0 << 8500.0 << 15.0 << 0.0 << 0.0 << false
                         << QStringList{S("0.85 万元 (15%)"), S("0.85 万元"), S("0.00 万元"), S("未付")};
    // A unit that is not recognised changes the label as well as the scale, so 美元 does not appear
    // in the cells.
    QTest::newRow("unknown unit reads as yuan") << S("美元") << 100.0 << 80.0 << 20.0 << 0.0 << 0.0 << false
                                                << QStringList{S("80.00 元 (20%)"), S("80.00 元"), S("0.00 元"), S("未付")};
}

void OrderCommissionTest::cells()
{
    QFETCH(QString, unit);
    QFETCH(double, preTax);
    QFETCH(double, postTax);
    QFETCH(double, percent);
    QFETCH(double, settled);
    QFETCH(double, withheld);
    QFETCH(bool, paid);
    QFETCH(QStringList, expected);
    Order o;
    o.amountDisplayUnit = unit;
    o.commissionPreTax = preTax;
    o.commissionPostTax = postTax;
    o.commissionTaxPercent = percent;
    o.commissionSettledAmount = settled;
    o.commissionWithheldAmount = withheld;
    o.commissionPaid = paid;
    const OrderCommissionCells c = orderCommissionCells(o);
    // Comparing one list checks all four cells in the order used by the expected column. The extra
    // parentheses keep the commas inside the braces from being read as macro arguments.
    QCOMPARE((QStringList{c.postTax, c.settled, c.withheld, c.paid}), expected);
}

void OrderCommissionTest::rateFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fallback");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << S(" 15 ") << 20.0 << 15.0;
    QTest::newRow("decimal") << S("12.5") << 20.0 << 12.5;
    // Text that does not parse gives the caller's fallback, 20 here and 8 in the next row, so the
    // default is not fixed inside the function.
    QTest::newRow("not a number") << S("abc") << 20.0 << 20.0;
    QTest::newRow("not a number, customer default") << S("abc") << 8.0 << 8.0;
    QTest::newRow("empty") << S("") << 20.0 << 20.0;
    // A number outside 0 to 100 is moved to the nearer limit and does not use the fallback: 150
    // gives 100, -5 gives 0.
    QTest::newRow("above 100") << S("150") << 20.0 << 100.0;
    QTest::newRow("below 0") << S("-5") << 20.0 << 0.0;
    // Qt parses "inf" as a number, yet the result is the fallback 20 and not the upper limit 100.
    QTest::newRow("infinite") << S("inf") << 20.0 << 20.0;
}

void OrderCommissionTest::rateFromText()
{
    QFETCH(QString, text);
    QFETCH(double, fallback);
    QFETCH(double, expected);
    QCOMPARE(commissionRateFromText(text, fallback), expected);
}

void OrderCommissionTest::postTaxIsRoundedToCents()
{
    // 333.33 less 20% is 266.664, which rounds to 266.66.
    QCOMPARE(roundMoney2(commissionPostTax(333.33, 20)), 266.66);
    QCOMPARE(roundMoney2(commissionPostTax(1000, 100)), 0.0);
    // 0.125 has an exact binary form, so this is a true tie; it rounds away from zero, and the
    // negative case mirrors it.
    QCOMPARE(roundMoney2(0.125), 0.13);
    QCOMPARE(roundMoney2(-0.125), -0.13);
}

void OrderCommissionTest::customerDefaultRate_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no customer row
    QTest::addColumn<double>("expected");
    QTest::newRow("no customer") << QVariant() << 20.0;
    QTest::newRow("stored 15") << QVariant(15.0) << 15.0;
    // A stored 0 is a valid rate and must not be mistaken for a missing one.
    QTest::newRow("stored 0") << QVariant(0.0) << 0.0;
    // A stored rate out of range is replaced by the default 20, unlike typed text, where 150
    // becomes 100.
    QTest::newRow("above 100") << QVariant(150.0) << 20.0;
    QTest::newRow("negative") << QVariant(-1.0) << 20.0;
    QTest::newRow("text") << QVariant(S("abc")) << 20.0;
}

void OrderCommissionTest::customerDefaultRate()
{
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    test::SalesBookFixture book;
    QVERIFY(book.isOpen());
    // Used as it stands when the row stores nothing; no customer is inserted then, so the lookup
    // finds no row for it.
    qint64 id = 4242;
    if (stored.isValid())
        id = book.insertRow(QStringLiteral("customers"), {{QStringLiteral("company_name"), S("甲公司")},
                                                          {QStringLiteral("default_commission_tax_percent"), stored}});
    QVERIFY(id > 0);
    QCOMPARE(defaultCommissionTaxPercent(book.db(), id), expected);
}

void OrderCommissionTest::plainDeletionKeepsWorkAndMouldOrders()
{
    test::SalesBookFixture book;
    const qint64 c = book.addCustomer(S("甲公司"));
    const qint64 a = book.addOrder(c);
    const qint64 b = book.addOrder(c);
    const qint64 kept = book.addOrder(c);
    // Order a gets both a work order and a mould order, so its deletion would show in the counts
    // below if it reached those tables.
    QVERIFY(book.insertRow(QStringLiteral("work_orders"), {{QStringLiteral("order_id"), a}, {QStringLiteral("customer_id"), c}}));
    QVERIFY(book.insertRow(QStringLiteral("mold_orders"), {{QStringLiteral("order_id"), a}, {QStringLiteral("customer_id"), c}}));

    QString error;
    // The 0 in the list matches no order and must not make the call fail.
    QVERIFY2(deleteOrderRowsOnly(book.db(), {a, b, 0}, &error), qPrintable(error));
    QCOMPARE(book.count(QStringLiteral("orders")), 1);
    // The total alone would not tell which order is left; this confirms it is the one that was not
    // listed.
    QCOMPARE(book.count(QStringLiteral("orders"), QStringLiteral("id=%1").arg(kept)), 1);
    QCOMPARE(book.count(QStringLiteral("work_orders")), 1);
    QCOMPARE(book.count(QStringLiteral("mold_orders")), 1);
}

void OrderCommissionTest::plainDeletionIsAllOrNothing()
{
    test::SalesBookFixture book;
    const qint64 c = book.addCustomer(S("甲公司"));
    const qint64 a = book.addOrder(c);
    const qint64 b = book.addOrder(c);
    // The trigger blocks the deletion of b only. RAISE(ABORT) undoes just the statement that fired
    // it, so if a was removed by an earlier statement, both orders survive only when the whole
    // deletion is rolled back.
    QVERIFY(book.exec(QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON orders WHEN old.id=%1 "
                                     "BEGIN SELECT RAISE(ABORT, 'order is locked'); END")
                          .arg(b)));
    QString error;
    QVERIFY(!deleteOrderRowsOnly(book.db(), {a, b}, &error));
    // The database's own message has to reach the caller inside the error text.
    QVERIFY2(error.contains(QStringLiteral("order is locked")), qPrintable(error));
    QCOMPARE(book.count(QStringLiteral("orders")), 2);
}

TAVRIN_TEST_MAIN(OrderCommissionTest)
#include "tst_ordercommission.moc"
