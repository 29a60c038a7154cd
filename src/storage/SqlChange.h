#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace tavrin {

// Writes an error text only when the caller asked for one.
inline void setErrorText(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Runs a prepared UPDATE or DELETE that must reach at least one row: a statement that ran but
// matched nothing is a failure too, so an editor never reports a lost change as saved.
inline bool execChange(QSqlQuery& query, const QString& noRowMessage, QString* error)
{
    if (!query.exec()) {
        setErrorText(error, query.lastError().text());
        return false;
    }
    if (query.numRowsAffected() < 1) {
        setErrorText(error, noRowMessage);
        return false;
    }
    return true;
}

} // namespace tavrin
