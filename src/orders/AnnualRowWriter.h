#pragma once

#include "orders/BankReceipt.h"
#include "orders/PerformanceRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace tavrin {

// Inserts ledger rows through statements prepared once, so the sync can write tens of
// thousands of rows without preparing a statement per row. The time stamp is taken once,
// when the writer is made: one sync is one moment.
// The columns insert and update share, bound in table order: record_code to pay3_date, and
// receipt_date to purpose. Dates of sale and receipt are normalised, null texts bound as ''.
void bindPerformanceFields(QSqlQuery& query, const PerformanceRecord& record);
void bindReceiptFields(QSqlQuery& query, const BankReceipt& receipt);
// An empty text stored as the column's default ("manual", "公司户").
QString orDefault(const QString& value, const QString& fallback);

class AnnualRowWriter
{
public:
    explicit AnnualRowWriter(QSqlDatabase db);

    // New row id, or 0 with the driver's error text.
    qint64 insert(const PerformanceRecord& record, QString* error);
    qint64 insert(const BankReceipt& receipt, QString* error);

private:
    QString now_;
    QSqlQuery performance_;
    QSqlQuery receipt_;
    bool performancePrepared_ = false;
    bool receiptPrepared_ = false;
};

} // namespace tavrin
