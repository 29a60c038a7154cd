#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace tavrin {

// Runs body in one transaction: commits when it returns true, rolls back otherwise.
// Reports "无法开启事务" or "提交失败" with SQLite's reason after it; a failing body writes its own
// error text.
bool runInTransaction(QSqlDatabase db, const std::function<bool(QString*)>& body, QString* error);

} // namespace tavrin
