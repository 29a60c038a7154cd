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

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tavrin;

namespace {

constexpr int kCustomers = 100000;
constexpr int kFollowupsPerCustomer = 5;
constexpr int kOrders = 50000;
constexpr int kRareEvery = 5000; // customers whose company name holds the rare keyword

QTextStream out(stdout);

bool exec(QSqlQuery& q)
{
    if (q.exec())
        return true;
    out << "statement failed: " << q.lastError().text() << Qt::endl;
    return false;
}

bool buildBook(QSqlDatabase db)
{
    const QDate today = QDate::currentDate();
    if (!db.transaction())
        return false;
    QSqlQuery c(db);
    c.prepare(QStringLiteral(
        "INSERT INTO customers(id,company_name,contact_name,phone,contract_no,status,pin_group,sort_index,"
        "country_region,industry,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int id = 1; id <= kCustomers; ++id) {
        const int pin = id % 2000 == 0 ? 1 : (id % 2000 == 1000 ? -1 : 0);
        const QString status = id % 10 == 0 ? QStringLiteral("blacklisted")
                             : id % 3 == 0  ? QStringLiteral("converted")
                                            : QStringLiteral("unconverted");
        c.addBindValue(id);
        c.addBindValue(id % kRareEvery == 0 ? QStringLiteral("稀有机械设备公司 %1").arg(id)
                                            : QStringLiteral("华东制药设备有限公司 %1").arg(id));
        c.addBindValue(QStringLiteral("联系人%1").arg(id));
        c.addBindValue(QStringLiteral("138%1").arg(id, 8, 10, QLatin1Char('0')));
        c.addBindValue(QStringLiteral("HT-%1").arg(id));
        c.addBindValue(status);
        c.addBindValue(pin);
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
    for (int round = 0; round < kFollowupsPerCustomer; ++round) {
        for (int id = 1; id <= kCustomers; ++id) {
            const bool latest = round == kFollowupsPerCustomer - 1;
            const QDate when = today.addDays(-(kFollowupsPerCustomer - round) * 20 - id % 17);
            QString next = QStringLiteral("");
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
        const int customer = (i * 7919) % kCustomers + 1;
        const double total = 10000.0 + (i % 97) * 1000.0;
        const double received = i % 4 == 0 ? total / 2 : total;
        o.addBindValue(customer);
        o.addBindValue(QStringLiteral("XS-%1").arg(i));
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
    QString answer;
};

Result measure(const QString& name, int runs, const std::function<QString()>& op)
{
    std::vector<double> times;
    QString answer;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        answer = op();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {name, times[times.size() / 2], answer};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "no temporary folder" << Qt::endl;
        return 1;
    }
    AppPaths paths;
    paths.dataDir = dir.path();
    paths.databasePath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.db"));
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

    // The connection as the program opens it (its page cache included).
    std::vector<Result> results;
    results.push_back(measure(QStringLiteral("CustomersService::list, page of 30, no filter"), runs,
                              page(QString(), QStringLiteral("all"), 0)));
    results.push_back(measure(QStringLiteral("CustomersService::list, page of 30, keyword \"稀有\""), runs,
                              page(QStringLiteral("稀有"), QStringLiteral("all"), 0)));
    results.push_back(measure(QStringLiteral("CustomersService::list, page of 30, keyword \"有限公司\" (most match)"), runs,
                              page(QStringLiteral("有限公司"), QStringLiteral("all"), 0)));
    results.push_back(measure(QStringLiteral("CustomersService::list, page of 30, status converted"), runs,
                              page(QString(), QStringLiteral("converted"), 0)));
    results.push_back(measure(QStringLiteral("CustomersService::list, last page of 30"), runs,
                              page(QString(), QStringLiteral("all"), kCustomers - 30)));
    results.push_back(measure(QStringLiteral("FollowupsService::countDue(today)"), runs, [&] {
        return QString::number(followups.countDue(today));
    }));
    results.push_back(measure(QStringLiteral("FollowupsService::listDue(today, 200)"), runs, [&] {
        return QStringLiteral("%1 rows").arg(followups.listDue(today, 200).size());
    }));
    results.push_back(measure(QStringLiteral("FollowupsService::listDue(today, 500)"), runs, [&] {
        return QStringLiteral("%1 rows").arg(followups.listDue(today, 500).size());
    }));
    const int slowRuns = qMax(1, runs / 3);
    results.push_back(measure(QStringLiteral("CustomersService::listAll (export)"), slowRuns, [&] {
        CustomerQuery q;
        return QStringLiteral("%1 rows").arg(customers.listAll(q).size());
    }));
    results.push_back(measure(QStringLiteral("OrdersService::list (default limit 500)"), runs, [&] {
        return QStringLiteral("%1 rows").arg(orders.list(OrderQuery()).size());
    }));
    results.push_back(measure(QStringLiteral("OrdersService::list, unpaid only"), runs, [&] {
        OrderQuery q;
        q.unpaidOnly = true;
        return QStringLiteral("%1 rows").arg(orders.list(q).size());
    }));

    for (const Result& r : results)
        out << QStringLiteral("%1  %2 ms  (%3)").arg(r.name, -56).arg(r.medianMs, 8, 'f', 2).arg(r.answer) << Qt::endl;
    return 0;
}
