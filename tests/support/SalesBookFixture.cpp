/*
 * Turns maps of column names and values into INSERT statements, with addCustomer() and addOrder()
 * both going through insertRow(). Values are bound, but table names, column names and the filter
 * of count() go into the SQL as they stand.
 */
#include "support/SalesBookFixture.h"

#include "storage/NullToEmpty.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

namespace tavrin::test {

qint64 SalesBookFixture::insertRow(const QString& table, const QVariantMap& columns)
{
    QStringList names;
    QStringList marks;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db());
    q.prepare(names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, names.join(','), marks.join(',')));
    // The map is walked in key order here as above, so values meet their marks: `address` comes
    // before `company_name` in both lists.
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
                     {{QStringLiteral("company_name"), nullToEmpty(companyName)}, {QStringLiteral("address"), nullToEmpty(address)}});
}

qint64 SalesBookFixture::addOrder(qint64 customerId, const QVariantMap& columns)
{
    QVariantMap all = columns;
    // Inserted last, so the argument replaces any `customer_id` given in the columns.
    all.insert(QStringLiteral("customer_id"), customerId);
    return insertRow(QStringLiteral("orders"), all);
}

qint64 SalesBookFixture::count(const QString& table, const QString& where) const
{
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    const QVariant n = book_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, filter));
    // -1 keeps a failed query apart from a table with no matching rows.
    return n.isValid() ? n.toLongLong() : -1;
}

} // namespace tavrin::test
