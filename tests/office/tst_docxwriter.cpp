/*
 * Checks the documents of DocxWriter from two sides: the exact XML and package parts, and what
 * python-docx as an independent reader finds in the file. For the second,
 * pythonDocxReadsDocument() writes a temporary file, runs the script in kDocxDump on it through
 * runPythonJson() and compares the returned JSON paragraph by paragraph. The layout expected there
 * is a title, an empty paragraph and then one paragraph for each field. These cases need a python3
 * that has python-docx installed.
 */
#include "office/DocxWriter.h"
#include "office/ZipArchive.h"
#include "office/OfficeTestSupport.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::test;

using Fields = QList<QPair<QString, QString>>;

namespace {

// Paragraphs as python-docx sees them: text, alignment, and per run bold, size in
// half-points and the two font slots.
const char kDocxDump[] = R"(
import json, sys
import docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
out = []
for p in d.paragraphs:
    runs = []
    for r in p.runs:
        fonts = r._element.rPr.find(qn('w:rFonts'))
        runs.append({'bold': bool(r.bold), 'size': int(r.font.size.pt * 2),
                     'ascii': fonts.get(qn('w:ascii')), 'eastAsia': fonts.get(qn('w:eastAsia'))})
    out.append({'text': p.text, 'centred': p.alignment is not None and int(p.alignment) == 1, 'runs': runs})
s = d.sections[0]
print(json.dumps({'paragraphs': out, 'page': [s.page_width.twips, s.page_height.twips,
                  s.top_margin.twips, s.right_margin.twips, s.bottom_margin.twips, s.left_margin.twips]}))
)";

} // namespace

class DocxWriterTest : public QObject
{
    Q_OBJECT
private slots:
    void paragraphXml_data();
    void paragraphXml();
    void pythonDocxReadsDocument_data();
    void pythonDocxReadsDocument();
    void packageParts();
    void unwritablePathIsReported();
};

void DocxWriterTest::paragraphXml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QString>("expected");
    // 28 half-points are 14 pt, the size of a bold paragraph. The children of w:rPr stand in the
    // order the schema fixes: fonts, bold, then the sizes.
    QTest::newRow("title") << QStringLiteral("工单") << true << true
                           << QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr>"
                                             "<w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/><w:b/><w:sz w:val=\"28\"/>"
                                             "<w:szCs w:val=\"28\"/></w:rPr><w:t xml:space=\"preserve\">工单</w:t></w:r></w:p>");
    // The empty w:pPr and w:t are written out and not left away. 21 half-points are 10.5 pt.
    QTest::newRow("empty line keeps size 21 and an empty text")
        << QString() << false << false
        << QStringLiteral("<w:p><w:pPr></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/>"
                          "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r></w:p>");
}

void DocxWriterTest::paragraphXml()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, centred);
    QFETCH(QString, expected);
    // Compared as plain text, so the order of elements and attributes counts too, which a parsed
    // comparison could hide.
    QCOMPARE(DocxWriter::paragraphXml(text, bold, centred), expected);
}

void DocxWriterTest::pythonDocxReadsDocument_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QStringList>("expected"); // paragraph texts

    // An empty title is replaced by 文档, and the empty paragraph after the title is there even
    // without fields, so two paragraphs are the least a document has.
    QTest::newRow("empty title, no fields") << QString() << Fields{}
                                            << QStringList{QStringLiteral("文档"), QString()};
    // "%1" and "%2" catch text put together by chained arg() calls, which would fill in markers
    // that came with an earlier value. The angle brackets and "&" test the escaping. Name and
    // value are joined by a full-width colon.
    QTest::newRow("fields with specials and placeholders")
        << QStringLiteral("模具订单 <A&B>")
        << Fields{{QStringLiteral("客户%2"), QStringLiteral("值%1")},
                                          {QStringLiteral("备注"), QStringLiteral("say \"hi\" & 第一行\n第二行")}}
        << QStringList{QStringLiteral("模具订单 <A&B>"), QString(), QStringLiteral("客户%2：值%1"),
                       QStringLiteral("备注：say \"hi\" & 第一行\n第二行")};
}

void DocxWriterTest::pythonDocxReadsDocument()
{
    QFETCH(QString, title);
    QFETCH(Fields, fields);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.docx"));
    QString error;
    QVERIFY2(DocxWriter::writeDocument(file, title, fields, &error), qPrintable(error));

    QString failure;
    const QJsonObject dump = runPythonJson(QString::fromUtf8(kDocxDump), {file}, &failure).object();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QJsonArray paragraphs = dump.value("paragraphs").toArray();
    // Has to hold before the loop, which uses the same index for `expected`.
    QCOMPARE(paragraphs.size(), expected.size());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QJsonObject p = paragraphs.at(i).toObject();
        QCOMPARE(p.value("text").toString(), expected[i]);
        // Index 0 is the title: it alone is centred, bold and of size 28, while every later
        // paragraph is plain and of size 21.
        QCOMPARE(p.value("centred").toBool(), i == 0);
        const QJsonArray runs = p.value("runs").toArray();
        QCOMPARE(runs.size(), 1); // a line break stays inside the one text element
        const QJsonObject run = runs.at(0).toObject();
        QCOMPARE(run.value("bold").toBool(), i == 0);
        QCOMPARE(run.value("size").toInt(), i == 0 ? 28 : 21);
        QCOMPARE(run.value("ascii").toString(), QStringLiteral("SimSun"));
        QCOMPARE(run.value("eastAsia").toString(), QStringLiteral("SimSun"));
    }
    // Twips, 1440 to the inch: 11906 by 16838 is A4 (210 by 297 mm), and each margin of 1134 is 2
    // cm.
    QCOMPARE(dump.value("page").toArray(), (QJsonArray{11906, 16838, 1134, 1134, 1134, 1134}));
}

void DocxWriterTest::packageParts()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.docx"));
    QVERIFY(DocxWriter::writeDocument(file, QStringLiteral("t"), {{QStringLiteral("a"), QStringLiteral("b\nc")}}));
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(file, &entries));
    QStringList names;
    for (const ZipEntry& e : entries)
        names << e.path;
    // The order is part of the check, and the lines below rely on it: entries[2] is the document
    // and entries[3] its relationships.
    QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels"}));
    // EF BC 9A is the full-width colon in UTF-8. The literal is split after it because a hex
    // escape takes in every hex digit that follows, and the "b" would become part of it.
    QVERIFY(entries[2].data.contains("<w:t xml:space=\"preserve\">a\xEF\xBC\x9A" "b\nc</w:t>"));
    QVERIFY(!entries[2].data.contains("<w:br"));
    // The document refers to no other part, so its list of relationships is one empty element.
    // endsWith() leaves open what stands before it.
    QVERIFY(entries[3].data.endsWith("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"));
}

void DocxWriterTest::unwritablePathIsReported()
{
    QTemporaryDir dir;
    QString error;
    // The writer does not create the missing directory, so the file cannot be opened. Unlike a
    // write-protected file, this fails for root as well.
    QVERIFY(!DocxWriter::writeDocument(dir.filePath(QStringLiteral("missing/d.docx")), QString(), {}, &error));
    // The message is the same as for a device that fails in the middle of a write.
    QCOMPARE(error, QStringLiteral("无法写入文件"));
}

TAVRIN_TEST_MAIN(DocxWriterTest)
#include "tst_docxwriter.moc"
