/*
 * Reads orders and list positions through the service's database handle for the customer list
 * page. statusSummaries collects the converted customers of a page, hands their ids to ordersOf
 * and has orderStatusSummary turn each returned list into text. positionInList stands apart and
 * walks the list order row by row. A failed statement shows up as absent entries or -1, with no
 * error passed on.
 */
#include "customers/CustomerListQueries.h"

#include "customers/OrderStatusSummary.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace tavrin {

namespace {
// Well below SQLite's limit of bound values; a page holds at most 100 customers.
constexpr int kIdsPerStatement = 500;
} // namespace

QHash<qint64, QList<Order>> CustomerListQueries::ordersOf(const QList<qint64>& customerIds) const
{
    QHash<qint64, QList<Order>> result;
    // 1,200 ids run as statements of 500, 500 and 200, since mid shortens the last slice by
    // itself; an empty list runs none.
    for (qsizetype start = 0; start < customerIds.size(); start += kIdsPerStatement) {
        const QList<qint64> chunk = customerIds.mid(start, kIdsPerStatement);
        QStringList marks;
        marks.fill(QStringLiteral("?"), chunk.size());
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        // Only question marks are joined into the text, one for each id bound below. The
        // descending id is what makes the appends leave the newest order first.
        q.prepare(QStringLiteral("SELECT * FROM orders WHERE customer_id IN (") + marks.join(QLatin1Char(','))
                  + QStringLiteral(") ORDER BY customer_id, id DESC"));
        for (qint64 id : chunk)
            q.addBindValue(id);
        // The other chunks still count; customers of a failed one look as if they had no orders.
        if (!q.exec())
            continue;
        while (q.next()) {
            const Order order = orderFromRecord(q.record());
            result[order.customerId].append(order);
        }
    }
    return result;
}

QHash<qint64, QString> CustomerListQueries::statusSummaries(const QList<Customer>& page) const
{
    QList<qint64> converted;
    for (const Customer& c : page) {
        if (c.id && c.status == QLatin1String("converted"))
            converted << *c.id;
    }
    QHash<qint64, QString> summaries;
    if (converted.isEmpty())
        return summaries;
    const QHash<qint64, QList<Order>> orders = ordersOf(converted);
    // value() gives an empty list for a converted customer without orders, so that customer still
    // gets an entry.
    for (qint64 id : std::as_const(converted))
        summaries.insert(id, orderStatusSummary(orders.value(id)));
    return summaries;
}

int CustomerListQueries::positionInList(qint64 customerId, int limit) const
{
    // The customer list's own order (pinned to the top, normal, pinned to the bottom; larger
    // sort index, then newer id first), walked along idx_customers_display_order.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT c.id FROM customers c ORDER BY (CASE WHEN IFNULL(c.pin_group,0)=1 THEN 0"
        " WHEN IFNULL(c.pin_group,0)=-1 THEN 2 ELSE 1 END) ASC, IFNULL(c.sort_index,0) DESC, c.id DESC LIMIT ?"));
    q.addBindValue(limit);
    if (!q.exec())
        return -1;
    // With a limit of 30 the positions that can be found are 0 to 29.
    for (int position = 0; q.next(); ++position) {
        if (q.value(0).toLongLong() == customerId)
            return position;
    }
    return -1;
}

} // namespace tavrin
