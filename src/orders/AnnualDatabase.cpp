/*
 * Keeps yearly sales records, bank receipts and key-value settings in one SQLite file.
 * openAnnualDatabase chooses the path, registers a connection under a name of its own and creates
 * the tables; closeAnnualDatabase has to unregister it again. The remaining database functions
 * work on the handle passed in and hold no state. Lists are read by year in two steps, a loose
 * text match in SQL and an exact check per row. Updates and deletes reach only rows whose source
 * is 'manual'.
 */
#include "orders/AnnualDatabase.h"

#include "common/DatabaseErrorText.h"
#include "common/Timestamp.h"
#include "orders/AnnualDates.h"
#include "orders/AnnualRowWriter.h"
#include "platform/UserFolders.h"
#include "storage/NullToEmpty.h"
#include "storage/SqlChange.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace tavrin {

namespace {

const QString kFileName = QStringLiteral("annual_sales_payment.sqlite3");

// Run in full at each fresh open, so every statement has IF NOT EXISTS and leaves existing tables
// alone. A column added to a CREATE TABLE here therefore does not reach a file that already has
// the table. Each index has to come after its table.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS performance_records ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "record_code TEXT NOT NULL DEFAULT '',"
    "order_date TEXT NOT NULL,"
    "customer_name TEXT NOT NULL,"
    "product_name TEXT NOT NULL DEFAULT '',"
    "quantity TEXT NOT NULL DEFAULT '',"
    "amount_total REAL NOT NULL DEFAULT 0,"
    "amount_received REAL NOT NULL DEFAULT 0,"
    "amount_re_received REAL NOT NULL DEFAULT 0,"
    "amount_balance REAL NOT NULL DEFAULT 0,"
    "amount_prior_year REAL NOT NULL DEFAULT 0,"
    "warranty_amount REAL NOT NULL DEFAULT 0,"
    "commission REAL NOT NULL DEFAULT 0,"
    "note TEXT NOT NULL DEFAULT '',"
    "address TEXT NOT NULL DEFAULT '',"
    "invoice_no TEXT NOT NULL DEFAULT '',"
    "debug_status TEXT NOT NULL DEFAULT '',"
    "pay1 REAL NOT NULL DEFAULT 0,"
    "pay1_date TEXT NOT NULL DEFAULT '',"
    "pay2 REAL NOT NULL DEFAULT 0,"
    "pay2_date TEXT NOT NULL DEFAULT '',"
    "pay3 REAL NOT NULL DEFAULT 0,"
    "pay3_date TEXT NOT NULL DEFAULT '',"
    "source TEXT NOT NULL DEFAULT 'manual',"
    "crm_order_id INTEGER,"
    "crm_customer_id INTEGER,"
    "created_at TEXT NOT NULL,"
    "updated_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_performance_order_date ON performance_records(order_date)",
    "CREATE INDEX IF NOT EXISTS idx_performance_crm_order ON performance_records(crm_order_id)",
    "CREATE TABLE IF NOT EXISTS bank_receipts ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "receipt_date TEXT NOT NULL,"
    "account TEXT NOT NULL DEFAULT '公司户',"
    "amount REAL NOT NULL DEFAULT 0,"
    "customer_name TEXT NOT NULL,"
    "purpose TEXT NOT NULL DEFAULT '',"
    "source TEXT NOT NULL DEFAULT 'manual',"
    "crm_order_id INTEGER,"
    "created_at TEXT NOT NULL,"
    "updated_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_bank_receipts_date ON bank_receipts(receipt_date)",
    "CREATE TABLE IF NOT EXISTS app_settings ("
    "key TEXT PRIMARY KEY,"
    "value TEXT NOT NULL,"
    "updated_at TEXT NOT NULL)",
};

// Keeps a missing link apart from a number: toLongLong would turn NULL into 0.
std::optional<qint64> optionalId(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// The year's rows by their date column: a LIKE pre-selects, yearOfDate decides.
QSqlQuery queryYear(QSqlDatabase db, const QString& statement, int year, bool* ok)
{
    QSqlQuery q(db);
    // Rows are read once from front to back, so they need not be cached; this has to be set before
    // exec.
    q.setForwardOnly(true);
    *ok = q.prepare(statement);
    if (*ok) {
        // The statement must have exactly two placeholders, filled for 2024 with 2024-% and 2024%.
        // Such a pattern only compares leading text and also lets 20241 through, so callers still
        // test each row.
        q.addBindValue(QStringLiteral("%1-%").arg(year));
        q.addBindValue(QStringLiteral("%1%").arg(year));
        *ok = q.exec();
    }
    return q;
}

} // namespace

// Returns the database path inside a subfolder of base, or an empty string when the folder cannot
// be made or a file in it cannot be opened for writing. The test uses a real file, because a
// folder may exist and still refuse writing.
QString probeAnnualFolder(const QString& base)
{
    const QString trimmed = base.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QString folder = QDir(trimmed).filePath(QStringLiteral("AnnualSalesPayment"));
    if (!QDir().mkpath(folder))
        return QString();
    QFile probe(QDir(folder).filePath(QStringLiteral(".write_test")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    probe.write("ok", 2);
    probe.close();
    probe.remove();
    return QDir(folder).filePath(kFileName);
}

QString annualDatabasePath(const QString& dataDir)
{
    // The per-user folder every book shares; the roaming one only when no local one is known.
    QString base = platform::localAppDataDir().trimmed();
    if (base.isEmpty())
        base = platform::roamingAppDataDir().trimmed();
    // A blank base gives an empty result as well, so one test covers both an unknown and an
    // unusable folder.
    const QString probed = probeAnnualFolder(base);
    if (!probed.isEmpty())
        return probed;

    // Here the file lies directly in the data folder, with no subfolder and no write test.
    const QString data = dataDir.trimmed();
    if (!data.isEmpty() && QDir().mkpath(data))
        return QDir(data).filePath(kFileName);
    // A path is returned in every case; whether it works shows when the database is opened.
    return QDir::temp().filePath(kFileName);
}

bool openAnnualDatabase(AnnualStore& store, const QString& dataDir, QString* error)
{
    // An open store is left as it is, and dataDir plays no part then.
    if (store.db.isOpen())
        return true;
    // A retry after a failed open must not leave the failed connection registered.
    closeAnnualDatabase(store);
    // Connection names are global in Qt, and adding a name twice replaces the first connection;
    // the UUID keeps several stores apart.
    store.connectionName = QStringLiteral("annual_pay_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    store.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store.connectionName);
    store.db.setDatabaseName(annualDatabasePath(dataDir));
    if (!store.db.open()) {
        setDatabaseError(error, store.db.lastError());
        return false;
    }
    return ensureAnnualSchema(store.db, error);
}

void closeAnnualDatabase(AnnualStore& store)
{
    if (store.db.isValid()) {
        store.db.close();
        // The handle has to go before removeDatabase, which otherwise finds the connection still
        // in use. Copies and queries held elsewhere must be gone by then too.
        store.db = QSqlDatabase();
        if (!store.connectionName.isEmpty())
            QSqlDatabase::removeDatabase(store.connectionName);
    }
}

bool ensureAnnualSchema(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    // Stops at the first failure; statements already run keep their effect, and the next run
    // passes over them.
    for (const char* statement : kSchema) {
        if (!q.exec(QString::fromUtf8(statement))) {
            setDatabaseError(error, q.lastError());
            return false;
        }
    }
    return true;
}

QList<PerformanceRecord> listPerformanceRecords(QSqlDatabase db, int year)
{
    bool ok = false;
    QSqlQuery q = queryYear(db, QStringLiteral(
        "SELECT id,record_code,order_date,customer_name,product_name,quantity,amount_total,"
        "amount_received,amount_re_received,amount_balance,amount_prior_year,warranty_amount,"
        "commission,note,address,invoice_no,debug_status,pay1,pay1_date,pay2,pay2_date,pay3,"
        "pay3_date,source,crm_order_id,crm_customer_id FROM performance_records "
        "WHERE order_date LIKE ? OR order_date LIKE ? ORDER BY order_date,record_code,id"), year, &ok);
    // A failed query looks the same to the caller as a year without rows.
    QList<PerformanceRecord> out;
    if (!ok)
        return out;
    while (q.next()) {
        PerformanceRecord r;
        // c runs through the columns in SELECT order, so a column added or moved there needs the
        // same change here.
        int c = 0;
        r.id = q.value(c++).toLongLong();
        r.record_code = q.value(c++).toString();
        r.order_date = q.value(c++).toString();
        r.customer_name = q.value(c++).toString();
        r.product_name = q.value(c++).toString();
        r.quantity = q.value(c++).toString();
        r.amount_total = q.value(c++).toDouble();
        r.amount_received = q.value(c++).toDouble();
        r.amount_re_received = q.value(c++).toDouble();
        r.amount_balance = q.value(c++).toDouble();
        r.amount_prior_year = q.value(c++).toDouble();
        r.warranty_amount = q.value(c++).toDouble();
        r.commission = q.value(c++).toDouble();
        r.note = q.value(c++).toString();
        r.address = q.value(c++).toString();
        r.invoice_no = q.value(c++).toString();
        r.debug_status = q.value(c++).toString();
        r.pay1 = q.value(c++).toDouble();
        r.pay1_date = q.value(c++).toString();
        r.pay2 = q.value(c++).toDouble();
        r.pay2_date = q.value(c++).toString();
        r.pay3 = q.value(c++).toDouble();
        r.pay3_date = q.value(c++).toString();
        r.source = q.value(c++).toString();
        r.crm_order_id = optionalId(q.value(c++));
        r.crm_customer_id = optionalId(q.value(c++));
        if (yearOfDate(r.order_date) == year)
            out.append(r);
    }
    return out;
}

QList<BankReceipt> listBankReceipts(QSqlDatabase db, int year)
{
    bool ok = false;
    QSqlQuery q = queryYear(db, QStringLiteral(
        "SELECT id,receipt_date,account,amount,customer_name,purpose,source,crm_order_id "
        "FROM bank_receipts WHERE receipt_date LIKE ? OR receipt_date LIKE ? ORDER BY receipt_date,id"),
        year, &ok);
    QList<BankReceipt> out;
    if (!ok)
        return out;
    while (q.next()) {
        // Fixed indexes 0 to 7 follow the eight columns of the SELECT.
        BankReceipt r;
        r.id = q.value(0).toLongLong();
        r.receipt_date = q.value(1).toString();
        r.account = q.value(2).toString();
        r.amount = q.value(3).toDouble();
        r.customer_name = q.value(4).toString();
        r.purpose = q.value(5).toString();
        r.source = q.value(6).toString();
        r.crm_order_id = optionalId(q.value(7));
        if (yearOfDate(r.receipt_date) == year)
            out.append(r);
    }
    return out;
}

qint64 insertPerformanceRecord(QSqlDatabase db, const PerformanceRecord& record, QString* error)
{
    return AnnualRowWriter(db).insert(record, error);
}

qint64 insertBankReceipt(QSqlDatabase db, const BankReceipt& receipt, QString* error)
{
    return AnnualRowWriter(db).insert(receipt, error);
}

bool updateManualPerformanceRecord(QSqlDatabase db, const PerformanceRecord& r, QString* error)
{
    // SQLite hands out ids from 1 here, so 0 or less cannot be the id of a row it numbered.
    if (r.id < 1) {
        setErrorText(error, QStringLiteral("记录无效"));
        return false;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "UPDATE performance_records SET record_code=?,order_date=?,customer_name=?,product_name=?,"
            "quantity=?,amount_total=?,amount_received=?,amount_re_received=?,amount_balance=?,"
            "amount_prior_year=?,warranty_amount=?,commission=?,note=?,address=?,invoice_no=?,"
            "debug_status=?,pay1=?,pay1_date=?,pay2=?,pay2_date=?,pay3=?,pay3_date=?,updated_at=? "
            "WHERE id=? AND source='manual'"))) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    // Placeholders are filled by position: the helper must bind the 22 fields in the order of the
    // SET list, then follow updated_at and the id.
    bindPerformanceFields(q, r);
    q.addBindValue(nowTimestampString());
    q.addBindValue(r.id);
    // The source condition is part of the UPDATE, so an unknown id and a record of another source
    // both change no row, and the text is meant for that case. source and the crm ids are not in
    // the SET list and stay as they were.
    return execChange(q, QStringLiteral("仅可修改手录记录"), error);
}

bool updateManualBankReceipt(QSqlDatabase db, const BankReceipt& r, QString* error)
{
    if (r.id < 1) {
        setErrorText(error, QStringLiteral("记录无效"));
        return false;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "UPDATE bank_receipts SET receipt_date=?,account=?,amount=?,customer_name=?,purpose=?,"
            "updated_at=? WHERE id=? AND source='manual'"))) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    // Five fields here, receipt_date to purpose, before the time stamp and id.
    bindReceiptFields(q, r);
    q.addBindValue(nowTimestampString());
    q.addBindValue(r.id);
    return execChange(q, QStringLiteral("仅可修改手录到账"), error);
}

namespace {
bool deleteManual(QSqlDatabase db, const QString& table, qint64 id, const QString& noRowMessage, QString* error)
{
    QSqlQuery q(db);
    // The table name is one of two fixed names, never outside input.
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE id=? AND source='manual'").arg(table))) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    // The id is not range-checked: one that names no manual row just deletes nothing.
    q.addBindValue(id);
    return execChange(q, noRowMessage, error);
}
} // namespace

bool deleteManualPerformanceRecord(QSqlDatabase db, qint64 id, QString* error)
{
    return deleteManual(db, QStringLiteral("performance_records"), id, QStringLiteral("仅可删除手录记录"), error);
}

bool deleteManualBankReceipt(QSqlDatabase db, qint64 id, QString* error)
{
    return deleteManual(db, QStringLiteral("bank_receipts"), id, QStringLiteral("仅可删除手录到账"), error);
}

// A missing key and a failed query both give the default; a stored empty value is returned as it
// is.
QString annualSetting(QSqlDatabase db, const QString& key, const QString& defaultValue)
{
    QSqlQuery q(db);
    if (q.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key=?"))) {
        // A null QString would be bound as NULL, and key=NULL matches no row.
        q.addBindValue(nullToEmpty(key));
        if (q.exec() && q.next())
            return q.value(0).toString();
    }
    return defaultValue;
}

void setAnnualSetting(QSqlDatabase db, const QString& key, const QString& value)
{
    QSqlQuery q(db);
    // One statement inserts or overwrites, relying on key being the primary key. Failures are not
    // reported, so a caller that must be sure has to read the value back.
    if (!q.prepare(QStringLiteral(
            "INSERT INTO app_settings(key,value,updated_at) VALUES(?,?,?) "
            "ON CONFLICT(key) DO UPDATE SET value=excluded.value,updated_at=excluded.updated_at")))
        return;
    q.addBindValue(nullToEmpty(key));
    q.addBindValue(nullToEmpty(value));
    q.addBindValue(nowTimestampString());
    q.exec();
}

} // namespace tavrin
