/*
 * Turns sheets of text cells into an xlsx package, either from tables or from sheet XML the caller
 * has already built. Tables first become one UTF-8 sheet part each, large ones in slices of rows;
 * both routes then meet in writeParts, which builds the workbook, relationship and content type
 * parts around them and hands the entries to ZipArchive. The overloads that take a path run the
 * device overloads through writeFileSafely. Nothing is kept between calls: what ties the parts of
 * a package together is the index of each sheet, from which its ids, file name and default tab
 * name come.
 */
#include "office/XlsxWriter.h"

#include "common/SafeFileWriter.h"

#include "office/OfficeXml.h"
#include "office/ParallelSlices.h"
#include "office/XlsxSheetXml.h"
#include "office/XmlEscape.h"
#include "office/ZipArchive.h"

#include <vector>

namespace tavrin {

namespace {

constexpr char kSheetMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kOfficeRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kWorksheetRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
// Excel's limit for a tab name, counted here in UTF-16 units.
constexpr int kMaxSheetNameLength = 31;
constexpr qsizetype kRowsPerSlice = 8192;

// Room for a slice of rows, guessed from a sample of them, so that a large sheet is not
// copied again and again while it grows.
qsizetype estimatedSize(const QList<QStringList>& rows, qsizetype from, qsizetype to)
{
    // Only the first 64 rows of the slice are measured, so the result is a reservation hint and
    // never a bound: longer rows further down just make the buffer grow.
    const qsizetype sample = qMin<qsizetype>(to - from, 64);
    if (sample <= 0)
        return 0;
    qsizetype sampled = 0;
    for (qsizetype i = from; i < from + sample; ++i) {
        sampled += 24;
        for (const QString& cell : rows[i])
            sampled += 48 + cell.size() * 3;
    }
    // Dividing before multiplying gives a whole number of bytes per row. Rows of two cells with 10
    // characters each count 24 + 2 * (48 + 30) = 180, so 8192 of them reserve 180 * 8192 + 64 =
    // 1474624 bytes.
    return sampled / sample * (to - from) + 64;
}

} // namespace

// Trims first, so a name of blanks alone also falls back to "Sheet" and its position. Every
// replacement is one unit for one unit, so the length checked at the end is that of the trimmed
// name.
QString XlsxWriter::shownSheetName(const QString& name, int position)
{
    QString shown = name.trimmed();
    if (shown.isEmpty())
        return QStringLiteral("Sheet%1").arg(position);
    shown.replace(QLatin1Char('/'), QLatin1Char('-'));
    shown.replace(QLatin1Char('\\'), QLatin1Char('-'));
    // Spreadsheet programs refuse a workbook whose sheet name holds any of these.
    for (QChar& ch : shown) {
        if (ch == u':' || ch == u'?' || ch == u'*' || ch == u'[' || ch == u']')
            ch = QLatin1Char('_');
    }
    if (shown.size() > kMaxSheetNameLength) {
        // With a high surrogate at index 30 the cut falls to 30 units, because its low half at
        // index 31 would be lost.
        int keep = kMaxSheetNameLength;
        if (shown.at(keep - 1).isHighSurrogate())
            --keep; // never cut a character in half
        shown.truncate(keep);
    }
    return shown;
}

QByteArray XlsxWriter::sheetXmlUtf8(const SheetTable& sheet)
{
    // The header takes row 1 when there is one, so data starts at row 2, otherwise at row 1.
    const qint64 firstDataRow = sheet.headers.isEmpty() ? 1 : 2;
    XlsxSheetXml xml;
    if (!sheet.headers.isEmpty())
        xml.addRow(sheet.headers);

    // A large export is built in slices of rows on several threads and joined in order;
    // the result is the same text a single pass gives.
    const qsizetype rowCount = sheet.rows.size();
    // Fewer than 16384 rows are built as a single slice through the same code.
    const int slices = rowCount >= kRowsPerSlice * 2 ? sliceCount(rowCount, kRowsPerSlice) : 1;
    std::vector<XlsxSheetXml> parts;
    parts.reserve(size_t(slices));
    // Each part is told the number of its first row, since it cannot see the rows before it. The
    // formula must match the one for "from" below: 20000 rows with a header in 2 slices start at
    // rows 2 and 10002.
    for (int slice = 0; slice < slices; ++slice)
        parts.emplace_back(XlsxSheetXml::RowsOnly, firstDataRow + rowCount * slice / slices);
    // Each call reads the shared rows and writes only its own element of parts, which is what lets
    // the calls overlap without a lock. The vector must have its final size before this starts.
    runSlices(slices, [&](int slice) {
        const qsizetype from = rowCount * slice / slices;
        // The end of one slice is computed like the start of the next, so rounding leaves no gap
        // and no overlap.
        const qsizetype to = rowCount * (slice + 1) / slices;
        XlsxSheetXml& part = parts[size_t(slice)];
        part.reserve(estimatedSize(sheet.rows, from, to));
        for (qsizetype i = from; i < to; ++i)
            part.addRow(sheet.rows[i]);
    });

    qsizetype total = xml.size() + 32;
    for (const XlsxSheetXml& part : parts)
        total += part.size();
    xml.reserve(total);
    // Joined only after all slices are built, in index order, which keeps the row numbers rising.
    for (XlsxSheetXml& part : parts)
        xml.append(part);
    return xml.take();
}

QString XlsxWriter::writeSheetXml(const SheetTable& sheet)
{
    return QString::fromUtf8(sheetXmlUtf8(sheet));
}

bool XlsxWriter::writeWorkbook(const QString& path, const QList<SheetTable>& sheets, QString* error)
{
    // Checked before writeFileSafely is called, so an empty list never gets as far as the target
    // path.
    if (sheets.isEmpty()) {
        if (error)
            *error = QStringLiteral("无工作表");
        return false;
    }
    if (writeFileSafely(path, [&](QIODevice& device) { return writeWorkbook(device, sheets, error); }))
        return true;
    // This general message replaces whatever the device overload put in error.
    if (error)
        *error = QStringLiteral("无法写入文件");
    return false;
}

bool XlsxWriter::writeWorkbook(QIODevice& device, const QList<SheetTable>& sheets, QString* error)
{
    QStringList names;
    QList<QByteArray> parts;
    // Names and parts are filled in step, as writeParts pairs them by index.
    for (const SheetTable& sheet : sheets) {
        names << sheet.name;
        parts << sheetXmlUtf8(sheet);
    }
    return writeParts(device, names, parts, false, error);
}

bool XlsxWriter::writeWorkbook(const QString& path, const QStringList& names, const QList<QByteArray>& parts,
                               QString* error)
{
    if (names.isEmpty()) {
        if (error)
            *error = QStringLiteral("无工作表");
        return false;
    }
    if (writeFileSafely(path, [&](QIODevice& device) { return writeWorkbook(device, names, parts, error); }))
        return true;
    if (error)
        *error = QStringLiteral("无法写入文件");
    return false;
}

bool XlsxWriter::writeWorkbook(QIODevice& device, const QStringList& names, const QList<QByteArray>& parts,
                               QString* error)
{
    return writeParts(device, names, parts, true, error);
}

// Common end of both routes; deflated chooses only how the finished entries are packed. Names and
// parts must be equally long, and at least one sheet is required.
bool XlsxWriter::writeParts(QIODevice& device, const QStringList& names, const QList<QByteArray>& parts, bool deflated,
                            QString* error)
{
    if (names.isEmpty() || names.size() != parts.size()) {
        if (error)
            *error = QStringLiteral("无工作表");
        return false;
    }

    QByteArray overrides = "<Override PartName=\"/xl/workbook.xml\" "
                           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    QByteArray workbook(office_xml::kDeclaration);
    workbook += QByteArray("<workbook xmlns=\"") + kSheetMainNs + "\" xmlns:r=\"" + kOfficeRelNs + "\"><sheets>";
    QByteArray workbookRels(office_xml::kDeclaration);
    workbookRels += QByteArray("<Relationships xmlns=\"") + office_xml::kRelationshipsNs + "\">";

    for (qsizetype i = 0; i < names.size(); ++i) {
        // The 1-based number is used everywhere for the same sheet: for the second one, sheetId 2
        // and rId2 in the workbook, rId2 pointing to worksheets/sheet2.xml in the relationships,
        // and the entry xl/worksheets/sheet2.xml. Changing one place alone breaks the link.
        const QByteArray n = QByteArray::number(i + 1);
        overrides += "<Override PartName=\"/xl/worksheets/sheet" + n
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        workbook += "<sheet name=\"";
        // Shortened first and escaped after, so an entity neither counts towards the 31 units nor
        // gets cut.
        appendXmlEscapedUtf8(workbook, shownSheetName(names[i], int(i) + 1));
        workbook += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kWorksheetRel + "\" Target=\"worksheets/sheet"
            + n + ".xml\"/>";
    }
    workbook += "</sheets></workbook>";
    workbookRels += "</Relationships>";

    QList<ZipEntry> entries;
    // Four fixed entries come before the sheets.
    entries.reserve(4 + names.size());
    entries.append({QStringLiteral("[Content_Types].xml"), office_xml::contentTypes(overrides)});
    entries.append({QStringLiteral("_rels/.rels"), office_xml::packageRels("xl/workbook.xml")});
    entries.append({QStringLiteral("xl/workbook.xml"), workbook});
    entries.append({QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels});
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), parts[i]});
    return deflated ? ZipArchive::writeDeflated(device, entries, error) : ZipArchive::writeStored(device, entries, error);
}

// Builds a two-column table and takes the table route; with no fields the sheet holds just its
// header row.
bool XlsxWriter::writeFieldSheet(const QString& path, const QString& sheetName,
                                 const QList<QPair<QString, QString>>& fields, QString* error)
{
    SheetTable sheet;
    sheet.name = sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName;
    sheet.headers = {QStringLiteral("字段"), QStringLiteral("内容")};
    for (const auto& field : fields)
        sheet.rows.append({field.first, field.second});
    return writeWorkbook(path, {sheet}, error);
}

} // namespace tavrin
