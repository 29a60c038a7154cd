#include "office/XlsxReader.h"

#include "office/XmlScanner.h"
#include "office/ZipArchive.h"
#include "office/ZipMemberReader.h"

#include <QFile>
#include <QHash>
#include <QSet>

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

// What the kept texts take on the heap, as glibc's allocator hands out blocks.
qint64 heapBlock(qint64 request)
{
    return qMax<qint64>(32, (request + 8 + 15) & ~qint64(15));
}

qint64 stringCost(const QString& s)
{
    return s.isEmpty() ? 0 : heapBlock(16 + 2 * (s.capacity() + 1));
}

// One count of the memory the texts read so far hold: shared strings, rows and cells.
struct HeldMemory
{
    qint64 bytes = 0;
    bool add(qint64 more) { return (bytes += more) <= XlsxReader::kMaxHeldBytes; }
};

// Longer texts are cut: no cell of a spreadsheet program holds a thousandth of this.
void appendCut(QString& to, QString text)
{
    if (to.isEmpty() && text.size() <= XlsxReader::kMaxCellText)
        to = std::move(text); // no copy in the usual case
    else if (to.size() < XlsxReader::kMaxCellText)
        to += QStringView(text).left(XlsxReader::kMaxCellText - to.size());
}

// Short texts that recur (numbers, codes, 是/否) are kept once, like shared strings.
class ShortTexts
{
public:
    // The kept copy of the text when there is one (or now is), else the text itself.
    QString kept(QString text, HeldMemory& held)
    {
        if (text.size() > 8)
            return text;
        const auto found = texts_.constFind(text);
        if (found != texts_.cend())
            return *found;
        if (texts_.size() < 65536) {
            held.add(64 + stringCost(text));
            texts_.insert(text);
        }
        return text;
    }

private:
    QSet<QString> texts_;
};

// False when the strings would hold more memory than a workbook is given.
bool readSharedStrings(XmlScanner& r, QStringList* strings, HeldMemory& held)
{
    bool inItem = false;
    QString current;
    while (!r.atEnd()) {
        const auto token = r.next();
        if (token == XmlScanner::StartElement) {
            if (r.name() == "si") {
                inItem = true;
                current.clear();
            } else if (inItem && r.name() == "t") {
                appendCut(current, r.readElementText());
            }
        } else if (token == XmlScanner::EndElement && inItem && r.name() == "si") {
            current.squeeze();
            if (!held.add(24 + stringCost(current)))
                return false;
            strings->append(current);
            inItem = false;
        }
    }
    return true;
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
            if (r.name() == "v") {
                value.clear();
                appendCut(value, r.readElementText());
            } else if (r.name() == "t") {
                appendCut(value, r.readElementText());
            }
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

// Reads the rows of a worksheet. A sheet past the limits on rows, cells or memory is read
// up to there, like one with an XML defect, so that no sheet exhausts memory.
QList<QStringList> readRowsOf(XmlScanner& r, const QStringList& shared, HeldMemory& held, bool* cutShort)
{
    *cutShort = false;
    QList<QStringList> rows;
    ShortTexts shortTexts;
    QStringList current;
    qint64 rowsSeen = 0;
    qint64 cellsKept = 0;
    qint64 currentCost = 0; // the heap blocks of the open row's texts
    bool inRow = false;
    bool rowHasCell = false;
    const auto dropCurrent = [&] {
        cellsKept -= current.size();
        held.bytes -= currentCost;
        currentCost = 0;
        current.clear();
    };
    while (!r.atEnd()) {
        const auto token = r.next();
        if (token == XmlScanner::StartElement) {
            if (r.name() == "row") {
                // Rows past the format's last one are no rows of the sheet.
                if (++rowsSeen > XlsxReader::kMaxRows)
                    break;
                if (inRow)
                    dropCurrent();
                inRow = true;
                rowHasCell = false;
            } else if (r.name() == "c") {
                const QByteArrayView reference = r.rawAttribute("r");
                const int column = reference.contains('&') ? columnIndex(r.attribute("r")) : columnIndex(reference);
                const QByteArrayView type = r.rawAttribute("t");
                const bool sharedType = type.contains('&') ? r.attribute("t") == u"s" : type == "s";
                QString value = readCellValue(r);
                const QString* sharedText = nullptr; // the table's text the value shares
                if (sharedType) {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    if (ok && index >= 0 && index < shared.size()) {
                        sharedText = &shared.at(index);
                        value = *sharedText;
                    }
                }
                if (!inRow || column < 0 || column >= XlsxReader::kMaxColumns)
                    continue;
                rowHasCell = true;
                value = std::move(value).trimmed();
                // An empty cell past the row's last text is no cell worth room.
                if (column >= current.size()) {
                    if (value.isEmpty())
                        continue;
                    cellsKept += column + 1 - current.size();
                    if (cellsKept > XlsxReader::kMaxCells) {
                        *cutShort = true;
                        break;
                    }
                    current.resize(column + 1);
                }
                // A shared string is kept once, however many cells show it; a text of the cell's
                // own costs its room unless it is a recurring short one.
                if (!(sharedText && value.constData() == sharedText->constData())) {
                    value.squeeze();
                    value = shortTexts.kept(std::move(value), held);
                }
                if (value.isDetached()) {
                    const qint64 cost = stringCost(value);
                    currentCost += cost;
                    if (!held.add(cost)) {
                        *cutShort = true;
                        break;
                    }
                }
                current[column] = std::move(value);
            }
        } else if (token == XmlScanner::EndElement && inRow && r.name() == "row") {
            const qsizetype width = current.size();
            if (rowHasCell && hasText(current)) {
                current.squeeze();
                // The row's own list, and its place in the list of rows (which grows by doubling).
                if (!held.add(heapBlock(16 + 24 * current.capacity()) + 48)) {
                    *cutShort = true;
                    break;
                }
                rows.append(std::move(current));
                current = QStringList();
                currentCost = 0;
            } else {
                dropCurrent();
            }
            current.reserve(width); // the next row is likely as wide
            inRow = false;
        }
    }
    return rows;
}

int headerScore(const QStringList& row)
{
    // "公司" counts once per row: a customer row names its company in more than one cell (the
    // name, a folder named after it) and would otherwise outscore the header above it.
    int score = 0;
    bool company = false;
    for (const QString& text : row) {
        if (!company && text.contains(QStringLiteral("公司"))) {
            company = true;
            score += 100;
        }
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
// hasData tells whether a part of that name holds anything.
template <typename Parts, typename HasData>
QString chooseWorksheet(const Parts& parts, const HasData& hasData)
{
    const QString first = QStringLiteral("xl/worksheets/sheet1.xml");
    const auto sheet1 = parts.constFind(first);
    if (sheet1 != parts.cend() && hasData(sheet1.value()))
        return first;

    const QString prefix = QStringLiteral("xl/worksheets/sheet");
    const QString suffix = QStringLiteral(".xml");
    QString bestName;
    qint64 bestNumber = -1;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString& name = it.key();
        if (!hasData(it.value()) || !name.startsWith(prefix) || !name.endsWith(suffix)
            || name.size() < prefix.size() + suffix.size())
            continue;
        bool numeric = false;
        const qint64 number = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toLongLong(&numeric);
        const qint64 key = numeric ? number : std::numeric_limits<qint64>::max();
        if (bestName.isEmpty() || key < bestNumber || (key == bestNumber && name < bestName)) {
            bestName = name;
            bestNumber = key;
        }
    }
    return bestName;
}

// The rows become the table: the header is the best-scoring of the first rows, the earliest
// winning a tie.
bool finishTable(QList<QStringList> rows, bool cutShort, SheetTable* out, QString* error)
{
    if (rows.isEmpty()) {
        setError(error, QStringLiteral("工作表为空"));
        return false;
    }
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
    out->cutShort = cutShort;
    return true;
}

// A member read piece by piece as the scanner asks.
XmlScanner::Source piecesOf(ZipMemberReader& reader)
{
    return [&reader] { return reader.read(); };
}

const QString kSharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
const QString kTooLarge = QStringLiteral("工作簿过大，无法读取");

} // namespace

bool XlsxReader::readRows(const QString& path, SheetTable* out, QString* error)
{
    if (!out) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    *out = SheetTable();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法打开文件"));
        return false;
    }
    const QByteArray package = file.readAll();
    file.close();
    return readRowsFromPackage(package, out, error);
}

bool XlsxReader::readRowsFromPackage(const QByteArray& package, SheetTable* out, QString* error)
{
    if (!out) {
        setError(error, QStringLiteral("输出为空"));
        return false;
    }
    *out = SheetTable();
    QList<ZipMember> list;
    if (!ZipArchive::listMembers(package, &list, error))
        return false;
    // A later member of the same name replaces an earlier one.
    QHash<QString, ZipMember> members;
    for (const ZipMember& member : list)
        members.insert(member.path, member);
    list.clear();

    // Only the parts the sheet is read from are inflated, each piece by piece as it is read;
    // pictures and the like stay packed.
    const QString sheetName = chooseWorksheet(members, [](const ZipMember& m) {
        return (m.method == 0 ? m.compressedSize : m.uncompressedSize) > 0;
    });
    const auto sharedMember = members.constFind(kSharedStringsPart);
    std::unique_ptr<ZipMemberReader> sharedReader;
    if (sharedMember != members.cend()) {
        sharedReader = std::make_unique<ZipMemberReader>(package, sharedMember.value());
        if (sharedReader->failed()) {
            setError(error, sharedReader->error());
            return false;
        }
    }
    if (sheetName.isEmpty()) {
        setError(error, QStringLiteral("未找到工作表"));
        return false;
    }
    ZipMemberReader sheetReader(package, members.value(sheetName));
    if (sheetReader.failed()) {
        setError(error, sheetReader.error());
        return false;
    }

    HeldMemory held;
    QStringList shared;
    if (sharedReader) {
        XmlScanner scanner(piecesOf(*sharedReader));
        if (!readSharedStrings(scanner, &shared, held)) {
            setError(error, kTooLarge);
            return false;
        }
        if (sharedReader->failed()) {
            setError(error, sharedReader->error());
            return false;
        }
        sharedReader.reset();
    }
    XmlScanner scanner(piecesOf(sheetReader));
    bool cutShort = false;
    QList<QStringList> rows = readRowsOf(scanner, shared, held, &cutShort);
    if (sheetReader.failed()) {
        setError(error, sheetReader.error());
        return false;
    }
    return finishTable(std::move(rows), cutShort, out, error);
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

    HeldMemory held;
    QStringList shared;
    const auto sharedPart = parts.constFind(kSharedStringsPart);
    if (sharedPart != parts.cend()) {
        XmlScanner scanner(*sharedPart);
        if (!readSharedStrings(scanner, &shared, held)) {
            setError(error, kTooLarge);
            return false;
        }
    }

    const QString sheetName = chooseWorksheet(parts, [](const QByteArray& data) { return !data.isEmpty(); });
    if (sheetName.isEmpty()) {
        setError(error, QStringLiteral("未找到工作表"));
        return false;
    }
    XmlScanner scanner(parts.value(sheetName));
    bool cutShort = false;
    QList<QStringList> rows = readRowsOf(scanner, shared, held, &cutShort);
    return finishTable(std::move(rows), cutShort, out, error);
}

} // namespace tavrin
