/*
 * Runs single SQL statements for tests, each on a query object of its own that is gone when the
 * helper returns. The three helpers share one routine that binds the values in list order, so the
 * first value fills the first placeholder.
 */
#include "support/TestSql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tavrin::test {

namespace {

bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

bool execLogged(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (run(q, sql, values))
        return true;
    qWarning("statement failed: %s | %s", qPrintable(q.lastError().text()), qPrintable(sql));
    return false;
}

qint64 insertedId(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (run(q, sql, values))
        return q.lastInsertId().toLongLong();
    qWarning("statement failed: %s | %s", qPrintable(q.lastError().text()), qPrintable(sql));
    return 0;
}

QVariant scalarOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // A failed statement and a result without rows both end here, and neither is logged.
    if (!run(q, sql, values) || !q.next())
        return {};
    return q.value(0);
}

} // namespace tavrin::test
