#include "office/XlsxReader.h"

#include "office/ZipArchive.h"

#include "office/XmlScanner.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace tavrin {

namespace {

constexpr int kHeaderSearchRows = 50;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    XmlScanner r(xml);
    bool inItem = false;
    QString current;
    while (!r.atEnd()) {
        const auto token = r.next();
        if (token == XmlScanner::StartElement) {
            if (r.name() == "si") {
                inItem = true;
                current.clear();
            } else if (inItem && r.name() == "t") {
                current += r.readElementText();
            }
        } else if (token == XmlScanner::EndElement && inItem && r.name() == "si") {
            strings.append(current);
            inItem = false;
        }
    }
    return strings;
}

// 0 for column A; -1 without leading letters; kMaxColumns or more past the last column.
char16_t unit(QChar ch)
{
    return ch.unicode();
}

char16_t unit(char ch)
{
    return static_cast<unsigned char>(ch);
}

template <typename Text>
int columnIndex(const Text& reference)
{
    int number = 0;
    for (const auto ch : reference) {
        const char16_t u = unit(ch);
        int letter;
        if (u >= u'A' && u <= u'Z')
            letter = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            letter = u - u'a' + 1;
        else
            break;
        // Saturate instead of overflowing on a long run of letters.
        number = number > XlsxReader::kMaxColumns ? number : number * 26 + letter;
    }
    return number - 1;
}

// Reads the content of the cell the scanner stands on, up to the cell's end.
QString readCellValue(XmlScanner& r)
{
    QString value;
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        const auto token = r.next();
        if (token == XmlScanner::StartElement) {
            if (r.name() == "v")
                value = r.readElementText();
            else if (r.name() == "t")
                value += r.readElementText();
            else
                ++depth;
        } else if (token == XmlScanner::EndElement) {
            --depth;
        }
    }
    return value;
}

bool hasText(const QStringList& row)
{
    return std::any_of(row.cbegin(), row.cend(), [](const QString& s) { return !s.isEmpty(); });
}

QList<QStringList> readSheetRows(const QByteArray& xml, const QStringList& shared)
{
    QList<QStringList> rows;
    XmlScanner r(xml);
    QStringList current;
    bool inRow = false;
    bool rowHasCell = false;
    qint64 rowsSeen = 0;
    qint64 cellsKept = 0;
    while (!r.atEnd()) {
        const auto token = r.next();
        if (token == XmlScanner::StartElement) {
            if (r.name() == "row") {
                if (++rowsSeen > XlsxReader::kMaxRows)
                    break;
                if (inRow)
                    cellsKept -= current.size();
                current.clear();
                inRow = true;
                rowHasCell = false;
            } else if (r.name() == "c") {
                const QByteArrayView reference = r.rawAttribute("r");
                const int column = reference.contains('&') ? columnIndex(r.attribute("r")) : columnIndex(reference);
                const QByteArrayView type = r.rawAttribute("t");
                const bool sharedType = type.contains('&') ? r.attribute("t") == u"s" : type == "s";
                QString value = readCellValue(r);
                if (sharedType) {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    if (ok && index >= 0 && index < shared.size())
                        value = shared.at(index);
                }
                if (!inRow || column < 0 || column >= XlsxReader::kMaxColumns)
                    continue;
                if (column >= current.size()) {
                    cellsKept += column + 1 - current.size();
                    if (cellsKept > XlsxReader::kMaxCells)
                        break;
                    current.resize(column + 1);
                }
                current[column] = value.trimmed();
                rowHasCell = true;
            }
        } else if (token == XmlScanner::EndElement && inRow && r.name() == "row") {
            const qsizetype width = current.size();
            if (rowHasCell && hasText(current)) {
                rows.append(std::move(current));
                current = QStringList();
            } else {
                cellsKept -= width;
                current.clear();
            }
            current.reserve(width); // the next row is likely as wide
            inRow = false;
        }
    }
    return rows;
}

int headerScore(const QStringList& row)
{
    int score = 0;
    for (const QString& text : row) {
        if (text.contains(QStringLiteral("公司")))
            score += 100;
        if (text.contains(QStringLiteral("联系人")))
            score += 5;
        if (text.contains(QStringLiteral("电话")) || text.contains(QStringLiteral("手机")))
            score += 5;
        if (!text.isEmpty())
            score += 2;
    }
    return score;
}

// The worksheet to read: sheet1 when it holds anything, else the lowest-numbered non-empty
// worksheet (sheet2 before sheet10), so the choice does not depend on the package order.
const QByteArray* chooseWorksheet(const QHash<QString, QByteArray>& parts)
{
    const QString first = QStringLiteral("xl/worksheets/sheet1.xml");
    const auto sheet1 = parts.constFind(first);
    if (sheet1 != parts.cend() && !sheet1->isEmpty())
        return &sheet1.value();

    const QString prefix = QStringLiteral("xl/worksheets/sheet");
    const QString suffix = QStringLiteral(".xml");
    const QByteArray* best = nullptr;
    QString bestName;
    qint64 bestNumber = -1;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString& name = it.key();
        if (it->isEmpty() || !name.startsWith(prefix) || !name.endsWith(suffix)
            || name.size() < prefix.size() + suffix.size())
            continue;
        bool numeric = false;
        const qint64 number = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toLongLong(&numeric);
        const qint64 key = numeric ? number : std::numeric_limits<qint64>::max();
        if (!best || key < bestNumber || (key == bestNumber && name < bestName)) {
            best = &it.value();
            bestName = name;
            bestNumber = key;
        }
    }
    return best;
}

} // namespace

bool XlsxReader::readRows(const QString& path, SheetTable* out, QString* error)
{
    if (!out) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    *out = SheetTable();
    QList<ZipEntry> entries;
    if (!ZipArchive::readEntries(path, &entries, error))
        return false;
    return readRowsFromEntries(entries, out, error);
}

bool XlsxReader::readRowsFromEntries(const QList<ZipEntry>& entries, SheetTable* out, QString* error)
{
    if (!out) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    *out = SheetTable();

    // A later entry of the same name replaces an earlier one.
    QHash<QString, QByteArray> parts;
    parts.reserve(entries.size());
    for (const ZipEntry& entry : entries)
        parts.insert(entry.path, entry.data);

    QStringList shared;
    const auto sharedPart = parts.constFind(QStringLiteral("xl/sharedStrings.xml"));
    if (sharedPart != parts.cend())
        shared = readSharedStrings(*sharedPart);

    const QByteArray* sheet = chooseWorksheet(parts);
    if (!sheet) {
        setError(error, QStringLiteral("未找到工作表"));
        return false;
    }

    QList<QStringList> rows = readSheetRows(*sheet, shared);
    if (rows.isEmpty()) {
        setError(error, QStringLiteral("工作表为空"));
        return false;
    }

    // The header is the best-scoring of the first rows; the earliest wins a tie.
    const qsizetype searched = qMin<qsizetype>(kHeaderSearchRows, rows.size());
    qsizetype header = 0;
    int best = headerScore(rows.first());
    for (qsizetype i = 1; i < searched; ++i) {
        const int score = headerScore(rows[i]);
        if (score > best) {
            best = score;
            header = i;
        }
    }

    out->name = QStringLiteral("客户");
    out->headers = rows[header];
    rows.erase(rows.begin(), rows.begin() + header + 1);
    out->rows = std::move(rows);
    return true;
}

} // namespace tavrin
