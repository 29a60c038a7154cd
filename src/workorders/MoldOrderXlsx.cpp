/*
 * Builds a one-sheet workbook for a mould order as XML text and hands its five parts to
 * ZipArchive::writeStored in one call. worksheetXml lays out the rows from the order's fields,
 * while xlsxRow, xlsxMergeCell and checkMark supply the pieces. The order of the row list, the
 * heights in rowHeight and the merge ranges all rely on the same row numbers, so adding or moving
 * a row means changing the three together. Cell text is escaped in xlsxRow, so callers pass it
 * raw.
 */
#include "workorders/MoldOrderXlsx.h"

#include "office/XmlEscape.h"
#include "office/ZipArchive.h"
#include "workorders/WorkOrderBrand.h"

namespace tavrin {

namespace {

const QString kXmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
const QString kSheetNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelationshipsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kOfficeRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QChar kTicked(0x00FE);
const QChar kOpen(0x00A8);

// Heights are in points, for sheet rows counted from 1. Row 11 holds the remarks and gets the most
// room.
int rowHeight(int row)
{
    switch (row) {
    case 1:
        return 28;
    case 11:
        return 48;
    case 12:
        return 26;
    default:
        return 22;
    }
}

// The two flags are independent, so both boxes can stay open, as capBox leaves them for an unknown
// mode.
QString pairBox(const QString& first, bool firstTicked, const QString& second, bool secondTicked)
{
    return first + QLatin1Char(' ') + (firstTicked ? kTicked : kOpen) + QStringLiteral("    ") + second
        + QLatin1Char(' ') + (secondTicked ? kTicked : kOpen);
}

QString speedBox(const QString& speedMode)
{
    // Whatever is not 高速 after trimming counts as low speed, so an order with an empty speed
    // prints with 低速 ticked.
    const bool high = speedMode.trimmed() == QStringLiteral("高速");
    return pairBox(QStringLiteral("高速"), high, QStringLiteral("低速"), !high);
}

QString capBox(const QString& capMode)
{
    // Unlike speedBox there is no fallback: with empty or other text neither cap is ticked.
    const QString cap = capMode.trimmed();
    return pairBox(QStringLiteral("厚帽"), cap == QStringLiteral("厚帽"), QStringLiteral("薄帽"),
                   cap == QStringLiteral("薄帽"));
}

QString worksheetXml(const MoldOrder& m, const QString& companyTitle)
{
    // A blank title, spaces included, gives way to the default company name; the result ends up in
    // row 12.
    QString company = companyTitle.trimmed();
    if (company.isEmpty())
        company = defaultWorkOrderCompanyFull();
    // Filler for cells that stay blank or lie inside a merged range, where a spreadsheet shows
    // just the top-left cell. It keeps each row at five entries, so later texts stay in their
    // columns.
    const QString e;
    // An entry's index plus one is its sheet row: the remarks at index 10 become row 11, which
    // must agree with rowHeight and the merge ranges below.
    const QList<QStringList> rows{
        {QStringLiteral("模具业务联系单（工作单）"), e, e, e, QStringLiteral("片型图（粘贴区）")},
        {QStringLiteral("模具订单号："), m.mold_order_no, e, e, e},
        {QStringLiteral("客户单位"), m.customer_unit, QStringLiteral("业务经理"), m.sales_manager, e},
        {QStringLiteral("机型"), m.machine_model, QStringLiteral("品牌：") + m.brand_name.trimmed(),
         QStringLiteral("出厂日期：") + m.factory_date.trimmed(), e},
        {QStringLiteral("规格/数量"), m.spec_qty, e, e, e},
        {QStringLiteral("样片"), checkMark(m.has_sample_tablet), QStringLiteral("片型图"), checkMark(m.has_tablet_drawing), e},
        {QStringLiteral("样冲"), checkMark(m.has_sample_punch), QStringLiteral("圆冲带键"), checkMark(m.round_punch_keyed), e},
        {QStringLiteral("表面镀铬"), checkMark(m.chrome_plated), QStringLiteral("圆冲上下带键"),
         checkMark(m.round_punch_ul_keyed), e},
        {QStringLiteral("材质"), m.material, e, speedBox(m.speed_mode), e},
        {QStringLiteral("交货期"), m.delivery_date, e, capBox(m.cap_mode), e},
        {QStringLiteral("备注 不得修改"), m.remarks, e, e, e},
        {QStringLiteral("此单跟整机工作单走，有模具必填。图纸即法律以图为准！      ") + company, e, e, e, e},
    };

    QString xml = kXmlDeclaration + QStringLiteral("<worksheet xmlns=\"%1\">").arg(kSheetNs);
    xml += QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><cols>");
    int column = 1;
    // arg() fills both %1 places with the same number, so each element covers a single column: the
    // third pass writes min 3, max 3, width 14.
    for (int width : {12, 18, 14, 20, 22}) {
        xml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(column).arg(width);
        ++column;
    }
    xml += QStringLiteral("</cols><sheetData>");
    for (int r = 0; r < rows.size(); ++r)
        xml += xlsxRow(r + 1, rows.at(r), r == 0 ? 0 : -1);
    // The count is a literal and must change together with the list below. Ranges may not overlap,
    // which is why the row 1 and row 12 merges stop at D: column E is one merged block from E1 to
    // E12.
    xml += QStringLiteral("</sheetData><mergeCells count=\"8\">");
    for (const char* range : {"A1:D1", "B2:C2", "B5:D5", "B9:C9", "B10:C10", "B11:D11", "A12:D12", "E1:E12"})
        xml += xlsxMergeCell(QLatin1String(range));
    // The schema fixes the order of these elements after the sheet data, so a new one has to go
    // into its proper place. Paper size 9 is A4.
    xml += QStringLiteral("</mergeCells>"
                          "<printOptions horizontalCentered=\"1\"/>"
                          "<pageMargins left=\"0.4\" right=\"0.4\" top=\"0.4\" bottom=\"0.4\" header=\"0.2\" footer=\"0.2\"/>"
                          "<pageSetup paperSize=\"9\" orientation=\"portrait\" fitToWidth=\"1\" fitToHeight=\"1\"/>"
                          "</worksheet>");
    return xml;
}

} // namespace

QString checkMark(bool value)
{
    // Both answers are printed and exactly one is ticked: true gives "是 þ      否 ¨", false swaps
    // the two marks.
    return QStringLiteral("是 ") + (value ? kTicked : kOpen) + QStringLiteral("      否 ") + (value ? kOpen : kTicked);
}

QString xlsxRow(int row, const QStringList& cells, int boldColumn)
{
    QString xml = QStringLiteral("<row r=\"%1\" ht=\"%2\" customHeight=\"1\">").arg(row).arg(rowHeight(row));
    // Entries past the fifth are dropped, so nothing lands beyond column E; a shorter list simply
    // writes fewer cells.
    for (int i = 0; i < cells.size() && i < 5; ++i) {
        // Index 1 in row 4 gives "B4". The letter arithmetic holds for single-letter columns,
        // which the limit of five guarantees.
        const QString ref = QChar(QLatin1Char('A').unicode() + i) + QString::number(row);
        const bool bold = i == boldColumn || (row == 1 && i == 0);
        // Without the preserve attribute a reader may strip spaces at the ends of the text.
        // Escaping happens here, once, so text escaped beforehand would show its entities.
        const QString text = QStringLiteral("<t xml:space=\"preserve\">") + xmlEscape(cells.at(i)) + QStringLiteral("</t>");
        // An inline string keeps the text in the cell itself, so the workbook needs no
        // shared-strings part. The reference is filled in before the text is appended, so a "%1"
        // typed by the user stays as it is.
        xml += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is>").arg(ref);
        // Bold is set on a rich-text run because the package has no styles part that a cell could
        // refer to.
        xml += bold ? QStringLiteral("<r><rPr><b/></rPr>") + text + QStringLiteral("</r>") : text;
        xml += QStringLiteral("</is></c>");
    }
    return xml + QStringLiteral("</row>");
}

QString xlsxMergeCell(const QString& range)
{
    return QStringLiteral("<mergeCell ref=\"%1\"/>").arg(range);
}

bool writeMoldOrderXlsx(const MoldOrder& order, const QString& path, const QString& companyTitle, QString* error)
{
    // Readers look up a part's type here by its path, so these part names must match the entry
    // names in the archive below.
    const QString contentTypes =
        kXmlDeclaration
        + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    // First link of the chain a reader follows: the package points to the workbook, whose own
    // relationships then point to the sheet.
    const QString packageRels =
        kXmlDeclaration
        + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/officeDocument\" "
                         "Target=\"xl/workbook.xml\"/></Relationships>")
              .arg(kRelationshipsNs, kOfficeRelNs);
    // The sheet's r:id must equal the Id in workbookRels; otherwise the workbook opens no sheet.
    const QString workbook =
        kXmlDeclaration
        + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
                         "<sheet name=\"模具单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
              .arg(kSheetNs, kOfficeRelNs);
    // The target is relative to the workbook's folder, so it resolves to xl/worksheets/sheet1.xml.
    const QString workbookRels =
        kXmlDeclaration
        + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/worksheet\" "
                         "Target=\"worksheets/sheet1.xml\"/></Relationships>")
              .arg(kRelationshipsNs, kOfficeRelNs);

    const QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), contentTypes.toUtf8()},
        {QStringLiteral("_rels/.rels"), packageRels.toUtf8()},
        {QStringLiteral("xl/workbook.xml"), workbook.toUtf8()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels.toUtf8()},
        {QStringLiteral("xl/worksheets/sheet1.xml"), worksheetXml(order, companyTitle).toUtf8()},
    };
    return ZipArchive::writeStored(path, entries, error);
}

} // namespace tavrin
