// Times what the customer editor asks of the book when it opens, on every keystroke of the
// company name and when it saves, on a book of 100 000 customers built in a temporary folder.
// Usage: bench_customereditor [runs]   (default 15; prints the median of each operation)

#include "BenchTiming.h"
#include "customers/ExistingCustomerUpdate.h"
#include "storage/AppPaths.h"
#include "storage/CustomersService.h"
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

constexpr int kCustomers = 100000;

QTextStream out(stdout);

// Inserts all customers in one transaction. The ids are set explicitly because the operations in
// main() pick customers by id and rely on the names that belong to them.
bool buildBook(QSqlDatabase db)
{
    if (!db.transaction())
        return false;
    QSqlQuery c(db);
    c.prepare(QStringLiteral("INSERT INTO customers(id,company_name,country_region,industry,source,first_contact_date,"
                             "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?)"));
    // Customer 5000 takes the name ending in 4999, just as customer 4999 does. That is the pair
    // the duplicate lookup in main() asks for, so the rule below and that lookup have to change
    // together.
    for (int id = 1; id <= kCustomers; ++id) {
        c.addBindValue(id);
        // Every hundredth name is carried by two customers, as duplicates in a real archive are.
        c.addBindValue(QStringLiteral("华东制药设备有限公司 %1").arg(id % 100 == 0 ? id - 1 : id));
        c.addBindValue(QStringLiteral("国家%1").arg(id % 120));
        c.addBindValue(QStringLiteral("行业%1").arg(id % 60));
        c.addBindValue(QStringLiteral("视频号"));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        c.addBindValue(QStringLiteral("2024-01-01 08:00:00"));
        // The reason is printed here because `error` in main() is handed to open() alone and would
        // not contain it.
        if (!c.exec()) {
            out << "statement failed: " << c.lastError().text() << Qt::endl;
            return false;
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
    if (!dir.isValid())
        return 1;
    AppPaths paths;
    paths.dataDir = dir.path();
    paths.databasePath = dir.filePath(QStringLiteral("bench.db"));
    paths.attachmentsDir = dir.filePath(QStringLiteral("attachments"));
    Database database(paths);
    QString error;
    // buildBook() runs only after open() has succeeded, and it inserts without any schema step, so
    // open() has to leave the customers table ready.
    if (!database.open(&error) || !buildBook(database.handle())) {
        out << "cannot build the book: " << error << Qt::endl;
        return 1;
    }
    CustomersService customers(database.handle());
    // Read once before the timing. Id 50 000 is a multiple of 100, so this customer shares its
    // name with 49 999, and the save is measured on a duplicated name.
    std::optional<Customer> edited = customers.get(kCustomers / 2);
    if (!edited)
        return 1;

    // The operations refer to `customers` and `edited` in place, so both must outlive the array.
    // The text of the second lookup begins every name in the book but equals none of them.
    const std::pair<QString, std::function<void()>> operations[] = {
        {QStringLiteral("distinctCountries(40) + distinctIndustries(40) (opening)"),
         [&] {
             customers.distinctCountries(40);
             customers.distinctIndustries(40);
         }},
        {QStringLiteral("findByCompanyName, a name two customers carry (keystroke)"),
         [&] { customers.findByCompanyName(QStringLiteral("华东制药设备有限公司 4999"), 5000); }},
        {QStringLiteral("findByCompanyName, no such name (keystroke)"),
         [&] { customers.findByCompanyName(QStringLiteral("华东制药"), std::nullopt); }},
        {QStringLiteral("get + updateExistingCustomer (saving an edit)"),
         [&] {
             // The result is dropped: the read is there for its time, and the save passes the copy
             // read before the runs, so each run saves the same customer.
             customers.get(kCustomers / 2);
             updateExistingCustomer(customers, *edited);
         }},
    };
    out << QStringLiteral("book: %1 customers; %2 runs each, median").arg(kCustomers).arg(runs) << Qt::endl;
    // The negative width pads the name on the right to 64 characters and the time is right-aligned
    // in 8, which lines up the columns. An operation made of two calls is timed as one.
    for (const auto& [name, operation] : operations)
        out << QStringLiteral("%1  %2 ms").arg(name, -64).arg(medianMs(runs, operation), 8, 'f', 2) << Qt::endl;
    return 0;
}
