/*
 * Writes ledger rows one at a time through six statements, each prepared when first needed and
 * then kept for the writer's life. Every public method follows the same path: prepare, bind by
 * position, execute, and pass back the error text on failure. The binding templates in the header
 * also feed AnnualRowImage, so a change of columns must reach the SQL here, the templates and the
 * sync's SELECT lists together. No transaction is opened here; the sync wraps its calls in one.
 */
#include "orders/AnnualRowWriter.h"

#include "common/Timestamp.h"
#include "orders/AnnualDates.h"
#include "storage/NullToEmpty.h"

#include <QVariant>

namespace tavrin {

namespace {

// The new row id, or 0 with the reason.
qint64 run(std::unique_ptr<SqliteStatement>& statement, QString* error)
{
    // Callers test for 0 as the failure mark, so the error text is filled only on that path.
    if (!statement->exec()) {
        if (error)
            *error = statement->errorText();
        return 0;
    }
    return statement->lastInsertId();
}

bool execute(std::unique_ptr<SqliteStatement>& statement, QString* error)
{
    // SQLite does not count an UPDATE or DELETE that matches no row as an error, so success does
    // not prove that the id existed.
    if (statement->exec())
        return true;
    if (error)
        *error = statement->errorText();
    return false;
}

// Prepared once, on first use.
bool prepare(std::unique_ptr<SqliteStatement>& statement, QSqlDatabase db, const QString& sql, QString* error)
{
    // A statement that failed to prepare is kept too, so later calls report its error without
    // trying again. The SQL text matters only on the first call.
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
    // Null and empty texts both take the fallback.
    return value.isEmpty() ? fallback : value;
}

AnnualRowWriter::AnnualRowWriter(QSqlDatabase db)
    : db_(db), now_(nowTimestampString())
{
}

AnnualRowWriter::~AnnualRowWriter() = default;

qint64 AnnualRowWriter::insert(const PerformanceRecord& r, QString* error)
{
    // The 27 placeholders are the 25 values of bindPerformanceRow, in its order, then the two time
    // stamps.
    if (!prepare(performance_, db_, QStringLiteral(
            "INSERT INTO performance_records(record_code,order_date,customer_name,product_name,quantity,"
            "amount_total,amount_received,amount_re_received,amount_balance,amount_prior_year,"
            "warranty_amount,commission,note,address,invoice_no,debug_status,pay1,pay1_date,pay2,"
            "pay2_date,pay3,pay3_date,source,crm_order_id,crm_customer_id,created_at,updated_at) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"), error))
        return 0;
    SqliteStatement& q = *performance_;
    bindPerformanceRow(q, r);
    // Bound twice, for created_at and updated_at, which start out equal.
    q.addBindValue(now_);
    q.addBindValue(now_);
    return run(performance_, error);
}

qint64 AnnualRowWriter::insert(const BankReceipt& r, QString* error)
{
    // Seven values come from bindReceiptRow, then the two time stamps.
    if (!prepare(receipt_, db_, QStringLiteral(
            "INSERT INTO bank_receipts(receipt_date,account,amount,customer_name,purpose,source,"
            "crm_order_id,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?)"), error))
        return 0;
    SqliteStatement& q = *receipt_;
    bindReceiptRow(q, r);
    q.addBindValue(now_);
    q.addBindValue(now_);
    return run(receipt_, error);
}

bool AnnualRowWriter::rewrite(qint64 id, const PerformanceRecord& r, QString* error)
{
    // created_at is left out of the SET list, so a rewritten row keeps the time it was first
    // inserted.
    if (!prepare(rewritePerformance_, db_, QStringLiteral(
            "UPDATE performance_records SET record_code=?,order_date=?,customer_name=?,product_name=?,quantity=?,"
            "amount_total=?,amount_received=?,amount_re_received=?,amount_balance=?,amount_prior_year=?,"
            "warranty_amount=?,commission=?,note=?,address=?,invoice_no=?,debug_status=?,pay1=?,pay1_date=?,"
            "pay2=?,pay2_date=?,pay3=?,pay3_date=?,source=?,crm_order_id=?,crm_customer_id=?,updated_at=? "
            "WHERE id=?"), error))
        return false;
    SqliteStatement& q = *rewritePerformance_;
    bindPerformanceRow(q, r);
    // After the 25 shared values come updated_at and, last, the id for the WHERE clause; swapping
    // them would aim the update at the wrong row.
    q.addBindValue(now_);
    q.addBindValue(id);
    return execute(rewritePerformance_, error);
}

bool AnnualRowWriter::rewrite(qint64 id, const BankReceipt& r, QString* error)
{
    // The WHERE clause tests the id alone, not the source, so the caller must pass the id of a crm
    // row, as writeCrmRows does.
    if (!prepare(rewriteReceipt_, db_, QStringLiteral(
            "UPDATE bank_receipts SET receipt_date=?,account=?,amount=?,customer_name=?,purpose=?,source=?,"
            "crm_order_id=?,updated_at=? WHERE id=?"), error))
        return false;
    SqliteStatement& q = *rewriteReceipt_;
    bindReceiptRow(q, r);
    q.addBindValue(now_);
    q.addBindValue(id);
    return execute(rewriteReceipt_, error);
}

bool AnnualRowWriter::removePerformanceRecord(qint64 id, QString* error)
{
    // Here too only the id selects the row: the id of a manual record would delete that record.
    if (!prepare(removePerformance_, db_, QStringLiteral("DELETE FROM performance_records WHERE id=?"), error))
        return false;
    removePerformance_->addBindValue(id);
    return execute(removePerformance_, error);
}

bool AnnualRowWriter::removeBankReceipt(qint64 id, QString* error)
{
    // The sync gathers surplus receipts first and removes them after its inserts and rewrites, one
    // call per id through this one statement.
    if (!prepare(removeReceipt_, db_, QStringLiteral("DELETE FROM bank_receipts WHERE id=?"), error))
        return false;
    removeReceipt_->addBindValue(id);
    return execute(removeReceipt_, error);
}

} // namespace tavrin
