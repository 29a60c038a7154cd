// Times a data-folder move as the start-up runs it: a book of 50 000 customers and 100 000
// follow-ups, a second book, and 2 000 attachments of 64 KiB (about 125 MiB), built in a
// temporary folder that also stands in for the per-user folders.
// Usage: bench_data_move [runs]   (default 5; prints the median)

#include "storage/AppPaths.h"
#include "storage/Database.h"
#include "storage/RuntimeLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace tavrin;

namespace {

// Builds one data folder, then moves it once per run and prints the median time of the move. Each
// run registers the move with requestRelocation, carries it out with applyPendingRelocation,
// deletes the target and passes the old book to lockDatabaseLocation before the next run. The
// source is built a single time and every run names it again, so the loop counts on the move
// leaving the old folder in place.
constexpr int kCustomers = 50000;
constexpr int kAttachments = 2000;
constexpr qint64 kAttachmentBytes = 64 * 1024;

QTextStream out(stdout);

bool buildBook(const QString& folder, int customers)
{
    AppPaths paths;
    paths.dataDir = folder;
    paths.databasePath = QDir(folder).filePath(databaseFileName());
    paths.attachmentsDir = QDir(folder).filePath(QStringLiteral("attachments"));
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(folder);
    Database database(paths);
    QString error;
    if (!database.open(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return false;
    }
    QSqlDatabase db = database.handle();
    QSqlQuery q(db);
    // The chain stops at the first statement that fails, and then nothing is committed. The
    // recursive n counts from 1 up to the number asked for: with 5000, the row 4999 still passes
    // i<5000 and yields 5000, which yields no more. Each of the two follow-up statements adds one
    // row per customer, so 50 000 customers get 100 000 follow-ups.
    const bool ok = db.transaction()
        && q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                                 "INSERT INTO customers(company_name, notes) SELECT '客户' || i, hex(randomblob(64)) FROM n")
                      .arg(customers))
        && q.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) "
                                 "SELECT id, hex(randomblob(48)), '2024-06-01 09:00:00' FROM customers"))
        && q.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) "
                                 "SELECT id, hex(randomblob(48)), '2024-07-01 09:00:00' FROM customers"))
        && db.commit();
    if (!ok)
        out << "cannot fill the book: " << q.lastError().text() << Qt::endl;
    return ok;
}

// Creates the folders on the way, and reports success only when write took as many bytes as it was
// given.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The location file goes to the per-user folder: keep it inside the temporary folder.
    qputenv("LOCALAPPDATA", dir.filePath(QStringLiteral("user")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    const QString source = dir.filePath(QStringLiteral("old"));
    // The second book lies inside the first one's folder, so it belongs to the same move. It gets
    // a tenth of the customers, 5 000.
    if (!buildBook(source, kCustomers) || !buildBook(QDir(source).filePath(QStringLiteral("books/b1")), kCustomers / 10))
        return 1;
    const QByteArray attachment(kAttachmentBytes, 'a');
    for (int i = 0; i < kAttachments; ++i) {
        // Twenty files share a folder, which spreads 2 000 files over 100 folders: file 45 becomes
        // attachments/2/附件45.pdf.
        if (!writeFile(QDir(source).filePath(QStringLiteral("attachments/%1/附件%2.pdf").arg(i / 20).arg(i)), attachment))
            return 1;
    }
    const QString book = QDir(source).filePath(databaseFileName());

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QString error;
        const QString target = dir.filePath(QStringLiteral("new-%1").arg(run));
        // Registered before the timer starts, so the figure covers the move alone.
        if (!requestRelocation(book, target, &error)) {
            out << "not registered: " << error << Qt::endl;
            return 1;
        }
        QElapsedTimer t;
        t.start();
        if (!applyPendingRelocation({}, &error)) {
            out << "move failed: " << error << Qt::endl;
            return 1;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        // Each target holds a copy of some 125 MiB; without this they would pile up in the
        // temporary folder with every run.
        QDir(target).removeRecursively();
        lockDatabaseLocation(book);
    }
    // The median is the element at size/2: the third of five runs, or the upper of the two middle
    // ones when the count is even. There is at least one run, so the list is not empty.
    std::sort(times.begin(), times.end());
    out << QStringLiteral("%1 customers, %2 attachments of %3 KiB, %4 runs, median %5 ms")
               .arg(kCustomers)
               .arg(kAttachments)
               .arg(kAttachmentBytes / 1024)
               .arg(runs)
               .arg(times[times.size() / 2], 0, 'f', 0)
        << Qt::endl;
    return 0;
}
