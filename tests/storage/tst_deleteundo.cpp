/*
 * Deletes customers and orders through DeleteUndoService, undoes the deletion and compares dumps
 * of the tables involved, storage classes included. init() gives two customers the same set of
 * dependents, with ids computed from the customer's id, so that tests can name the affected rows
 * directly. The service takes its time from the fixture's now_, which lets tests step through the
 * undo window without waiting. A deletion returns a token for its undo: a later successful
 * deletion replaces that undo, while a failed deletion or a conflicting undo leaves it usable.
 */
#include "storage/DeleteUndoService.h"
#include "storage/NullToEmpty.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace tavrin;

namespace {

// Where the test clock starts, in milliseconds; the window tests give their times as offsets from
// it.
constexpr qint64 kT = 1'800'000'000'000;
// Passed through a double it would come back as 2^62, one less, so a snapshot that stores integers
// as doubles shows up in the dump.
constexpr qint64 kBigInt = (qint64(1) << 62) + 1; // not representable as a double
// The length is explicit because the data begins with a zero byte, at which a plain C string would
// end.
const QByteArray kBlob("\x00\xff\x01 blob\xfe", 10);

// Everything a deletion can remove or alter here; dumpAll() and the comparisons go by this list.
const QStringList kTables = {
    QStringLiteral("customers"), QStringLiteral("followups"), QStringLiteral("followup_attachments"),
    QStringLiteral("orders"), QStringLiteral("work_orders"), QStringLiteral("mold_orders"), QStringLiteral("email_logs"),
};

} // namespace

class DeleteUndoTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void customerDeletionTakesDependentsAndUndoRestoresIdenticalRows();
    void orderDeletionTakesWorkAndMoldOrdersOnly();
    void customerMessages_data();
    void customerMessages();
    void orderMessages_data();
    void orderMessages();
    void undoWindow_data();
    void undoWindow();
    void secondDeletionReplacesTheFirstUndo();
    void failedStatementRollsBackAndKeepsEarlierUndo();
    void conflictChangesNothingAndCanBeRetried();
    void columnAddedBeforeUndoGetsItsDefault();
    void orderUndoWithoutItsCustomerRollsBack();
    void failedSnapshotStopsTheDeletion_data();
    void failedSnapshotStopsTheDeletion();
    void emptyBlobComesBackEmpty();

private:
    void exec(const QString& sql, const QVariantList& values = {});
    qint64 count(const QString& sql, const QVariantList& values = {});
    QStringList dump(const QString& table);
    QMap<QString, QStringList> dumpAll();
    void addCustomer(qint64 id, const QString& name);
    void addOrder(qint64 id, qint64 customerId, const QString& contractNo);

    // Declared before undo_, so that it is destroyed after the service that works on its
    // connection.
    std::unique_ptr<test::TestBook> db_;
    std::unique_ptr<DeleteUndoService> undo_;
    // The service's clock. It changes only when a test assigns it.
    qint64 now_ = kT;
};

void DeleteUndoTest::init()
{
    // A new book for each test and data row, so ids can be reused freely and schema changes do not
    // carry over.
    db_ = std::make_unique<test::TestBook>();
    QVERIFY(db_->isOpen());
    now_ = kT;
    // The lambda reads now_ at each call, so a later assignment takes effect without building a
    // new service.
    undo_ = std::make_unique<DeleteUndoService>(db_->db(), [this] { return now_; });

    // Customer 1 carries one of everything; customer 2 must never be touched.
    addCustomer(1, QStringLiteral("甲机械厂"));
    // Values that a careless round trip would change: binary data in notes, a 64-bit integer
    // beyond double precision, and a fraction.
    exec(QStringLiteral("UPDATE customers SET notes=?, default_commission_tax_percent=12.625, sort_index=? WHERE id=1"),
         {kBlob, kBigInt});
    addCustomer(2, QStringLiteral("乙制药"));
    // Customer 1 gets follow-ups 10 and 11, attachments 100 and 110, order 100 and email logs 1000
    // and 1001. Customer 2 gets 20 and 21, 200 and 210, 200, and 2000 and 2001.
    for (qint64 customer : {1, 2}) {
        for (int i = 0; i < 2; ++i) {
            const qint64 fid = customer * 10 + i;
            exec(QStringLiteral("INSERT INTO followups(id,customer_id,content) VALUES(?,?,?)"),
                 {fid, customer, QStringLiteral("回访 %1").arg(fid)});
            exec(QStringLiteral("INSERT INTO followup_attachments(id,followup_id,stored_name,original_name,file_size,created_at) "
                                "VALUES(?,?,?,?,?,?)"),
                 {fid * 10, fid, QStringLiteral("s%1.pdf").arg(fid), QStringLiteral("报价.pdf"), 2048, QStringLiteral("2026-01-01 09:00:00")});
        }
        addOrder(customer * 100, customer, QStringLiteral("HT-%1").arg(customer));
        exec(QStringLiteral("INSERT INTO email_logs(id,customer_id,to_email,subject,body,mode,success,created_at) "
                            "VALUES(?,?,'a@b.c','s','b','send_now',1,'2026-01-01 10:00:00')"),
             {customer * 1000, customer});
        exec(QStringLiteral("INSERT INTO email_logs(id,customer_id,to_email,subject,body,mode,success,created_at) "
                            "VALUES(?,?,'a@b.c','s','b','send_now',1,'2026-01-01 10:00:00')"),
             {customer * 1000 + 1, customer});
    }
}

void DeleteUndoTest::cleanup()
{
    // The service goes first, as it was given the connection that belongs to db_.
    undo_.reset();
    db_.reset();
}

// A failed QVERIFY2 returns from this helper only. The test is marked as failed, but its remaining
// statements still run.
void DeleteUndoTest::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db_->db());
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Returns -1 when the statement fails or yields no row. COUNT(*) cannot give that value, so a
// comparison with a real count fails, and failedSnapshotStopsTheDeletion() uses it to detect a
// failing column.
qint64 DeleteUndoTest::count(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db_->db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

void DeleteUndoTest::addCustomer(qint64 id, const QString& name)
{
    // Some tests pass QString() for an unnamed customer. Qt binds a null QString as SQL NULL, so
    // the name is converted to an empty one first.
    exec(QStringLiteral("INSERT INTO customers(id,company_name,phone) VALUES(?,?,?)"), {id, nullToEmpty(name), QStringLiteral("138%1").arg(id)});
}

void DeleteUndoTest::addOrder(qint64 id, qint64 customerId, const QString& contractNo)
{
    // Neither amount has an exact binary form, so rounding on the way into the snapshot or back
    // could show in the dump.
    exec(QStringLiteral("INSERT INTO orders(id,customer_id,contract_no,amount_total,amount_received) VALUES(?,?,?,?,?)"),
         {id, customerId, nullToEmpty(contractNo), 123456.78, 0.1});
    // The work order and the mould order take the id of their order, so order 100 owns work order
    // 100 and mould order 100.
    exec(QStringLiteral("INSERT INTO work_orders(id,order_id,customer_id,sheet_no) VALUES(?,?,?,?)"),
         {id, id, customerId, QStringLiteral("GD-%1").arg(id)});
    exec(QStringLiteral("INSERT INTO mold_orders(id,order_id,customer_id,mold_order_no) VALUES(?,?,?,?)"),
         {id, id, customerId, QStringLiteral("MJ-%1").arg(id)});
}

// Every value with its storage class, so a REAL that came back as INTEGER, a BLOB that came
// back as TEXT or a rounded 64-bit integer shows as a difference.
QStringList DeleteUndoTest::dump(const QString& table)
{
    QStringList columns;
    QSqlQuery info(db_->db());
    // table_info leaves generated columns out. That keeps dumps working after
    // failedSnapshotStopsTheDeletion() has added a column that cannot be read.
    info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (info.next())
        columns << QStringLiteral("typeof(%1)||':'||quote(%1)").arg(info.value(1).toString());
    QStringList rows;
    QSqlQuery q(db_->db());
    // Each row becomes one string such as "integer:1|text:'B'|null:NULL". quote() turns a NULL
    // into text; a bare NULL would make the whole concatenation NULL and hide the other columns.
    // Ordering by id makes the result independent of the order in which an undo inserts the rows.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns.join(QStringLiteral("||'|'||")), table)))
        return {q.lastError().text()};
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

QMap<QString, QStringList> DeleteUndoTest::dumpAll()
{
    QMap<QString, QStringList> all;
    for (const QString& table : kTables)
        all.insert(table, dump(table));
    return all;
}

// The dumps taken before the deletion and after the undo have to match in each listed table, which
// includes the email logs that were only altered and the customer that was not involved.
void DeleteUndoTest::customerDeletionTakesDependentsAndUndoRestoresIdenticalRows()
{
    const QMap<QString, QStringList> before = dumpAll();
    QString error;
    const DeleteResult result = undo_->deleteCustomer(1, &error);
    QVERIFY2(!result.failed, qPrintable(error));
    QCOMPARE(result.message, QStringLiteral("已删除客户「甲机械厂」"));
    // The window is 8000 ms, counted from the clock value at the deletion.
    QCOMPARE(result.expiresAtMs, kT + 8000);
    QVERIFY(!result.token.isEmpty() && !result.token.contains(QLatin1Char('{')));

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id=1")), 0);
    for (const char* table : {"followups", "orders", "work_orders", "mold_orders"})
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_id=1").arg(QLatin1String(table))), 0);
    // Attachments are reached through their follow-ups, here 10 and 11, so they are counted by
    // follow-up id.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followup_attachments WHERE followup_id IN (10,11)")), 0);
    // Email logs outlive the customer: the rows stay and lose only the reference. An undo
    // therefore has to update these rows, not insert them.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM email_logs WHERE id IN (1000,1001) AND customer_id IS NULL")), 2);
    // the other customer keeps everything
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followups WHERE customer_id=2")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followup_attachments WHERE followup_id IN (20,21)")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM email_logs WHERE customer_id=2")), 2);

    QString message;
    QVERIFY(undo_->undoLastDelete(result.token, &message));
    QCOMPARE(message, QStringLiteral("已撤销删除"));
    const QMap<QString, QStringList> after = dumpAll();
    for (const QString& table : kTables)
        QCOMPARE(after.value(table), before.value(table));
    // Proves that notes really held a BLOB beforehand; otherwise equal dumps would say nothing
    // about binary data.
    QVERIFY(before.value(QStringLiteral("customers")).first().contains(QStringLiteral("blob:X'00FF01")));

    // A successful undo uses up its token, so the same one cannot restore the rows twice.
    QVERIFY(!undo_->undoLastDelete(result.token, &message));
    QCOMPARE(message, QStringLiteral("无可撤销的删除"));
}

void DeleteUndoTest::orderDeletionTakesWorkAndMoldOrdersOnly()
{
    const QMap<QString, QStringList> before = dumpAll();
    // One call covers the orders of both customers, and a single token brings them all back.
    const DeleteResult result = undo_->deleteOrders({100, 200});
    QVERIFY(!result.failed);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM work_orders")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM mold_orders")), 0);
    // Deleting orders works downwards only: both customers and their four follow-ups remain.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followups")), 4);

    QString message;
    QVERIFY2(undo_->undoLastDelete(result.token, &message), qPrintable(message));
    QCOMPARE(dumpAll(), before);
}

void DeleteUndoTest::customerMessages_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("expected"); // the message, or the error of a failed deletion
    // Seven customers exist when the deletion runs, two from init() and five from the test. One
    // deleted leaves 6, three leave 4, and a refusal leaves 7.
    QTest::addColumn<qint64>("customersLeft");
    // 3 is unnamed, 4 and 5 are named B and C, 6 and 7 unnamed (added by the test)
    QTest::newRow("repeats and missing ids leave one") << QList<qint64>{0, -1, 4, 4, 99} << false
                                                       << QStringLiteral("已删除客户「B」") << qint64(6);
    // Customer 3 comes first but has no name, so the message quotes B, the first one that has.
    QTest::newRow("first named one in the message") << QList<qint64>{3, 4, 5} << false
                                                    << QStringLiteral("已删除 3 位客户（含「B」等）") << qint64(4);
    QTest::newRow("no names, count alone") << QList<qint64>{3, 6, 7} << false << QStringLiteral("已删除 3 位客户") << qint64(4);
    QTest::newRow("nothing deletable") << QList<qint64>{0, 99} << false << QStringLiteral("没有可删除的客户") << qint64(7);
    QTest::newRow("single id below 1") << QList<qint64>{0} << true << QStringLiteral("无效客户") << qint64(7);
    QTest::newRow("single missing") << QList<qint64>{99} << true << QStringLiteral("客户不存在") << qint64(7);
    // The single form keeps its quotation marks even around an empty name, while the form for
    // several drops the name.
    QTest::newRow("single unnamed") << QList<qint64>{3} << true << QStringLiteral("已删除客户「」") << qint64(6);
}

void DeleteUndoTest::customerMessages()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(bool, single);
    QFETCH(QString, expected);
    QFETCH(qint64, customersLeft);
    addCustomer(3, QString());
    addCustomer(4, QStringLiteral("B"));
    addCustomer(5, QStringLiteral("C"));
    addCustomer(6, QString());
    addCustomer(7, QString());

    // A marker that shows a successful deletion does not write to the error string.
    QString error = QStringLiteral("untouched");
    const DeleteResult result = single ? undo_->deleteCustomer(ids.first(), &error) : undo_->deleteCustomers(ids, &error);
    // The table does not say which outcome to expect. A wrong one still fails, because its text is
    // then compared with that of the other kind.
    if (result.failed) {
        QCOMPARE(error, expected);
        QVERIFY(result.token.isEmpty() && result.message.isEmpty());
        QCOMPARE(result.expiresAtMs, qint64(0));
    } else {
        QCOMPARE(result.message, expected);
        QCOMPARE(error, QStringLiteral("untouched"));
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers")), customersLeft);
}

void DeleteUndoTest::orderMessages_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("expected");
    // The number is stored as "  HT-11 " with its spaces; the message shows it without them.
    QTest::newRow("trimmed contract number") << QList<qint64>{11} << true << QStringLiteral("已删除HT-11");
    QTest::newRow("no contract number") << QList<qint64>{12} << true << QStringLiteral("已删除订单#12");
    // The repeat and the 0 drop out and leave one id, so the wording is that of deleteOrder().
    QTest::newRow("list of one is the single form") << QList<qint64>{12, 12, 0} << false << QStringLiteral("已删除订单#12");
    // The label comes from the first id as passed in, 12, and not from the lowest one, 11.
    QTest::newRow("count with first label") << QList<qint64>{12, 11} << false << QStringLiteral("已删除 2 笔订单（含「订单#12」等）");
    QTest::newRow("nothing deletable") << QList<qint64>{-3, 404} << false << QStringLiteral("没有可删除的订单");
    QTest::newRow("single id below 1") << QList<qint64>{0} << true << QStringLiteral("无效订单");
    QTest::newRow("single missing") << QList<qint64>{404} << true << QStringLiteral("订单不存在");
}

void DeleteUndoTest::orderMessages()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(bool, single);
    QFETCH(QString, expected);
    addOrder(11, 2, QStringLiteral("  HT-11 "));
    addOrder(12, 2, QString());
    QString error;
    const DeleteResult result = single ? undo_->deleteOrder(ids.first(), &error) : undo_->deleteOrders(ids, &error);
    QCOMPARE(result.failed ? error : result.message, expected);
}

void DeleteUndoTest::undoWindow_data()
{
    // Both times are milliseconds after kT. A shownAfter of -1 means that the window is not
    // extended at all.
    QTest::addColumn<qint64>("shownAfter");
    QTest::addColumn<qint64>("undoAfter");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    // Extended at kT+50 by 8000, the window ends at kT+8050. An undo at kT+9000 is late but
    // accepted, while one at kT+9100 is refused.
    QTest::newRow("within the extended window and grace") << qint64(50) << qint64(9000) << true << QStringLiteral("已撤销删除");
    QTest::newRow("just past the grace") << qint64(50) << qint64(9100) << false << QStringLiteral("撤销窗口已过期");
    // Counted from kT-5000 the extension would end at kT+3000. The original end at kT+8000 stays,
    // and kT+9000 is still accepted.
    QTest::newRow("extension never shortens") << qint64(-5000) << qint64(9000) << true << QStringLiteral("已撤销删除");
    // Together with the row above this fixes the grace at 1000 ms: without a longer window,
    // kT+9000 is accepted and kT+9001 is not.
    QTest::newRow("not extended") << qint64(-1) << qint64(9001) << false << QStringLiteral("撤销窗口已过期");
}

void DeleteUndoTest::undoWindow()
{
    QFETCH(qint64, shownAfter);
    QFETCH(qint64, undoAfter);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    const DeleteResult result = undo_->deleteCustomer(2);
    QVERIFY(!result.failed);
    if (shownAfter != -1) {
        now_ = kT + shownAfter;
        // Were this accepted, the window would reach past kT+60000 and the undo at kT+9100 would
        // succeed.
        undo_->extendUndoWindow(QStringLiteral("another-token"), 60000); // ignored
        undo_->extendUndoWindow(result.token, 8000);
    }
    now_ = kT + undoAfter;
    QString text;
    QCOMPARE(undo_->undoLastDelete(result.token, &text), ok);
    QCOMPARE(text, message);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id=2")), ok ? 1 : 0);
    if (!ok) { // an expired undo is gone for good
        // With the clock back inside the window the answer is that there is nothing to undo: the
        // late attempt discarded the snapshot and did not merely refuse it.
        now_ = kT;
        QVERIFY(!undo_->undoLastDelete(result.token, &text));
        QCOMPARE(text, QStringLiteral("无可撤销的删除"));
    }
}

void DeleteUndoTest::secondDeletionReplacesTheFirstUndo()
{
    const DeleteResult first = undo_->deleteCustomer(1);
    // Order 200 belongs to customer 2, so the two deletions share no rows and the first undo is
    // lost only because it was replaced.
    const DeleteResult second = undo_->deleteOrder(200);
    QVERIFY(!first.failed && !second.failed);
    QVERIFY(first.token != second.token);
    QString message;
    // Offering the outdated token fails without harming the current undo, which still works two
    // lines further down.
    QVERIFY(!undo_->undoLastDelete(first.token, &message));
    QCOMPARE(message, QStringLiteral("无可撤销的删除"));
    QVERIFY(undo_->undoLastDelete(second.token, &message));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id=200")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id=1")), 0);
}

void DeleteUndoTest::failedStatementRollsBackAndKeepsEarlierUndo()
{
    const DeleteResult first = undo_->deleteCustomer(1);
    QVERIFY(!first.failed);
    // The trigger stops only the customer row. Deleting the dependents works, so there are changes
    // to roll back when the customer's turn comes.
    exec(QStringLiteral("CREATE TRIGGER block_delete BEFORE DELETE ON customers BEGIN SELECT RAISE(ABORT, 'blocked by test'); END"));
    QString error;
    const DeleteResult failed = undo_->deleteCustomer(2, &error);
    QVERIFY(failed.failed);
    QVERIFY2(error.contains(QStringLiteral("blocked by test")), qPrintable(error));
    // the statements before the failing one were rolled back
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followups WHERE customer_id=2")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followup_attachments WHERE followup_id IN (20,21)")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM email_logs WHERE customer_id=2")), 2);

    QString message;
    // The failed deletion did not replace the earlier undo. The trigger can stay in place, as it
    // fires on DELETE and an undo puts rows back.
    QVERIFY2(undo_->undoLastDelete(first.token, &message), qPrintable(message));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 2);
}

void DeleteUndoTest::conflictChangesNothingAndCanBeRetried()
{
    const DeleteResult result = undo_->deleteCustomer(1);
    // Takes the id of the deleted customer, so the snapshot can no longer be inserted under its
    // own key.
    addCustomer(1, QStringLiteral("新客户"));
    QString message;
    QVERIFY(!undo_->undoLastDelete(result.token, &message));
    QCOMPARE(message, QStringLiteral("撤销冲突：同主键客户已存在"));
    // The refused undo must not leave the old follow-ups attached to the new customer with the
    // same id.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followups WHERE customer_id=1")), 0);
    exec(QStringLiteral("DELETE FROM customers WHERE id=1"));
    // Once the other row is gone the same token works: a conflict, unlike an expiry, does not
    // discard the snapshot.
    QVERIFY2(undo_->undoLastDelete(result.token, &message), qPrintable(message));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM followups WHERE customer_id=1")), 2);

    const DeleteResult order = undo_->deleteOrder(100);
    // Ids 100 in the order, work order and mould order tables are free after the deletion, so this
    // helper can fill them again, now for customer 2.
    addOrder(100, 2, QStringLiteral("重新录入"));
    QVERIFY(!undo_->undoLastDelete(order.token, &message));
    QCOMPARE(message, QStringLiteral("撤销冲突：同主键订单已存在"));
}

void DeleteUndoTest::columnAddedBeforeUndoGetsItsDefault()
{
    const DeleteResult result = undo_->deleteCustomer(1);
    // The snapshot is older than this column and has no value for it. Inserting NULL would break
    // the NOT NULL constraint, so the undo has to leave the column out and let the default apply.
    exec(QStringLiteral("ALTER TABLE customers ADD COLUMN later_column TEXT NOT NULL DEFAULT '后加'"));
    QString message;
    QVERIFY2(undo_->undoLastDelete(result.token, &message), qPrintable(message));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id=1 AND later_column='后加'")), 1);
}

void DeleteUndoTest::orderUndoWithoutItsCustomerRollsBack()
{
    const DeleteResult result = undo_->deleteOrder(200);
    // Dependents go before the customer, so that no reference to it stands in the way. Its order
    // is already gone, and the snapshot of that order now points to a customer that no longer
    // exists.
    exec(QStringLiteral("DELETE FROM email_logs WHERE customer_id=2"));
    exec(QStringLiteral("DELETE FROM followups WHERE customer_id=2"));
    exec(QStringLiteral("DELETE FROM customers WHERE id=2"));
    QString message;
    QVERIFY(!undo_->undoLastDelete(result.token, &message));
    QVERIFY2(message.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive), qPrintable(message));
    // Only order 100 is left, so nothing of order 200 stayed behind when the foreign key failed.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM work_orders")), 1); // order 100's only
}

void DeleteUndoTest::failedSnapshotStopsTheDeletion_data()
{
    // SQLite's abs() raises an integer overflow for the smallest 64-bit integer, which is written
    // as -9223372036854775807-1 because its positive part alone does not fit. The CASE yields NULL
    // for other ids, so exactly one row fails. The column is computed on reading, so adding it
    // succeeds.
    QTest::addColumn<QString>("column");  // a computed column that fails to read for one row
    QTest::addColumn<bool>("orders");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("follow-up of a customer")
        << "ALTER TABLE followups ADD COLUMN boom AS (CASE WHEN id=11 THEN abs(-9223372036854775807-1) END)" << false
        << QList<qint64>{1};
    // Attachment 110 hangs on follow-up 11 of customer 1, who comes second in the list. Customer 2
    // can be read without trouble and still must not be deleted.
    QTest::newRow("attachment of one of two customers")
        << "ALTER TABLE followup_attachments ADD COLUMN boom AS (CASE WHEN id=110 THEN abs(-9223372036854775807-1) END)"
        << false << QList<qint64>{2, 1};
    QTest::newRow("mould order of an order")
        << "ALTER TABLE mold_orders ADD COLUMN boom AS (CASE WHEN id=100 THEN abs(-9223372036854775807-1) END)" << true
        << QList<qint64>{100};
    // Work order 200 belongs to the second order passed in, so order 100 has to stay as well.
    QTest::newRow("work order of one of two orders")
        << "ALTER TABLE work_orders ADD COLUMN boom AS (CASE WHEN id=200 THEN abs(-9223372036854775807-1) END)" << true
        << QList<qint64>{100, 200};
}

void DeleteUndoTest::failedSnapshotStopsTheDeletion()
{
    QFETCH(QString, column);
    QFETCH(bool, orders);
    QFETCH(QList<qint64>, ids);
    // Shows that deleting and undoing order 100 works before the column exists, so a later failure
    // can be put down to the column.
    const DeleteResult earlier = undo_->deleteOrder(100);
    QVERIFY(!earlier.failed);
    QVERIFY(undo_->undoLastDelete(earlier.token));
    exec(column);
    // Takes the third word of the statement: "ALTER TABLE followups ADD ..." gives "followups".
    const QString name = column.section(QLatin1Char(' '), 2, 2);
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE boom IS NULL").arg(name)) < 0); // the column really fails

    const QMap<QString, QStringList> before = dumpAll();
    QString error;
    const DeleteResult result = orders ? undo_->deleteOrders(ids, &error) : undo_->deleteCustomers(ids, &error);
    QVERIFY(result.failed);
    QVERIFY(result.token.isEmpty());
    // The database's own error text has to reach the caller, not just the fact of a failure.
    QVERIFY2(error.contains(QLatin1String("overflow")), qPrintable(error));
    // Reading fails before anything is removed or is rolled back entirely; either way the tables
    // hold exactly what they held.
    QCOMPARE(dumpAll(), before);
}

void DeleteUndoTest::emptyBlobComesBackEmpty()
{
    // A NOT NULL column and a nullable one, both holding a zero-length BLOB.
    exec(QStringLiteral("UPDATE customers SET notes=X'', bell_ack_followup_id=X'' WHERE id=1"));
    exec(QStringLiteral("UPDATE followups SET content=X'' WHERE id=10"));
    const QMap<QString, QStringList> before = dumpAll();
    // Makes sure the update stored an empty BLOB and not NULL, which the dump would show as
    // "null:NULL". The closing "|" belongs to the pattern, since "blob:X''" has to be the complete
    // value of its column.
    QVERIFY(before.value(QStringLiteral("customers")).first().contains(QStringLiteral("blob:X''|")));

    const DeleteResult result = undo_->deleteCustomer(1);
    QVERIFY(!result.failed);
    QString message;
    // An empty BLOB restored as NULL would fail here in the NOT NULL column; in the nullable one
    // it would go through, and the comparison of the dumps below catches it.
    QVERIFY2(undo_->undoLastDelete(result.token, &message), qPrintable(message));
    QCOMPARE(dumpAll(), before);
}

TAVRIN_TEST_MAIN(DeleteUndoTest)
#include "tst_deleteundo.moc"
