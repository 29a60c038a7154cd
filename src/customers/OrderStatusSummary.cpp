/*
 * Turns orders into short status text, one line per order, naming what is still open on each.
 * orderStatusSummary joins the lines in the order given and shows a dash for an empty list.
 */
#include "customers/OrderStatusSummary.h"

#include <QStringList>

namespace tavrin {

namespace {
// Amounts below a cent count as nothing.
constexpr double kCent = 0.009;
} // namespace

QString orderStatusLine(const Order& order)
{
    QString label = order.contractNo.trimmed();
    // Order 12 without a contract number is labelled "#12"; one without an id as well, "#0".
    if (label.isEmpty())
        label = QStringLiteral("#%1").arg(order.id.value_or(0));
    // Without a total the open points are not looked at, even if no invoice has been issued.
    if (order.amountTotal <= kCent)
        return QStringLiteral("%1：—").arg(label);
    QStringList open;
    // An unreceived rest of 0.004 is ignored, while 0.01 counts as open.
    if (order.amountUnreceived > kCent)
        open << QStringLiteral("款待清");
    if (order.commissionPreTax > kCent && !order.commissionPaid)
        open << QStringLiteral("佣金未付");
    if (!order.invoiceIssued && !order.invoiceExempt)
        open << QStringLiteral("未开票");
    if (!order.dispatchScheduled)
        open << QStringLiteral("未安排发机");
    if (open.isEmpty())
        return QStringLiteral("%1：已完结").arg(label);
    // Both texts go into one arg call, so a "%2" inside a contract number is not filled in. A
    // result looks like "A1：款待清、未开票".
    return QStringLiteral("%1：%2").arg(label, open.join(QStringLiteral("、")));
}

QString orderStatusSummary(const QList<Order>& orders)
{
    if (orders.isEmpty())
        return QStringLiteral("—");
    QStringList lines;
    for (const Order& order : orders)
        lines << orderStatusLine(order);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tavrin
