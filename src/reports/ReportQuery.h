#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace tavrin {

// The report pages only read: a statement that cannot be prepared or run is logged and reads
// as no rows, so its figure stays at 0 or its list empty.
bool runReportQuery(QSqlQuery& query, const QString& sql, const QVariantList& values);

// A day as the report statements compare it: "yyyy-MM-dd".
QString reportDay(const QDate& date);

// The condition of an order in Chinese yuan: its currency, trimmed and compared
// case-insensitively, is "CNY" or empty. alias is "" or a table alias with its dot ("o.").
QString cnyOrderCondition(const QString& alias = QString());

} // namespace tavrin
