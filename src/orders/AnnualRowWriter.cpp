#include "orders/AnnualRowWriter.h"

#include "common/Timestamp.h"
#include "orders/AnnualDates.h"
#include "storage/NullToEmpty.h"

#include <QVariant>

namespace tavrin {

namespace {

QVariant optionalId(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant();
}

// The new row id, or 0 with the reason.
qint64 run(std::unique_ptr<SqliteStatement>& statement, QString* error)
{
    if (!statement->exec()) {
        if (error)
            *error = statement->errorText();
        return 0;
    }
    return statement->lastInsertId();
}

// Prepared once, on first use.
bool prepare(std::unique_ptr<SqliteStatement>& statement, QSqlDatabase db, const QString& sql, QString* error)
{
    if (!statement)
        statement = std::make_unique<SqliteStatement>(db, sql);
    if (statement->isValid())
        return true;
    if (error)
        *error = statement->errorText();
    return false;
}

} // namespace

QString orDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

AnnualRowWriter::AnnualRowWriter(QSqlDatabase db)
    : db_(db), now_(nowTimestampString())
{
}

AnnualRowWriter::~AnnualRowWriter() = default;

qint64 AnnualRowWriter::insert(const PerformanceRecord& r, QString* error)
{
    if (!prepare(performance_, db_, QStringLiteral(
            "INSERT INTO performance_records(record_code,order_date,customer_name,product_name,quantity,"
            "amount_total,amount_received,amount_re_received,amount_balance,amount_prior_year,"
            "warranty_amount,commission,note,address,invoice_no,debug_status,pay1,pay1_date,pay2,"
            "pay2_date,pay3,pay3_date,source,crm_order_id,crm_customer_id,created_at,updated_at) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"), error))
        return 0;
    SqliteStatement& q = *performance_;
    bindPerformanceFields(q, r);
    q.addBindValue(orDefault(r.source, QStringLiteral("manual")));
    q.addBindValue(optionalId(r.crm_order_id));
    q.addBindValue(optionalId(r.crm_customer_id));
    q.addBindValue(now_);
    q.addBindValue(now_);
    return run(performance_, error);
}

qint64 AnnualRowWriter::insert(const BankReceipt& r, QString* error)
{
    if (!prepare(receipt_, db_, QStringLiteral(
            "INSERT INTO bank_receipts(receipt_date,account,amount,customer_name,purpose,source,"
            "crm_order_id,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?)"), error))
        return 0;
    SqliteStatement& q = *receipt_;
    bindReceiptFields(q, r);
    q.addBindValue(orDefault(r.source, QStringLiteral("manual")));
    q.addBindValue(optionalId(r.crm_order_id));
    q.addBindValue(now_);
    q.addBindValue(now_);
    return run(receipt_, error);
}

} // namespace tavrin
