#include "reports/ReportQuery.h"

#include <QLoggingCategory>
#include <QSqlError>

Q_LOGGING_CATEGORY(lcReports, "tavrin.reports")

namespace tavrin {

bool runReportQuery(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    // One query object serves several statements in turn: it must be inactive before the
    // forward-only switch.
    query.finish();
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qCWarning(lcReports) << "prepare failed:" << query.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qCWarning(lcReports) << "query failed:" << query.lastError().text();
        return false;
    }
    return true;
}

QString reportDay(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString cnyOrderCondition(const QString& alias)
{
    // The exact 'CNY' that nearly every order holds is tried first: SQLite then skips the
    // trimming and case folding for it.
    return QStringLiteral("(%1currency='CNY' OR UPPER(IFNULL(NULLIF(TRIM(%1currency),''),'CNY'))='CNY')").arg(alias);
}

} // namespace tavrin
