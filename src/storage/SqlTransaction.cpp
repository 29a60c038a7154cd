/*
 * Wraps a caller's function in begin and commit, and builds the error texts for failures of those
 * two steps.
 */
#include "storage/SqlTransaction.h"

#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"

#include <QSqlError>

namespace tavrin {

namespace {

// The fixed text, then why SQLite refused when it said so (a full disk, a locked file).
QString failedBecause(const QString& what, const QSqlError& cause)
{
    const QString reason = databaseErrorText(cause).trimmed();
    // A blank reason leaves the fixed text alone, with no dangling colon.
    return reason.isEmpty() ? what : what + QStringLiteral("：") + reason;
}

} // namespace

QString beginFailedText(const QSqlError& cause)
{
    return failedBecause(QStringLiteral("无法开启事务"), cause);
}

QString commitFailedText(const QSqlError& cause)
{
    return failedBecause(QStringLiteral("提交失败"), cause);
}

bool runInTransaction(QSqlDatabase db, const std::function<bool(QString*)>& body, QString* error)
{
    if (!db.transaction()) {
        setErrorText(error, beginFailedText(db.lastError()));
        return false;
    }
    if (!body(error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        const QSqlError cause = db.lastError();
        // A refused commit, for instance on a busy file, can leave the transaction open, and the
        // connection could not begin another one.
        db.rollback();
        setErrorText(error, commitFailedText(cause));
        return false;
    }
    return true;
}

} // namespace tavrin
