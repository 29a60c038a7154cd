#pragma once

#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace tavrin {

// The one way a service runs a statement and reports its failure: the driver's text.
inline bool execStatement(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    setDatabaseError(error, query.lastError());
    return false;
}

// Prepares and runs one statement with positional values, reporting as execStatement.
inline bool execBound(QSqlDatabase db, const QString& statement, const QVariantList& values, QString* error)
{
    QSqlQuery query(db);
    if (!query.prepare(statement)) {
        setDatabaseError(error, query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    return execStatement(query, error);
}

// Runs a prepared UPDATE or DELETE that must reach at least one row: a statement that ran but
// matched nothing is a failure too, so an editor never reports a lost change as saved.
inline bool execChange(QSqlQuery& query, const QString& noRowMessage, QString* error)
{
    if (!execStatement(query, error))
        return false;
    if (query.numRowsAffected() < 1) {
        setErrorText(error, noRowMessage);
        return false;
    }
    return true;
}

} // namespace tavrin
