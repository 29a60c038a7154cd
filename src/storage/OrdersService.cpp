/*
 * Reads, lists, sums and stores the rows of the orders table. All reads of whole orders pass
 * through one row reader, which works on column positions looked up by name beforehand, so lists
 * pay for the lookup once and books with fewer columns can still be read. Saving inserts or
 * updates depending on whether the order has an id, and both statements share one run of bound
 * values. Read failures show up as an empty result or 0; saving alone reports an error text.
 */
#include "storage/OrdersService.h"

#include "common/DatabaseErrorText.h"
#include "common/Timestamp.h"
#include "storage/NullToEmpty.h"
#include "storage/RecordReader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace tavrin {

namespace {

// Column positions of one result shape, looked up once per statement.
struct OrderColumns
{
    // QSqlRecord::indexOf gives -1 for a column the result lacks, and that is how an older book's
    // missing columns, or company_name in a plain orders query, reach the readers. A new column
    // needs its entry here, in the member list, in readOrder and in both statements of save.
    explicit OrderColumns(const QSqlRecord& r)
        : id(r.indexOf(QStringLiteral("id")))
        , customerId(r.indexOf(QStringLiteral("customer_id")))
        , contractNo(r.indexOf(QStringLiteral("contract_no")))
        , orderTime(r.indexOf(QStringLiteral("order_time")))
        , subject(r.indexOf(QStringLiteral("subject")))
        , orderQuantity(r.indexOf(QStringLiteral("order_quantity")))
        , currency(r.indexOf(QStringLiteral("currency")))
        , amountDisplayUnit(r.indexOf(QStringLiteral("amount_display_unit")))
        , deliveryDueDate(r.indexOf(QStringLiteral("delivery_due_date")))
        , warrantyDueDate(r.indexOf(QStringLiteral("warranty_due_date")))
        , createdAt(r.indexOf(QStringLiteral("created_at")))
        , updatedAt(r.indexOf(QStringLiteral("updated_at")))
        , amountTotal(r.indexOf(QStringLiteral("amount_total")))
        , amountReceived(r.indexOf(QStringLiteral("amount_received")))
        , amountUnreceived(r.indexOf(QStringLiteral("amount_unreceived")))
        , invoiceIssued(r.indexOf(QStringLiteral("invoice_issued")))
        , customerContractNo(r.indexOf(QStringLiteral("customer_contract_no")))
        , equipmentItemsJson(r.indexOf(QStringLiteral("equipment_items_json")))
        , paymentEntriesJson(r.indexOf(QStringLiteral("payment_entries_json")))
        , warrantyAmount(r.indexOf(QStringLiteral("warranty_amount")))
        , commissionPreTax(r.indexOf(QStringLiteral("commission_pre_tax")))
        , commissionPostTax(r.indexOf(QStringLiteral("commission_post_tax")))
        , commissionTaxPercent(r.indexOf(QStringLiteral("commission_tax_percent")))
        , commissionSettledAmount(r.indexOf(QStringLiteral("commission_settled_amount")))
        , commissionWithheldAmount(r.indexOf(QStringLiteral("commission_withheld_amount")))
        , commissionPaid(r.indexOf(QStringLiteral("commission_paid")))
        , invoiceExempt(r.indexOf(QStringLiteral("invoice_exempt")))
        , dispatchScheduled(r.indexOf(QStringLiteral("dispatch_scheduled")))
        , companyName(r.indexOf(QStringLiteral("company_name")))
    {
    }

    int id, customerId, contractNo, orderTime, subject, orderQuantity, currency, amountDisplayUnit,
        deliveryDueDate, warrantyDueDate, createdAt, updatedAt, amountTotal, amountReceived, amountUnreceived,
        invoiceIssued, customerContractNo, equipmentItemsJson, paymentEntriesJson, warrantyAmount,
        commissionPreTax, commissionPostTax, commissionTaxPercent, commissionSettledAmount,
        commissionWithheldAmount, commissionPaid, invoiceExempt, dispatchScheduled, companyName;
};

// Row is a QSqlRecord when a single order is read and the QSqlQuery itself in the lists, which
// spares building a record for each row. col must come from the same result shape as row, or
// values land in the wrong fields.
template <typename Row>
Order readOrder(const Row& row, const OrderColumns& col)
{
    using namespace record_reader;
    Order o;
    o.id = int64At(row, col.id);
    o.customerId = int64At(row, col.customerId);
    o.contractNo = textAt(row, col.contractNo);
    o.orderTime = textAt(row, col.orderTime);
    o.subject = textAt(row, col.subject);
    o.orderQuantity = textAt(row, col.orderQuantity);
    // Assigned whatever the row gives, so the "CNY" and "元" that Order starts with do not survive
    // a read.
    o.currency = textAt(row, col.currency);
    o.amountDisplayUnit = textAt(row, col.amountDisplayUnit);
    o.deliveryDueDate = textAt(row, col.deliveryDueDate);
    o.warrantyDueDate = textAt(row, col.warrantyDueDate);
    o.createdAt = textAt(row, col.createdAt);
    o.updatedAt = textAt(row, col.updatedAt);
    o.amountTotal = doubleAt(row, col.amountTotal);
    o.amountReceived = doubleAt(row, col.amountReceived);
    o.amountUnreceived = doubleAt(row, col.amountUnreceived);
    o.invoiceIssued = boolAt(row, col.invoiceIssued);
    // Columns added to orders over time: books that predate them keep the defaults.
    readTextIfPresent(row, col.customerContractNo, o.customerContractNo);
    readTextIfPresent(row, col.equipmentItemsJson, o.equipmentItemsJson);
    readTextIfPresent(row, col.paymentEntriesJson, o.paymentEntriesJson);
    readDoubleIfPresent(row, col.warrantyAmount, o.warrantyAmount);
    readDoubleIfPresent(row, col.commissionPreTax, o.commissionPreTax);
    readDoubleIfPresent(row, col.commissionPostTax, o.commissionPostTax);
    // In a book without this column the order keeps the 20 percent that Order starts with.
    readDoubleIfPresent(row, col.commissionTaxPercent, o.commissionTaxPercent);
    readDoubleIfPresent(row, col.commissionSettledAmount, o.commissionSettledAmount);
    readDoubleIfPresent(row, col.commissionWithheldAmount, o.commissionWithheldAmount);
    readBoolIfPresent(row, col.commissionPaid, o.commissionPaid);
    readBoolIfPresent(row, col.invoiceExempt, o.invoiceExempt);
    readBoolIfPresent(row, col.dispatchScheduled, o.dispatchScheduled);
    return o;
}

// Runs a prepared one-value query. A query that fails gives 0, the same as a sum over no orders.
double readSum(QSqlQuery& q)
{
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toDouble();
}

} // namespace

Order orderFromRecord(const QSqlRecord& record)
{
    // The positions are looked up for this one record; loops should build OrderColumns once and
    // call readOrder instead.
    return readOrder(record, OrderColumns(record));
}

std::optional<Order> OrdersService::get(qint64 id) const
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT * FROM orders WHERE id = ?"));
    q.addBindValue(id);
    // A failed query and an unknown id both come back as nullopt.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return orderFromRecord(q.record());
}

// Newest id first and without a limit, unlike list().
QList<Order> OrdersService::listForCustomer(qint64 customerId) const
{
    QList<Order> items;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM orders WHERE customer_id = ? ORDER BY id DESC"));
    q.addBindValue(customerId);
    if (!q.exec())
        return items;
    // The record describes the result's columns as soon as the query has run, before the first
    // next().
    const OrderColumns columns(q.record());
    while (q.next())
        items.append(readOrder(q, columns));
    return items;
}

// Builds the WHERE clause from optional parts. Each part that adds placeholders appends its values
// at the same moment, because binding is positional: conditions and values must stay in step. A
// failed query gives an empty list.
QList<OrderListItem> OrdersService::list(const OrderQuery& query) const
{
    // A condition that holds for each row, so the clause stays valid when no filter is set.
    QStringList conditions{QStringLiteral("1=1")};
    QVariantList values;
    if (query.customerId > 0) {
        conditions << QStringLiteral("o.customer_id=?");
        values << query.customerId;
    }
    // The threshold keeps rounding remains out: an order with 0.004 or exactly 0.01 open counts as
    // paid, one with 0.02 does not. A NULL amount counts as 0.
    if (query.unpaidOnly)
        conditions << QStringLiteral("IFNULL(o.amount_unreceived,0) > 0.01");
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // Not escaped: "%" and "_" typed by the user act as wildcards.
        conditions << QStringLiteral(
            "(IFNULL(c.company_name,'') LIKE ? OR IFNULL(o.contract_no,'') LIKE ? OR IFNULL(o.customer_contract_no,'') LIKE ? "
            "OR IFNULL(o.subject,'') LIKE ? OR IFNULL(c.contact_name,'') LIKE ?)");
        const QString pattern = QStringLiteral("%") + keyword + QStringLiteral("%");
        // One copy for each of the five LIKE placeholders above; a further searched column needs
        // the count raised too.
        for (int i = 0; i < 5; ++i)
            values << pattern;
    }

    QList<OrderListItem> items;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // The LEFT JOIN keeps orders whose customer row is gone, with '' as company name. An inner
    // join would drop them from the list. The text put in for %1 consists of the fixed conditions
    // above, while the user's values are bound.
    q.prepare(QStringLiteral("SELECT o.*, IFNULL(c.company_name,'') AS company_name FROM orders o "
                             "LEFT JOIN customers c ON c.id=o.customer_id WHERE %1 ORDER BY o.id DESC LIMIT ?")
                  .arg(conditions.join(QStringLiteral(" AND "))));
    for (const QVariant& v : values)
        q.addBindValue(v);
    // Bound last, since LIMIT holds the final placeholder. A limit of 20 stays 20; 0 or -1 becomes
    // 500.
    q.addBindValue(query.limit > 0 ? query.limit : 500);
    if (!q.exec())
        return items;
    const OrderColumns columns(q.record());
    while (q.next()) {
        OrderListItem item;
        // Fills the Order part of the item; the company name is no field of Order and is read
        // separately.
        static_cast<Order&>(item) = readOrder(q, columns);
        item.companyName = record_reader::textAt(q, columns.companyName);
        items.append(item);
    }
    return items;
}

// Recent means highest ids, not latest order_time. A limit of 0 or less falls under the default of
// list().
QList<OrderListItem> OrdersService::listRecent(int limit) const
{
    OrderQuery query;
    query.limit = limit;
    return list(query);
}

double OrdersService::totalAmount() const
{
    QSqlQuery q(db_);
    // SUM over no rows is NULL in SQL; COALESCE turns that into 0.
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(amount_total),0) FROM orders"));
    return readSum(q);
}

double OrdersService::monthTotal(const QString& month) const
{
    QSqlQuery q(db_);
    // Compares the first seven characters of order_time, so a time written as yyyy-MM-dd matches a
    // month given as yyyy-MM. The text must match exactly, including the leading zero of the
    // month.
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(amount_total),0) FROM orders WHERE SUBSTR(order_time,1,7)=?"));
    q.addBindValue(month);
    return readSum(q);
}

// Updates when the order has an id, inserts when it has none. The amounts are stored as given:
// amountUnreceived is not worked out from total and received here. On success only the id is
// written back, so createdAt and updatedAt of the passed order may differ from the row until it is
// read again.
bool OrdersService::save(Order& order, QString* error)
{
    const QString now = nowTimestampString();
    QSqlQuery q(db_);
    if (order.id) {
        q.prepare(QStringLiteral(
            "UPDATE orders SET contract_no=?,customer_contract_no=?,order_time=?,subject=?,order_quantity=?,"
            "equipment_items_json=?,currency=?,amount_display_unit=?,amount_total=?,amount_received=?,"
            "amount_unreceived=?,warranty_amount=?,payment_entries_json=?,commission_pre_tax=?,commission_post_tax=?,"
            "commission_tax_percent=?,commission_settled_amount=?,commission_withheld_amount=?,commission_paid=?,"
            "delivery_due_date=?,warranty_due_date=?,invoice_issued=?,invoice_exempt=?,dispatch_scheduled=?,"
            "updated_at=? WHERE id=? AND customer_id=?"));
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO orders(customer_id,contract_no,customer_contract_no,order_time,subject,order_quantity,"
            "equipment_items_json,currency,amount_display_unit,amount_total,amount_received,amount_unreceived,"
            "warranty_amount,payment_entries_json,commission_pre_tax,commission_post_tax,commission_tax_percent,"
            "commission_settled_amount,commission_withheld_amount,commission_paid,delivery_due_date,"
            "warranty_due_date,invoice_issued,invoice_exempt,dispatch_scheduled,created_at,updated_at) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // The INSERT names customer_id first, while the UPDATE needs it last, in its WHERE clause.
        q.addBindValue(order.customerId);
    }
    // From here to the first timestamp, 25 values serve both statements, whose column lists follow
    // this same order. The INSERT adds the customer id before and a second timestamp after; the
    // UPDATE adds two ids after. Either way 27 values are bound. A column added or moved in one
    // statement must be changed in the other and here at the same position, or values shift
    // silently into neighbouring columns.
    q.addBindValue(nullToEmpty(order.contractNo));
    q.addBindValue(nullToEmpty(order.customerContractNo));
    q.addBindValue(nullToEmpty(order.orderTime));
    q.addBindValue(nullToEmpty(order.subject));
    q.addBindValue(nullToEmpty(order.orderQuantity));
    q.addBindValue(nullToEmpty(order.equipmentItemsJson));
    q.addBindValue(nullToEmpty(order.currency));
    q.addBindValue(nullToEmpty(order.amountDisplayUnit));
    q.addBindValue(order.amountTotal);
    q.addBindValue(order.amountReceived);
    q.addBindValue(order.amountUnreceived);
    q.addBindValue(order.warrantyAmount);
    q.addBindValue(nullToEmpty(order.paymentEntriesJson));
    q.addBindValue(order.commissionPreTax);
    q.addBindValue(order.commissionPostTax);
    q.addBindValue(order.commissionTaxPercent);
    q.addBindValue(order.commissionSettledAmount);
    q.addBindValue(order.commissionWithheldAmount);
    q.addBindValue(order.commissionPaid ? 1 : 0);
    q.addBindValue(nullToEmpty(order.deliveryDueDate));
    q.addBindValue(nullToEmpty(order.warrantyDueDate));
    q.addBindValue(order.invoiceIssued ? 1 : 0);
    q.addBindValue(order.invoiceExempt ? 1 : 0);
    q.addBindValue(order.dispatchScheduled ? 1 : 0);
    // Fills updated_at in the UPDATE, which leaves created_at untouched, but created_at in the
    // INSERT.
    q.addBindValue(now);
    if (order.id) {
        q.addBindValue(*order.id);
        // The customer is part of the condition and not of the SET list, so saving cannot move an
        // order to another customer: with a different customerId no row matches.
        q.addBindValue(order.customerId);
    } else {
        // The second timestamp of the INSERT, for updated_at; a new row starts with both times
        // equal.
        q.addBindValue(now);
    }
    if (!q.exec()) {
        if (error)
            *error = databaseErrorText(q.lastError());
        return false;
    }
    if (order.id) {
        // An editor still open on an order that was deleted (or moved) must not report it saved.
        if (q.numRowsAffected() < 1) {
            if (error)
                *error = QStringLiteral("订单不存在或已被删除");
            return false;
        }
        return true;
    }
    // Set only after a successful insert: an order that failed keeps no id, so saving it again
    // inserts, and once it has one, the next save updates the same row.
    order.id = q.lastInsertId().toLongLong();
    return true;
}

} // namespace tavrin
