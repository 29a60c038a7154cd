/*
 * Turns an order's commission amounts into display cells and holds the arithmetic and rate
 * handling around them. orderCommissionCells first asks orderHasCommission, then formats amounts
 * in the order's unit and the rate through commissionRateText. The functions keep no state; only
 * the default rate needs a database.
 */
#include "orders/OrderCommission.h"

#include "common/MoneyUnit.h"

#include <QLocale>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {
constexpr double kDefaultRate = 20.0;
}

bool orderHasCommission(const Order& o)
{
    // The limit lies just under one cent: 0.01 counts as a commission, a floating-point remainder
    // such as 0.004 does not.
    return o.commissionPreTax > 0.009 || o.commissionPostTax > 0.009 || o.commissionSettledAmount > 0.009
        || o.commissionWithheldAmount > 0.009 || o.commissionPaid;
}

OrderCommissionCells orderCommissionCells(const Order& o)
{
    const QString unit = o.amountDisplayUnit;
    OrderCommissionCells cells;
    if (!orderHasCommission(o)) {
        const QString zero = MoneyUnit::formatAmount(0, unit);
        cells.postTax = zero;
        cells.settled = zero;
        cells.withheld = zero;
        cells.paid = QStringLiteral("无");
        return cells;
    }
    cells.postTax = QStringLiteral("%1 (%2%)")
                        .arg(MoneyUnit::formatAmount(o.commissionPostTax, unit),
                             commissionRateText(o.commissionTaxPercent));
    double settled = o.commissionSettledAmount;
    // Post-tax 80 with 50 settled leaves 30 withheld; with 90 settled the result is 0, not -10.
    double withheld = std::max(o.commissionPostTax - o.commissionSettledAmount, 0.0);
    // Orders saved before the settled amount existed: all of the post-tax amount was settled.
    if (o.commissionSettledAmount <= 0.0001 && o.commissionWithheldAmount <= 0.0001 && o.commissionPostTax > 0.0001) {
        // Post-tax 80 with both stored amounts at 0 is therefore shown as 80 settled and 0
        // withheld.
        settled = o.commissionPostTax;
        withheld = 0;
    }
    cells.settled = MoneyUnit::formatAmount(settled, unit);
    cells.withheld = MoneyUnit::formatAmount(withheld, unit);
    cells.paid = o.commissionPaid ? QStringLiteral("已付") : QStringLiteral("未付");
    return cells;
}

QString commissionRateText(double rate)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c.toString(rate, 'g', QLocale::FloatingPointShortest);
}

double commissionRateFromText(const QString& text, double fallback)
{
    bool ok = false;
    double rate = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate))
        rate = fallback;
    return std::clamp(rate, 0.0, 100.0);
}

double commissionPostTax(double preTax, double ratePercent)
{
    // A pre-tax 1000 at 20 percent gives 80 * 1000 / 100 = 800.
    return (100.0 - ratePercent) * preTax / 100.0;
}

double roundMoney2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

double defaultCommissionTaxPercent(QSqlDatabase db, qint64 customerId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT default_commission_tax_percent FROM customers WHERE id=? LIMIT 1"));
    q.addBindValue(customerId);
    // A failed query and an unknown customer end in the same default.
    if (!q.exec() || !q.next())
        return kDefaultRate;
    bool ok = false;
    const double rate = q.value(0).toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < 0 || rate > 100)
        return kDefaultRate;
    return rate;
}

} // namespace tavrin
