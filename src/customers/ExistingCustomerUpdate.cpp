#include "customers/ExistingCustomerUpdate.h"

#include "common/ErrorText.h"
#include "storage/CustomersService.h"
#include "storage/SqlTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tavrin {

bool updateExistingCustomer(CustomersService& customers, const Customer& customer, QString* error)
{
    if (!customer.id) {
        setErrorText(error, QStringLiteral("missing id"));
        return false;
    }
    QSqlDatabase db = customers.handle();
    // Check and write in one transaction, so a delete cannot slip in between them.
    return runInTransaction(db, [&](QString* err) {
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM customers WHERE id = ?"));
            q.addBindValue(*customer.id);
            if (!q.exec()) {
                setErrorText(err, q.lastError().text());
                return false;
            }
            if (!q.next()) {
                setErrorText(err, QStringLiteral("客户不存在"));
                return false;
            }
        }
        return customers.update(customer, err);
    }, error);
}

} // namespace tavrin
