/*
 * Checks the repair that recovers lost order data in the open book: it fills empty deal fields of
 * customers from their orders and copies orders missing here from other databases found in the
 * data folder. initTestCase lays out one open book, two unregistered databases and one registered
 * book, and the later tests work on that layout. Registered books serve as the counter-case: they
 * must be neither read as a source nor offered in the picker. The rules for filling fields are
 * tested on a separate book, and the candidate text on a hand-made value.
 */
#include "settings/DataRepair.h"
#include "settings/DatabaseCandidates.h"
#include "settings/RegisteredBooks.h"
#include "storage/BooksStore.h"
#include "storage/Database.h"
#include "support/BookFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Creates the folder first, since SQLite creates a missing file but not a missing folder. The
// callers insert rows straight away, so open() has to leave a new file with its tables in place.
std::unique_ptr<Database> openBook(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    AppPaths paths;
    paths.databasePath = path;
    auto db = std::make_unique<Database>(paths);
    if (!db->open(nullptr))
        return nullptr;
    return db;
}

// Values are bound in order to the question marks. A failure prints the statement and SQLite's
// reason, as the callers' QVERIFY would show only "false".
bool run(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// Gives an invalid QVariant when the statement fails or returns no row.
QVariant scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// A database with one customer and one order per contract number given.
bool makeSource(const QString& path, const QString& company, const QStringList& contracts, double amount)
{
    // The path must be new: the orders refer to customer 1, which is the id SQLite gives the first
    // row of an empty table.
    auto db = openBook(path);
    if (!db)
        return false;
    bool ok = run(db->handle(), QStringLiteral("INSERT INTO customers(company_name) VALUES (?)"), {company});
    // run() stands before "&& ok", so each order is attempted even after a failure, while one
    // failure is enough to make the result false.
    for (const QString& c : contracts)
        ok = run(db->handle(),
                 QStringLiteral("INSERT INTO orders(customer_id, contract_no, order_time, subject, amount_total) VALUES (1, ?, ?, ?, ?)"),
                 {c, QStringLiteral("2026-02-01"), QStringLiteral("注塑机 ") + c, amount})
            && ok;
    return ok;
}

QByteArray sha256(const QString& path)
{
    return QCryptographicHash::hash(readWholeFile(path), QCryptographicHash::Sha256);
}

} // namespace

// book_ is opened once and shared, so changes made by one test are seen by the next. A test that
// needs a known starting state should open a book of its own, as backfillRules does.
class DataRepairTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fillsDealsAndCopiesMissingOrdersOnce();
    void backfillRules();
    void pickerHidesRegisteredBooks();
    void describesCandidate();

private:
    QString dataDir_;
    QString bookPath_;
    QString otherBookPath_;
    std::unique_ptr<Database> book_;
};

// Each database here stands for one case of the repair: an order to skip, one to copy, a company
// to ignore and a book to leave alone. The spaces around the company name in the older
// installation also require names to be matched without them.
void DataRepairTest::initTestCase()
{
    dataDir_ = TestEnvironment::instance().dataDir();
    bookPath_ = QDir(dataDir_).filePath(QStringLiteral("corvello.sqlite3"));
    book_ = openBook(bookPath_);
    QVERIFY(book_);
    QSqlDatabase db = book_->handle();
    // The open book: 甲公司 has one order and empty deal fields; 乙公司 has none.
    QVERIFY(run(db, QStringLiteral("INSERT INTO customers(id, company_name) VALUES (1, '甲公司'), (2, '乙公司')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO orders(customer_id, contract_no, order_time, subject, amount_total) "
                                   "VALUES (1, 'C-1', '2026-01-10', '注塑机', 100.5)")));

    // An older installation two levels down: C-1 again (other case), C-2 missing here, and
    // an order of a company this book does not know.
    QVERIFY(makeSource(QDir(dataDir_).filePath(QStringLiteral("old/v1/corvello.sqlite3")), QStringLiteral("  甲公司 "),
                       {QStringLiteral("c-1"), QStringLiteral("C-2")}, 200));
    QVERIFY(makeSource(QDir(dataDir_).filePath(QStringLiteral("stranger/corvello.sqlite3")), QStringLiteral("丙公司"),
                       {QStringLiteral("C-9")}, 999));

    // Another book of this data folder, registered with a path of its own: another company's
    // data, never a source even though the scan finds it.
    otherBookPath_ = QDir(dataDir_).filePath(QStringLiteral("second/corvello.sqlite3"));
    QVERIFY(makeSource(otherBookPath_, QStringLiteral("甲公司"), {QStringLiteral("C-3")}, 300));
    // The new entry is added to the loaded configuration rather than replacing it, so that the
    // books already listed there stay registered.
    BooksConfig config = loadBooks(dataDir_);
    BookInfo other;
    other.id = QStringLiteral("5f0c2a4e-0000-4000-8000-000000000001");
    other.name = QStringLiteral("私人帐");
    other.dbPath = otherBookPath_;
    config.books << other;
    QVERIFY(saveBooksMeta(dataDir_, config));
}

// Of the four orders elsewhere only C-2 qualifies: c-1 is already here in other case, C-9 has no
// matching customer, C-3 is in a registered book. C-2 is dated later than C-1, so finding C-1 in
// the deal fields shows that they were filled before the copy.
void DataRepairTest::fillsDealsAndCopiesMissingOrdersOnce()
{
    const QByteArray otherBefore = sha256(otherBookPath_);
    QSqlDatabase db = book_->handle();
    const DataRepairReport first = runDataRepair(db, bookPath_, registeredBookDatabasePaths(dataDir_));
    QCOMPARE(first.copiedOrders, 1);
    QCOMPARE(first.currentOrders, 2);
    // 100.5 from the order already here plus 200 from C-2.
    QVERIFY(first.summaryText().startsWith(QStringLiteral("当前订单：2 笔，成交合计 300.50\n")));
    // The two sources are "old/v1" and "stranger"; the registered book is not counted.
    QVERIFY(first.summaryText().contains(QStringLiteral("从其它库找回订单：1 笔（扫描 2 个来源）")));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM orders WHERE contract_no='C-2' AND customer_id=1")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM orders WHERE contract_no IN ('C-3','C-9')")).toInt(), 0);
    // The deal fields were filled before the copy, from the order the book had.
    QCOMPARE(scalar(db, QStringLiteral("SELECT contract_no || '|' || deal_time || '|' || status FROM customers WHERE id=1")).toString(),
             QStringLiteral("C-1|2026-01-10|converted"));
    // Being left out as a source also means that the other book's file is not written to.
    QCOMPARE(sha256(otherBookPath_), otherBefore);

    // A repeat must change nothing: C-2 is now present, and the deal fields, once filled, are not
    // renewed from it although it is the later order.
    const DataRepairReport second = runDataRepair(db, bookPath_, registeredBookDatabasePaths(dataDir_));
    QCOMPARE(second.copiedOrders, 0);
    QCOMPARE(second.backfilledCustomers, 0);
    QCOMPARE(second.currentOrders, 2);
    QVERIFY(second.messages.last().startsWith(QStringLiteral("未发现可补数据")));
    QCOMPARE(sha256(otherBookPath_), otherBefore);
}

// Uses a separate book with one customer per rule: a blacklisted status is kept, a subject already
// entered is kept, and of several orders one is chosen.
void DataRepairTest::backfillRules()
{
    const QString path = QDir(TestEnvironment::instance().root()).filePath(QStringLiteral("elsewhere/rules.sqlite3"));
    auto book = openBook(path);
    QVERIFY(book);
    QSqlDatabase db = book->handle();
    QVERIFY(run(db, QStringLiteral("INSERT INTO customers(id, company_name, status, deal_subject) VALUES "
                                   "(1, 'a', 'blacklisted', ''), (2, 'b', 'following', '已有标的'), (3, 'c', 'following', '')")));
    QVERIFY(run(db, QStringLiteral("INSERT INTO orders(id, customer_id, contract_no, order_time, subject) VALUES "
                                   "(1, 1, 'K-1', '2026-01-01', 's1'), (2, 2, 'K-2', '2026-01-01', 's2'), "
                                   "(3, 3, 'K-3', '2026-03-01', 'old'), (4, 3, 'K-4', '2026-03-01', 'new')")));
    // All three count: the blacklisted customer still receives deal fields, and the one with a
    // subject still lacked a contract number.
    QCOMPARE(backfillDealFields(db), 3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT status FROM customers WHERE id=1")).toString(), QStringLiteral("blacklisted"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT deal_subject || '|' || contract_no FROM customers WHERE id=2")).toString(),
             QStringLiteral("已有标的|K-2"));
    // Same order time: the greater id gives the fields.
    QCOMPARE(scalar(db, QStringLiteral("SELECT deal_subject || '|' || contract_no FROM customers WHERE id=3")).toString(),
             QStringLiteral("new|K-4"));
    // Nothing is left to fill, so a second pass reports no customer.
    QCOMPARE(backfillDealFields(db), 0);
}

void DataRepairTest::pickerHidesRegisteredBooks()
{
    const QList<LegacyDbCandidate> found = pickerCandidates(bookPath_, dataDir_);
    QStringList paths;
    for (const LegacyDbCandidate& c : found)
        paths << c.databasePath;
    // Without this, an empty list would satisfy the next check for the wrong reason.
    QVERIFY(!paths.isEmpty());
    QVERIFY(!pathListed(paths, otherBookPath_));
    QVERIFY(pathListed(paths, bookPath_)); // the open one stays, marked as current
    QVERIFY(pathListed(paths, QDir(dataDir_).filePath(QStringLiteral("old/v1/corvello.sqlite3"))));
}

// The candidate is filled in by hand, and the paths need not exist, since only the text is
// examined.
void DataRepairTest::describesCandidate()
{
    LegacyDbCandidate c;
    c.databasePath = QStringLiteral("/x/corvello.sqlite3");
    c.customerCount = 3;
    c.orderCount = 0;
    // Built from local time, so the expected 14:07 holds in whatever time zone the test runs,
    // provided that the text shows local time too.
    c.modifiedMs = QDateTime(QDate(2026, 3, 5), QTime(14, 7)).toMSecsSinceEpoch();
    QCOMPARE(describeDatabaseCandidate(c, QStringLiteral("/y/corvello.sqlite3")),
             QStringLiteral("客户 3 · 订单 0 · 2026-03-05 14:07  · 无订单（可能是空壳）\n/x/corvello.sqlite3"));
    // With 2 orders the remark about a possibly empty shell disappears. The current path is
    // written "/X//" against "/x/", so the match has to overlook letter case and a doubled slash.
    c.orderCount = 2;
    QCOMPARE(describeDatabaseCandidate(c, QStringLiteral("/X//corvello.sqlite3")),
             QStringLiteral("客户 3 · 订单 2 · 2026-03-05 14:07\n/x/corvello.sqlite3  · 当前"));
}

TAVRIN_TEST_MAIN(DataRepairTest)
#include "tst_datarepair.moc"
