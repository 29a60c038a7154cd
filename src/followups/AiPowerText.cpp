/*
 * Prints an amount with four fixed decimals, then strips trailing zeros and a bare point: 1.5 goes
 * from "1.5000" to "1.5", 100 from "100.0000" to "100", and 0.00002 is raised to "0.0001".
 */
#include "followups/AiPowerText.h"

namespace tavrin {

QString formatPower(double amount)
{
    if (!(amount > 0)) // also NaN
        amount = 0;
    else if (amount < 0.0001)
        amount = 0.0001;
    QString text = QString::number(amount, 'f', 4);
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace tavrin
