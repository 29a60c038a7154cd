#pragma once

#include "common/ErrorText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace tavrin {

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
