/*
 * Checks the customer list from the single cell down to the stored orders. The model tests use
 * hand-built customers and read texts, colours, fonts and roles back through data(); the query
 * tests fill a fresh SalesBookFixture each and ask CustomerListQueries. The two sides meet in a
 * map from customer id to summary text, which statusSummaries returns and setPage takes. Order
 * matters in the model: setColumns empties the rows, so the tests load a page after setting the
 * columns.
 */
#include "customers/CustomerListModel.h"
#include "customers/CustomerListQueries.h"
#include "customers/OrderStatusSummary.h"
#include "storage/CustomersService.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>

using namespace tavrin;
using tavrin::test::SalesBookFixture;

namespace {

// In the order even row, odd row, converted tint. The three differ, so a background read back
// tells which rule chose it.
const CustomerListModel::RowColors kColors{QStringLiteral("#FFFFFF"), QStringLiteral("#F5F7FA"),
                                           QStringLiteral("#DAE9E1")};

// The title is the key in upper case, so a header check can tell the two apart: "company" must
// show as "COMPANY".
QList<CustomerColumn> columns(const QStringList& keys)
{
    QList<CustomerColumn> list;
    for (const QString& key : keys)
        list.append({key, key.toUpper()});
    return list;
}

// The default status keeps the converted tint and the summary text out of rows that do not ask for
// them.
Customer customer(qint64 id, const QString& name, const QString& status = QStringLiteral("unconverted"))
{
    Customer c;
    c.id = id;
    c.companyName = name;
    c.status = status;
    return c;
}

// Column 0 stands for the whole row. A null text means that the model returned no brush at all,
// which differs from a white one. QColor::name() gives lower-case digits, hence toUpper() to match
// the constants.
QString background(const CustomerListModel& model, int row)
{
    const QVariant v = model.data(model.index(row, 0), Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color().name().toUpper() : QString();
}

// An order as the editors store it; the given columns override.
QVariantMap order(const QVariantMap& columns)
{
    // The defaults describe an order with nothing left to do: paid in full, no commission, invoice
    // issued, dispatch scheduled. A test then names just the columns it wants to be different.
    QVariantMap all{{QStringLiteral("amount_total"), 1000.0},
                    {QStringLiteral("amount_unreceived"), 0.0},
                    {QStringLiteral("commission_pre_tax"), 0.0},
                    {QStringLiteral("commission_paid"), 0},
                    {QStringLiteral("invoice_issued"), 1},
                    {QStringLiteral("invoice_exempt"), 0},
                    {QStringLiteral("dispatch_scheduled"), 1}};
    // insert() replaces a value under an existing key, so the caller wins over the default; keys
    // without a default, such as contract_no or id, are simply added.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

} // namespace

class CustomerListModelTest : public QObject
{
    Q_OBJECT
private slots:
    void modelPassesTheTesterThroughColumnAndPageChanges();
    void cellTexts_data();
    void cellTexts();
    void rowTintsAndFonts();
    void everyCellCarriesTheCustomerId();
    void statusLines_data();
    void statusLines();
    void summariesOfAPageComeFromTheBook();
    void positionInTheUnfilteredList();
};

void CustomerListModelTest::modelPassesTheTesterThroughColumnAndPageChanges()
{
    CustomerListModel model;
    // Attached while the model is still empty, so it follows each later column and page change. In
    // QtTest mode a broken model rule shows up as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(columns({QStringLiteral("seq"), QStringLiteral("company")}));
    // 31 is the number of the first row on the page. The seq cells count on from it, 31 and 32,
    // whatever the customer ids are.
    model.setPage({customer(3, QStringLiteral("甲")), customer(2, QStringLiteral("乙"))}, {}, 31, kColors, QFont());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("COMPANY"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("31"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("32"));
    model.setPage({}, {}, 1, kColors, QFont());
    QCOMPARE(model.rowCount(), 0);
    model.setPage({customer(1, QStringLiteral("丙"))}, {}, 1, kColors, QFont());
    // One customer is loaded at this point, and the new columns drop it: the caller has to set the
    // page again.
    model.setColumns(columns({QStringLiteral("notes")}));
    QCOMPARE(model.rowCount(), 0);
}

void CustomerListModelTest::cellTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("seq") << QStringLiteral("seq") << QStringLiteral("61");
    QTest::newRow("pinned top") << QStringLiteral("company") << QStringLiteral("⬆ 远东机械");
    // The stored value is "2024-03-05 10:00:00"; the cell drops the time.
    QTest::newRow("first contact, date only") << QStringLiteral("first_contact") << QStringLiteral("2024-03-05");
    QTest::newRow("wechat contact text") << QStringLiteral("wechat_yes") << QStringLiteral("wx_far");
    // What follows "cf:" is looked up in the customer's custom field JSON, so "cf:model" finds
    // "TP-9". A name that the JSON lacks gives an empty cell, as does an unknown key.
    QTest::newRow("custom field") << QStringLiteral("cf:model") << QStringLiteral("TP-9");
    QTest::newRow("missing custom field") << QStringLiteral("cf:none") << QString();
    QTest::newRow("status of a differently cased code")
        << QStringLiteral("deal_status") << QStringLiteral("Converted");
    QTest::newRow("latest follow-up") << QStringLiteral("fu_content") << QStringLiteral("报价已发");
    QTest::newRow("unknown key") << QStringLiteral("whatever") << QString();
}

void CustomerListModelTest::cellTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Customer c = customer(9, QStringLiteral("远东机械"), QStringLiteral("Converted"));
    c.pinGroup = PinTop;
    c.firstContactDate = QStringLiteral("2024-03-05 10:00:00");
    c.wechatWhatsapp = QStringLiteral("wx_far");
    // The wechat_yes cell shows the contact text "wx_far" and not this 1.
    c.wechatAdded = 1;
    c.customFieldsJson = QStringLiteral("{\"model\":\"TP-9\"}");
    c.lastFollowupContent = QStringLiteral("报价已发");
    // A summary under the id must not be used: the status is not exactly "converted".
    QCOMPARE(CustomerListModel::cellText(c, key, 61, {{9, QStringLiteral("X：—")}}), expected);
}

void CustomerListModelTest::rowTintsAndFonts()
{
    CustomerListModel model;
    model.setColumns(columns({QStringLiteral("company"), QStringLiteral("deal_status")}));
    // Converted, with its own colour and without a summary: this one row covers both the colour
    // priority and the dash for a missing summary.
    Customer own = customer(5, QStringLiteral("own"), QStringLiteral("converted"));
    // The blanks must be trimmed before the colour is parsed, since the expected background is
    // plain "#FFEEAA".
    own.rowColor = QStringLiteral(" #FFEEAA ");
    Customer bad = customer(4, QStringLiteral("bad"));
    // Text that is no colour leaves the row without a brush. At row 2 the alternation would give
    // "#FFFFFF", so the missing brush can be told from it.
    bad.rowColor = QStringLiteral("notacolour");
    Customer big = customer(3, QStringLiteral("big"));
    // 15 is not among the font size candidates and lies midway between 14 and 16; the smaller one
    // is used, so the font has 14 pixels.
    big.rowFontSize = 15;
    Customer bottom = customer(6, QStringLiteral("bottom"));
    bottom.pinGroup = PinBottom;
    QFont base;
    base.setPixelSize(11);
    // The checks below go by these positions: own 0, conv 1, bad 2, big 3, bottom 4. Just id 1 has
    // a summary.
    model.setPage({own, customer(1, QStringLiteral("conv"), QStringLiteral("converted")), bad, big, bottom},
                  {{1, QStringLiteral("A-1：已完结")}}, 1, kColors, base);

    QCOMPARE(background(model, 0), QStringLiteral("#FFEEAA")); // own colour wins over the tint
    QCOMPARE(background(model, 1), QStringLiteral("#DAE9E1"));
    QCOMPARE(background(model, 2), QString());                 // no tint, no alternation
    QCOMPARE(background(model, 3), QStringLiteral("#F5F7FA")); // odd row
    QCOMPARE(background(model, 4), QStringLiteral("#FFFFFF")); // even row
    QCOMPARE(model.data(model.index(3, 1), Qt::FontRole).value<QFont>().pixelSize(), 14);
    // With no font returned for this role, the view draws the row in its own font.
    QVERIFY(!model.data(model.index(2, 1), Qt::FontRole).isValid());
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("A-1：已完结"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("—")); // converted, no summary
    QCOMPARE(model.data(model.index(4, 0)).toString(), QStringLiteral("⬇ bottom"));
}

void CustomerListModelTest::everyCellCarriesTheCustomerId()
{
    CustomerListModel model;
    model.setColumns(columns({QStringLiteral("seq"), QStringLiteral("fu_content"), QStringLiteral("phone")}));
    Customer c = customer(42, QStringLiteral("x"));
    c.lastFollowupContent = QStringLiteral("很长的跟进内容");
    model.setPage({c}, {}, 1, kColors, QFont());
    // The id is answered for each column, so code holding any index of the row can find the
    // customer without knowing which column it is in.
    for (int col = 0; col < 3; ++col)
        QCOMPARE(model.data(model.index(0, col), CustomerListModel::CustomerIdRole).toLongLong(), 42);
    // The follow-up cell repeats its full text as a tooltip, for when the column is too narrow.
    // The phone is unset here and gets no tooltip.
    QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), QStringLiteral("很长的跟进内容"));
    QVERIFY(!model.data(model.index(0, 2), Qt::ToolTipRole).isValid());
    const auto seqAlign = model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(seqAlign, Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(model.rowOfCustomer(42), 0);
    // An id that is not on the loaded page gives -1, so the result must be checked before it is
    // used as a row.
    QCOMPARE(model.rowOfCustomer(7), -1);
}

// Each case lists what differs from the defaults in order(). The line is the label, a full-width
// colon and then the finished text, the open points or a dash.
void CustomerListModelTest::statusLines_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("line");
    // 0.009 is below one cent and counts as fully received, and the commission of 50 is marked as
    // paid, so nothing is open. The label loses its outer blanks.
    QTest::newRow("finished at the cent limit")
        << QVariantMap{{QStringLiteral("contract_no"), QStringLiteral(" B-2 ")},
                       {QStringLiteral("amount_unreceived"), 0.009},
                       {QStringLiteral("commission_pre_tax"), 50.0},
                       {QStringLiteral("commission_paid"), 1}}
        << QStringLiteral("B-2：已完结");
    // The exemption stands in for the missing invoice, and an unpaid commission of 0.009 is too
    // small to count as owed.
    QTest::newRow("exempt invoice, small commission")
        << QVariantMap{{QStringLiteral("contract_no"), QStringLiteral("B-3")},
                       {QStringLiteral("invoice_issued"), 0},
                       {QStringLiteral("invoice_exempt"), 1},
                       {QStringLiteral("commission_pre_tax"), 0.009}}
        << QStringLiteral("B-3：已完结");
    // Payment, commission, invoice and dispatch are all open. Their order in the line is fixed and
    // is part of what is compared.
    QTest::newRow("everything open")
        << QVariantMap{{QStringLiteral("contract_no"), QStringLiteral("B-4")},
                       {QStringLiteral("amount_unreceived"), 10.0},
                       {QStringLiteral("commission_pre_tax"), 5.0},
                       {QStringLiteral("invoice_issued"), 0},
                       {QStringLiteral("dispatch_scheduled"), 0}}
        << QStringLiteral("B-4：款待清、佣金未付、未开票、未安排发机");
    // A total of 0.009 counts as no amount, which gives a dash and not the finished text. The
    // label "%1" would be overwritten if the line were built with a later QString::arg() call.
    QTest::newRow("nothing to settle, label kept as typed")
        << QVariantMap{{QStringLiteral("contract_no"), QStringLiteral("%1")}, {QStringLiteral("amount_total"), 0.009}}
        << QStringLiteral("%1：—");
}

void CustomerListModelTest::statusLines()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, line);
    // The order takes the way through the database, so reading the columns into an Order is tested
    // together with the line made from it.
    SalesBookFixture book;
    const qint64 c = book.addCustomer(QStringLiteral("客户"));
    book.addOrder(c, order(columns));
    const QHash<qint64, QList<Order>> orders = CustomerListQueries(book.db()).ordersOf({c});
    // Must come before first(), which needs a non-empty list; value() returns an empty one when
    // the customer is not in the hash.
    QCOMPARE(orders.value(c).size(), 1);
    QCOMPARE(orderStatusLine(orders.value(c).first()), line);
}

void CustomerListModelTest::summariesOfAPageComeFromTheBook()
{
    SalesBookFixture book;
    const qint64 converted = book.addCustomer(QStringLiteral("远东机械"));
    const qint64 noOrders = book.addCustomer(QStringLiteral("无单"));
    const qint64 cased = book.addCustomer(QStringLiteral("大小写"));
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET status='converted' WHERE id IN (%1,%2)").arg(converted).arg(noOrders)));
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET status='Converted' WHERE id=%1").arg(cased)));
    // The ids are given so that the text is predictable: the second order has no contract number,
    // is labelled "#7" by its id and comes before order 3.
    book.addOrder(converted, order({{QStringLiteral("id"), 3},
                                    {QStringLiteral("contract_no"), QStringLiteral("A-1")},
                                    {QStringLiteral("amount_unreceived"), 200.0},
                                    {QStringLiteral("commission_pre_tax"), 50.0},
                                    {QStringLiteral("invoice_issued"), 0}}));
    book.addOrder(converted, order({{QStringLiteral("id"), 7}, {QStringLiteral("amount_total"), 0.0}}));
    book.addOrder(cased, order({{QStringLiteral("contract_no"), QStringLiteral("C-1")}}));

    CustomerQuery query;
    query.limit = 30;
    const QList<Customer> page = CustomersService(book.db()).list(query).items;
    QCOMPARE(page.size(), 3);
    const QHash<qint64, QString> summaries = CustomerListQueries(book.db()).statusSummaries(page);
    // Two entries for three customers. The converted one without orders still gets a dash, while
    // "Converted" is no exact match and is left out although it has an order.
    QCOMPARE(summaries.size(), 2);
    QCOMPARE(summaries.value(converted), QStringLiteral("#7：—\nA-1：款待清、佣金未付、未开票"));
    QCOMPARE(summaries.value(noOrders), QStringLiteral("—"));
    QVERIFY(!summaries.contains(cased));
}

void CustomerListModelTest::positionInTheUnfilteredList()
{
    SalesBookFixture book;
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << book.addCustomer(QStringLiteral("客户%1").arg(i));
    // One customer is pinned to the top and another to the bottom, so the expected positions
    // cannot come from sorting by id alone.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET pin_group=1, sort_index=1 WHERE id=%1").arg(ids.at(0))));
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET pin_group=-1 WHERE id=%1").arg(ids.at(4))));
    CustomerQuery query;
    query.limit = 10;
    const QList<Customer> listed = CustomersService(book.db()).list(query).items;
    const CustomerListQueries queries(book.db());
    // Each customer's position must equal its index in the list that CustomersService returns. A
    // change to that list's order has to hold for positionInList as well.
    for (int i = 0; i < listed.size(); ++i)
        QCOMPARE(queries.positionInList(*listed.at(i).id, 5000), i);
    // The last of five stands at index 4, outside a limit of 3. That gives -1, just like an
    // unknown id, so a caller cannot tell the two apart.
    QCOMPARE(queries.positionInList(*listed.last().id, 3), -1);
    QCOMPARE(queries.positionInList(999, 5000), -1);
}

TAVRIN_TEST_MAIN(CustomerListModelTest)
#include "tst_customerlistmodel.moc"
