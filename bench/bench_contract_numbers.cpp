// Times what the settings page's contract-number group asks of a book of 50 000 orders at
// every refresh (the preview of the next number and the six latest numbers), the rescan of
// the highest sequence, and one proposal of the order editor. Usage:
// bench_contract_numbers [orders] [runs]. Everything lives in a temporary folder.
#include "BenchTiming.h"
#include "orders/ContractNumbers.h"
#include "storage/Schema.h"
#include "storage/SettingsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tavrin;
using tavrin::bench::median;

namespace {

// Builds the whole book in one transaction, since separate commits for each row would dominate the
// setup. Customer ids are computed from 1 up, which relies on the table being empty before.
bool fillBook(QSqlDatabase book, int orders, QString* error)
{
    if (!ensureSchema(book, error))
        return false;
    book.transaction();
    QSqlQuery customer(book);
    customer.prepare(QStringLiteral("INSERT INTO customers(company_name) VALUES(?)"));
    // At least one customer is kept, so a book of fewer than ten orders still has one to point to
    // and the remainder below never divides by zero.
    const int customers = std::max(1, orders / 10);
    for (int i = 0; i < customers; ++i) {
        customer.addBindValue(QStringLiteral("测试机械有限公司%1").arg(i));
        customer.exec();
    }
    QSqlQuery order(book);
    order.prepare(QStringLiteral("INSERT INTO orders(customer_id,contract_no,order_time,subject) VALUES(?,?,?,?)"));
    for (int i = 0; i < orders; ++i) {
        // Written without hyphens, as the contract number needs it. Order 13 gets 20260214, the
        // number 20260214-014 and the time 2026-02-14 10:00:00. The counter is padded to three
        // digits but grows beyond them, so order 1234 ends in -1235.
        const QString date = QStringLiteral("2026%1%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        order.addBindValue(i % customers + 1);
        // One in ten orders without a number, the rest in the built-in pattern.
        order.addBindValue(i % 10 == 0 ? QStringLiteral("") : QStringLiteral("%1-%2").arg(date).arg(i + 1, 3, 10, QLatin1Char('0')));
        // Cuts the compact date into year, month and day again, so the order time and the contract
        // number of an order agree.
        order.addBindValue(QStringLiteral("%1-%2-%3 10:00:00").arg(date.left(4), date.mid(4, 2), date.mid(6, 2)));
        order.addBindValue(QStringLiteral("高速压片机"));
        if (!order.exec()) {
            *error = order.lastError().text();
            return false;
        }
    }
    return book.commit();
}

// Only the call itself is timed; nanoseconds divided by 1e6 give milliseconds, so 2 500 000 ns
// become 2.5.
double timeMs(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 7;
    QTextStream out(stdout);
    QTemporaryDir dir;
    {
        // The connection, the settings service and the steps all end with this block, before
        // removeDatabase() below, which expects that nothing uses the connection any more.
        QSqlDatabase book = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        book.setDatabaseName(QDir(dir.path()).filePath(QStringLiteral("crm.sqlite3")));
        QString error;
        if (!book.open() || !fillBook(book, orders, &error)) {
            out << "cannot build the book: " << error << Qt::endl;
            return 1;
        }
        SettingsService settings(book);
        // The steps capture `book` and `settings` by reference, so both must outlive the array.
        // Their results are dropped, as just the time counts here.
        const struct
        {
            const char* name;
            std::function<void()> step;
        } steps[] = {
            {"refresh (preview + 6 latest)", [&] {
                 previewContractNumbers(book, settings);
                 recentContractNumbers(book, 6);
             }},
            {"rescan (highest sequence)", [&] { maxUsedContractSequence(book, loadContractNumberPattern(settings)); }},
            {"order editor proposal", [&] { generateContractNumber(book, settings, QStringLiteral("2026-03-07 10:00:00")); }},
        };
        out << orders << " orders, median of " << runs << " runs" << Qt::endl;
        for (const auto& s : steps) {
            // Each step gets its own list, and its runs follow one another on the same open book.
            // With the default of 7 the median is the fourth smallest time, so one slow first run
            // does not move it far.
            std::vector<double> times;
            for (int run = 0; run < runs; ++run)
                times.push_back(timeMs(s.step));
            out << s.name << ": " << QString::number(median(times), 'f', 1) << " ms" << Qt::endl;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
