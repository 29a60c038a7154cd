// Times the annual ledger's sync from a book of 50 000 orders (two payments each): the first sync
// into an empty ledger, a sync of an unchanged book, one after 100 orders changed, and beside
// them the floor: the bare insert of the same ledger rows through the sqlite3 C API.
// Usage: bench_annual [orders] [runs]. Everything lives in a temporary folder.
#include "BenchTiming.h"
#include "common/PaymentEntries.h"
#include "orders/AnnualDatabase.h"
#include "orders/AnnualSync.h"
#include "storage/Schema.h"
#include "storage/SqliteHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tavrin;
using tavrin::bench::median;

namespace {

// Creates the schema, then fills it with one customer for every ten orders, so 50 000 orders share
// 5000 customers. Orders name their customer by a computed id counted from 1, which relies on the
// ids SQLite hands out in an empty table, so the book has to be a new file. A failed order insert
// leaves its reason in `error`.
bool fillBook(QSqlDatabase book, int orders, QString* error)
{
    if (!ensureSchema(book, error))
        return false;
    // Without one surrounding transaction SQLite would commit each insert on its own, and building
    // the book would take far longer.
    book.transaction();
    QSqlQuery customer(book);
    customer.prepare(QStringLiteral("INSERT INTO customers(company_name,address) VALUES(?,?)"));
    for (int i = 0; i < orders / 10; ++i) {
        customer.addBindValue(QStringLiteral("测试机械有限公司%1").arg(i));
        customer.addBindValue(QStringLiteral("江苏省苏州市%1号").arg(i));
        customer.exec();
    }
    QSqlQuery order(book);
    order.prepare(QStringLiteral(
        "INSERT INTO orders(customer_id,contract_no,order_time,subject,amount_total,amount_received,"
        "amount_unreceived,warranty_amount,payment_entries_json,commission_post_tax) VALUES(?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < orders; ++i) {
        // The remainders keep each date valid: the day stops at 28, so February needs no special
        // case. Order 13 gets month 2 and day 14, which gives 2026-02-14.
        const QString date = QStringLiteral("2026-%1-%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        // The two payments add up to the 5000 bound below as received, and with the 5000
        // unreceived they make the total of 10000. These figures have to change together.
        const QList<PaymentEntry> entries{{3000, date, QStringLiteral("预付款")}, {2000, date, QStringLiteral("到货款")}};
        // Values are bound by position, so these calls must keep the order of the column list;
        // exec() starts the positions over for the next order. With 5000 customers, order 5003
        // goes to customer 5003 % 5000 + 1 = 4.
        order.addBindValue(i % (orders / 10) + 1);
        order.addBindValue(i % 3 == 0 ? QString(QStringLiteral("")) : QStringLiteral("HT-%1").arg(i));
        order.addBindValue(date + QStringLiteral(" 10:00:00"));
        order.addBindValue(QStringLiteral("高速压片机"));
        order.addBindValue(10000.0);
        order.addBindValue(5000.0);
        order.addBindValue(5000.0);
        order.addBindValue(1000.0);
        order.addBindValue(PaymentEntries::toJson(entries));
        order.addBindValue(800.0);
        if (!order.exec()) {
            *error = order.lastError().text();
            return false;
        }
    }
    return book.commit();
}

// Two scalar subqueries put both counts into a single row, and next() has to step onto that row
// before value() can read it.
QString counts(QSqlDatabase annual)
{
    QSqlQuery q(annual);
    q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM performance_records),(SELECT COUNT(*) FROM bank_receipts)"));
    q.next();
    return QStringLiteral("%1 records, %2 receipts").arg(q.value(0).toLongLong()).arg(q.value(1).toLongLong());
}

// The floor of a first sync: the ledger rows a sync wrote, inserted again into an empty ledger
// by prepared statements in one transaction, every value bound as SQLite stores it.
double bareInsert(QSqlDatabase from, QSqlDatabase into)
{
    // The raw handles stay owned by the two Qt connections: nothing here closes them, and the
    // caller keeps both connections open until this returns.
    sqlite3* src = sqliteHandle(from);
    sqlite3* dst = sqliteHandle(into);
    struct Table
    {
        // Each pair lists the same columns in the same order, because column c of the select is
        // bound to parameter c + 1 of the insert; a column added to one must be added to the other
        // at the same place. The id is left out, so the target ledger assigns its own, and ORDER
        // BY id keeps the rows in the order they were first written.
        const char* select;
        const char* insert;
    } tables[] = {
        {"SELECT record_code,order_date,customer_name,product_name,quantity,amount_total,amount_received,"
         "amount_re_received,amount_balance,amount_prior_year,warranty_amount,commission,note,address,invoice_no,"
         "debug_status,pay1,pay1_date,pay2,pay2_date,pay3,pay3_date,source,crm_order_id,crm_customer_id,created_at,"
         "updated_at FROM performance_records ORDER BY id",
         "INSERT INTO performance_records(record_code,order_date,customer_name,product_name,quantity,amount_total,"
         "amount_received,amount_re_received,amount_balance,amount_prior_year,warranty_amount,commission,note,address,"
         "invoice_no,debug_status,pay1,pay1_date,pay2,pay2_date,pay3,pay3_date,source,crm_order_id,crm_customer_id,"
         "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
        {"SELECT receipt_date,account,amount,customer_name,purpose,source,crm_order_id,created_at,updated_at "
         "FROM bank_receipts ORDER BY id",
         "INSERT INTO bank_receipts(receipt_date,account,amount,customer_name,purpose,source,crm_order_id,created_at,"
         "updated_at) VALUES(?,?,?,?,?,?,?,?,?)"},
    };
    // The values, read before the clock starts.
    std::vector<std::vector<std::vector<QByteArray>>> values(2);
    // Runs parallel to `values`: both are indexed by table, row and column, and the type tells how
    // to turn the stored text back into a value.
    std::vector<std::vector<std::vector<int>>> types(2);
    for (int t = 0; t < 2; ++t) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(src, tables[t].select, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<QByteArray> row;
            std::vector<int> rowTypes;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // The type is asked for before the text is fetched, since sqlite3_column_text()
                // may convert the value, after which SQLite no longer defines what
                // sqlite3_column_type() answers.
                rowTypes.push_back(sqlite3_column_type(s, c));
                // The bytes are copied because SQLite's pointer lasts only until the next step or
                // the finalize. A NULL column gives a null pointer of length zero, and its entry
                // in `types` keeps it apart from an empty text.
                row.push_back(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c)));
            }
            values[t].push_back(row);
            types[t].push_back(rowTypes);
        }
        sqlite3_finalize(s);
    }
    // The clock covers BEGIN, preparing, binding, stepping and COMMIT, so the cost of getting the
    // rows onto the disk is part of the floor.
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(dst, "BEGIN", nullptr, nullptr, nullptr);
    for (int t = 0; t < 2; ++t) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(dst, tables[t].insert, -1, &s, nullptr);
        for (std::size_t r = 0; r < values[t].size(); ++r) {
            for (std::size_t c = 0; c < values[t][r].size(); ++c) {
                const QByteArray& v = values[t][r][c];
                // Every value was read as text, so numbers are parsed back here: an integer 12
                // arrives as the text "12" and is bound as the number 12 again.
                switch (types[t][r][c]) {
                case SQLITE_INTEGER: sqlite3_bind_int64(s, int(c) + 1, v.toLongLong()); break;
                case SQLITE_FLOAT: sqlite3_bind_double(s, int(c) + 1, v.toDouble()); break;
                case SQLITE_NULL: sqlite3_bind_null(s, int(c) + 1); break;
                // SQLITE_STATIC makes SQLite use the bytes in place without a copy. That holds
                // because `v` refers into `values`, which stays unchanged until the statement is
                // finalized.
                default: sqlite3_bind_text(s, int(c) + 1, v.constData(), int(v.size()), SQLITE_STATIC); break;
                }
            }
            sqlite3_step(s);
            // A statement has to be reset before it takes new bindings. The old ones survive the
            // reset, but each row binds every parameter again.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    sqlite3_exec(dst, "COMMIT", nullptr, nullptr, nullptr);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QTextStream out(stdout);
    QTemporaryDir dir;
    QString error;
    // Numbers the ledger files, so each call of openLedger() starts with a new, empty one. Five
    // runs use annual_1 to annual_10 in the first loop, and the ledger kept for the later syncs is
    // annual_11.
    int ledgers = 0;
    auto openLedger = [&](const QString& name) {
        QSqlDatabase annual = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        annual.setDatabaseName(dir.filePath(QStringLiteral("annual_%1.sqlite3").arg(++ledgers)));
        if (!annual.open() || !ensureAnnualSchema(annual, &error))
            out << "ledger failed: " << error << Qt::endl;
        return annual;
    };
    // The operation stands first in the &&, so it still runs and is timed after an earlier
    // failure, while `ok` stays false once one run has failed.
    auto timed = [](const std::function<bool()>& op, bool* ok) {
        QElapsedTimer timer;
        timer.start();
        *ok = op() && *ok;
        return timer.nsecsElapsed() / 1e6;
    };
    {
        // The connections live inside this block because QSqlDatabase::removeDatabase() expects
        // that no copy of the connection is left; the calls after the block depend on that. The
        // loop below does the same for the two ledgers of each run.
        QSqlDatabase book = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_book"));
        book.setDatabaseName(dir.filePath(QStringLiteral("book.sqlite3")));
        if (!book.open() || !fillBook(book, orders, &error)) {
            out << "setup failed: " << error << Qt::endl;
            return 1;
        }
        bool ok = true;
        std::vector<double> first, floor, unchanged, changed;
        QString firstCounts;
        for (int run = 0; run < runs; ++run) {
            const QString name = QStringLiteral("bench_annual_%1").arg(run);
            const QString floorName = QStringLiteral("bench_floor_%1").arg(run);
            {
                QSqlDatabase annual = openLedger(name);
                first.push_back(timed([&] { return syncAnnualFromCrm(annual, book, &error); }, &ok));
                firstCounts = counts(annual);
                QSqlDatabase bare = openLedger(floorName);
                // Reads the rows the sync has just written to `annual`, so both times of a run are
                // for the same rows.
                floor.push_back(bareInsert(annual, bare));
                bare.close();
                annual.close();
            }
            QSqlDatabase::removeDatabase(name);
            QSqlDatabase::removeDatabase(floorName);
        }
        QSqlDatabase annual = openLedger(QStringLiteral("bench_annual"));
        // This sync is not timed: it fills the ledger, so the runs below measure a ledger that
        // already matches the book.
        ok = syncAnnualFromCrm(annual, book, &error) && ok;
        for (int run = 0; run < runs; ++run) {
            // Taken before the sync and compared after it, to show whether the sync wrote
            // anything. A difference is reported but does not count as a failed sync.
            const qint64 before = sqliteTotalChanges(annual);
            unchanged.push_back(timed([&] { return syncAnnualFromCrm(annual, book, &error); }, &ok));
            if (sqliteTotalChanges(annual) != before)
                out << "an unchanged book wrote to the ledger" << Qt::endl;
        }
        for (int run = 0; run < runs; ++run) {
            QSqlQuery edit(book);
            // One order in 500 matches, which is 100 of 50 000. Run 0 takes ids 500, 1000 and so
            // on, run 1 takes 1, 501 and so on, so successive runs change different orders. The
            // edit itself is not timed.
            edit.exec(QStringLiteral("UPDATE orders SET amount_total=amount_total+1 WHERE id % 500 = %1").arg(run));
            changed.push_back(timed([&] { return syncAnnualFromCrm(annual, book, &error); }, &ok));
        }
        if (!ok) {
            out << "sync failed: " << error << Qt::endl;
            return 1;
        }
        out << orders << " orders -> " << firstCounts << "; median of " << runs << " runs" << Qt::endl;
        // The last figure is the first sync divided by the floor: 600 ms against 300 ms prints as
        // 2.00x.
        out << QStringLiteral("first sync (empty ledger)         %1 ms   floor (bare insert of the rows) %2 ms  %3x")
                   .arg(median(first), 8, 'f', 1).arg(median(floor), 8, 'f', 1).arg(median(first) / median(floor), 0, 'f', 2)
            << Qt::endl;
        out << QStringLiteral("sync of an unchanged book         %1 ms   (writes nothing)").arg(median(unchanged), 8, 'f', 1)
            << Qt::endl;
        out << QStringLiteral("sync after 100 orders changed     %1 ms").arg(median(changed), 8, 'f', 1) << Qt::endl;
        annual.close();
        book.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_book"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_annual"));
    return 0;
}
