#include "orders/AnnualSync.h"

#include "common/DatabaseErrorText.h"
#include "common/PaymentEntries.h"
#include "common/Timestamp.h"
#include "office/ParallelSlices.h"
#include "orders/AnnualDatabase.h"
#include "orders/AnnualDates.h"
#include "orders/AnnualRowImage.h"
#include "orders/AnnualRowWriter.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"
#include "storage/SqliteHandle.h"
#include "storage/SqliteRow.h"

#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tavrin {

namespace {

double commissionOf(double preTax, double postTax, double settled, double withheld)
{
    if (preTax <= 0.009 && postTax <= 0.009 && settled <= 0.009 && withheld <= 0.009)
        return 0;
    if (settled <= 0.0001 && withheld <= 0.0001 && postTax > 0.0001)
        return postTax;
    return settled;
}

QString recordCodeOf(const QString& contractNo, const QString& orderDate, qint64 orderId)
{
    if (!contractNo.isEmpty())
        return contractNo;
    const QDate d = annualIsoDate(orderDate);
    if (d.isValid())
        return QStringLiteral("HY%1X%2").arg(d.toString(QStringLiteral("yyyyMMdd"))).arg(orderId, 3, 10, QLatin1Char('0'));
    return QStringLiteral("ORDER-%1").arg(orderId);
}

QString entryDate(const PaymentEntry& entry, const QString& orderDate)
{
    const QString head = entry.date.left(10);
    return head.isEmpty() ? orderDate : head;
}

// The crm rows one order gives: its performance record and one receipt per payment.
struct OrderRows
{
    PerformanceRecord record;
    QList<BankReceipt> receipts;
};

constexpr int kOrderColumns = 20;

// The orders as the ledger reads them. The ledger's rows are written by order time, then id;
// the orders are read in id order, which needs no sort in SQLite, and put in that order here.
const char* const kOrdersStatement =
    "SELECT o.id,o.customer_id,o.contract_no,o.customer_contract_no,o.order_time,o.subject,"
    "IFNULL(o.order_quantity,''),o.amount_total,o.amount_received,o.amount_unreceived,"
    "o.warranty_amount,o.payment_entries_json,IFNULL(o.commission_pre_tax,0),"
    "IFNULL(o.commission_post_tax,0),IFNULL(o.commission_settled_amount,0),"
    "IFNULL(o.commission_withheld_amount,0),o.invoice_issued,o.dispatch_scheduled,"
    "IFNULL(c.company_name,''),IFNULL(c.address,'') "
    "FROM orders o JOIN customers c ON c.id=o.customer_id ORDER BY o.id";

OrderRows rowsOfOrder(const SqliteRows::Row& q)
{
    const qint64 orderId = q.value(0).toLongLong();
    const qint64 customerId = q.value(1).toLongLong();
    const QString contractNo = q.value(2).toString().trimmed();
    const QString customerContractNo = q.value(3).toString().trimmed();
    const QString orderDate = normalizeAnnualDate(q.value(4).toString());
    const QString subject = q.value(5).toString().trimmed();
    const double received = q.value(8).toDouble();
    const double unreceived = q.value(9).toDouble();
    const double warranty = q.value(10).toDouble();
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(q.value(11).toString(), received);
    QString customerName = q.value(18).toString().trimmed();
    if (customerName.isEmpty())
        customerName = QStringLiteral("客户#%1").arg(customerId);
    const QString crm = QStringLiteral("crm");

    OrderRows out;
    PerformanceRecord& r = out.record;
    r.record_code = recordCodeOf(contractNo, orderDate, orderId);
    r.order_date = orderDate;
    r.customer_name = customerName;
    r.product_name = subject;
    r.quantity = q.value(6).toString().trimmed();
    r.amount_total = q.value(7).toDouble();
    r.amount_received = received;
    r.amount_re_received = unreceived;
    r.amount_balance = qMax(0.0, unreceived - warranty);
    r.warranty_amount = warranty;
    r.commission = commissionOf(q.value(12).toDouble(), q.value(13).toDouble(),
                                q.value(14).toDouble(), q.value(15).toDouble());
    r.address = q.value(19).toString().trimmed();
    if (q.value(16).toLongLong() != 0)
        r.invoice_no = customerContractNo.isEmpty() ? contractNo : customerContractNo;
    if (q.value(17).toLongLong() != 0)
        r.debug_status = QStringLiteral("已安排发机");
    double* const pays[] = {&r.pay1, &r.pay2, &r.pay3};
    QString* const payDates[] = {&r.pay1_date, &r.pay2_date, &r.pay3_date};
    for (int i = 0; i < 3 && i < entries.size(); ++i) {
        *pays[i] = entries[i].amount;
        *payDates[i] = entryDate(entries[i], orderDate);
    }
    r.source = crm;
    r.crm_order_id = orderId;
    r.crm_customer_id = customerId;

    for (const PaymentEntry& entry : entries) {
        if (!(entry.amount > 0))
            continue;
        BankReceipt b;
        b.receipt_date = entryDate(entry, orderDate);
        b.amount = entry.amount;
        b.customer_name = customerName;
        const QString note = entry.note.trimmed();
        b.purpose = note.isEmpty() ? subject : note;
        b.source = crm;
        b.crm_order_id = orderId;
        out.receipts.append(b);
    }
    return out;
}

// Reads every order the ledger is made of into rows (when given), in the order the rows are
// written, and a fingerprint of exactly what was read.
bool readOrders(QSqlDatabase bookDb, SqliteRows* rows, quint64* fingerprint, QString* error)
{
    sqlite3* handle = sqliteHandle(bookDb);
    if (!handle) {
        setErrorText(error, QStringLiteral("数据库未打开"));
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, kOrdersStatement, -1, &stmt, nullptr) != SQLITE_OK) {
        setErrorText(error, sqliteErrorText(handle));
        sqlite3_finalize(stmt);
        return false;
    }
    // Every value with its type and length, hashed a large piece at a time.
    size_t hash = 0x9e3779b97f4a7c15ull;
    std::string pending;
    auto put = [&pending](const void* data, std::size_t size) {
        pending.append(static_cast<const char*>(data), size);
    };
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows)
            rows->append(stmt);
        for (int c = 0; c < kOrderColumns; ++c) {
            const int type = sqlite3_column_type(stmt, c);
            put(&type, sizeof type);
            if (type == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(stmt, c);
                put(&v, sizeof v);
            } else if (type == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(stmt, c);
                put(&v, sizeof v);
            } else if (type != SQLITE_NULL) {
                const void* data = sqlite3_column_blob(stmt, c);
                const int size = sqlite3_column_bytes(stmt, c);
                put(&size, sizeof size);
                put(data, std::size_t(size));
            }
        }
        if (pending.size() > 65536) {
            hash = qHashBits(pending.data(), pending.size(), hash);
            pending.clear();
        }
    }
    if (rc != SQLITE_DONE) {
        setErrorText(error, sqliteErrorText(handle));
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    *fingerprint = quint64(qHashBits(pending.data(), pending.size(), hash));
    return true;
}

// SQLite's order of two values of one column (BINARY collation): NULL, numbers, texts, blobs.
int compareValues(const SqliteRows& rows, const SqliteRows::Cell& a, const SqliteRows::Cell& b)
{
    auto classOf = [](int type) {
        switch (type) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return 1;
        case SQLITE_TEXT:
            return 2;
        default:
            return 3;
        }
    };
    const int ca = classOf(a.type);
    const int cb = classOf(b.type);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1) {
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        const long double x = a.type == SQLITE_INTEGER ? (long double)a.integer : (long double)a.real;
        const long double y = b.type == SQLITE_INTEGER ? (long double)b.integer : (long double)b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int n = std::memcmp(rows.bytes() + a.offset, rows.bytes() + b.offset, std::size_t(qMin(a.size, b.size)));
    if (n != 0)
        return n < 0 ? -1 : 1;
    return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
}

// Row positions by order time, then order id: the ledger's order of writing.
std::vector<qsizetype> writingOrder(const SqliteRows& rows)
{
    std::vector<qsizetype> order(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&rows](qsizetype x, qsizetype y) {
        // The rows come in id order, so equal times keep it.
        return compareValues(rows, rows.cell(x, 4), rows.cell(y, 4)) < 0;
    });
    return order;
}

// What the ledger's rows are now, as far as rows come and go: any insert (a sync of another
// book or another program, a manual row) moves a sequence, any delete a count.
QString ledgerState(QSqlDatabase annualDb)
{
    QSqlQuery q(annualDb);
    if (!q.exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM performance_records),(SELECT COUNT(*) FROM bank_receipts),"
            "(SELECT IFNULL(MAX(seq),0) FROM sqlite_sequence WHERE name='performance_records'),"
            "(SELECT IFNULL(MAX(seq),0) FROM sqlite_sequence WHERE name='bank_receipts')"))
        || !q.next())
        return QString();
    return QStringLiteral("%1/%2/%3/%4").arg(q.value(0).toLongLong()).arg(q.value(1).toLongLong())
        .arg(q.value(2).toLongLong()).arg(q.value(3).toLongLong());
}

// The sync's note of what it left: the rules, the book's orders, the day (an order without a
// date is dated today) and the ledger's state after the sync. When all of it is as noted, the
// crm rows are what a sync would write, and nothing is written.
const QString kStampKey = QStringLiteral("crm_sync_stamp");

QString stampOf(quint64 fingerprint, const QString& ledger)
{
    if (ledger.isEmpty())
        return QString();
    return QStringLiteral("1|%1|%2|%3")
        .arg(fingerprint, 16, 16, QLatin1Char('0'))
        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), ledger);
}

struct StoredRow
{
    qint64 id;
    QByteArray image;
};

// The crm rows the ledger holds, by order; rows without an order id are listed apart.
bool readStoredRows(QSqlDatabase annualDb, const char* sql, int imageColumns, QHash<qint64, QList<StoredRow>>& byOrder,
                    QList<qint64>& orphans, QString* error)
{
    sqlite3* handle = sqliteHandle(annualDb);
    sqlite3_stmt* stmt = nullptr;
    if (!handle || sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        setErrorText(error, handle ? sqliteErrorText(handle) : QStringLiteral("数据库未打开"));
        sqlite3_finalize(stmt);
        return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(stmt, 0);
        if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER)
            orphans.append(id);
        else
            byOrder[sqlite3_column_int64(stmt, 1)].append({id, AnnualRowImage::ofRow(stmt, 2, imageColumns)});
    }
    if (rc != SQLITE_DONE)
        setErrorText(error, sqliteErrorText(handle));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Brings the ledger's crm rows to those of the orders, writing only the rows that differ: an
// order's record and receipts are compared with the stored ones (by crm_order_id, receipts in
// the order of their ids) and rewritten in place, added or removed. The caller owns the
// transaction.
bool writeCrmRows(QSqlDatabase annualDb, const SqliteRows& orders, QString* error)
{
    QHash<qint64, QList<StoredRow>> storedRecords;
    QHash<qint64, QList<StoredRow>> storedReceipts;
    QList<qint64> orphanRecords;
    QList<qint64> orphanReceipts;
    if (!readStoredRows(annualDb,
                        "SELECT id,crm_order_id,record_code,order_date,customer_name,product_name,quantity,"
                        "amount_total,amount_received,amount_re_received,amount_balance,amount_prior_year,"
                        "warranty_amount,commission,note,address,invoice_no,debug_status,pay1,pay1_date,pay2,"
                        "pay2_date,pay3,pay3_date,source,crm_order_id,crm_customer_id FROM performance_records "
                        "WHERE source='crm' ORDER BY id",
                        25, storedRecords, orphanRecords, error)
        || !readStoredRows(annualDb,
                           "SELECT id,crm_order_id,receipt_date,account,amount,customer_name,purpose,source,"
                           "crm_order_id FROM bank_receipts WHERE source='crm' ORDER BY id",
                           7, storedReceipts, orphanReceipts, error))
        return false;

    // The rows every order gives, and for orders with stored rows the images to compare them
    // by, worked out on several threads; the ledger is then written on this one.
    const std::vector<qsizetype> order = writingOrder(orders);
    const qsizetype count = qsizetype(order.size());
    std::vector<OrderRows> computed(order.size());
    std::vector<QByteArray> recordImages(order.size());
    std::vector<QList<QByteArray>> receiptImages(order.size());
    const auto& records = std::as_const(storedRecords);
    const auto& receiptsStored = std::as_const(storedReceipts);
    const int slices = sliceCount(count, 512);
    runSlices(slices, [&](int slice) {
        for (qsizetype i = count * slice / slices; i < count * (slice + 1) / slices; ++i) {
            OrderRows& rows = computed[std::size_t(i)];
            rows = rowsOfOrder(orders.row(order[std::size_t(i)]));
            const qint64 orderId = *rows.record.crm_order_id;
            if (records.contains(orderId)) {
                AnnualRowImage image;
                bindPerformanceRow(image, rows.record);
                recordImages[std::size_t(i)] = image.bytes();
            }
            if (receiptsStored.contains(orderId)) {
                for (const BankReceipt& receipt : std::as_const(rows.receipts)) {
                    AnnualRowImage image;
                    bindReceiptRow(image, receipt);
                    receiptImages[std::size_t(i)].append(image.bytes());
                }
            }
        }
    });

    AnnualRowWriter writer(annualDb);
    for (qsizetype i = 0; i < count; ++i) {
        const OrderRows& rows = computed[std::size_t(i)];
        const qint64 orderId = *rows.record.crm_order_id;

        const QList<StoredRow> storedRecord = storedRecords.take(orderId);
        if (storedRecord.isEmpty()) {
            if (writer.insert(rows.record, error) == 0)
                return false;
        } else {
            if (storedRecord.first().image != recordImages[std::size_t(i)]
                && !writer.rewrite(storedRecord.first().id, rows.record, error))
                return false;
            for (qsizetype k = 1; k < storedRecord.size(); ++k)
                orphanRecords.append(storedRecord.at(k).id);
        }

        const QList<StoredRow> receipts = storedReceipts.take(orderId);
        for (qsizetype k = 0; k < rows.receipts.size(); ++k) {
            const BankReceipt& receipt = rows.receipts.at(k);
            if (k >= receipts.size()) {
                if (writer.insert(receipt, error) == 0)
                    return false;
            } else if (receipts.at(k).image != receiptImages[std::size_t(i)].at(k)
                       && !writer.rewrite(receipts.at(k).id, receipt, error)) {
                return false;
            }
        }
        for (qsizetype k = rows.receipts.size(); k < receipts.size(); ++k)
            orphanReceipts.append(receipts.at(k).id);
    }

    // Rows of orders that are gone.
    for (const QList<StoredRow>& rows : std::as_const(storedRecords))
        for (const StoredRow& row : rows)
            orphanRecords.append(row.id);
    for (const QList<StoredRow>& rows : std::as_const(storedReceipts))
        for (const StoredRow& row : rows)
            orphanReceipts.append(row.id);
    for (qint64 id : std::as_const(orphanRecords))
        if (!writer.removePerformanceRecord(id, error))
            return false;
    for (qint64 id : std::as_const(orphanReceipts))
        if (!writer.removeBankReceipt(id, error))
            return false;
    return true;
}

bool storeStamp(QSqlDatabase annualDb, const QString& stamp, QString* error)
{
    QSqlQuery q(annualDb);
    q.prepare(QStringLiteral("INSERT INTO app_settings(key,value,updated_at) VALUES(?,?,?) "
                             "ON CONFLICT(key) DO UPDATE SET value=excluded.value,updated_at=excluded.updated_at"));
    q.addBindValue(kStampKey);
    q.addBindValue(stamp);
    q.addBindValue(nowTimestampString());
    if (q.exec())
        return true;
    setDatabaseError(error, q.lastError());
    return false;
}

} // namespace

bool syncAnnualFromCrm(QSqlDatabase annualDb, QSqlDatabase bookDb, QString* error)
{
    SqliteRows orders(kOrderColumns);
    quint64 fingerprint = 0;
    if (!readOrders(bookDb, nullptr, &fingerprint, error))
        return false;
    const QString before = stampOf(fingerprint, ledgerState(annualDb));
    if (!before.isEmpty() && annualSetting(annualDb, kStampKey, QString()) == before)
        return true;

    // One transaction: the page never shows half a sync, and the disk syncs once.
    return runInTransaction(annualDb, [&](QString* err) {
        // Read again, kept this time; its fingerprint is the one noted.
        if (!readOrders(bookDb, &orders, &fingerprint, err) || !writeCrmRows(annualDb, orders, err))
            return false;
        // Without the ledger's state no note is kept: the next sync compares every row again.
        const QString after = stampOf(fingerprint, ledgerState(annualDb));
        return storeStamp(annualDb, after, err);
    }, error);
}

} // namespace tavrin
