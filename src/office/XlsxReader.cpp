#include "office/XlsxReader.h"

#include "office/ParallelSlices.h"
#include "office/XmlScanner.h"
#include "office/ZipArchive.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What one pass over a worksheet, or over a slice of its rows, found.
struct SheetPass
{
    QList<QStringList> rows;
    qint64 rowsSeen = 0;
    qint64 cellsKept = 0;
    bool limitHit = false;
    bool defect = false;         // an XML error, or the slice ended inside an element
    qsizetype defectPosition = 0;
};

// cellsInUse is the one count of kept cells of the whole sheet, shared by every slice.
SheetPass readRowsOf(XmlScanner& r, const QStringList& shared, std::atomic<qint64>& cellsInUse)
{
    SheetPass pass;
    QStringList current;
    bool inRow = false;
    bool rowHasCell = false;
    while (!r.atEnd()) {
        const auto token = r.next();
        if (token == XmlScanner::StartElement) {
            if (r.name() == "row") {
                if (++pass.rowsSeen > XlsxReader::kMaxRows) {
                    pass.limitHit = true;
                    break;
                }
                if (inRow) {
                    pass.cellsKept -= current.size();
                    cellsInUse -= current.size();
                }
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
                rowHasCell = true;
                value = value.trimmed();
                // An empty cell past the row's last text is no cell worth room.
                if (column >= current.size()) {
                    if (value.isEmpty())
                        continue;
                    const qint64 added = column + 1 - current.size();
                    pass.cellsKept += added;
                    if ((cellsInUse += added) > XlsxReader::kMaxCells) {
                        pass.limitHit = true;
                        break;
                    }
                    current.resize(column + 1);
                }
                current[column] = std::move(value);
            }
        } else if (token == XmlScanner::EndElement && inRow && r.name() == "row") {
            const qsizetype width = current.size();
            if (rowHasCell && hasText(current)) {
                pass.rows.append(std::move(current));
                current = QStringList();
            } else {
                pass.cellsKept -= width;
                cellsInUse -= width;
                current.clear();
            }
            current.reserve(width); // the next row is likely as wide
            inRow = false;
        }
    }
    if (r.token() == XmlScanner::Error) {
        pass.defect = true;
        pass.defectPosition = r.position();
    }
    return pass;
}

// Where a row start tag (as written, prefix included) begins at or after a position.
qsizetype findRowTag(std::string_view xml, std::string_view tag, qsizetype from)
{
    for (size_t at = xml.find(tag, size_t(from)); at != std::string_view::npos; at = xml.find(tag, at + 1)) {
        const size_t after = at + tag.size();
        if (after < xml.size()) {
            const char c = xml[after];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/')
                return qsizetype(at);
        }
    }
    return -1;
}

// A large worksheet is read in slices of whole rows on several threads. The result is used
// only where it must equal a single pass: every slice but the last ends cleanly, no limit
// is reached, and no row follows the point where the last slice met the sheet's closing
// tags. Otherwise the sheet is read again in one pass.
std::optional<QList<QStringList>> readRowsInSlices(const QByteArray& xml, const QStringList& shared)
{
    if (xml.size() < XlsxReader::kParallelSheetSize || xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF"))
        return std::nullopt;
    const std::string_view text(xml.constData(), size_t(xml.size()));
    // Comments and CDATA could hide text that looks like a row tag.
    if (text.find("<!--") != std::string_view::npos || text.find("<![CDATA[") != std::string_view::npos)
        return std::nullopt;

    XmlScanner probe(xml);
    while (!probe.atEnd() && !(probe.next() == XmlScanner::StartElement && probe.name() == "row")) {
    }
    if (probe.token() != XmlScanner::StartElement)
        return std::nullopt;
    const std::string tag = "<" + probe.qualifiedName().toByteArray().toStdString();
    const qsizetype first = findRowTag(text, tag, 0);
    if (first < 0)
        return std::nullopt;

    const qsizetype span = xml.size() - first;
    const int slices = sliceCount(span, XlsxReader::kParallelSheetSize / 4);
    if (slices < 2)
        return std::nullopt;
    std::vector<qsizetype> bounds{first};
    for (int k = 1; k < slices; ++k) {
        const qsizetype at = findRowTag(text, tag, first + span * k / slices);
        if (at > bounds.back())
            bounds.push_back(at);
    }
    bounds.push_back(xml.size());

    const size_t count = bounds.size() - 1;
    std::vector<SheetPass> passes(count);
    std::atomic<qint64> cellsInUse{0};
    runSlices(int(count), [&](int i) {
        XmlScanner scanner(QByteArrayView(xml.constData() + bounds[size_t(i)], bounds[size_t(i) + 1] - bounds[size_t(i)]));
        passes[size_t(i)] = readRowsOf(scanner, shared, cellsInUse);
    });

    qint64 rowsSeen = 0;
    qint64 cells = 0;
    for (size_t i = 0; i < count; ++i) {
        const SheetPass& pass = passes[i];
        if (pass.limitHit || (pass.defect && i + 1 < count))
            return std::nullopt;
        rowsSeen += pass.rowsSeen;
        cells += pass.cellsKept;
    }
    if (rowsSeen > XlsxReader::kMaxRows || cells > XlsxReader::kMaxCells)
        return std::nullopt;
    const SheetPass& last = passes.back();
    if (last.defect && findRowTag(text, tag, bounds[count - 1] + last.defectPosition) >= 0)
        return std::nullopt;

    QList<QStringList> rows;
    rows.reserve(qsizetype(std::accumulate(passes.begin(), passes.end(), size_t(0),
                                           [](size_t n, const SheetPass& p) { return n + size_t(p.rows.size()); })));
    for (SheetPass& pass : passes) {
        for (QStringList& row : pass.rows)
            rows.append(std::move(row));
        pass.rows.clear();
    }
    return rows;
}

QList<QStringList> readSheetRows(const QByteArray& xml, const QStringList& shared)
{
    if (auto rows = readRowsInSlices(xml, shared))
        return std::move(*rows);
    XmlScanner scanner(xml);
    std::atomic<qint64> cellsInUse{0};
    return readRowsOf(scanner, shared, cellsInUse).rows;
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
    // Only the parts the sheet is read from are inflated; pictures and the like stay packed.
    // The other worksheets are looked at only when sheet1 is missing or empty.
    const QString first = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString shared = QStringLiteral("xl/sharedStrings.xml");
    QList<ZipEntry> entries;
    if (!ZipArchive::readEntries(path, &entries, error,
                                 [&](const QString& name) { return name == first || name == shared; }))
        return false;
    const bool firstHasData = std::any_of(entries.cbegin(), entries.cend(),
                                          [&](const ZipEntry& e) { return e.path == first && !e.data.isEmpty(); });
    if (!firstHasData) {
        entries.clear();
        const auto needed = [&](const QString& name) {
            return name == shared || (name.startsWith(QLatin1String("xl/worksheets/sheet")) && name.endsWith(QLatin1String(".xml")));
        };
        if (!ZipArchive::readEntries(path, &entries, error, needed))
            return false;
    }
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
