/*
 * Makes small book files and reads or writes whole files for tests. Rows go in with plain SQL once
 * the program's own Database class has opened the file.
 */
#include "support/BookFixture.h"

#include "storage/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace tavrin::test {

bool makeBookDatabase(const QString& path, int customers, int orders)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    AppPaths paths;
    paths.databasePath = path;
    Database db(paths);
    if (!db.open(nullptr))
        return false;
    QSqlQuery q(db.handle());
    bool ok = true;
    for (int i = 0; i < customers; ++i) {
        q.prepare(QStringLiteral("INSERT INTO customers(company_name) VALUES (?)"));
        q.addBindValue(QStringLiteral("客户%1").arg(i + 1));
        // exec stands left of &&, so one failed insert does not keep the later ones from running.
        ok = q.exec() && ok;
    }
    // These orders all name customer 1, so orders need at least one customer.
    for (int i = 0; i < orders; ++i)
        ok = q.exec(QStringLiteral("INSERT INTO orders(customer_id) VALUES (1)")) && ok;
    return ok;
}

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeWholeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write also counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace tavrin::test
