/*
 * Checks syncAnnualFromCrm, which turns the orders of a sales book into records and bank receipts
 * in the annual ledger. A test fills a SalesBookFixture, runs the sync and reads the ledger back,
 * by order through the list functions or as joined text lines through SQL. Rows with source crm
 * belong to the sync and must follow the book, while rows with source manual must survive. The
 * later tests change the book or the ledger between two syncs and compare the result with a new
 * ledger synced once, so a sync that skips or patches rows must end with the same content.
 */
#include "orders/AnnualDatabase.h"
#include "orders/AnnualSync.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include "storage/SqliteHandle.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::SalesBookFixture;

namespace {

const QString kOrderTime = QStringLiteral("order_time");

// Payment i falls on the 10th of month i of 2026 and carries its number in the note:
// entriesJson(2, 100) gives two payments of 100, dated 2026-01-10 and 2026-02-10. A count of 0
// gives []. The month is a fixed 0 plus i, so count must stay at 9 or below.
QString entriesJson(int count, double each)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QStringLiteral("{\"amount\":%1,\"date\":\"2026-0%2-10 09:00:00\",\"note\":\"第%2笔\"}").arg(each).arg(i);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Crm rows in a comparable form, without the row ids that every sync renews.
QStringList crmRows(QSqlDatabase db)
{
    QStringList rows;
    QSqlQuery q(db);
    // Manual rows are left out. Ordering by order id keeps the lines comparable although the sync
    // may give the rows new ids.
    q.exec(QStringLiteral(
        "SELECT record_code,order_date,customer_name,product_name,quantity,amount_total,amount_received,"
        "amount_re_received,amount_balance,warranty_amount,commission,address,invoice_no,debug_status,"
        "pay1,pay1_date,pay2,pay2_date,pay3,pay3_date,crm_order_id,crm_customer_id "
        "FROM performance_records WHERE source='crm' ORDER BY crm_order_id"));
    while (q.next()) {
        QStringList cells;
        // Must equal the number of columns selected above. NULL and an empty text look alike here;
        // ledgerContent() tells them apart.
        for (int i = 0; i < 22; ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // Receipts come in id order, so a repeated sync also has to write them in the same sequence.
    q.exec(QStringLiteral("SELECT receipt_date,account,amount,customer_name,purpose,crm_order_id "
                          "FROM bank_receipts WHERE source='crm' ORDER BY id"));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 6; ++i)
            cells << q.value(i).toString();
        rows << QStringLiteral("receipt:") + cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Searches through the year lists, so it also tests those. An order whose date lies outside 2025
// and 2026, or holds no year, gives nullopt even when its row exists.
std::optional<PerformanceRecord> recordOfOrder(QSqlDatabase db, qint64 orderId)
{
    for (int year : {2025, 2026}) {
        for (const PerformanceRecord& r : listPerformanceRecords(db, year))
            if (r.crm_order_id == orderId)
                return r;
    }
    return std::nullopt;
}

// Looks at 2026 alone, so receipts in the tests that use it must be dated in that year.
QList<BankReceipt> receiptsOfOrder(QSqlDatabase db, qint64 orderId)
{
    QList<BankReceipt> out;
    for (const BankReceipt& b : listBankReceipts(db, 2026))
        if (b.crm_order_id == orderId)
            out << b;
    return out;
}

// The ledger's rows by content: crm rows by order (receipts of one order in id order), manual
// rows by content; row ids and time stamps left out.
QStringList ledgerContent(QSqlDatabase db, bool withManual = true)
{
    QStringList rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral(
        "SELECT source,record_code,order_date,customer_name,product_name,quantity,amount_total,amount_received,"
        "amount_re_received,amount_balance,amount_prior_year,warranty_amount,commission,note,address,invoice_no,"
        "debug_status,pay1,pay1_date,pay2,pay2_date,pay3,pay3_date,crm_order_id,crm_customer_id "
        "FROM performance_records ORDER BY crm_order_id, id"));
    while (q.next()) {
        if (!withManual && q.value(0).toString() != QLatin1String("crm"))
            continue;
        QStringList cells;
        // NULL gets a word of its own, so a sync that stores NULL where a fresh one stores an
        // empty text shows up as a difference. The 25 is the number of selected columns.
        for (int i = 0; i < 25; ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    // Receipts share their order's id, so their sequence within an order is part of the
    // comparison.
    q.exec(QStringLiteral("SELECT source,receipt_date,account,amount,customer_name,purpose,crm_order_id "
                          "FROM bank_receipts ORDER BY crm_order_id, id"));
    while (q.next()) {
        if (!withManual && q.value(0).toString() != QLatin1String("crm"))
            continue;
        QStringList cells;
        for (int i = 0; i < 7; ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << QStringLiteral("receipt:") + cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Lets a test see whether the sync kept a record's row or deleted it and wrote it anew, which the
// text forms above hide. Holds one id per order; a second row of an order would replace the first.
QMap<qint64, qint64> recordIdsByOrder(QSqlDatabase db)
{
    QMap<qint64, qint64> ids;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT crm_order_id, id FROM performance_records WHERE source='crm'"));
    while (q.next())
        ids.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    return ids;
}

// A second connection to the same file, as another program would have it.
class SecondConnection
{
public:
    // SQLite allows several connections to one file, and writes made here do not pass through the
    // connection the sync uses. The sync therefore has to find them in the file itself.
    explicit SecondConnection(const QString& path)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.open();
    }
    // Qt wants no handle left when a connection is removed, so db_ is first closed and replaced by
    // an empty handle.
    ~SecondConnection()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(db_);
        if (q.exec(sql))
            return true;
        qWarning() << sql << q.lastError().text();
        return false;
    }

private:
    // The object's address makes the name unique among the objects alive at one time; it is set
    // before the constructor body uses it.
    QString name_ = QStringLiteral("second_%1").arg(quintptr(this));
    QSqlDatabase db_;
};

} // namespace

class TestAnnualSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordsFromOrders();
    void paymentsBecomeReceipts();
    void commission_data();
    void commission();
    void repeatedSyncKeepsManualRows();
    void bookWithoutOrders();
    void failedSyncChangesNothing();
    void changedBookMatchesFreshSync();
    void unchangedBookWritesNothing();
    void ledgerChangedOutsideIsRepaired();
    void anotherBookInBetween();

private:
    // A ledger of its own, synced once from the book: what the delete-and-insert sync gives.
    QStringList freshSyncOf(QSqlDatabase book);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SalesBookFixture> book_;
    AnnualStore store_;
    // QSqlDatabase is a handle: the copy returned refers to the same connection as the store.
    QSqlDatabase annual() const { return store_.db; }
};

void TestAnnualSync::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    book_ = std::make_unique<SalesBookFixture>();
    QVERIFY(book_->isOpen());
    QString error;
    QVERIFY2(openAnnualDatabase(store_, dir_->path(), &error), qPrintable(error));
    // Every test starts from an empty ledger: the per-user file is shared by the tests.
    QSqlQuery q(annual());
    // The two row tables are emptied, but the settings table keeps what an earlier test left in
    // it.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM performance_records")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM bank_receipts")));
}

void TestAnnualSync::cleanup()
{
    closeAnnualDatabase(store_);
    book_.reset();
    dir_.reset();
}

// Four orders cover the ways a field can be filled: order 7 has a real date but no contract
// number, 8 has neither and a nameless customer, 1234 has a contract number, and 1235 points to a
// missing customer.
void TestAnnualSync::recordsFromOrders()
{
    const qint64 acme = book_->addCustomer(QStringLiteral("  甲机械有限公司 "), QStringLiteral(" 苏州 "));
    QVERIFY(book_->insertRow(QStringLiteral("customers"), {{QStringLiteral("id"), 12}}) == 12); // no company name

    // Ids chosen so the generated codes show their padding.
    QVERIFY(book_->insertRow(QStringLiteral("orders"),
                             {{QStringLiteral("id"), 7}, {QStringLiteral("customer_id"), acme},
                              {kOrderTime, QStringLiteral("2026-03-15 10:20:00")},
                              {QStringLiteral("subject"), QStringLiteral(" 压片机 ")},
                              {QStringLiteral("order_quantity"), QStringLiteral(" 2台 ")},
                              {QStringLiteral("amount_total"), 5000.0},
                              {QStringLiteral("amount_unreceived"), 1000.0},
                              {QStringLiteral("warranty_amount"), 1500.0},
                              {QStringLiteral("customer_contract_no"), QStringLiteral("KH-9")},
                              {QStringLiteral("invoice_issued"), 1},
                              {QStringLiteral("dispatch_scheduled"), 1}})
            == 7);
    // Unpaid 2000 less warranty 500 gives the balance of 1500 checked below. Invoice and dispatch
    // flags are not given, so both texts stay empty.
    QVERIFY(book_->insertRow(QStringLiteral("orders"),
                             {{QStringLiteral("id"), 8}, {QStringLiteral("customer_id"), 12},
                              {kOrderTime, QStringLiteral("下周")},
                              {QStringLiteral("amount_unreceived"), 2000.0},
                              {QStringLiteral("warranty_amount"), 500.0}})
            == 8);
    QVERIFY(book_->insertRow(QStringLiteral("orders"),
                             {{QStringLiteral("id"), 1234}, {QStringLiteral("customer_id"), acme},
                              {QStringLiteral("contract_no"), QStringLiteral(" HT-2026-01 ")},
                              {kOrderTime, QStringLiteral("2025-12-31")},
                              {QStringLiteral("invoice_issued"), 1}})
            == 1234);
    // Needed before the next insert, whose customer 999 is not in the book.
    QVERIFY(book_->allowMissingCustomers());
    QVERIFY(book_->insertRow(QStringLiteral("orders"),
                             {{QStringLiteral("id"), 1235}, {QStringLiteral("customer_id"), 999}, // customer gone
                              {kOrderTime, QStringLiteral("2026-01-01")}})
            == 1235);

    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));

    const auto r7 = recordOfOrder(annual(), 7);
    QVERIFY(r7);
    // Built from HY, the order date without dashes, X and the id padded to three digits: 20260315
    // and 7 give HY20260315X007.
    QCOMPARE(r7->record_code, QStringLiteral("HY20260315X007"));
    QCOMPARE(r7->order_date, QStringLiteral("2026-03-15"));
    QCOMPARE(r7->customer_name, QStringLiteral("甲机械有限公司"));
    QCOMPARE(r7->address, QStringLiteral("苏州"));
    QCOMPARE(r7->product_name, QStringLiteral("压片机"));
    QCOMPARE(r7->quantity, QStringLiteral("2台"));
    QCOMPARE(r7->amount_total, 5000.0);
    QCOMPARE(r7->amount_re_received, 1000.0);
    // 1000 unpaid less 1500 warranty would be -500; the balance stops at 0.
    QCOMPARE(r7->amount_balance, 0.0); // warranty above the unpaid amount
    // An issued invoice shows the customer's contract number first; order 1234 below has none and
    // falls back to its own contract number.
    QCOMPARE(r7->invoice_no, QStringLiteral("KH-9"));
    QCOMPARE(r7->debug_status, QStringLiteral("已安排发机"));
    QCOMPARE(r7->source, QStringLiteral("crm"));
    QCOMPARE(r7->crm_customer_id, std::optional<qint64>(acme));

    // "下周" is no date: the record has no year, so it is listed in none.
    QVERIFY(!recordOfOrder(annual(), 8));
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT record_code,customer_name,amount_balance,invoice_no,debug_status "
                                  "FROM performance_records WHERE crm_order_id=8")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ORDER-8"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("客户#12"));
    QCOMPARE(q.value(2).toDouble(), 1500.0);
    QCOMPARE(q.value(3).toString(), QString());
    QCOMPARE(q.value(4).toString(), QString());

    const auto r1234 = recordOfOrder(annual(), 1234);
    QVERIFY(r1234);
    QCOMPARE(r1234->record_code, QStringLiteral("HT-2026-01"));
    QCOMPARE(r1234->invoice_no, QStringLiteral("HT-2026-01")); // no customer contract number

    QVERIFY(!recordOfOrder(annual(), 1235));
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM performance_records")) && q.next());
    // Orders 7, 8 and 1234. The count is what proves that 1235 was left out, since recordOfOrder()
    // would also miss a row without a year.
    QCOMPARE(q.value(0).toInt(), 3);
}

// A record has room for three payments, but the receipts take all five, so an order paid in five
// parts is the case that tells the two apart.
void TestAnnualSync::paymentsBecomeReceipts()
{
    const qint64 c = book_->addCustomer(QStringLiteral("乙公司"));
    const qint64 five = book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-01-05")},
                                            {QStringLiteral("subject"), QStringLiteral("包衣机")},
                                            {QStringLiteral("amount_received"), 500.0},
                                            {QStringLiteral("payment_entries_json"), entriesJson(5, 100)}});
    // With an empty list, the amount received counts as one payment on the day of the order.
    const qint64 legacy = book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-02-01 08:00:00")},
                                              {QStringLiteral("subject"), QStringLiteral("制粒机")},
                                              {QStringLiteral("amount_received"), 500.0},
                                              {QStringLiteral("payment_entries_json"), QStringLiteral("[]")}});
    // A blank date falls back to the order date and a blank note to the trimmed subject.
    const qint64 blankNote = book_->addOrder(
        c, {{kOrderTime, QStringLiteral("2026-03-01")},
            {QStringLiteral("subject"), QStringLiteral(" 混合机 ")},
            {QStringLiteral("amount_received"), 80.0},
            {QStringLiteral("payment_entries_json"),
             QStringLiteral("[{\"amount\":80,\"date\":\"\",\"note\":\"  \"},{\"amount\":0,\"date\":\"2026-03-02\",\"note\":\"零\"}]")}});
    QVERIFY(five && legacy && blankNote);

    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));

    const auto r = recordOfOrder(annual(), five);
    QVERIFY(r);
    QCOMPARE(r->pay1, 100.0);
    QCOMPARE(r->pay1_date, QStringLiteral("2026-01-10"));
    QCOMPARE(r->pay3, 100.0);
    QCOMPARE(r->pay3_date, QStringLiteral("2026-03-10"));
    const QList<BankReceipt> receipts = receiptsOfOrder(annual(), five);
    QCOMPARE(receipts.size(), 5);
    // The fourth and fifth payments have no slot in the record and exist as receipts.
    QCOMPARE(receipts.last().receipt_date, QStringLiteral("2026-05-10"));
    QCOMPARE(receipts.last().purpose, QStringLiteral("第5笔"));
    QCOMPARE(receipts.last().account, QStringLiteral("公司户"));
    QCOMPARE(receipts.last().customer_name, QStringLiteral("乙公司"));

    const auto old = recordOfOrder(annual(), legacy);
    QVERIFY(old);
    QCOMPARE(old->pay1, 500.0);
    QCOMPARE(old->pay1_date, QStringLiteral("2026-02-01"));
    QCOMPARE(old->pay2, 0.0);
    QCOMPARE(old->pay2_date, QString());
    const QList<BankReceipt> oldReceipts = receiptsOfOrder(annual(), legacy);
    QCOMPARE(oldReceipts.size(), 1);
    QCOMPARE(oldReceipts[0].amount, 500.0);
    QCOMPARE(oldReceipts[0].receipt_date, QStringLiteral("2026-02-01"));
    // A fixed text, although this order has a subject; the entry with a blank note below takes its
    // subject instead.
    QCOMPARE(oldReceipts[0].purpose, QStringLiteral("已收款"));

    const QList<BankReceipt> blank = receiptsOfOrder(annual(), blankNote);
    QCOMPARE(blank.size(), 1); // the entry of 0 is no payment
    QCOMPARE(blank[0].purpose, QStringLiteral("混合机"));
    QCOMPARE(blank[0].receipt_date, QStringLiteral("2026-03-01"));
}

// An amount settled or withheld means that settlement has taken place, so the settled amount
// counts, even when it is 0. With neither, the amount after tax counts; the amount before tax is
// not the expected result in any row.
void TestAnnualSync::commission_data()
{
    QTest::addColumn<double>("preTax");
    QTest::addColumn<double>("postTax");
    QTest::addColumn<double>("settled");
    QTest::addColumn<double>("withheld");
    QTest::addColumn<double>("expected");
    QTest::newRow("nothing settled: after tax") << 1000.0 << 800.0 << 0.0 << 0.0 << 800.0;
    QTest::newRow("settled wins") << 1000.0 << 800.0 << 300.0 << 0.0 << 300.0;
    QTest::newRow("withheld only: settled 0") << 1000.0 << 800.0 << 0.0 << 50.0 << 0.0;
    // Half a cent counts as nothing in whichever column it stands, so the result is 0 and not
    // 0.005.
    QTest::newRow("all tiny") << 0.005 << 0.005 << 0.005 << 0.005 << 0.0;
    QTest::newRow("none") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestAnnualSync::commission()
{
    QFETCH(double, preTax);
    QFETCH(double, postTax);
    QFETCH(double, settled);
    QFETCH(double, withheld);
    QFETCH(double, expected);
    const qint64 c = book_->addCustomer(QStringLiteral("丙公司"));
    const qint64 order = book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-06-01")},
                                             {QStringLiteral("commission_pre_tax"), preTax},
                                             {QStringLiteral("commission_post_tax"), postTax},
                                             {QStringLiteral("commission_settled_amount"), settled},
                                             {QStringLiteral("commission_withheld_amount"), withheld}});
    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const auto r = recordOfOrder(annual(), order);
    QVERIFY(r);
    QCOMPARE(r->commission, expected);
}

// Manual rows go in before the first sync, so they have to live through two of them. Their ids are
// compared as well as their content, because a sync that deleted and rewrote them could give them
// new ids.
void TestAnnualSync::repeatedSyncKeepsManualRows()
{
    QString error;
    PerformanceRecord manual;
    manual.record_code = QStringLiteral("手-1");
    manual.order_date = QStringLiteral("2024-05-05");
    manual.customer_name = QStringLiteral("手录客户");
    const qint64 manualId = insertPerformanceRecord(annual(), manual, &error);
    BankReceipt manualReceipt;
    manualReceipt.receipt_date = QStringLiteral("2026-05-05");
    manualReceipt.amount = 77;
    const qint64 manualReceiptId = insertBankReceipt(annual(), manualReceipt, &error);
    QVERIFY(manualId > 0 && manualReceiptId > 0);

    const qint64 c = book_->addCustomer(QStringLiteral("丁公司"));
    // Order i gets i + 1 payments, so 3 records and 1 + 2 + 3 = 6 receipts come out.
    for (int i = 0; i < 3; ++i)
        book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-0%1-01").arg(i + 1)},
                            {QStringLiteral("amount_received"), 100.0 * (i + 1)},
                            {QStringLiteral("payment_entries_json"), entriesJson(i + 1, 100)}});

    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const QStringList first = crmRows(annual());
    QCOMPARE(first.size(), 3 + 6);
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(crmRows(annual()), first);

    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT id,customer_name FROM performance_records WHERE source='manual'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), manualId);
    QCOMPARE(q.value(1).toString(), QStringLiteral("手录客户"));
    QVERIFY(!q.next());
    QVERIFY(q.exec(QStringLiteral("SELECT id,amount FROM bank_receipts WHERE source='manual'")) && q.next());
    QCOMPARE(q.value(0).toLongLong(), manualReceiptId);
    QCOMPARE(q.value(1).toDouble(), 77.0);
}

// An empty book is no reason to skip the sync: a crm record whose order is not in the book has to
// be removed.
void TestAnnualSync::bookWithoutOrders()
{
    QString error;
    PerformanceRecord manual;
    manual.order_date = QStringLiteral("2026-01-01");
    QVERIFY(insertPerformanceRecord(annual(), manual, &error) > 0);
    PerformanceRecord stale;
    stale.order_date = QStringLiteral("2026-01-02");
    stale.source = QStringLiteral("crm");
    stale.crm_order_id = 42;
    QVERIFY(insertPerformanceRecord(annual(), stale, &error) > 0);

    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const QList<PerformanceRecord> list = listPerformanceRecords(annual(), 2026);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].source, QStringLiteral("manual"));
}

// The sync has to be all or nothing. It is made to fail twice, once while writing the ledger and
// once while reading the book, and the crm rows must equal those from before.
void TestAnnualSync::failedSyncChangesNothing()
{
    const qint64 c = book_->addCustomer(QStringLiteral("戊公司"));
    book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-07-01")},
                        {QStringLiteral("amount_received"), 200.0},
                        {QStringLiteral("payment_entries_json"), entriesJson(2, 100)}});
    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const QStringList before = crmRows(annual());
    QCOMPARE(before.size(), 3);

    // A receipt insert that fails halfway through the second sync must undo the rewritten
    // record and receipts too.
    QVERIFY(book_->exec(QStringLiteral("UPDATE orders SET amount_total=9999, payment_entries_json='%1'")
                            .arg(entriesJson(3, 70))));
    QSqlQuery q(annual());
    // The trigger makes SQLite itself refuse the insert, with a text that must reach the caller's
    // error.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_receipts BEFORE INSERT ON bank_receipts "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    error.clear();
    QVERIFY(!syncAnnualFromCrm(annual(), book_->db(), &error));
    QVERIFY2(error.contains(QStringLiteral("disk full")), qPrintable(error));
    QCOMPARE(crmRows(annual()), before);
    // The trigger is stored in the ledger file, which other tests use too; with it gone, the
    // second failure can come from the book alone.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse_receipts")));

    // A book that cannot be read fails the same way.
    QVERIFY(book_->exec(QStringLiteral("ALTER TABLE orders RENAME TO orders_gone")));
    error.clear();
    QVERIFY(!syncAnnualFromCrm(annual(), book_->db(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(crmRows(annual()), before);
}

// Gives the crm rows that the book should lead to, from a ledger with no history. On failure it
// logs the error and returns an empty list, so a comparison with a filled ledger fails.
QStringList TestAnnualSync::freshSyncOf(QSqlDatabase book)
{
    const QString name = QStringLiteral("fresh_ledger");
    QStringList rows;
    {
        // The inner block ends the handle's life before removeDatabase(), which must not find the
        // connection in use.
        QSqlDatabase fresh = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Counts across calls, so a second call in one test gets a new file and not the ledger of
        // the first.
        static int ledgers = 0;
        fresh.setDatabaseName(dir_->filePath(QStringLiteral("fresh_%1.sqlite3").arg(++ledgers)));
        QString error;
        if (fresh.open() && ensureAnnualSchema(fresh, &error) && syncAnnualFromCrm(fresh, book, &error))
            rows = ledgerContent(fresh, false);
        else
            qWarning() << "fresh sync failed" << error;
        fresh.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

void TestAnnualSync::changedBookMatchesFreshSync()
{
    const qint64 a = book_->addCustomer(QStringLiteral("甲公司"), QStringLiteral("苏州"));
    const qint64 b = book_->addCustomer(QStringLiteral("乙公司"));
    QList<qint64> orders;
    // Odd orders go to customer a, even ones to b. Orders 0 and 4 have no contract number and need
    // a generated code, and i % 4 gives 0 to 3 payments; with 0 the 300 received becomes the one
    // payment.
    for (int i = 0; i < 8; ++i)
        orders << book_->addOrder(i % 2 ? a : b, {{kOrderTime, QStringLiteral("2026-0%1-1%2 10:00:00").arg(i % 3 + 1).arg(i)},
                                                   {QStringLiteral("contract_no"), i % 4 ? QStringLiteral("HT-%1").arg(i) : QStringLiteral("")},
                                                   {QStringLiteral("amount_total"), 1000.0 * (i + 1)},
                                                   {QStringLiteral("amount_received"), 300.0},
                                                   {QStringLiteral("payment_entries_json"), entriesJson(i % 4, 100)}});
    QString error;
    PerformanceRecord manual;
    manual.order_date = QStringLiteral("2026-02-02");
    manual.customer_name = QStringLiteral("手录");
    QVERIFY(insertPerformanceRecord(annual(), manual, &error) > 0);
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), freshSyncOf(book_->db()));
    const QMap<qint64, qint64> idsBefore = recordIdsByOrder(annual());

    // Another program changes the book: amounts, more and fewer payments, a renamed customer,
    // a new date, a deleted order and a new one.
    SecondConnection other(book_->db().databaseName());
    QVERIFY(other.exec(QStringLiteral("UPDATE orders SET amount_total=12345 WHERE id=%1").arg(orders[0])));
    // From one payment to five, so receipts have to be added; the next change goes from three to
    // one, so receipts have to go.
    QVERIFY(other.exec(QStringLiteral("UPDATE orders SET payment_entries_json='%1' WHERE id=%2").arg(entriesJson(5, 20)).arg(orders[1])));
    QVERIFY(other.exec(QStringLiteral("UPDATE orders SET payment_entries_json='%1' WHERE id=%2").arg(entriesJson(1, 50)).arg(orders[3])));
    // Changes no order row, yet the name stands in the records and receipts of the orders of b,
    // the even ones.
    QVERIFY(other.exec(QStringLiteral("UPDATE customers SET company_name='乙有限公司' WHERE id=%1").arg(b)));
    // Moves the order from 2026-03-15 to the year before, so its record changes the year list it
    // appears in.
    QVERIFY(other.exec(QStringLiteral("UPDATE orders SET order_time='2025-12-31' WHERE id=%1").arg(orders[5])));
    QVERIFY(other.exec(QStringLiteral("DELETE FROM orders WHERE id=%1").arg(orders[6])));
    QVERIFY(other.exec(QStringLiteral("INSERT INTO orders(customer_id,order_time,amount_total,amount_received,payment_entries_json) "
                                      "VALUES(%1,'2026-01-01',10,10,'%2')").arg(a).arg(entriesJson(2, 5))));

    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), freshSyncOf(book_->db()));
    // The record of an order nothing touched keeps its row; the manual row stays.
    const QMap<qint64, qint64> idsAfter = recordIdsByOrder(annual());
    QCOMPARE(idsAfter.value(orders[7]), idsBefore.value(orders[7]));
    QVERIFY(!idsAfter.contains(orders[6]));
    // Eight orders, less the deleted one, plus the new one, make 8; the manual record is the 1.
    QCOMPARE(listPerformanceRecords(annual(), 2026).size() + listPerformanceRecords(annual(), 2025).size(), 8 + 1);
}

// Compares the write counter as well as the rows: rewriting equal rows would leave the content
// alike but raise the count.
void TestAnnualSync::unchangedBookWritesNothing()
{
    const qint64 c = book_->addCustomer(QStringLiteral("丙公司"));
    for (int i = 0; i < 3; ++i)
        book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-04-0%1").arg(i + 1)},
                            {QStringLiteral("amount_received"), 100.0},
                            {QStringLiteral("payment_entries_json"), entriesJson(2, 50)}});
    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const QStringList rows = ledgerContent(annual());
    const qint64 changes = sqliteTotalChanges(annual());
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(sqliteTotalChanges(annual()), changes);
    QCOMPARE(ledgerContent(annual()), rows);

    // A manual row added in between: the crm rows are checked again and stay as they are.
    PerformanceRecord manual;
    manual.order_date = QStringLiteral("2026-04-09");
    manual.customer_name = QStringLiteral("手录");
    // Goes through the same connection as the sync and thus raises its counter, so an unchanged
    // count can no longer show that the ledger is as the last sync left it.
    QVERIFY(insertPerformanceRecord(annual(), manual, &error) > 0);
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), freshSyncOf(book_->db()));
}

// The book stays the same here and the damage is done to the ledger, so a check of the book alone
// would miss it.
void TestAnnualSync::ledgerChangedOutsideIsRepaired()
{
    const qint64 c = book_->addCustomer(QStringLiteral("丁公司"));
    for (int i = 0; i < 3; ++i)
        book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-05-0%1").arg(i + 1)},
                            {QStringLiteral("amount_received"), 100.0},
                            {QStringLiteral("payment_entries_json"), entriesJson(2, 50)}});
    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const QStringList expected = freshSyncOf(book_->db());
    // Another program's sync (rows deleted and written anew) or a lost row.
    SecondConnection other(annual().databaseName());
    // The lowest id is the first receipt of its order. Writing it back on its own would place it
    // after its sibling, and the comparison in id order would fail, so the order's receipts have
    // to be in sequence again.
    QVERIFY(other.exec(QStringLiteral("DELETE FROM bank_receipts WHERE id=(SELECT MIN(id) FROM bank_receipts WHERE source='crm')")));
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), expected);

    QVERIFY(other.exec(QStringLiteral("DELETE FROM performance_records WHERE source='crm'")));
    // An order the book does not know: the repair has to remove this row as well as restore the
    // deleted ones.
    QVERIFY(other.exec(QStringLiteral("INSERT INTO performance_records(order_date,customer_name,source,crm_order_id,created_at,updated_at) "
                                      "VALUES('2026-01-01','别的账本','crm',999,'','')")));
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), expected);
}

// The ledger goes from one book to another and back. The first book is unchanged when it returns,
// so its own state cannot tell whether the ledger still holds its rows.
void TestAnnualSync::anotherBookInBetween()
{
    const qint64 c = book_->addCustomer(QStringLiteral("戊公司"));
    book_->addOrder(c, {{kOrderTime, QStringLiteral("2026-06-01")}, {QStringLiteral("amount_received"), 80.0}});
    QString error;
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    const QStringList first = ledgerContent(annual(), false);

    SalesBookFixture other;
    const qint64 d = other.addCustomer(QStringLiteral("己公司"));
    for (int i = 0; i < 2; ++i)
        other.addOrder(d, {{kOrderTime, QStringLiteral("2026-07-0%1").arg(i + 1)}, {QStringLiteral("amount_received"), 60.0}});
    QVERIFY2(syncAnnualFromCrm(annual(), other.db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), freshSyncOf(other.db()));
    QVERIFY2(syncAnnualFromCrm(annual(), book_->db(), &error), qPrintable(error));
    QCOMPARE(ledgerContent(annual(), false), first);
}

TAVRIN_TEST_MAIN(TestAnnualSync)
#include "tst_annualsync.moc"
