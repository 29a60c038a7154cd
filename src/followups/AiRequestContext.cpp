/*
 * Turns a stored customer and its orders into the plain text the AI assistant is given.
 * buildAiContextRequest() loads both by customer id, has customerProfileText() write the filled
 * fields one to a line and ordersSummaryText() write one line per listed order, and trims the two
 * texts passed in. Style tags and custom requirements stay empty in the request it returns.
 */
#include "followups/AiRequestContext.h"

#include "common/MoneyUnit.h"
#include "storage/CustomersService.h"
#include "storage/OrdersService.h"

#include <QStringList>

namespace tavrin {

namespace {

constexpr int kListedOrders = 12;

// Adds nothing for a blank value, so no label stands without content. The cut comes after
// trimming, and the default of -1 means no limit.
void addWhenFilled(QStringList& lines, const QString& format, const QString& value, int maxChars = -1)
{
    QString v = value.trimmed();
    if (v.isEmpty())
        return;
    if (maxChars > 0)
        v = v.left(maxChars);
    lines << format.arg(v);
}

QString orderLine(const Order& o)
{
    // A blank unit means yuan; the total, received, unreceived and commission amounts of the line
    // all share this unit.
    const QString unit = o.amountDisplayUnit.trimmed().isEmpty() ? QStringLiteral("元") : o.amountDisplayUnit;
    auto money = [&unit](double yuan) { return MoneyUnit::formatAmount(yuan, unit); };

    QStringList parts;
    parts << QStringLiteral("订单#%1").arg(o.id ? QString::number(*o.id) : QStringLiteral("—"));
    // Only the first ten characters are used below: "2024-05-01 09:30" is listed as "2024-05-01".
    const QString time = o.orderTime.trimmed();
    if (!time.isEmpty())
        parts << QStringLiteral("时间：%1").arg(time.left(10));
    addWhenFilled(parts, QStringLiteral("合同号：%1"), o.contractNo);
    addWhenFilled(parts, QStringLiteral("标的：%1"), o.subject);
    addWhenFilled(parts, QStringLiteral("数量：%1"), o.orderQuantity);
    parts << QStringLiteral("总额：%1").arg(money(o.amountTotal));
    parts << QStringLiteral("已收：%1 / 未收：%2").arg(money(o.amountReceived), money(o.amountUnreceived));
    // Leaves out zero and remainders below a cent: 0.005 is skipped, 0.01 is listed.
    if (o.commissionPreTax > 0.009)
        parts << QStringLiteral("佣金税前：%1（%2）")
                     .arg(money(o.commissionPreTax), o.commissionPaid ? QStringLiteral("已付") : QStringLiteral("未付"));
    const QString delivery = o.deliveryDueDate.trimmed();
    if (!delivery.isEmpty())
        parts << QStringLiteral("交货日：%1").arg(delivery.left(10));
    QStringList flags;
    if (o.invoiceIssued)
        flags << QStringLiteral("已开票");
    if (o.invoiceExempt)
        flags << QStringLiteral("免开票");
    if (o.dispatchScheduled)
        flags << QStringLiteral("已安排发货");
    if (!flags.isEmpty())
        parts << flags.join(QStringLiteral("、"));
    return parts.join(QStringLiteral("；"));
}

} // namespace

QString customerProfileText(const std::optional<Customer>& customer)
{
    if (!customer)
        return {};
    const Customer& c = *customer;
    QStringList lines;
    // Company and status are written even when blank, unlike the fields between them.
    lines << QStringLiteral("公司：") + c.companyName;
    addWhenFilled(lines, QStringLiteral("联系人：%1"), c.contactName);
    addWhenFilled(lines, QStringLiteral("电话：%1"), c.phone);
    addWhenFilled(lines, QStringLiteral("邮箱：%1"), c.email);
    addWhenFilled(lines, QStringLiteral("微信/WhatsApp：%1"), c.wechatWhatsapp);
    addWhenFilled(lines, QStringLiteral("国家/地区：%1"), c.countryRegion);
    addWhenFilled(lines, QStringLiteral("地址：%1"), c.address);
    addWhenFilled(lines, QStringLiteral("行业：%1"), c.industry);
    addWhenFilled(lines, QStringLiteral("来源：%1"), c.source);
    addWhenFilled(lines, QStringLiteral("客户质量：%1"), c.customerQuality);
    addWhenFilled(lines, QStringLiteral("跟进进度：%1"), c.followupProgress);
    addWhenFilled(lines, QStringLiteral("意向标的：%1"), c.dealSubject);
    addWhenFilled(lines, QStringLiteral("合同号：%1"), c.contractNo);
    addWhenFilled(lines, QStringLiteral("首次接触：%1"), c.firstContactDate);
    addWhenFilled(lines, QStringLiteral("开票信息：%1"), c.invoiceInfoText, 200);
    addWhenFilled(lines, QStringLiteral("备注：%1"), c.notes);
    addWhenFilled(lines, QStringLiteral("结束原因：%1"), c.blacklistReason);
    lines << QStringLiteral("状态：") + c.status;
    const QString custom = c.customFieldsJson.trimmed();
    // An empty JSON object says nothing and is skipped; a long one is cut at 400 characters, so
    // what is sent need not be valid JSON.
    if (!custom.isEmpty() && custom != QLatin1String("{}"))
        lines << QStringLiteral("自定义字段：") + custom.left(400);
    return lines.join(QLatin1Char('\n'));
}

// Relies on the order of the given list and does not sort: with 15 orders the first 12 get a line
// each, and a last line says that 3 more are not listed.
QString ordersSummaryText(const QList<Order>& newestFirst)
{
    QStringList lines;
    for (int i = 0; i < newestFirst.size() && i < kListedOrders; ++i)
        lines << orderLine(newestFirst.at(i));
    if (newestFirst.size() > kListedOrders)
        lines << QStringLiteral("…另有 %1 笔订单未列出").arg(newestFirst.size() - kListedOrders);
    return lines.join(QLatin1Char('\n'));
}

AiAssistRequest buildAiContextRequest(const CustomersService& customers, const OrdersService& orders,
                                      qint64 customerId, const QString& historyText, const QString& customerReply)
{
    AiAssistRequest request;
    // When get() finds no customer the profile is empty, and the request is still built.
    request.customerProfile = customerProfileText(customers.get(customerId));
    request.historyText = historyText.trimmed();
    request.ordersText = ordersSummaryText(orders.listForCustomer(customerId));
    request.customerReply = customerReply.trimmed();
    return request;
}

} // namespace tavrin
