#pragma once

#include "storage/Order.h"

#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// The four commission cells of an order row, in the order's own display unit.
struct OrderCommissionCells
{
    QString postTax;
    QString settled;
    QString withheld;
    QString paid; // "已付", "未付" or "无"
};

// Any commission amount above 0.009 yuan, or the paid flag, counts as a commission.
bool orderHasCommission(const Order& order);
OrderCommissionCells orderCommissionCells(const Order& order);

// A withholding rate as the user reads it: as many decimals as it has, 20 as 20, 12.5 as 12.5.
QString commissionRateText(double rate);
// The rate typed by the user: fallback when it is no number, then clamped to 0..100.
double commissionRateFromText(const QString& text, double fallback);
// Post-tax amount of a pre-tax commission at the given withholding rate, not rounded.
double commissionPostTax(double preTax, double ratePercent);
// Cents, halves away from zero.
double roundMoney2(double value);

// The customer's default withholding rate; 20 when there is no customer or the stored
// value is no number or outside 0..100.
double defaultCommissionTaxPercent(QSqlDatabase db, qint64 customerId);

} // namespace tavrin
