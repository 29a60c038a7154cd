// Times the duplicate finder on a book of 100 000 customers (5 000 company names held twice,
// 100 held five times; shared countries, industries and sources) with 200 000 follow-ups,
// built in a temporary folder.
// Usage: bench_duplicates [runs]   (default 15; prints the median of each operation)

#include "BenchTiming.h"
#include "customers/DuplicateFinder.h"
#include "storage/AppPaths.h"
#include "storage/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {

// Fills a new book with generated rows and times three searches on it: groups by company name,
// groups by every match field, and the members of one known group. All values follow from the
// customer id, so each start builds the same book. companyName puts the repeated names on the
// lowest ids. Contact, phone, e-mail, chat and contract values differ for each customer, while
// country, source and industry repeat. The result sizes of the last run are printed beside the
// times, so a change in what the finder returns shows up as well.
constexpr int kCustomers = 100000;
constexpr int kPairs = 5000;
constexpr int kFives = 100;

QTextStream out(stdout);

// Ids 1 to 10000 form the pairs: 1 and 2 both give number 1, 9999 and 10000 give 5000. Ids 10001
// to 10500 form the groups of five: 10001 gives (1+4)/5 = 1, 10005 gives 9/5 = 1 and 10006 gives
// 10/5 = 2, up to 100. Later ids carry their own number and so have a name of their own.
QString companyName(int id)
{
    if (id <= kPairs * 2)
        return QStringLiteral("重复机械有限公司 %1").arg((id + 1) / 2);
    if (id <= kPairs * 2 + kFives * 5)
        return QStringLiteral("五重包装设备厂 %1").arg((id - kPairs * 2 + 4) / 5);
    return QStringLiteral("华东制药设备有限公司 %1").arg(id);
}

// Both tables are filled in one transaction; otherwise SQLite would commit each insert by itself,
// which is far slower. A failed insert returns before the commit.
bool buildBook(QSqlDatabase db)
{
    if (!db.transaction())
        return false;
    QSqlQuery c(db);
    c.prepare(QStringLiteral(
        "INSERT INTO customers(id,company_name,contact_name,phone,email,wechat_whatsapp,country_region,source,industry,"
        "contract_no,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int id = 1; id <= kCustomers; ++id) {
        // The values are bound by position, so their order has to follow the column list above.
        // Numbers are padded to a fixed width: id 7 gets the phone 13800000007. id % 28 + 1 stays
        // within 1 to 28, so the day is a valid one.
        for (const QVariant& v : QVariantList{id, companyName(id), QStringLiteral("联系人%1").arg(id),
                                              QStringLiteral("138%1").arg(id, 8, 10, QLatin1Char('0')),
                                              QStringLiteral("c%1@example.com").arg(id), QStringLiteral("wx%1").arg(id),
                                              QStringLiteral("国家%1").arg(id % 50), QStringLiteral("来源%1").arg(id % 8),
                                              QStringLiteral("行业%1").arg(id % 30), QStringLiteral("HT-%1").arg(id),
                                              QStringLiteral("2024-01-01 08:00:00"),
                                              QStringLiteral("2024-01-%1 08:00:00").arg(id % 28 + 1, 2, 10, QLatin1Char('0'))})
            c.addBindValue(v);
        if (!c.exec()) {
            out << c.lastError().text() << Qt::endl;
            return false;
        }
    }
    QSqlQuery f(db);
    f.prepare(QStringLiteral("INSERT INTO followups(customer_id,content,followup_time,created_at,updated_at) VALUES(?,?,?,?,?)"));
    // One round covers all customers before the next begins, so the two follow-ups of a customer
    // lie far apart in the table. The 66 667 ids not divisible by 3 get one row per round, 133 334
    // in all.
    for (int round = 0; round < 2; ++round) {
        for (int id = 1; id <= kCustomers; ++id) {
            if (id % 3 == 0)
                continue; // a third without follow-ups
            // The month is round * 6 + id % 6 + 1, so the second follow-up falls six months after
            // the first: customer 4 gets 2025-05-10 and 2025-11-10.
            for (const QVariant& v : QVariantList{id, QStringLiteral("回访"),
                                                  QStringLiteral("2025-%1-10 10:00").arg(round * 6 + id % 6 + 1, 2, 10, QLatin1Char('0')),
                                                  QStringLiteral("2024-01-01 08:00:00"), QStringLiteral("2024-01-01 08:00:00")})
                f.addBindValue(v);
            if (!f.exec()) {
                out << f.lastError().text() << Qt::endl;
                return false;
            }
        }
    }
    return db.commit();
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
    paths.databasePath = dir.filePath(QStringLiteral("bench.db"));
    paths.attachmentsDir = dir.filePath(QStringLiteral("attachments"));
    Database database(paths);
    QString error;
    if (!database.open(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return 1;
    }
    if (!buildBook(database.handle())) {
        out << "cannot build the book" << Qt::endl;
        return 1;
    }
    QSqlDatabase db = database.handle();

    QList<DuplicateGroup> groups;
    const double company = medianMs(runs, [&] { groups = findDuplicateGroups(db, {QStringLiteral("company_name")}); });
    // Kept now, because the next measurement overwrites groups.
    const int companyGroups = groups.size();
    QStringList all;
    for (const auto& field : duplicateMatchFields())
        all << field.first;
    const double everyField = medianMs(runs, [&] { groups = findDuplicateGroups(db, all); });
    const int allGroups = groups.size();
    QList<DuplicateMember> members;
    const double group = medianMs(runs, [&] {
        // This name belongs to ids 10031 to 10035: (31+4)/5 and (35+4)/5 both give 7.
        members = duplicateGroupMembers(db, QStringLiteral("company_name"), QStringLiteral("五重包装设备厂 7"));
    });

    out << QStringLiteral("%1 customers, %2 runs each, median").arg(kCustomers).arg(runs) << Qt::endl;
    out << QStringLiteral("findDuplicateGroups(company_name)     %1 ms  (%2 groups)").arg(company, 8, 'f', 2).arg(companyGroups) << Qt::endl;
    out << QStringLiteral("findDuplicateGroups(all nine fields)  %1 ms  (%2 groups)").arg(everyField, 8, 'f', 2).arg(allGroups) << Qt::endl;
    out << QStringLiteral("duplicateGroupMembers(one group of 5) %1 ms  (%2 members)").arg(group, 8, 'f', 2).arg(members.size()) << Qt::endl;
    return 0;
}
