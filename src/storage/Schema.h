#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace tavrin {

using ColumnDecl = QPair<QString, QString>; // column name, declaration

// Brings a book database to the current schema in place. Runs in one transaction:
// a step that fails leaves the file as it was.
bool ensureSchema(QSqlDatabase db, QString* error);

bool execOrError(QSqlDatabase db, const QString& statement, QString* error);
QSet<QString> tableColumns(QSqlDatabase db, const QString& table);
bool ensureColumns(QSqlDatabase db, const QString& table, const QList<ColumnDecl>& columns, QString* error);

} // namespace tavrin
