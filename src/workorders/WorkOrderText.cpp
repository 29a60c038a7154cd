/*
 * Formats label and value pairs for export: fieldListCsv passes both through csvQuote to build a
 * whole CSV text, and htmlRow appends one table row to the caller's page.
 */
#include "workorders/WorkOrderText.h"

namespace tavrin {

QString yesNo(bool value)
{
    return value ? QStringLiteral("是") : QStringLiteral("否");
}

QString csvQuote(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // Testing after the doubling is fine, since a quote stays a quote: a"b comes out as "a""b".
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + s + QLatin1Char('"');
    return s;
}

QString fieldListCsv(const FieldList& fields)
{
    if (fields.isEmpty())
        return QString();
    QString csv = QChar(0xFEFF) + QStringLiteral("字段,内容\n");
    for (const auto& [label, value] : fields)
        csv += csvQuote(label) + QLatin1Char(',') + csvQuote(value) + QLatin1Char('\n');
    return csv;
}

// Both arguments go into one arg call, so a %2 inside the label is not replaced.
void htmlRow(QString& html, const QString& label, const QString& value)
{
    // toHtmlEscaped turns exactly & < > " into entities and leaves the apostrophe alone.
    html += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(label, value.toHtmlEscaped());
}

} // namespace tavrin
