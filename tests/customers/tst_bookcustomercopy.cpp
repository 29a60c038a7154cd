/*
 * Tests copying one customer, with its follow-ups, orders and the sheets under those orders, from
 * another book's database file into the open book. One context and one source book are built once
 * and shared; init empties the open book before each test, while the source keeps its rows. The
 * source is filled through a second Database that is closed before any copy, and from then on it
 * is reached by its path. Hashes of the source file taken before and after show that listing and
 * copying leave it unchanged. The failure tests stop the import at its begin, midway and at its
 * commit.
 */
#include "app/AppContext.h"
#include "customers/BookCustomerCopy.h"
#include "storage/BooksStore.h"
#include "storage/Database.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Reads the whole file into memory and returns its digest, or an empty array when the file cannot
// be opened. The tests compare two digests of the same path, so a single changed byte in the
// source book shows up.
QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Builds one INSERT from the map. Keys become the column list and values are bound in a second
// loop; both match because QVariantMap hands out keys and values in the same ascending key order.
// Columns missing from the map are left to the table's defaults. Table and column names go into
// the SQL as text, so they must be plain identifiers. Returns the new row id, or 0 after logging a
// refused statement.
qint64 insert(QSqlDatabase db, const QString& table, const QVariantMap& columns)
{
    QStringList marks;
    // fill with a size also resizes the empty list: three columns give three marks, joined below
    // to ?,?,?.
    marks.fill(QStringLiteral("?"), columns.size());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, columns.keys().join(','), marks.join(',')));
    for (const QVariant& v : columns)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << table << q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

} // namespace

// Qt Test runs initTestCase once, then init before each test function and before each data row of
// a table-driven one. ctx_ is the book that receives the copies.
class BookCustomerCopyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void otherBooksLeaveTheOpenOneOut();
    void listSearchesFiveColumnsNewestFirst();
    void copyBringsFollowupsOrdersAndTheirSheets();
    void commissionAndDefaults_data();
    void commissionAndDefaults();
    void failingOrderLeavesTheBookAsBefore();
    void failedBeginInsertsNothing();
    void failedCommitRollsBackAndReportsZero();
    void badSourceIdsAndPaths();

private:
    // The other book's connection for building rows; closed again before anything is copied.
    QSqlDatabase openSource();
    void closeSource();
    qint64 count(const QString& sql) const;

    AppContext ctx_;
    // Entry of the other book as createBook returned it; its id is what the book list is checked
    // against.
    BookInfo book_;
    QString sourcePath_;
    // Set while the other book is being filled and null again after closeSource.
    std::unique_ptr<Database> source_;
    // Row ids in the source book, set once by initTestCase. The rich customer has two follow-ups,
    // two orders and a sheet under each order; the plain one has none of these.
    qint64 richId_ = 0;
    qint64 plainId_ = 0;
    qint64 orderOne_ = 0;
    qint64 orderTwo_ = 0;
};

// Creates the open book and a second one, then gives the second three customers. The values are
// picked so that a blind column-by-column copy would fail the later checks: placement, colour,
// folder and document paths are filled although the copy must drop them, and several texts are
// empty so that defaults have to step in.
void BookCustomerCopyTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    const std::optional<BookInfo> book = createBook(ctx_.paths.dataDir, S("分公司"), S("abcd"), &error);
    QVERIFY2(book, qPrintable(error));
    book_ = *book;
    sourcePath_ = bookDatabasePath(ctx_.paths.dataDir, book_);

    QSqlDatabase db = openSource();
    QVERIFY(db.isOpen());
    richId_ = insert(db, S("customers"),
                     {{S("company_name"), S("远东机械")}, {S("contact_name"), S("王经理")}, {S("phone"), S("0512-1")},
                      {S("status"), S("blacklisted")}, {S("blacklist_reason"), S("欠款")}, {S("wechat_added"), 0},
                      {S("pin_group"), 1}, {S("sort_index"), 9}, {S("row_color"), S("#FF0000")},
                      {S("files_folder_path"), S("/somewhere/files")}, {S("custom_fields_json"), S("{\"k\":\"v\"}")},
                      {S("industry"), S("制药")}});
    // The empty status must be read back as unconverted by the list. With no follow-ups or orders,
    // this customer also suits the test whose import cannot even begin.
    plainId_ = insert(db, S("customers"), {{S("company_name"), S("华南包装")}, {S("status"), S("")}, {S("country_region"), S("越南")}});
    // Inserted last, so it leads the newest-first list. 远东 stands in its contact name, not in its
    // company name, which gives the search a second column to match.
    insert(db, S("customers"), {{S("company_name"), S("北方制药")}, {S("contact_name"), S("远东办事处")}});
    // Follow-up 0 has an empty created_at and follow-up 1 a real one; after the copy both must
    // carry a time.
    for (int i = 0; i < 2; ++i)
        insert(db, S("followups"), {{S("customer_id"), richId_}, {S("content"), S("跟进%1").arg(i)},
                                    {S("followup_time"), S("2024-05-0%1 09:00:00").arg(i + 1)},
                                    {S("next_visit_time"), S("2024-06-01 09:00:00")},
                                    {S("created_at"), i == 0 ? S("") : S("2024-05-02 09:00:00")}});
    // Currency and unit are empty and no settled amount is given, so the copy has to supply all
    // three.
    orderOne_ = insert(db, S("orders"), {{S("customer_id"), richId_}, {S("subject"), S("压片机")}, {S("currency"), S("")},
                                         {S("amount_display_unit"), S("")}, {S("amount_total"), 1000.5},
                                         {S("commission_post_tax"), 1000}, {S("created_at"), S("2024-05-01 10:00:00")}});
    // The withheld 5 does not fit the other two amounts: with 1000 after tax and 300 settled, the
    // copy must arrive at 700 instead of carrying the 5 over.
    orderTwo_ = insert(db, S("orders"), {{S("customer_id"), richId_}, {S("subject"), S("模具")}, {S("currency"), S("USD")},
                                         {S("commission_post_tax"), 1000}, {S("commission_settled_amount"), 300},
                                         {S("commission_withheld_amount"), 5}});
    // Both sheets refer to their order and customer by source ids, which the copy must replace
    // with the new ones.
    insert(db, S("work_orders"), {{S("order_id"), orderOne_}, {S("customer_id"), richId_}, {S("sheet_no"), S("WO-1")},
                                  {S("feed_mode"), S("")}, {S("file_docx_path"), S("/x/wo.docx")}});
    insert(db, S("mold_orders"), {{S("order_id"), orderTwo_}, {S("customer_id"), richId_}, {S("mold_order_no"), S("MO-1")},
                                  {S("material"), S("")}, {S("file_pdf_path"), S("/x/mo.pdf")}});
    // Closed here so that no connection of the test holds the source file while the tests hash it
    // and copy from it.
    closeSource();
}

// Points a second Database at the source file by setting just databasePath. source_ owns the
// connection, so the returned handle is usable until closeSource. A failed open is only logged
// here; the caller notices it through isOpen.
QSqlDatabase BookCustomerCopyTest::openSource()
{
    AppPaths paths;
    paths.databasePath = sourcePath_;
    source_ = std::make_unique<Database>(paths);
    QString error;
    if (!source_->open(&error))
        qWarning() << error;
    return source_->handle();
}

void BookCustomerCopyTest::closeSource()
{
    source_.reset();
}

// Triggers go first, because one left behind by an aborted test would act on later inserts. Rows
// are deleted from child to parent, sheets before orders and orders before customers, so that no
// row is removed while another still refers to it.
void BookCustomerCopyTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    for (const char* sql : {"DROP TRIGGER IF EXISTS refuse_order", "DROP TRIGGER IF EXISTS bad_followup",
                            "DELETE FROM mold_orders", "DELETE FROM work_orders", "DELETE FROM followups",
                            "DELETE FROM orders", "DELETE FROM customers"})
        QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
}

// Returns the first column of the first row, or -1 when the statement fails or yields no row, so a
// mistake in the SQL cannot pass for a count of 0.
qint64 BookCustomerCopyTest::count(const QString& sql) const
{
    QSqlQuery q(ctx_.db->handle());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

void BookCustomerCopyTest::otherBooksLeaveTheOpenOneOut()
{
    const QList<BookInfo> books = otherBooks(ctx_.paths.dataDir, ctx_.paths.activeBookId);
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first().id, book_.id);
    QVERIFY(!books.first().passwordHash.isEmpty());
}

// The keyword is trimmed and looked for in several columns. 远东 finds 远东机械 by company and 北方制药 by
// its contact 远东办事处, hence 2; 越南 finds one customer by region; 欠款 stands only in a blacklist
// reason and finds none.
void BookCustomerCopyTest::listSearchesFiveColumnsNewestFirst()
{
    const QByteArray before = sha256(sourcePath_);
    QString error;
    // A keyword of blanks counts as no filter, so all three source customers come back.
    QList<Customer> all = listBookCustomers(sourcePath_, S("  "), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.first().companyName, S("北方制药"));
    QCOMPARE(all.at(1).status, S("unconverted")); // blank status
    // Index 2 is the oldest row, the rich customer. Its wechat flag comes through as 0, while pin
    // group, colour and folder are blank in the list although the source row has them filled.
    QCOMPARE(all.at(2).wechatAdded, 0);
    QCOMPARE(all.at(2).pinGroup, 0);
    QVERIFY(all.at(2).rowColor.isEmpty());
    QVERIFY(all.at(2).filesFolderPath.isEmpty());

    const QList<Customer> matching = listBookCustomers(sourcePath_, S(" 远东 "), &error);
    QCOMPARE(matching.size(), 2); // the company name and a contact name
    QCOMPARE(listBookCustomers(sourcePath_, S("越南"), &error).size(), 1);
    QCOMPARE(listBookCustomers(sourcePath_, S("欠款"), &error).size(), 0); // not a searched column
    QCOMPARE(sha256(sourcePath_), before);
    // Qt keeps connection names in a process-wide registry, so a name with this prefix would mean
    // that listing had left its connection registered.
    QVERIFY(!QSqlDatabase::connectionNames().join(',').contains(S("tavrin_book_ro_")));
}

// Copies the rich customer twice. The join queries carry the main check: a sheet is counted only
// when its own customer_id and that of the order it joins are both the new customer, and when the
// order has the expected subject. This shows that each sheet went under the right order.
void BookCustomerCopyTest::copyBringsFollowupsOrdersAndTheirSheets()
{
    const QByteArray before = sha256(sourcePath_);
    QString error;
    const BookImportResult r = importCustomerFromBook(ctx_.db->handle(), *ctx_.customers, sourcePath_, richId_, &error);
    QVERIFY2(r.newCustomerId > 0, qPrintable(error));
    QCOMPARE(r.followupsCopied, 2);
    QCOMPARE(r.ordersCopied, 2);
    QCOMPARE(sha256(sourcePath_), before);

    const std::optional<Customer> c = ctx_.customers->get(r.newCustomerId);
    QVERIFY(c);
    QCOMPARE(c->companyName, S("远东机械"));
    QCOMPARE(c->status, S("blacklisted"));
    QCOMPARE(c->blacklistReason, S("欠款"));
    QCOMPARE(c->wechatAdded, 0);
    // The source row has pin group 1, a colour and a folder path. These three are reset in the
    // copy, while status, blacklist reason and custom fields come along unchanged.
    QCOMPARE(c->pinGroup, 0);
    QVERIFY(c->rowColor.isEmpty());
    QVERIFY(c->filesFolderPath.isEmpty());
    QCOMPARE(c->customFieldsJson, S("{\"k\":\"v\"}"));

    const QString id = QString::number(r.newCustomerId);
    // Gives 2 only if the follow-up whose source created_at was empty received a time as well.
    QCOMPARE(count(S("SELECT COUNT(*) FROM followups WHERE customer_id=%1 AND created_at<>''").arg(id)), 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM followups WHERE customer_id=%1 AND next_visit_time='2024-06-01 09:00:00'").arg(id)), 2);
    // Work and mould orders hang on the new orders of the new customer, without document paths.
    QCOMPARE(count(S("SELECT COUNT(*) FROM work_orders w JOIN orders o ON o.id=w.order_id WHERE w.customer_id=%1 AND "
                     "o.customer_id=%1 AND o.subject='压片机' AND w.sheet_no='WO-1' AND w.feed_mode='封闭式强迫加料' "
                     "AND w.file_docx_path=''").arg(id)),
             1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM mold_orders m JOIN orders o ON o.id=m.order_id WHERE m.customer_id=%1 AND "
                     "o.customer_id=%1 AND o.subject='模具' AND m.material='S7/D2' AND m.file_pdf_path=''").arg(id)),
             1);

    // A second copy is a second customer with its own rows.
    const BookImportResult again = importCustomerFromBook(ctx_.db->handle(), *ctx_.customers, sourcePath_, richId_, &error);
    QVERIFY(again.newCustomerId > r.newCustomerId);
    // Two copies with two orders each make 4 orders, and one work order per copy makes 2.
    QCOMPARE(count(S("SELECT COUNT(*) FROM orders")), 4);
    QCOMPARE(count(S("SELECT COUNT(*) FROM work_orders")), 2);
    QCOMPARE(sha256(sourcePath_), before);
}

// Both rows import the same customer and look at one order each. With 1000 after tax and nothing
// settled, the copy counts the whole 1000 as settled and withholds 0. With 300 settled it
// withholds 1000 - 300 = 700. The second row also shows that a given currency, USD, is kept while
// an empty one becomes CNY.
void BookCustomerCopyTest::commissionAndDefaults_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("settled");
    QTest::addColumn<double>("withheld");
    QTest::newRow("nothing settled takes post-tax") << S("压片机") << S("CNY") << S("元") << 1000.0 << 0.0;
    QTest::newRow("partly settled withholds the rest") << S("模具") << S("USD") << S("元") << 300.0 << 700.0;
}

// The open book was emptied before this data row, so the import leaves one order per subject and
// looking it up by subject alone is enough.
void BookCustomerCopyTest::commissionAndDefaults()
{
    QFETCH(QString, subject);
    QFETCH(QString, currency);
    QFETCH(QString, unit);
    QFETCH(double, settled);
    QFETCH(double, withheld);
    const BookImportResult r = importCustomerFromBook(ctx_.db->handle(), *ctx_.customers, sourcePath_, richId_, nullptr);
    QVERIFY(r.newCustomerId > 0);
    QSqlQuery q(ctx_.db->handle());
    q.prepare(S("SELECT currency, amount_display_unit, commission_settled_amount, commission_withheld_amount, "
                "commission_tax_percent, created_at FROM orders WHERE subject=?"));
    q.addBindValue(subject);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), currency);
    QCOMPARE(q.value(1).toString(), unit);
    QCOMPARE(q.value(2).toDouble(), settled);
    QCOMPARE(q.value(3).toDouble(), withheld);
    // None of the source orders sets a tax percent, so 20 is the value expected when nothing was
    // given.
    QCOMPARE(q.value(4).toDouble(), 20.0);
    QVERIFY(!q.value(5).toString().isEmpty());
}

// The trigger refuses one of the two orders, so the import stops partway. Zero rows in all five
// tables show that customer, follow-ups, orders and sheets are written in one transaction and
// undone together.
void BookCustomerCopyTest::failingOrderLeavesTheBookAsBefore()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("CREATE TRIGGER refuse_order BEFORE INSERT ON orders WHEN NEW.subject='模具' "
                     "BEGIN SELECT RAISE(ABORT, 'order refused'); END")));
    QString error;
    const BookImportResult r = importCustomerFromBook(ctx_.db->handle(), *ctx_.customers, sourcePath_, richId_, &error);
    QCOMPARE(r.newCustomerId, 0);
    QCOMPARE(r.followupsCopied, 0);
    QCOMPARE(r.ordersCopied, 0);
    // The message is a fixed prefix followed by the database's own text, here the one given to
    // RAISE.
    QVERIFY2(error.startsWith(S("导入订单失败：")) && error.contains(S("order refused")), qPrintable(error));
    for (const char* table : {"customers", "followups", "orders", "work_orders", "mold_orders"})
        QCOMPARE(count(S("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0);
}

void BookCustomerCopyTest::failedBeginInsertsNothing()
{
    QSqlDatabase db = ctx_.db->handle();
    QVERIFY(db.transaction()); // someone else's transaction is open: a second one cannot begin
    QString error;
    const BookImportResult r = importCustomerFromBook(db, *ctx_.customers, sourcePath_, plainId_, &error);
    // This rollback must still succeed: the refused import may not end a transaction that it did
    // not start.
    QVERIFY(db.rollback());
    QCOMPARE(r.newCustomerId, 0);
    QVERIFY2(error.startsWith(S("无法开启事务：")) && error.contains(S("cannot start a transaction within a transaction")),
             qPrintable(error));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 0);
}

void BookCustomerCopyTest::failedCommitRollsBackAndReportsZero()
{
    QSqlDatabase db = ctx_.db->handle();
    QSqlQuery q(db);
    // Each copied follow-up leaves a row whose customer does not exist; with the key check
    // deferred, only the commit finds it.
    QVERIFY(q.exec(S("CREATE TRIGGER bad_followup AFTER INSERT ON followups BEGIN "
                     "INSERT INTO orders(customer_id, subject) VALUES(987654321, 'orphan'); END")));
    // SQLite keeps this setting until the next commit or rollback, so it is switched on last,
    // right before the import whose commit is meant to fail.
    QVERIFY(q.exec(S("PRAGMA defer_foreign_keys = ON")));
    QString error;
    const BookImportResult r = importCustomerFromBook(db, *ctx_.customers, sourcePath_, richId_, &error);
    QVERIFY(q.exec(S("DROP TRIGGER bad_followup")));
    QVERIFY2(error.startsWith(S("提交失败：")) && error.contains(S("FOREIGN KEY constraint failed")), qPrintable(error));
    // All rows had been inserted when the commit failed, so the id and the counts gathered up to
    // then must be set back to 0.
    QCOMPARE(r.newCustomerId, 0);
    QCOMPARE(r.followupsCopied, 0);
    QCOMPARE(r.ordersCopied, 0);
    for (const char* table : {"customers", "followups", "orders"})
        QCOMPARE(count(S("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0);
}

// Four kinds of bad input are refused: id 0, an id the source does not have, a blank path and a
// path without a file. The first three have messages of their own, and none of the four leaves a
// customer in the open book.
void BookCustomerCopyTest::badSourceIdsAndPaths()
{
    QString error;
    QCOMPARE(importCustomerFromBook(ctx_.db->handle(), *ctx_.customers, sourcePath_, 0, &error).newCustomerId, 0);
    QCOMPARE(error, S("来源客户无效"));
    QCOMPARE(importCustomerFromBook(ctx_.db->handle(), *ctx_.customers, sourcePath_, 999999, &error).newCustomerId, 0);
    QCOMPARE(error, S("来源帐套中找不到该客户"));
    QVERIFY(listBookCustomers(S("  "), QString(), &error).isEmpty());
    QCOMPARE(error, S("帐套数据库路径无效"));
    // Emptied so that the check below cannot be met by the message of the previous call.
    error.clear();
    QVERIFY(listBookCustomers(ctx_.paths.dataDir + S("/no/such/book.db"), QString(), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // Opening a missing path with SQLite normally creates the file, so this shows that listing did
    // not.
    QVERIFY(!QFile::exists(ctx_.paths.dataDir + S("/no/such/book.db")));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 0);
}

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
TAVRIN_TEST_MAIN(BookCustomerCopyTest)
#include "tst_bookcustomercopy.moc"
