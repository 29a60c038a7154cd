#include "storage/SqlTransaction.h"

#include "common/ErrorText.h"

namespace tavrin {

bool runInTransaction(QSqlDatabase db, const std::function<bool(QString*)>& body, QString* error)
{
    if (!db.transaction()) {
        setErrorText(error, QStringLiteral("无法开启事务"));
        return false;
    }
    if (!body(error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        db.rollback();
        setErrorText(error, QStringLiteral("提交失败"));
        return false;
    }
    return true;
}

} // namespace tavrin
