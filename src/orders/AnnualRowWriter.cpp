#include "orders/AnnualRowWriter.h"

#include "common/Timestamp.h"
#include "orders/AnnualDates.h"
#include "storage/NullToEmpty.h"

#include <QMetaType>
#include <QSqlError>
#include <QVariant>

namespace tavrin {

namespace {

QVariant optionalId(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<qint64>());
}

qint64 failed(const QSqlQuery& query, QString* error)
{
    if (error)
        *error = query.lastError().text();
    return 0;
}

} // namespace

QString orDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

void bindPerformanceFields(QSqlQuery& q, const PerformanceRecord& r)
{
    q.addBindValue(nullToEmpty(r.record_code));
    q.addBindValue(normalizeAnnualDate(r.order_date));
    q.addBindValue(nullToEmpty(r.customer_name));
    q.addBindValue(nullToEmpty(r.product_name));
    q.addBindValue(nullToEmpty(r.quantity));
    q.addBindValue(r.amount_total);
    q.addBindValue(r.amount_received);
    q.addBindValue(r.amount_re_received);
    q.addBindValue(r.amount_balance);
    q.addBindValue(r.amount_prior_year);
    q.addBindValue(r.warranty_amount);
    q.addBindValue(r.commission);
    q.addBindValue(nullToEmpty(r.note));
    q.addBindValue(nullToEmpty(r.address));
    q.addBindValue(nullToEmpty(r.invoice_no));
    q.addBindValue(nullToEmpty(r.debug_status));
    q.addBindValue(r.pay1);
    q.addBindValue(nullToEmpty(r.pay1_date));
    q.addBindValue(r.pay2);
    q.addBindValue(nullToEmpty(r.pay2_date));
    q.addBindValue(r.pay3);
    q.addBindValue(nullToEmpty(r.pay3_date));
}

void bindReceiptFields(QSqlQuery& q, const BankReceipt& r)
{
    q.addBindValue(normalizeAnnualDate(r.receipt_date));
    q.addBindValue(orDefault(r.account, QStringLiteral("公司户")));
    q.addBindValue(r.amount);
    q.addBindValue(nullToEmpty(r.customer_name));
    q.addBindValue(nullToEmpty(r.purpose));
}

AnnualRowWriter::AnnualRowWriter(QSqlDatabase db)
    : now_(nowTimestampString()), performance_(db), receipt_(db)
{
}

qint64 AnnualRowWriter::insert(const PerformanceRecord& r, QString* error)
{
    if (!performancePrepared_) {
        performancePrepared_ = performance_.prepare(QStringLiteral(
            "INSERT INTO performance_records(record_code,order_date,customer_name,product_name,quantity,"
            "amount_total,amount_received,amount_re_received,amount_balance,amount_prior_year,"
            "warranty_amount,commission,note,address,invoice_no,debug_status,pay1,pay1_date,pay2,"
            "pay2_date,pay3,pay3_date,source,crm_order_id,crm_customer_id,created_at,updated_at) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        if (!performancePrepared_)
            return failed(performance_, error);
    }
    QSqlQuery& q = performance_;
    bindPerformanceFields(q, r);
    q.addBindValue(orDefault(r.source, QStringLiteral("manual")));
    q.addBindValue(optionalId(r.crm_order_id));
    q.addBindValue(optionalId(r.crm_customer_id));
    q.addBindValue(now_);
    q.addBindValue(now_);
    if (!q.exec())
        return failed(q, error);
    return q.lastInsertId().toLongLong();
}

qint64 AnnualRowWriter::insert(const BankReceipt& r, QString* error)
{
    if (!receiptPrepared_) {
        receiptPrepared_ = receipt_.prepare(QStringLiteral(
            "INSERT INTO bank_receipts(receipt_date,account,amount,customer_name,purpose,source,"
            "crm_order_id,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?)"));
        if (!receiptPrepared_)
            return failed(receipt_, error);
    }
    QSqlQuery& q = receipt_;
    bindReceiptFields(q, r);
    q.addBindValue(orDefault(r.source, QStringLiteral("manual")));
    q.addBindValue(optionalId(r.crm_order_id));
    q.addBindValue(now_);
    q.addBindValue(now_);
    if (!q.exec())
        return failed(q, error);
    return q.lastInsertId().toLongLong();
}

} // namespace tavrin
