// Times the annual ledger's sync from a book of 50 000 orders (two payments each).
// Usage: bench_annual [orders]. Everything lives in a temporary folder.
#include "common/PaymentEntries.h"
#include "orders/AnnualDatabase.h"
#include "orders/AnnualSync.h"
#include "storage/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace tavrin;

namespace {

bool fillBook(QSqlDatabase book, int orders, QString* error)
{
    if (!ensureSchema(book, error))
        return false;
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
        const QString date = QStringLiteral("2026-%1-%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        const QList<PaymentEntry> entries{{3000, date, QStringLiteral("预付款")}, {2000, date, QStringLiteral("到货款")}};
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    QString error;
    {
        QSqlDatabase book = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_book"));
        book.setDatabaseName(dir.filePath(QStringLiteral("book.sqlite3")));
        QSqlDatabase annual = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_annual"));
        annual.setDatabaseName(dir.filePath(QStringLiteral("annual_sales_payment.sqlite3")));
        if (!book.open() || !annual.open() || !fillBook(book, orders, &error) || !ensureAnnualSchema(annual, &error)) {
            out << "setup failed: " << error << Qt::endl;
            return 1;
        }
        for (const char* run : {"first sync (empty ledger)", "second sync (replaces crm rows)"}) {
            QElapsedTimer timer;
            timer.start();
            if (!syncAnnualFromCrm(annual, book, &error)) {
                out << "sync failed: " << error << Qt::endl;
                return 1;
            }
            const qint64 ms = timer.elapsed();
            QSqlQuery q(annual);
            q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM performance_records),(SELECT COUNT(*) FROM bank_receipts)"));
            q.next();
            out << run << ": " << orders << " orders -> " << q.value(0).toLongLong() << " records, "
                << q.value(1).toLongLong() << " receipts in " << ms << " ms" << Qt::endl;
        }
        book.close();
        annual.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_book"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_annual"));
    return 0;
}
