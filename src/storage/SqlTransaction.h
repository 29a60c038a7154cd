#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlError;

namespace tavrin {

// Runs body in one transaction: commits when it returns true, rolls back otherwise.
// Reports "无法开启事务" or "提交失败" with SQLite's reason after it; a failing body writes its own
// error text.
bool runInTransaction(QSqlDatabase db, const std::function<bool(QString*)>& body, QString* error);

// The texts runInTransaction reports, for code that begins and commits by itself (an import
// committed in batches): "无法开启事务：<reason>" and "提交失败：<reason>", the reason read with
// databaseErrorText. Take the error before a rollback replaces it.
QString beginFailedText(const QSqlError& cause);
QString commitFailedText(const QSqlError& cause);

} // namespace tavrin
