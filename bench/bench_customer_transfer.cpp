// Times the customer export and import on a book of 100 000 customers and 500 000 follow-ups:
// the CSV and the workbook export of every customer, and 10 000 CSV rows imported into a book
// of their own, incrementally and in full.
// Usage: bench_customer_transfer [runs] [book file]
//   runs: default 5; prints the median of each operation.
//   book file: a book kept by bench_repositories (default: one built here in a temporary folder).

#include "BenchTiming.h"
#include "app/AppContext.h"
#include "customers/CustomerExport.h"
#include "customers/CustomerImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// Together these give the 500 000 follow-ups. The progress message and the names of the
// measurements spell the amounts out as text, so they have to be changed along with the constants.
constexpr int kCustomers = 100000;
constexpr int kFollowupsPerCustomer = 5;
constexpr int kImportRows = 10000;

QTextStream out(stdout);

// The folder of the book file becomes the data folder, so two books that should not share their
// data need folders of their own. The paths are set before the services open, and a failure is
// printed here, leaving the caller just to stop.
bool openBook(AppContext& context, const QString& path)
{
    AppPaths paths;
    paths.dataDir = QFileInfo(path).absolutePath();
    paths.databasePath = path;
    context.setPaths(paths);
    QString error;
    if (!context.openServices(&error)) {
        out << "cannot open " << path << ": " << error << Qt::endl;
        return false;
    }
    return true;
}

// Gives customers explicit ids from 1 to kCustomers, so the follow-ups can refer to them without a
// lookup. The ids must still be free, because a clash makes the insert fail and ends the build
// before the commit.
bool buildBook(QSqlDatabase db)
{
    if (!db.transaction())
        return false;
    QSqlQuery c(db);
    c.prepare(QStringLiteral(
        "INSERT INTO customers(id,company_name,contact_name,phone,email,country_region,industry,address,notes,status,"
        "followup_progress,sort_index,first_contact_date,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int id = 1; id <= kCustomers; ++id) {
        c.addBindValue(id);
        c.addBindValue(QStringLiteral("华东制药设备有限公司 %1").arg(id));
        c.addBindValue(QStringLiteral("联系人%1").arg(id));
        // The id is padded to eight digits, so every number has eleven and differs from the
        // others: customer 42 gets 13800000042.
        c.addBindValue(QStringLiteral("138%1").arg(id, 8, 10, QLatin1Char('0')));
        c.addBindValue(QStringLiteral("buyer%1@example.com").arg(id));
        c.addBindValue(QStringLiteral("国家%1").arg(id % 50));
        c.addBindValue(QStringLiteral("行业%1").arg(id % 30));
        c.addBindValue(QStringLiteral("江苏省苏州市工业园区星湖街 %1 号").arg(id));
        // Every seventh note contains a half-width comma, which a CSV field can hold only inside
        // quotes, so the export also meets fields of that kind.
        c.addBindValue(id % 7 == 0 ? QStringLiteral("关注交期, 要求报价含税") : QStringLiteral("老客户推荐"));
        c.addBindValue(id % 3 == 0 ? QStringLiteral("converted") : QStringLiteral("unconverted"));
        c.addBindValue(QStringLiteral("方案沟通"));
        c.addBindValue(id);
        c.addBindValue(QStringLiteral("2024-01-01"));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        if (!c.exec())
            return false;
    }
    QSqlQuery f(db);
    // next_visit_time is a literal in the statement, so six values are bound for seven columns;
    // the bind calls below skip it.
    f.prepare(QStringLiteral("INSERT INTO followups(customer_id,content,followup_time,next_visit_time,method,created_at,"
                             "updated_at) VALUES(?,?,?,'',?,?,?)"));
    // The rounds form the outer loop, so the five follow-ups of one customer are inserted 100 000
    // rows apart instead of side by side. Reading them per customer therefore has to gather rows
    // from across the table.
    for (int round = 0; round < kFollowupsPerCustomer; ++round) {
        for (int id = 1; id <= kCustomers; ++id) {
            f.addBindValue(id);
            f.addBindValue(QStringLiteral("第%1次回访，客户关注交期与价格。").arg(round + 1));
            f.addBindValue(QStringLiteral("2024-02-01 10:00"));
            f.addBindValue(QStringLiteral("电话"));
            f.addBindValue(QStringLiteral("2024-02-01 10:00:00"));
            f.addBindValue(QStringLiteral("2024-02-01 10:00:00"));
            if (!f.exec())
                return false;
        }
    }
    return db.commit();
}

bool writeImportFile(const QString& path, const QString& prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The first three bytes are the UTF-8 byte order mark. A hex escape runs on over any hex
    // digits that follow, so the literal works because the header starts with a Chinese character.
    // Header and rows both have eleven fields in the same order.
    QByteArray text("\xEF\xBB\xBF公司名称,联系人,联系电话,国家/地区,所属行业,客户状态,跟进进度,微信或即时通讯,地址,备注,初次联系日期\n");
    for (int i = 1; i <= kImportRows; ++i)
        text += QStringLiteral("%1 %2,张%2,139%2,越南,制药,已成交,方案沟通,wx%2,\"胡志明市, 第%2号\",备注,2024-03-01\n")
                    .arg(prefix)
                    .arg(i)
                    .toUtf8();
    // write() returns the number of bytes taken, or -1 on an error, so the comparison also catches
    // a partial write.
    return file.write(text) == text.size();
}

// Runs `op` and prints the median beside the answer of the last run. The operations return their
// error text as the answer, so a failure shows up in the printed line and does not stop the
// program. `reset` puts the data back before each run, outside the timed part, and may be left
// out.
void measure(const QString& name, int runs, const std::function<QString()>& op, const std::function<void()>& reset = {})
{
    std::vector<double> times;
    QString answer;
    for (int i = 0; i < runs; ++i) {
        if (reset)
            reset();
        QElapsedTimer t;
        t.start();
        answer = op();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    // A field width stays in force for every item that follows, so it is set back to 0 after the
    // name; otherwise the time and the answer would be padded to 44 as well.
    out << qSetFieldWidth(44) << Qt::left << name << qSetFieldWidth(0) << QString::number(median(times), 'f', 0)
        << " ms   (" << answer << ")" << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString bigPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("big/tavrin.db"));
    // A book given on the command line is used as it is; without one, the file is built in the
    // temporary folder.
    const bool build = argc <= 2;
    // SQLite creates a missing file but not a missing folder, so the folder has to exist before
    // the book is opened.
    if (build)
        QDir().mkpath(QFileInfo(bigPath).absolutePath());

    AppContext big;
    if (!openBook(big, bigPath))
        return 1;
    if (build) {
        out << "building 100 000 customers and 500 000 follow-ups…" << Qt::endl;
        if (!buildBook(big.db->handle()))
            return 1;
    }

    measure(QStringLiteral("CSV export, every customer"), runs, [&] {
        int written = 0;
        QString error;
        if (!exportCustomersCsv(big, CustomerQuery(), dir.filePath(QStringLiteral("all.csv")), &written, &error))
            return error;
        // Shifting right by 20 divides by 1 048 576 and rounds down: 26 000 000 bytes print as 24
        // MiB.
        return QStringLiteral("%1 customers, %2 MiB").arg(written).arg(QFileInfo(dir.filePath(QStringLiteral("all.csv"))).size() >> 20);
    });
    // Walks the customers with the same empty query as the export above but writes nothing. If the
    // export takes 900 ms and this 600 ms, about 300 ms go into forming and writing the CSV.
    measure(QStringLiteral("  of which: reading every customer"), runs, [&] {
        int n = 0;
        forEachCustomerPage(*big.customers, CustomerQuery(), [&](const QList<Customer>& page, int) {
            n += static_cast<int>(page.size());
            return true;
        });
        return QStringLiteral("%1 customers").arg(n);
    });
    measure(QStringLiteral("workbook export (customers + follow-ups)"), runs, [&] {
        QString error;
        if (!exportCustomersWorkbook(big, dir.filePath(QStringLiteral("all.xlsx")), &error))
            return error;
        return QStringLiteral("%1 MiB").arg(QFileInfo(dir.filePath(QStringLiteral("all.xlsx"))).size() >> 20);
    });
    big.close();

    // A folder of its own also gives the import book its own data folder, because openBook()
    // derives that from the path of the file.
    QDir().mkpath(dir.filePath(QStringLiteral("import")));
    AppContext target;
    if (!openBook(target, dir.filePath(QStringLiteral("import/tavrin.db"))))
        return 1;
    const QString existing = dir.filePath(QStringLiteral("existing.csv"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
    // The files differ only in the name prefix, so no company name occurs in both and the fresh
    // rows are new to a book filled from the other file.
    if (!writeImportFile(existing, QStringLiteral("已有客户")) || !writeImportFile(fresh, QStringLiteral("新客户")))
        return 1;
    auto summary = [](const CustomerImportResult& r) {
        return r.ok ? QStringLiteral("新增 %1，覆盖 %2，跳过同名 %3，清空 %4").arg(r.added).arg(r.overwritten).arg(r.skippedSameName).arg(r.cleared)
                    : r.error;
    };
    // The import book holds the 10 000 customers of an earlier import.
    importCustomersFile(target, existing, QStringLiteral("full"), QStringLiteral("skip"));
    // Before each run the reset deletes the rows that an earlier run added, found by their name
    // prefix, so each run imports into the same 10 000 existing customers. The prefix in the LIKE
    // pattern must stay the one the fresh file was written with.
    measure(QStringLiteral("CSV import, 10 000 new rows, incremental"), runs,
            [&] { return summary(importCustomersFile(target, fresh, QStringLiteral("incremental"), QStringLiteral("skip"))); },
            [&] {
                QSqlQuery q(target.db->handle());
                q.exec(QStringLiteral("DELETE FROM customers WHERE company_name LIKE '新客户%'"));
            });
    // No reset is passed, so each run starts from what the run before it left. The first one still
    // finds the rows of the last incremental run, as the reset above works before a run and not
    // after it.
    measure(QStringLiteral("CSV import, 10 000 rows, full (clears 10 000)"), runs,
            [&] { return summary(importCustomersFile(target, existing, QStringLiteral("full"), QStringLiteral("skip"))); });
    return 0;
}
