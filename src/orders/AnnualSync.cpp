#include "orders/AnnualSync.h"

#include "common/PaymentEntries.h"
#include "orders/AnnualDates.h"
#include "orders/AnnualRowWriter.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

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

// Writes the crm rows of every order; the caller owns the transaction.
bool writeCrmRows(QSqlDatabase annualDb, QSqlDatabase bookDb, QString* error)
{
    QSqlQuery del(annualDb);
    if (!del.exec(QStringLiteral("DELETE FROM performance_records WHERE source='crm'"))
        || !del.exec(QStringLiteral("DELETE FROM bank_receipts WHERE source='crm'"))) {
        setErrorText(error, del.lastError().text());
        return false;
    }

    QSqlQuery q(bookDb);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT o.id,o.customer_id,o.contract_no,o.customer_contract_no,o.order_time,o.subject,"
            "IFNULL(o.order_quantity,''),o.amount_total,o.amount_received,o.amount_unreceived,"
            "o.warranty_amount,o.payment_entries_json,IFNULL(o.commission_pre_tax,0),"
            "IFNULL(o.commission_post_tax,0),IFNULL(o.commission_settled_amount,0),"
            "IFNULL(o.commission_withheld_amount,0),o.invoice_issued,o.dispatch_scheduled,"
            "IFNULL(c.company_name,''),IFNULL(c.address,'') "
            "FROM orders o JOIN customers c ON c.id=o.customer_id ORDER BY o.order_time,o.id"))) {
        setErrorText(error, q.lastError().text());
        return false;
    }

    AnnualRowWriter writer(annualDb);
    const QString crm = QStringLiteral("crm");
    while (q.next()) {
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

        PerformanceRecord r;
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
        if (writer.insert(r, error) == 0)
            return false;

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
            if (writer.insert(b, error) == 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool syncAnnualFromCrm(QSqlDatabase annualDb, QSqlDatabase bookDb, QString* error)
{
    // One transaction: the page never shows half a sync, and the disk syncs once.
    return runInTransaction(annualDb, [&](QString* err) { return writeCrmRows(annualDb, bookDb, err); }, error);
}

} // namespace tavrin
