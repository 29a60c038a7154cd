/*
 * Turns one value into CSV text: a"b leaves as "a""b", while text without commas, quotes or line
 * feeds passes unchanged.
 */
#include "customers/CsvField.h"

namespace tavrin {

QString quoteCsvField(const QString& text)
{
    QString field = text;
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + field + QLatin1Char('"');
    return field;
}

} // namespace tavrin
