/*
 * Deletes orders by id with one prepared statement inside runInTransaction. The lambda reports the
 * first failure by returning false with the driver's text.
 */
#include "orders/PlainOrderDeletion.h"

#include "common/DatabaseErrorText.h"
#include "storage/SqlTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavrin {

bool deleteOrderRowsOnly(QSqlDatabase db, const QList<qint64>& orderIds, QString* error)
{
    return runInTransaction(db, [&](QString* err) {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("DELETE FROM orders WHERE id=?"))) {
            if (err)
                *err = databaseErrorText(q.lastError());
            return false;
        }
        for (qint64 id : orderIds) {
            // Id 0 is skipped as no stored row; an id that matches nothing deletes nothing and
            // still succeeds.
            if (id == 0)
                continue;
            // Binding restarts at the first placeholder after each exec.
            q.addBindValue(id);
            if (!q.exec()) {
                if (err)
                    *err = databaseErrorText(q.lastError());
                return false;
            }
        }
        return true;
    }, error);
}

} // namespace tavrin
