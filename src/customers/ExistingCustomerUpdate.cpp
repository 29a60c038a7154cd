#include "customers/ExistingCustomerUpdate.h"

#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "storage/CustomersService.h"
#include "storage/NullToEmpty.h"
#include "storage/SqlTransaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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

namespace {

// The column names go into the statement's text, so only these are accepted.
const QSet<QString>& writableColumns()
{
    static const QSet<QString> columns{
        QStringLiteral("company_name"),     QStringLiteral("contact_name"),  QStringLiteral("phone"),
        QStringLiteral("email"),            QStringLiteral("wechat_whatsapp"), QStringLiteral("country_region"),
        QStringLiteral("industry"),         QStringLiteral("customer_quality"), QStringLiteral("source"),
        QStringLiteral("address"),          QStringLiteral("notes"),         QStringLiteral("followup_progress"),
        QStringLiteral("deal_subject"),     QStringLiteral("contract_no"),   QStringLiteral("first_contact_date"),
        QStringLiteral("files_folder_path"), QStringLiteral("status"),
    };
    return columns;
}

} // namespace

bool updateCustomerColumns(QSqlDatabase db, qint64 id, const QList<CustomerColumnValue>& values, QString* error)
{
    if (values.isEmpty())
        return true;
    QStringList assignments;
    for (const auto& [column, value] : values) {
        if (!writableColumns().contains(column)) {
            setErrorText(error, QStringLiteral("unknown column %1").arg(column));
            return false;
        }
        assignments << column + QStringLiteral("=?");
    }
    assignments << QStringLiteral("updated_at=?");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE customers SET %1 WHERE id=?").arg(assignments.join(QLatin1Char(','))))) {
        setErrorText(error, q.lastError().text());
        return false;
    }
    for (const auto& value : values)
        q.addBindValue(nullToEmpty(value.second));
    q.addBindValue(nowTimestampString());
    q.addBindValue(id);
    if (!q.exec()) {
        setErrorText(error, q.lastError().text());
        return false;
    }
    return true;
}

} // namespace tavrin
