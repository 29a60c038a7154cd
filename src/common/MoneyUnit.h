#pragma once

#include <QString>
#include <QStringList>

namespace tavrin {

class SettingsService;

// Amounts are stored in yuan; these convert to and from the units the user picks.
class MoneyUnit
{
public:
    static QStringList units();
    static QString normalize(const QString& unit);
    static double factor(const QString& unit);
    static double parseAmount(const QString& text, const QString& unit);
    static QString formatAmount(double yuan, const QString& unit);
    static QString globalUnit(SettingsService& settings);
    static void setGlobalUnit(SettingsService& settings, const QString& unit);
};

} // namespace tavrin
