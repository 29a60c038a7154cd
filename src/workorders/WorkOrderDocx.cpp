/*
 * Builds a Word document for a work order as XML text and hands its four parts to
 * ZipArchive::writeStored. documentXml puts the page together from top to bottom, using small
 * helpers that turn text into runs and runs into paragraphs. Field texts reach the page through
 * docxRun, which escapes them, so parameters named runs expect finished XML while those named
 * text, label or value expect raw text. An empty field prints as a gap of wide spaces, underlined
 * in most places, so the form keeps its shape.
 */
#include "workorders/WorkOrderDocx.h"

#include "office/XmlEscape.h"
#include "office/ZipArchive.h"
#include "workorders/WorkOrderItems.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavrin {

namespace {

const QString kXmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kContentTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kRelationshipsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kOfficeDocumentRel =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
// Word counts font sizes in half points, so 21 is 10.5 pt.
constexpr int kBodySize = 21;

// U+3000 is the ideographic space, as wide as a Chinese character. At least one is returned even
// for a count of zero, so an underlined gap does not vanish.
QString fill(int count)
{
    return QString(std::max(count, 1), QChar(0x3000));
}

// The count sets the width of the gap for a blank value; a real value is trimmed but neither
// padded nor cut to it.
QString valueOrFill(const QString& value, int count)
{
    const QString t = value.trimmed();
    return t.isEmpty() ? fill(count) : t;
}

QString plain(const QString& text)
{
    return docxRun(text, false, false, kBodySize);
}

QString underlined(const QString& text, bool bold = false)
{
    return docxRun(text, bold, true, kBodySize);
}

// Ordinary spaces between fields on one line. Unlike fill there is no minimum, so zero gives an
// empty run.
QString blanks(int count)
{
    return plain(QString(count, QLatin1Char(' ')));
}

// The runs go in with the last arg() call, so a "%1" inside a user's text is not taken for a
// placeholder.
QString rightParagraph(const QString& runs, int spacingAfter)
{
    return QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"%1\"/><w:jc w:val=\"right\"/></w:pPr>%2</w:p>")
        .arg(spacingAfter)
        .arg(runs);
}

QString requirementsParagraph(const WorkOrder& w)
{
    // The value is a pointer into the work order, so the table copies no text and must not outlive
    // the order passed in.
    struct Segment
    {
        const char* label;
        const QString* value;
        int fill;
        bool bold;
    };
    // Listed in print order. The number is the gap width for an empty value, and the leading space
    // in a label parts it from the value before.
    const Segment segments[] = {
        {"以下是对于压片机的要求:片型", &w.tablet_shape, 4, false},
        {" 直径", &w.diameter, 3, false},
        {" 厚度", &w.thickness, 3, false},
        {" 加料模式", &w.feed_mode, 8, true},
        {" 转盘转速", &w.turret_speed, 6, false},
        {" 模具尺寸 ：上冲", &w.punch_upper, 6, false},
        {" 下冲", &w.punch_lower, 6, false},
        {" 中模", &w.die_middle, 6, false},
        {" 原料名称", &w.material_name, 5, false},
        {" 有无预压", &w.has_prepress, 2, true},
    };
    QString runs;
    // An empty diameter, for example, gives the plain label, one underlined space and then three
    // underlined wide spaces.
    for (const Segment& s : segments)
        runs += plain(QString::fromUtf8(s.label)) + underlined(QStringLiteral(" "))
            + underlined(valueOrFill(*s.value, s.fill), s.bold);
    // The last two fields stay out of the table because they are set differently: no underlined
    // space comes before the value, and the key-slot value sits inside brackets.
    runs += plain(QStringLiteral(" 辅机配备 ：")) + underlined(valueOrFill(w.auxiliary_equip, 2), true);
    runs += plain(QStringLiteral("  上冲盘线切割键槽  切（ ")) + underlined(valueOrFill(w.keyslot_cut, 1), true)
        + underlined(QStringLiteral(" ）不切（）"));
    return docxParagraph(runs, false, 80);
}

QString notesParagraphs(const QString& notes)
{
    // Blank notes add no paragraph at all, not even an empty one.
    const QString trimmed = notes.trimmed();
    if (trimmed.isEmpty())
        return QString();
    QString xml;
    // Word ignores a bare line feed inside a run as a line break, so each non-blank line becomes
    // its own paragraph. Trimming also removes the carriage return of Windows line ends.
    for (const QString& piece : trimmed.split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (line.isEmpty())
            continue;
        // The fifth numbered note is printed bold, with full-width or ASCII brackets; "(50)" does
        // not match.
        const bool bold = line.startsWith(QStringLiteral("（5）")) || line.startsWith(QStringLiteral("(5)"));
        xml += docxParagraph(docxRun(line, bold, false, kBodySize), false, 40);
    }
    return xml;
}

QString documentXml(const WorkOrder& w, const WorkOrderDocOptions& options)
{
    // The options start with the default brand, but a caller may have set a blank one, which would
    // leave the title without a name.
    QString brand = options.brandShortName.trimmed();
    if (brand.isEmpty())
        brand = defaultWorkOrderBrandShort();

    QString body;
    // Size 36 is 18 pt, and the spacing of 160 twentieths of a point leaves 8 pt below the title.
    body += docxParagraph(docxRun(QStringLiteral("%1工作单").arg(brand), true, false, 36), true, 160);
    body += docxParagraph(docxLabeledField(QStringLiteral("销售合同编号"), w.sales_contract_no, 12) + blanks(6)
                              + docxLabeledField(QStringLiteral("客户合同号"), w.customer_contract_no, 10)
                              + plain(QStringLiteral("  第 ")) + underlined(valueOrFill(w.sheet_no, 6))
                              + plain(QStringLiteral(" 号")),
                          false, 40);
    body += docxParagraph(docxLabeledField(QStringLiteral("任务下达日"), w.task_date, 10) + blanks(10)
                              + docxLabeledField(QStringLiteral("计划发货日"), w.plan_ship_date, 10) + blanks(11)
                              + docxLabeledField(QStringLiteral("实际发货日"), w.actual_ship_date, 8),
                          false, 120);
    body += docxItemsTable(parseWorkOrderItems(w.items_json));
    // An empty paragraph sets the table apart from the text that follows.
    body += docxParagraph(plain(QString()), false, 80);
    body += requirementsParagraph(w);
    body += docxParagraph(docxRun(QStringLiteral("主机主要配置要求："), true, false, kBodySize), false, 40);
    body += docxParagraph(underlined(valueOrFill(w.main_config, 1)), false, 120);
    body += notesParagraphs(w.notes_text);
    body += docxParagraph(plain(QString()), false, 200);
    body += rightParagraph(plain(QStringLiteral("业务联系人  ")) + underlined(valueOrFill(w.contact_person, 6)), 40);
    // Text that does not look like a date comes back trimmed but otherwise unchanged, so the gap
    // appears just for a blank date.
    const QString date = chineseDateText(w.doc_date);
    body += rightParagraph(plain(QStringLiteral("日期")) + plain(date.isEmpty() ? fill(10) : date), 0);

    // arg() applies to the opening tag alone, before the body is joined on, so percent signs in
    // the order's texts survive. The section properties must be the last child of the body. Sizes
    // are in twentieths of a point: the page is A4, with margins of about 14 mm at top and bottom
    // and 16 mm at the sides.
    return kXmlDeclaration + QStringLiteral("<w:document xmlns:w=\"%1\"><w:body>").arg(kWordNs) + body
        + QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                         "<w:pgMar w:top=\"794\" w:right=\"907\" w:bottom=\"794\" w:left=\"907\"/></w:sectPr>"
                         "</w:body></w:document>");
}

} // namespace

QString docxRun(const QString& text, bool bold, bool underline, int size)
{
    // Word wants the run properties in schema order: fonts, bold, size, underline.
    QString xml = QStringLiteral("<w:r><w:rPr><w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/>");
    if (bold)
        xml += QStringLiteral("<w:b/>");
    // szCs is the size for complex scripts; both take the same value, as the two %1 are filled by
    // one call.
    xml += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(size);
    if (underline)
        xml += QStringLiteral("<w:u w:val=\"single\"/>");
    // The preserve attribute matters here: the gaps and the underlined single spaces are runs made
    // of nothing but spaces.
    xml += QStringLiteral("</w:rPr><w:t xml:space=\"preserve\">") + xmlEscape(text) + QStringLiteral("</w:t></w:r>");
    return xml;
}

QString docxParagraph(const QString& runs, bool centred, int spacingAfter)
{
    // Spacing after is in twentieths of a point, so 40 is 2 pt. A line value of 276 with the auto
    // rule means 276/240, or 1.15 lines. The runs are appended after the arg() calls, which keeps
    // placeholders in user text untouched.
    return QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"%1\" w:line=\"276\" w:lineRule=\"auto\"/>%2</w:pPr>")
               .arg(spacingAfter)
               .arg(centred ? QStringLiteral("<w:jc w:val=\"center\"/>") : QString())
        + runs + QStringLiteral("</w:p>");
}

QString docxTableCell(const QString& text, bool bold, bool centred)
{
    // A table cell has to contain a paragraph for Word to accept it, so blank text still yields
    // one with an empty run.
    return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1200\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr>")
        + (centred ? QStringLiteral("<w:jc w:val=\"center\"/>") : QString()) + QStringLiteral("</w:pPr>")
        + docxRun(text, bold, false, kBodySize) + QStringLiteral("</w:p></w:tc>");
}

QString docxLabeledField(const QString& label, const QString& value, int width)
{
    // The width applies to the gap of an empty value; the single underlined space in front is
    // printed either way.
    return plain(label) + underlined(QStringLiteral(" ")) + underlined(valueOrFill(value, width));
}

QString docxItemsTable(const QList<WorkOrderItem>& items)
{
    // With type pct the width is in fiftieths of a percent, so 5000 is the full text width.
    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        xml += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>")
                   .arg(QLatin1String(side));
    xml += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>");
    // Seven grid columns, matching the seven headers and the seven cells written per item; a new
    // column has to be added in all three places.
    for (int width : {700, 1800, 800, 1200, 1200, 1000, 1800})
        xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(width);
    xml += QStringLiteral("</w:tblGrid><w:tr>");
    for (const char* header : {"序号", "机型名称", "数量", "电压/相位", "编号", "包装", "备注"})
        xml += docxTableCell(QString::fromUtf8(header), true, true);
    xml += QStringLiteral("</w:tr>");

    // Works on a copy so that an empty list can still print one row, with "1" in the first field
    // and the rest blank.
    QList<WorkOrderItem> rows = items;
    if (rows.isEmpty())
        rows.append(WorkOrderItem{QStringLiteral("1"), {}, {}, {}, {}, {}, {}});
    for (const WorkOrderItem& item : rows) {
        xml += QStringLiteral("<w:tr>");
        xml += docxTableCell(item.seq, false, true);
        xml += docxTableCell(item.model_name, false, false);
        xml += docxTableCell(item.quantity, false, true);
        // These four follow the header order for voltage, number, packing and remarks, and are
        // left-aligned like the model name.
        for (const QString* text : {&item.voltage, &item.serial_no, &item.packing, &item.remark})
            xml += docxTableCell(*text, false, false);
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

QString chineseDateText(const QString& text)
{
    // Dots, dashes, slashes or the Chinese signs may separate the parts, even mixed. The pattern
    // has no end anchor, so a time after the day is dropped: "2024-3-5 10:00" becomes
    // "2024年03月05日". Digits are matched by count, not checked against the calendar.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})[.\\-/年](\\d{1,2})[.\\-/月](\\d{1,2})"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = pattern.match(t);
    if (!m.hasMatch())
        return t;
    // Going through toInt and a width of 2 pads with a zero, so "3" and "03" print alike.
    return QStringLiteral("%1年%2月%3日")
        .arg(m.captured(1))
        .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
        .arg(m.captured(3).toInt(), 2, 10, QLatin1Char('0'));
}

bool writeWorkOrderDocx(const WorkOrder& order, const QString& path, const WorkOrderDocOptions& options,
                        QString* error)
{
    // The override path must match the archive name of the document part below, or Word cannot
    // tell what that part is.
    const QString contentTypes =
        kXmlDeclaration
        + QStringLiteral("<Types xmlns=\"%1\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>")
              .arg(kContentTypesNs);
    const QString packageRels =
        kXmlDeclaration
        + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2\" "
                         "Target=\"word/document.xml\"/></Relationships>")
              .arg(kRelationshipsNs, kOfficeDocumentRel);
    // The document refers to no images, styles or other parts, so its relationship list is empty.
    const QString documentRels = kXmlDeclaration + QStringLiteral("<Relationships xmlns=\"%1\"/>").arg(kRelationshipsNs);

    const QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), contentTypes.toUtf8()},
        {QStringLiteral("_rels/.rels"), packageRels.toUtf8()},
        {QStringLiteral("word/document.xml"), documentXml(order, options).toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"), documentRels.toUtf8()},
    };
    return ZipArchive::writeStored(path, entries, error);
}

} // namespace tavrin
