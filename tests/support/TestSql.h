#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tavrin::test {

// One statement with positional values on db; a failure is logged and returned.
bool execLogged(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// The same, giving the id of the row it inserted (0 when it failed or inserted none).
qint64 insertedId(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// The first column of the first row, or an invalid value.
QVariant scalarOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

} // namespace tavrin::test
