/*
 * Converts money between yuan and a chosen unit, and keeps the program-wide unit in the settings.
 * Units pass through normalize() on every path, including both sides of the settings store, so
 * unknown text counts as yuan.
 */
#include "common/MoneyUnit.h"

#include "storage/SettingsService.h"

#include <QLocale>

namespace tavrin {

namespace {
const QString kYuan = QStringLiteral("元");
const QString kWan = QStringLiteral("万元");
const QString kYi = QStringLiteral("亿元");
const QString kGlobalUnitKey = QStringLiteral("global_money_unit_v1");
} // namespace

QStringList MoneyUnit::units()
{
    return {kYuan, kWan, kYi};
}

QString MoneyUnit::normalize(const QString& unit)
{
    const QString t = unit.trimmed();
    if (t == kWan || t == kYi)
        return t;
    return kYuan;
}

double MoneyUnit::factor(const QString& unit)
{
    const QString u = normalize(unit);
    if (u == kWan)
        return 10000.0;
    if (u == kYi)
        return 100000000.0;
    return 1.0;
}

// Expects the number without its unit: "1,234.5" in 万元 gives 12345000, while text from
// formatAmount() ends in the unit and gives 0, like other unreadable text.
double MoneyUnit::parseAmount(const QString& text, const QString& unit)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double value = t.trimmed().toDouble(&ok);
    return ok ? value * factor(unit) : 0.0;
}

QString MoneyUnit::formatAmount(double yuan, const QString& unit)
{
    const QString u = normalize(unit);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two decimals can hide small sums: 12 yuan shows as "0.00 万元".
    return c.toString(yuan / factor(u), 'f', 2) + QLatin1Char(' ') + u;
}

QString MoneyUnit::globalUnit(SettingsService& settings)
{
    return normalize(settings.getString(kGlobalUnitKey).value_or(kYuan));
}

void MoneyUnit::setGlobalUnit(SettingsService& settings, const QString& unit)
{
    settings.setString(kGlobalUnitKey, normalize(unit));
}

} // namespace tavrin
