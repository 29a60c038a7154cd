/*
 * Reads customer CSV files from raw bytes to a table of fields and supplies the header line for
 * writing them. On the way in, decodeCsvBytes yields text, csvRecords cuts it into records, and
 * splitCsvLine cuts a record into fields, with readCsvTable running the last two steps. Cutting
 * and splitting scan quotes separately and must agree on when a quote is open.
 */
#include "customers/CustomerCsv.h"

#include <QStringDecoder>

namespace tavrin {

// Example: a,"b ""c"", d", gives three fields: a, then b "c", d, then an empty one. A quote that
// is never closed takes the rest of the line, commas included, into its field.
QStringList splitCsvLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = line.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    // The last field has no comma after it, so it is added here. An empty line therefore gives one
    // empty field, not an empty list.
    fields << field;
    return fields;
}

QString decodeCsvBytes(const QByteArray& bytes)
{
    // A UTF-8 mark is passed over here because the UTF-8 decoder below accepts and skips it.
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
        bom && *bom != QStringConverter::Utf8 && *bom != QStringConverter::Latin1 && *bom != QStringConverter::System) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    {
        QStringDecoder utf8(QStringConverter::Utf8);
        // The conversion runs when the result becomes a QString, so hasError must be asked after
        // this line. UTF-8 is tried before GB18030 because many UTF-8 byte sequences are also
        // valid GB18030 and would turn into wrong characters.
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        const QString text = gb.decode(bytes);
        if (!gb.hasError())
            return text;
    }
    // Neither reads cleanly: UTF-8 with replacement characters, as before.
    return QString::fromUtf8(bytes);
}

namespace {

// Whether the quote state that splitCsvLine would have at the end of `line` is open,
// starting from `quoted`.
bool quoteOpenAfter(const QString& line, bool quoted)
{
    // Commas do not change the quote state, so only quotes are looked at. A doubled quote inside
    // quotes is skipped as a pair, just as in splitCsvLine.
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (line.at(i) != QLatin1Char('"'))
            continue;
        if (!quoted)
            quoted = true;
        else if (i + 1 < n && line.at(i + 1) == QLatin1Char('"'))
            ++i;
        else
            quoted = false;
    }
    return quoted;
}

} // namespace

QStringList csvRecords(const QString& text)
{
    QStringList records;
    if (text.isEmpty())
        return records;
    QString record;
    bool continuing = false;
    bool quoted = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // start may equal n, which lets text ending in a line feed produce one last empty piece:
    // "a\nb\n" gives the pieces a, b and an empty one, but two records.
    while (start <= n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = n;
        qsizetype lineEnd = end;
        if (!last && lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        const QString line = text.mid(start, lineEnd - start);
        if (continuing)
            record += QLatin1Char('\n') + line;
        else
            record = line;
        quoted = quoteOpenAfter(line, continuing ? quoted : false);
        // An open quote at the end of the text has nothing left to join, so the unfinished record
        // is stored as it stands.
        if (quoted && !last) {
            continuing = true;
        } else {
            // A final empty piece after the last line feed is no record.
            if (!(last && !continuing && line.isEmpty()))
                records << record;
            continuing = false;
            record.clear();
        }
        if (last)
            break;
        start = end + 1;
    }
    return records;
}

CsvTable readCsvTable(const QString& text)
{
    CsvTable table;
    const QStringList records = csvRecords(text);
    if (records.isEmpty())
        return table;
    table.headers = splitCsvLine(records.first().trimmed());
    if (!table.headers.isEmpty() && table.headers.first().startsWith(QChar(0xFEFF)))
        table.headers.first().remove(0, 1);
    for (qsizetype i = 1; i < records.size(); ++i) {
        // Blank records are skipped, but one holding just commas is kept as a row of empty fields.
        // Rows may have more or fewer fields than the header.
        if (records.at(i).trimmed().isEmpty())
            continue;
        table.rows << splitCsvLine(records.at(i));
    }
    return table;
}

// The eleven titles must stay in the order of csvFields in the export.
QString customerCsvHeader()
{
    return QStringLiteral("公司名称,联系人,联系电话,国家/地区,所属行业,客户状态,跟进进度,微信或即时通讯,地址,备注,初次联系日期");
}

} // namespace tavrin
