#include "support/SalesBookFixture.h"

#include "storage/NullToEmpty.h"
#include "storage/Schema.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QtDebug>

namespace tavrin::test {

SalesBookFixture::SalesBookFixture()
    : connectionName_(QStringLiteral("test_book_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(QDir(dir_.path()).filePath(QStringLiteral("book.sqlite3")));
    QString error;
    if (!db_.open() || !ensureSchema(db_, &error)) {
        qWarning() << "book fixture:" << db_.lastError().text() << error;
        db_.close();
    }
}

SalesBookFixture::~SalesBookFixture()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

qint64 SalesBookFixture::insertRow(const QString& table, const QVariantMap& columns)
{
    QStringList names;
    QStringList marks;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db_);
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, names.join(','), marks.join(','));
    q.prepare(sql);
    for (const QVariant& v : columns)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << "book fixture insert:" << q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

qint64 SalesBookFixture::addCustomer(const QString& companyName, const QString& address)
{
    return insertRow(QStringLiteral("customers"),
                     {{QStringLiteral("company_name"), companyName}, {QStringLiteral("address"), nullToEmpty(address)}});
}

qint64 SalesBookFixture::addOrder(qint64 customerId, const QVariantMap& columns)
{
    QVariantMap all = columns;
    all.insert(QStringLiteral("customer_id"), customerId);
    return insertRow(QStringLiteral("orders"), all);
}

bool SalesBookFixture::exec(const QString& statement)
{
    QSqlQuery q(db_);
    if (!q.exec(statement)) {
        qWarning() << "book fixture exec:" << q.lastError().text();
        return false;
    }
    return true;
}

qint64 SalesBookFixture::count(const QString& table, const QString& where)
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace tavrin::test
