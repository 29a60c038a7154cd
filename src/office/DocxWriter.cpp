/*
 * Builds a small Word package in memory and stores it as a ZIP. The path overload lets
 * writeFileSafely supply the device and passes it to the device overload, which turns the title
 * and fields into paragraphs through paragraphXml, wraps them in the document part and hands four
 * parts to ZipArchive. Escaping happens only in paragraphXml, so callers pass plain text.
 */
#include "office/DocxWriter.h"

#include "common/SafeFileWriter.h"

#include "office/OfficeXml.h"
#include "office/XmlEscape.h"
#include "office/ZipArchive.h"

namespace tavrin {

namespace {

constexpr char kWordMainNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

} // namespace

QString DocxWriter::paragraphXml(const QString& text, bool bold, bool centred)
{
    // Bold always goes with the title size: 14 pt, else 10.5 pt (half-points).
    const QString size = bold ? QStringLiteral("28") : QStringLiteral("21");
    QString xml = QStringLiteral("<w:p><w:pPr>");
    if (centred)
        xml += QStringLiteral("<w:jc w:val=\"center\"/>");
    // Run properties in the order the schema fixes (fonts, bold, sizes): word processors
    // that check the order report a document with another one as damaged.
    xml += QStringLiteral("</w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/>");
    if (bold)
        xml += QStringLiteral("<w:b/>");
    // arg fills both %1 places with the same size, 28 or 21. It runs on this literal before the
    // text is appended, so a "%1" typed in a field stays as it is.
    xml += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/></w:rPr><w:t xml:space=\"preserve\">").arg(size);
    xml += xmlEscape(text);
    xml += QStringLiteral("</w:t></w:r></w:p>");
    return xml;
}

bool DocxWriter::writeDocument(const QString& path, const QString& title,
                               const QList<QPair<QString, QString>>& fields, QString* error)
{
    if (writeFileSafely(path, [&](QIODevice& device) { return writeDocument(device, title, fields, error); }))
        return true;
    if (error)
        *error = QStringLiteral("无法写入文件");
    return false;
}

bool DocxWriter::writeDocument(QIODevice& device, const QString& title,
                               const QList<QPair<QString, QString>>& fields, QString* error)
{
    QString body = paragraphXml(title.isEmpty() ? QStringLiteral("文档") : title, true, true);
    body += paragraphXml(QString(), false, false);
    for (const auto& field : fields)
        body += paragraphXml(field.first + QStringLiteral("：") + field.second, false, false);

    QByteArray document(office_xml::kDeclaration);
    document += QByteArray("<w:document xmlns:w=\"") + kWordMainNs + "\"><w:body>";
    document += body.toUtf8();
    // The section properties must be the last child of the body. Sizes are in twentieths of a
    // point: 1134 / 1440 inch is 2 cm, 11906 is 21 cm.
    document += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\"/></w:sectPr>"
                "</w:body></w:document>";

    QByteArray documentRels(office_xml::kDeclaration);
    documentRels += QByteArray("<Relationships xmlns=\"") + office_xml::kRelationshipsNs + "\"/>";

    // Part names in the content types start with a slash, ZIP paths do not; both spellings must
    // change together if the document part moves.
    const QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"),
         office_xml::contentTypes("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")},
        {QStringLiteral("_rels/.rels"), office_xml::packageRels("word/document.xml")},
        {QStringLiteral("word/document.xml"), document},
        {QStringLiteral("word/_rels/document.xml.rels"), documentRels},
    };
    return ZipArchive::writeStored(device, entries, error);
}

} // namespace tavrin
