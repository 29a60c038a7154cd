// Times the repository reads that run on every navigation and every reminder tick, on a book of
// 100 000 customers, 500 000 follow-ups and 50 000 orders built in a temporary folder.
// Usage: bench_repositories [runs] [book file]
//   runs: default 15; prints the median of each operation.
//   book file: keep the built book there for a look at its query plans (default: a temporary folder).

#include "storage/AppPaths.h"
#include "storage/CustomersService.h"
#include "storage/Database.h"
#include "storage/FollowupsService.h"
#include "storage/OrdersService.h"
#include "storage/SqliteHandle.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tavrin;

namespace {

// Customer ids run from 1 to this number, and buildBook and main compute with them, so the
// follow-ups, the orders and the last page's offset follow a change here. The plain export in main
// has its limit of 100000 written out and has to be changed along with it.
constexpr int kCustomers = 100000;
// The last round is the one that may plan a visit.
constexpr int kFollowupsPerCustomer = 5;
constexpr int kOrders = 50000;
// 100 000 / 5 000 gives 20 such customers: 5000, 10000 and so on up to 100000.
constexpr int kRareEvery = 5000; // customers whose company name holds the rare keyword

QTextStream out(stdout);

// Runs a prepared insert whose values are already bound and prints the database's message if it
// fails, so the loops in buildBook need only return false. Qt starts again at the first
// placeholder after exec, which lets one prepared query serve a whole loop.
bool exec(QSqlQuery& q)
{
    if (q.exec())
        return true;
    out << "statement failed: " << q.lastError().text() << Qt::endl;
    return false;
}

// Fills the three tables inside one transaction. The values come from the row number by modulo,
// not from a random source, so two runs on the same day give the same book and the same answers. A
// false return leaves the transaction uncommitted, and main then ends the program.
bool buildBook(QSqlDatabase db)
{
    // Visit, follow-up and order dates are offsets from the current day, so the share of due
    // customers stays the same whatever day the benchmark runs.
    const QDate today = QDate::currentDate();
    // Outside a transaction SQLite would commit each of the 650 000 inserts by itself, and
    // building would take far longer.
    if (!db.transaction())
        return false;
    QSqlQuery c(db);
    c.prepare(QStringLiteral(
        "INSERT INTO customers(id,company_name,contact_name,phone,contract_no,status,pin_group,sort_index,"
        "country_region,industry,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int id = 1; id <= kCustomers; ++id) {
        // Ids 2000, 4000 and so on get 1, ids 1000, 3000 and so on get -1: 50 customers in each
        // group, the rest at 0. kPlainPage lists group 1 first and group -1 last.
        const int pin = id % 2000 == 0 ? 1 : (id % 2000 == 1000 ? -1 : 0);
        // The test for 10 comes first, so id 30 is blacklisted although 3 divides it too. This
        // gives 10 000 blacklisted, 30 000 converted and 60 000 unconverted customers.
        const QString status = id % 10 == 0 ? QStringLiteral("blacklisted")
                             : id % 3 == 0  ? QStringLiteral("converted")
                                            : QStringLiteral("unconverted");
        c.addBindValue(id);
        // The rare name contains neither 东 nor 有限公司, so 20 customers answer to 稀有 and the other 99
        // 980 to 有限公司.
        c.addBindValue(id % kRareEvery == 0 ? QStringLiteral("稀有机械设备公司 %1").arg(id)
                                            : QStringLiteral("华东制药设备有限公司 %1").arg(id));
        c.addBindValue(QStringLiteral("联系人%1").arg(id));
        // Pads the id to eight digits: 42 becomes 13800000042.
        c.addBindValue(QStringLiteral("138%1").arg(id, 8, 10, QLatin1Char('0')));
        c.addBindValue(QStringLiteral("HT-%1").arg(id));
        c.addBindValue(status);
        c.addBindValue(pin);
        // The list sorts this value downwards within a pin group. Id 4000 gets 2, an unpinned id
        // gets itself, and ids 1000 and 3000 get -1 and -2, so 1000 stands before 3000.
        c.addBindValue(pin == 0 ? id : (pin == 1 ? id / 2000 : -(id / 2000) - 1));
        c.addBindValue(QStringLiteral("国家%1").arg(id % 50));
        c.addBindValue(QStringLiteral("行业%1").arg(id % 30));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        if (!exec(c))
            return false;
    }

    // Five follow-ups per customer; about a fifth of customers plan a visit on their latest one,
    // spread from a month ago to a month ahead.
    QSqlQuery f(db);
    f.prepare(QStringLiteral(
        "INSERT INTO followups(customer_id,content,followup_time,next_visit_time,method,created_at,updated_at) "
        "VALUES(?,?,?,?,?,?,?)"));
    // Rounds form the outer loop, so one customer's rows lie 100 000 inserts apart instead of side
    // by side. A later round gets both a higher id and a later time, so kPlainPage, which picks
    // the latest row by id, and kPlainCountDue, which picks it by time, land on the same row.
    for (int round = 0; round < kFollowupsPerCustomer; ++round) {
        for (int id = 1; id <= kCustomers; ++id) {
            const bool latest = round == kFollowupsPerCustomer - 1;
            // Round 0 lies 100 to 116 days back, round 4 lies 20 to 36. The shift id % 17 is the
            // same in all rounds of a customer, so that customer's follow-ups stay 20 days apart.
            const QDate when = today.addDays(-(kFollowupsPerCustomer - round) * 20 - id % 17);
            // No visit is stored as an empty text, not as NULL; the plain due count drops both.
            QString next = QStringLiteral("");
            // id % 61 - 30 runs from -30 to 30: id 65 gives 4 - 30, a visit 26 days ago, and id
            // 100 gives 39 - 30, one in 9 days. Of the 20 000 customers with a visit, half have an
            // id divisible by 10 and are blacklisted, so the due count draws on the other 10 000.
            if (latest && id % 5 == 0)
                next = today.addDays(id % 61 - 30).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00");
            f.addBindValue(id);
            f.addBindValue(QStringLiteral("第%1次回访，客户关注交期与价格。").arg(round + 1));
            f.addBindValue(when.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00"));
            f.addBindValue(next);
            f.addBindValue(QStringLiteral("电话"));
            f.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
            f.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
            if (!exec(f))
                return false;
        }
    }

    QSqlQuery o(db);
    o.prepare(QStringLiteral(
        "INSERT INTO orders(customer_id,contract_no,order_time,subject,amount_total,amount_received,"
        "amount_unreceived,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?)"));
    for (int i = 1; i <= kOrders; ++i) {
        // 7919 shares no factor with 100 000, so the 50 000 orders fall on 50 000 different
        // customers, scattered over the table: order 1 goes to customer 7920, order 13 to 2948.
        // The largest product, 395 950 000, fits an int.
        const int customer = (i * 7919) % kCustomers + 1;
        const double total = 10000.0 + (i % 97) * 1000.0;
        // Every fourth order is half paid, which leaves 12 500 orders with money outstanding.
        // Order 4 totals 14 000 and has received 7 000; a fully paid order stores exactly 0 as
        // unreceived.
        const double received = i % 4 == 0 ? total / 2 : total;
        o.addBindValue(customer);
        o.addBindValue(QStringLiteral("XS-%1").arg(i));
        // Spreads the orders over 700 days, so they fall in two or three calendar years.
        o.addBindValue(today.addDays(-(i % 700)).toString(QStringLiteral("yyyy-MM-dd")));
        o.addBindValue(QStringLiteral("压片机 %1 台").arg(i % 5 + 1));
        o.addBindValue(total);
        o.addBindValue(received);
        o.addBindValue(total - received);
        o.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        o.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        if (!exec(o))
            return false;
    }
    return db.commit();
}

struct Result
{
    QString name;
    double medianMs;
    // What the operation returned, as a short text such as "30 rows of 100000". measure compares
    // it with the floor's text, so both have to be formatted alike.
    QString answer;
    // A negative value stands for no floor; main then prints blanks in place of the time and the
    // ratio.
    double floorMs = -1;
};

// Times each call of op by itself and returns the middle time in milliseconds; answer keeps the
// text of the last call. runs must be at least 1, or the index at the end has no element to read.
double medianOf(int runs, const std::function<QString()>& op, QString* answer)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *answer = op();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // 15 runs give index 7, the eighth smallest; an even count takes the upper of the two middle
    // times, index 2 of 4. From three runs on, a single slow first run on a cold cache does not
    // set the result.
    return times[times.size() / 2];
}

// The operation, and beside it the floor: the plain statements it answers, as first written,
// run through the bare sqlite3 C API on the same connection.
Result measure(const QString& name, int runs, const std::function<QString()>& op,
               const std::function<QString()>& floor = {})
{
    Result r;
    r.name = name;
    // These runs finish before the floor's begin, so the floor meets a page cache that the
    // operation has already used.
    r.medianMs = medianOf(runs, op, &r.answer);
    if (floor) {
        QString floorAnswer;
        r.floorMs = medianOf(runs, floor, &floorAnswer);
        // A differing answer does not stop the benchmark. It is added to the printed text, because
        // the two times then do not stand for the same work.
        if (floorAnswer != r.answer)
            r.answer += QStringLiteral("; the plain statements give ") + floorAnswer;
    }
    return r;
}

// Steps every row of one statement, reading each column as text; the bound values are texts
// or integers. The result is the row count, or the first column of a one-row aggregate.
qint64 plainStatement(sqlite3* db, const QString& sql, const QVariantList& values, qint64* firstValue = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // A statement that does not compile returns -1 and leaves firstValue untouched.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        out << "plain statement failed: " << sqlite3_errmsg(db) << Qt::endl;
        return -1;
    }
    // SQLite counts bind positions from 1 but result columns from 0.
    int i = 1;
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text at once; utf8 is gone at the end of this
            // block, before the statement is stepped.
            sqlite3_bind_text(stmt, i++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, i++, v.toLongLong());
        }
    }
    qint64 rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // A statement without rows leaves the caller's initial value in place.
        if (rows == 0 && firstValue)
            *firstValue = sqlite3_column_int64(stmt, 0);
        // Stepping alone does not hand over the values. Fetching them makes the floor pay for
        // reading and converting the columns, as a caller that uses the rows would.
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Begins with AND, so a WHERE condition has to stand before it. LIKE ignores case for ASCII
// letters, so ht-12345 finds contract HT-12345, and without an ESCAPE clause % and _ in a keyword
// act as wildcards.
const QString kPlainKeyword = QStringLiteral(
    " AND (company_name LIKE ? OR contact_name LIKE ? OR phone LIKE ? OR contract_no LIKE ?)");
// %1 takes the WHERE clause, whose placeholders therefore come before those of limit and offset.
// The two subqueries look up the same follow-up, the customer's highest id, once for its time and
// once for its content.
const QString kPlainPage = QStringLiteral(
    "SELECT c.*, (SELECT f.followup_time FROM followups f WHERE f.customer_id = c.id  ORDER BY f.id DESC LIMIT 1) "
    "AS last_followup_time, (SELECT f.content FROM followups f WHERE f.customer_id = c.id  ORDER BY f.id DESC LIMIT 1) "
    "AS last_followup_content FROM customers c %1 ORDER BY (CASE WHEN IFNULL(c.pin_group,0)=1 THEN 0 WHEN "
    "IFNULL(c.pin_group,0)=-1 THEN 2 ELSE 1 END) ASC, IFNULL(c.sort_index,0) DESC, c.id DESC LIMIT ? OFFSET ?");
// Tests a customer's latest follow-up alone, so a visit planned on an older one does not count.
// The first ten characters of "2024-05-01 09:00" are the date, and such dates compare as text in
// calendar order, so a visit later today is already due.
const QString kPlainCountDue = QStringLiteral(
    "SELECT COUNT(1) FROM followups f JOIN customers c ON c.id = f.customer_id WHERE f.id = (  SELECT f2.id FROM "
    "followups f2   WHERE f2.customer_id = f.customer_id   ORDER BY f2.followup_time DESC, f2.id DESC LIMIT 1) AND "
    "TRIM(IFNULL(f.next_visit_time,'')) <> '' AND substr(f.next_visit_time,1,10) <= ? AND IFNULL(c.status,'') <> "
    "'blacklisted'");

// The list's count and page as first written, for a keyword and an optional status.
QString plainList(sqlite3* db, const QString& keyword, const QString& status, int limit, int offset)
{
    // The condition that is always true lets the parts below start with AND, in whichever
    // combination they are added.
    QString where = QStringLiteral("WHERE 1=1");
    QVariantList values;
    if (!status.isEmpty() && status != QLatin1String("all")) {
        where += QStringLiteral(" AND status = ?");
        // Values are appended in the order of their placeholders: status, four times the keyword
        // pattern, then limit and offset.
        values << status;
    }
    if (!keyword.isEmpty()) {
        where += kPlainKeyword;
        for (int i = 0; i < 4; ++i)
            values << QStringLiteral("%") + keyword + QStringLiteral("%");
    }
    qint64 total = 0;
    plainStatement(db, QStringLiteral("SELECT COUNT(1) AS c FROM customers c ") + where, values, &total);
    const qint64 rows = plainStatement(db, kPlainPage.arg(where), values + QVariantList{limit, offset});
    return QStringLiteral("%1 rows of %2").arg(rows).arg(total);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // toInt gives 0 for text that is no number, so "abc" means one run, as do 0 and negative
    // counts.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    // Declared before the database and so destroyed after it: the folder is removed once the
    // Database object is gone.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "no temporary folder" << Qt::endl;
        return 1;
    }
    AppPaths paths;
    paths.dataDir = dir.path();
    paths.databasePath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.db"));
    // buildBook inserts fixed customer ids from 1 up, which would clash with the rows of an
    // existing book.
    if (QFile::exists(paths.databasePath)) {
        out << "the book file exists already: " << paths.databasePath << Qt::endl;
        return 1;
    }
    paths.attachmentsDir = dir.filePath(QStringLiteral("attachments"));
    Database database(paths);
    QString error;
    if (!database.open(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return 1;
    }

    QElapsedTimer buildTimer;
    buildTimer.start();
    if (!buildBook(database.handle())) {
        out << "cannot build the book" << Qt::endl;
        return 1;
    }
    out << QStringLiteral("book: %1 customers, %2 follow-ups, %3 orders, built in %4 s; %5 runs each, median")
               .arg(kCustomers).arg(kCustomers * kFollowupsPerCustomer).arg(kOrders)
               .arg(buildTimer.elapsed() / 1000.0, 0, 'f', 1).arg(runs)
        << Qt::endl;

    CustomersService customers(database.handle());
    FollowupsService followups(database.handle());
    OrdersService orders(database.handle());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    // Returns the operation instead of running it, so that measure can repeat it. The arguments
    // are captured by value because they are gone by the time it runs.
    auto page = [&](const QString& keyword, const QString& status, int offset) {
        return [&customers, keyword, status, offset]() {
            CustomerQuery q;
            q.keyword = keyword;
            q.status = status;
            q.limit = 30;
            q.offset = offset;
            const CustomerListResult r = customers.list(q);
            return QStringLiteral("%1 rows of %2").arg(r.items.size()).arg(r.total);
        };
    };

    // The handle is borrowed from database, so the floor runs on the same connection and page
    // cache. plainStatement finalizes its own statements, and nothing here closes the handle.
    sqlite3* raw = sqliteHandle(database.handle());
    auto plainPage = [raw](const QString& keyword, const QString& status, int offset) {
        return [raw, keyword, status, offset]() { return plainList(raw, keyword, status, 30, offset); };
    };

    // The connection as the program opens it (its page cache included).
    std::vector<Result> results;
    results.push_back(measure(QStringLiteral("CustomersService::list, page of 30, no filter"), runs,
                              page(QString(), QStringLiteral("all"), 0), plainPage(QString(), QStringLiteral("all"), 0)));
    // Keywords of every length: one and two Chinese characters (the common case), a rare name,
    // a text most customers hold, ASCII of another case, wildcards, and one that matches nothing.
    const struct
    {
        // In the plain statements 8000_999 finds phones such as 13800019990: 8000, one character
        // of any kind, then 999.
        const char* keyword;
        const char* status;
        int offset;
        const char* note;
    } keywordCases[] = {
        {"远东", "all", 0, "two characters, no match"},
        {"稀", "all", 0, "one character, rare"},
        {"稀有", "all", 0, "rare"},
        {"东", "all", 0, "one character, most match"},
        {"有限公司", "all", 0, "most match"},
        {"有限公司", "all", 60000, "most match, page at 60 000"},
        {"有限公司", "converted", 0, "most match, status converted"},
        {"ht-12345", "all", 0, "ASCII, other case"},
        {"8000_999", "all", 0, "wildcard _"},
        {"稀有%公司", "all", 0, "wildcard %"},
    };
    for (const auto& k : keywordCases) {
        const QString keyword = QString::fromUtf8(k.keyword);
        const QString status = QString::fromUtf8(k.status);
        results.push_back(measure(QStringLiteral("list, keyword \"%1\" (%2)").arg(keyword, QString::fromUtf8(k.note)),
                                  runs, page(keyword, status, k.offset), plainPage(keyword, status, k.offset)));
    }
    // The search right after a write: one elsewhere leaves the keyword texts as they are, a
    // customer's edit has them read again.
    for (const bool customer : {false, true}) {
        std::vector<double> times;
        QString answer;
        for (int i = 0; i < qMax(3, runs / 3); ++i) {
            QSqlQuery touch(database.handle());
            if (customer) {
                touch.prepare(QStringLiteral("UPDATE customers SET notes=? WHERE id=7"));
            } else {
                touch.prepare(QStringLiteral("INSERT OR REPLACE INTO app_settings(key,value) VALUES('bench',?)"));
            }
            // The loop number makes the written value differ from the previous run's.
            touch.addBindValue(QString::number(i));
            touch.exec();
            QElapsedTimer t;
            t.start();
            // The write lies before the clock starts. Customer 7 bears the common name, so editing
            // its notes leaves the set of matches for 稀有 unchanged.
            answer = page(QStringLiteral("稀有"), QStringLiteral("all"), 0)();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        results.push_back({customer ? QStringLiteral("list, keyword \"稀有\", first search after a customer's edit")
                                    : QStringLiteral("list, keyword \"稀有\", first search after a setting's write"),
                           times[times.size() / 2], answer});
    }
    results.push_back(measure(QStringLiteral("CustomersService::list, page of 30, status converted"), runs,
                              page(QString(), QStringLiteral("converted"), 0),
                              plainPage(QString(), QStringLiteral("converted"), 0)));
    // Offset 99 970 lies within the 50 customers of pin group -1, which sort last; the page holds
    // their sort_index values -21 down to -50.
    results.push_back(measure(QStringLiteral("CustomersService::list, last page of 30"), runs,
                              page(QString(), QStringLiteral("all"), kCustomers - 30),
                              plainPage(QString(), QStringLiteral("all"), kCustomers - 30)));
    auto plainCountDue = [raw, today]() {
        qint64 count = 0;
        plainStatement(raw, kPlainCountDue, {today}, &count);
        return QString::number(count);
    };
    // A new service object for each run, so nothing held in the object carries over from the run
    // before.
    results.push_back(measure(QStringLiteral("FollowupsService::countDue(today), uncached"), runs, [&] {
        return QString::number(FollowupsService(database.handle()).countDue(today));
    }, plainCountDue));
    // The same object serves all these runs. With a run count of 1 the single call is the object's
    // first, not a repeated one.
    results.push_back(measure(QStringLiteral("FollowupsService::countDue(today), minute tick, no change"), runs, [&] {
        return QString::number(followups.countDue(today));
    }, plainCountDue));
    results.push_back(measure(QStringLiteral("FollowupsService::listDue(today, 200)"), runs, [&] {
        return QStringLiteral("%1 rows").arg(followups.listDue(today, 200).size());
    }));
    results.push_back(measure(QStringLiteral("FollowupsService::listDue(today, 500)"), runs, [&] {
        return QStringLiteral("%1 rows").arg(followups.listDue(today, 500).size());
    }));
    const int slowRuns = qMax(3, runs / 3);
    {
        // The export's list is freed after the clock stops: freeing it is the caller's work.
        std::vector<double> times;
        QList<Customer> exported;
        for (int i = 0; i < slowRuns; ++i) {
            // The previous list is released here, because the assignment below would otherwise
            // free it while the clock runs. clear alone keeps the capacity, hence squeeze.
            exported.clear();
            exported.squeeze();
            QElapsedTimer t;
            t.start();
            exported = customers.listAll(CustomerQuery());
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        Result r{QStringLiteral("CustomersService::listAll (export)"), times[times.size() / 2],
                 QStringLiteral("%1 rows").arg(exported.size())};
        QString floorAnswer;
        r.floorMs = medianOf(slowRuns, [raw]() {
            return QStringLiteral("%1 rows").arg(plainStatement(raw, kPlainPage.arg(QStringLiteral("WHERE 1=1")), {100000, 0}));
        }, &floorAnswer);
        results.push_back(r);
    }
    results.push_back(measure(QStringLiteral("OrdersService::list (default limit 500)"), runs, [&] {
        return QStringLiteral("%1 rows").arg(orders.list(OrderQuery()).size());
    }));
    results.push_back(measure(QStringLiteral("OrdersService::list, unpaid only"), runs, [&] {
        OrderQuery q;
        q.unpaidOnly = true;
        return QStringLiteral("%1 rows").arg(orders.list(q).size());
    }));

    for (const Result& r : results) {
        // The ratio is the operation's time over the floor's: 3 ms against 1.5 ms prints 2.00x,
        // and values near 1 mean little cost above the bare statements.
        const QString floor = r.floorMs < 0 ? QString(22, QLatin1Char(' '))
                                            : QStringLiteral("floor %1 ms %2x").arg(r.floorMs, 8, 'f', 2)
                                                  .arg(r.medianMs / r.floorMs, 5, 'f', 2);
        out << QStringLiteral("%1  %2 ms  %3  (%4)").arg(r.name, -62).arg(r.medianMs, 8, 'f', 2).arg(floor, r.answer)
            << Qt::endl;
    }
    return 0;
}
