#pragma once

#include "orders/BankReceipt.h"
#include "orders/PerformanceRecord.h"

#include "orders/AnnualDates.h"
#include "storage/NullToEmpty.h"
#include "storage/SqliteStatement.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace tavrin {

// Inserts ledger rows through statements prepared once, so the sync can write tens of
// thousands of rows without preparing a statement per row. The time stamp is taken once,
// when the writer is made: one sync is one moment.
// The columns insert and update share, bound in table order: record_code to pay3_date, and
// receipt_date to purpose. Dates of sale and receipt are normalised, null texts bound as ''.
// An empty text stored as the column's default ("manual", "公司户").
QString orDefault(const QString& value, const QString& fallback);

// Binds through QSqlQuery (updates) or SqliteStatement (the bulk inserts) alike.
template <typename Statement>
void bindPerformanceFields(Statement& q, const PerformanceRecord& r)
{
    q.addBindValue(nullToEmpty(r.record_code));
    q.addBindValue(normalizeAnnualDate(r.order_date));
    q.addBindValue(nullToEmpty(r.customer_name));
    q.addBindValue(nullToEmpty(r.product_name));
    q.addBindValue(nullToEmpty(r.quantity));
    for (double amount : {r.amount_total, r.amount_received, r.amount_re_received, r.amount_balance,
                          r.amount_prior_year, r.warranty_amount, r.commission})
        q.addBindValue(amount);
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

template <typename Statement>
void bindReceiptFields(Statement& q, const BankReceipt& r)
{
    q.addBindValue(normalizeAnnualDate(r.receipt_date));
    q.addBindValue(orDefault(r.account, QStringLiteral("公司户")));
    q.addBindValue(r.amount);
    q.addBindValue(nullToEmpty(r.customer_name));
    q.addBindValue(nullToEmpty(r.purpose));
}

inline QVariant optionalIdValue(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant();
}

// Every stored column but the id and the time stamps, in table order.
template <typename Statement>
void bindPerformanceRow(Statement& q, const PerformanceRecord& r)
{
    bindPerformanceFields(q, r);
    q.addBindValue(orDefault(r.source, QStringLiteral("manual")));
    q.addBindValue(optionalIdValue(r.crm_order_id));
    q.addBindValue(optionalIdValue(r.crm_customer_id));
}

template <typename Statement>
void bindReceiptRow(Statement& q, const BankReceipt& r)
{
    bindReceiptFields(q, r);
    q.addBindValue(orDefault(r.source, QStringLiteral("manual")));
    q.addBindValue(optionalIdValue(r.crm_order_id));
}

class AnnualRowWriter
{
public:
    explicit AnnualRowWriter(QSqlDatabase db);
    ~AnnualRowWriter();

    // New row id, or 0 with the driver's error text.
    qint64 insert(const PerformanceRecord& record, QString* error);
    qint64 insert(const BankReceipt& receipt, QString* error);
    // The sync's own changes to the crm rows it wrote before: every stored column and
    // updated_at are rewritten in place; a removal deletes the row.
    bool rewrite(qint64 id, const PerformanceRecord& record, QString* error);
    bool rewrite(qint64 id, const BankReceipt& receipt, QString* error);
    bool removePerformanceRecord(qint64 id, QString* error);
    bool removeBankReceipt(qint64 id, QString* error);

private:
    QSqlDatabase db_;
    QString now_;
    std::unique_ptr<SqliteStatement> performance_;
    std::unique_ptr<SqliteStatement> receipt_;
    std::unique_ptr<SqliteStatement> rewritePerformance_;
    std::unique_ptr<SqliteStatement> rewriteReceipt_;
    std::unique_ptr<SqliteStatement> removePerformance_;
    std::unique_ptr<SqliteStatement> removeReceipt_;
};

} // namespace tavrin
