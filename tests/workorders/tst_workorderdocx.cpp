/*
 * Checks the work order document at three levels: the XML building blocks as exact text, the
 * stored package through ZipArchive, and the finished file as python-docx reads it. Most tests
 * fill a WorkOrder, let writeWorkOrderDocx save it in a temporary folder and compare paragraphs,
 * runs or table cells with the expected wording. Paragraphs are often found by position, counted
 * from the start or the end, so a new paragraph in the document shifts several expectations. The
 * readers need a Python with python-docx.
 */
#include "office/OfficeTestSupport.h"
#include "office/ZipArchive.h"
#include "support/TestMain.h"
#include "support/TestText.h"
#include "workorders/WorkOrderDocx.h"
#include "workorders/WorkOrderItems.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::S;

namespace {

// The ideographic space U+3000, as wide as a Chinese character; the document fills empty fields
// with it.
const QString kIdeo = QString(QChar(0x3000));

// The blank of an empty field, n characters wide.
QString ideo(int n)
{
    return QString(n, QChar(0x3000));
}

// Paragraph texts, bold runs and table rows of a document as python-docx reads them.
const char* kReadDocx =
    "import docx, json, sys\n"
    "d = docx.Document(sys.argv[1])\n"
    "out = {\"paragraphs\": [], \"bold\": [], \"underlined\": [], \"tables\": []}\n"
    "for p in d.paragraphs:\n"
    "    out[\"paragraphs\"].append(p.text)\n"
    "    for r in p.runs:\n"
    "        if r.bold: out[\"bold\"].append(r.text)\n"
    "        if r.underline: out[\"underlined\"].append(r.text)\n"
    "for t in d.tables:\n"
    "    out[\"tables\"].append([[c.text for c in row.cells] for row in t.rows])\n"
    "print(json.dumps(out))\n";

// Runs the script above on the document. A failure is only logged; the caller then gets an object
// without the expected keys, and its comparisons fail.
QJsonObject readDocx(const QString& path)
{
    QString failure;
    const QJsonDocument doc = test::runPythonJson(QString::fromLatin1(kReadDocx), {path}, &failure);
    if (!failure.isEmpty())
        qWarning("%s", qPrintable(failure));
    return doc.object();
}

// Turns a JSON array into strings. A missing value gives an empty list, and an element that is not
// a string gives an empty text.
QStringList strings(const QJsonValue& v)
{
    QStringList list;
    for (const QJsonValue& e : v.toArray())
        list << e.toString();
    return list;
}

// An order that touches many cases at once: a document date without leading zeros, a second item
// without a number and with characters XML must escape, and notes with a blank line, outer blanks
// and a (5) entry that is printed bold.
WorkOrder sampleOrder()
{
    WorkOrder w;
    w.id = 5;
    w.sales_contract_no = S("HT-001");
    w.customer_contract_no = S("KH-9");
    w.sheet_no = S("17");
    w.plan_ship_date = S("2025-03-08");
    w.contact_person = S("王工");
    w.doc_date = S("2025-3-8");
    w.feed_mode = S("封闭式强迫加料");
    w.main_config = S("主电机 7.5kW");
    w.items_json = S("[{\"model_name\":\"ZP-35\",\"quantity\":\"2\",\"seq\":\"1\"},{\"model_name\":\"A&B <x> \\\"y\\\" it's\"}]");
    w.notes_text = S("（1）按图加工\n\n(5) 重点检查\n  末行  ");
    return w;
}

} // namespace

class TestWorkOrderDocx : public QObject
{
    Q_OBJECT

private slots:
    void elementsInSchemaOrder();
    void chineseDate_data();
    void chineseDate();
    void buildingBlocks();
    void itemsOfTheDocument();
    void packageEntriesAndText();
    void emptyOrderKeepsBlanks();
    void brandDefaults_data();
    void brandDefaults();
    void escapingAndForbiddenCharacters();
    void unwritablePath();
};

// Year, month and day are taken whatever separates them, padded to two digits, and a time of day
// is dropped: " 2024/3-5 10:00" gives 2024年03月05日. Text without digits comes back unchanged and
// blanks give an empty text.
void TestWorkOrderDocx::chineseDate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dashes") << "2025-3-8" << "2025年03月08日";
    QTest::newRow("dots") << "2025.03.08" << "2025年03月08日";
    QTest::newRow("slashes") << "2025/3/8" << "2025年03月08日";
    QTest::newRow("chinese without day sign") << "2025年3月8" << "2025年03月08日";
    QTest::newRow("time of day") << "2025-03-08 09:30:00" << "2025年03月08日";
    QTest::newRow("mixed separators") << " 2024/3-5 10:00" << "2024年03月05日";
    QTest::newRow("no digits") << "三月八日" << "三月八日";
    QTest::newRow("blank") << "   " << "";
}

void TestWorkOrderDocx::chineseDate()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(chineseDateText(input), expected);
}

void TestWorkOrderDocx::buildingBlocks()
{
    // The arguments after the text are bold, underline and the size in half-points, so 21 means
    // 10.5 pt. The size elements must come before the underline to keep the schema order.
    QCOMPARE(docxRun(S("a<b"), true, true, 21),
             S("<w:r><w:rPr><w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/><w:b/><w:sz w:val=\"21\"/>"
               "<w:szCs w:val=\"21\"/><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">a&lt;b</w:t></w:r>"));
    QCOMPARE(docxRun(QString(), false, false, 36),
             S("<w:r><w:rPr><w:rFonts w:ascii=\"SimSun\" w:eastAsia=\"SimSun\"/><w:sz w:val=\"36\"/>"
               "<w:szCs w:val=\"36\"/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r>"));
    // The content is a finished run, here just the letter R. The second argument centres the
    // paragraph and the third is the space after it in twentieths of a point: 160 is 8 pt.
    QCOMPARE(docxParagraph(S("R"), true, 160),
             S("<w:p><w:pPr><w:spacing w:after=\"160\" w:line=\"276\" "
               "w:lineRule=\"auto\"/><w:jc w:val=\"center\"/></w:pPr>R</w:p>"));
    // A "%1" inside the content must come through as it is; filling a template with chained arg()
    // calls could replace it.
    QCOMPARE(docxParagraph(S("R%1"), false, 0),
             S("<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr>R%1</w:p>"));
    QCOMPARE(docxTableCell(S("x"), false, false),
             S("<w:tc><w:tcPr><w:tcW w:w=\"1200\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr></w:pPr>")
                 + docxRun(S("x"), false, false, 21) + S("</w:p></w:tc>"));
    // A field is three runs: the label, an underlined space and the underlined value without its
    // outer blanks. The number is the width of the blank and plays no part when there is a value.
    QCOMPARE(docxLabeledField(S("L"), S("  v "), 5),
             docxRun(S("L"), false, false, 21) + docxRun(S(" "), false, true, 21) + docxRun(S("v"), false, true, 21));
    // For a blank value even a width of 0 leaves one ideographic space, so there is still a line
    // to write on.
    QCOMPARE(docxLabeledField(S("L"), S("  "), 0),
             docxRun(S("L"), false, false, 21) + docxRun(S(" "), false, true, 21) + docxRun(kIdeo, false, true, 21));

    // Without items the table has its header and one empty row to fill in by hand.
    const QString table = docxItemsTable({});
    QVERIFY(table.startsWith(S("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:top w:val=\"single\" "
                               "w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>")));
    QVERIFY(table.contains(S("<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"700\"/><w:gridCol "
                             "w:w=\"1800\"/><w:gridCol w:w=\"800\"/>")));
    QCOMPARE(table.count(S("<w:tr>")), 2);
    // Two rows of seven cells. The grid columns carry no type attribute, so they are not counted
    // here.
    QCOMPARE(table.count(S("w:w=\"1200\" w:type=\"dxa\"")), 14);
}

void TestWorkOrderDocx::itemsOfTheDocument()
{
    // Four elements give four items, even the empty object and the bare 5. Items without a number
    // are counted on their own, past the one that brings its 7: 1, 7, 2, 3.
    const QList<WorkOrderItem> items = parseWorkOrderItems(
        S("[{\"model_name\":\"A\"},{\"seq\":\"7\",\"quantity\":3,\"model\":\"B\"},{}, 5]"));
    QCOMPARE(items.size(), 4);
    QStringList seqs;
    for (const WorkOrderItem& i : items)
        seqs << i.seq;
    QCOMPARE(seqs, (QStringList{S("1"), S("7"), S("2"), S("3")}));
    QCOMPARE(items.at(0).model_name, S("A"));
    QCOMPARE(items.at(1).quantity, QString()); // a number is not read by the document
    QCOMPARE(items.at(1).model_name, QString()); // nor the editor's alternate key
    // Valid JSON that is not an array yields no items, just as unreadable or empty text does.
    QVERIFY(parseWorkOrderItems(S("{\"seq\":\"1\"}")).isEmpty());
    QVERIFY(parseWorkOrderItems(S("not json")).isEmpty());
    QVERIFY(parseWorkOrderItems(QString()).isEmpty());
}

// Follows one filled order through the package: first the entries and raw XML, then the
// paragraphs, bold runs and table as python-docx sees them.
void TestWorkOrderDocx::packageEntriesAndText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("工作单.docx"));
    QString error;
    QVERIFY2(writeWorkOrderDocx(sampleOrder(), path, WorkOrderDocOptions(), &error), qPrintable(error));

    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(path, &entries, &error));
    QStringList names;
    for (const ZipEntry& e : entries)
        names << e.path;
    // The order is fixed as well; entries.at(2) is read as the document and entries.at(3) as its
    // relationships, here and in other tests.
    QCOMPARE(names, (QStringList{S("[Content_Types].xml"), S("_rels/.rels"), S("word/document.xml"),
                                 S("word/_rels/document.xml.rels")}));
    for (const ZipEntry& e : entries)
        QVERIFY2(e.data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><"), qPrintable(e.path));
    QVERIFY(entries.at(3).data.endsWith("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"));
    const QString xml = QString::fromUtf8(entries.at(2).data);
    QVERIFY(xml.contains(S("<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"794\" w:right=\"907\" w:bottom=\"794\" "
                           "w:left=\"907\"/></w:sectPr></w:body></w:document>")));
    // The notes contain line breaks, but each line has to become a paragraph, so no raw newline
    // may be left in the XML.
    QVERIFY(!xml.contains(QLatin1Char('\n')));

    const QJsonObject doc = readDocx(path);
    const QStringList paragraphs = strings(doc.value(S("paragraphs")));
    QCOMPARE(paragraphs.value(0), S("恒岳工作单"));
    QCOMPARE(paragraphs.value(1), S("销售合同编号 HT-001      客户合同号 KH-9  第 17 号"));
    // The planned date is printed as it was entered; only the document date at the bottom is
    // converted to the Chinese form.
    QVERIFY(paragraphs.value(2).contains(S("计划发货日 2025-03-08")));
    QCOMPARE(paragraphs.constLast(), S("日期2025年03月08日"));
    QCOMPARE(paragraphs.at(paragraphs.size() - 2), S("业务联系人  王工"));
    QVERIFY(paragraphs.contains(S("（1）按图加工")));
    QVERIFY(paragraphs.contains(S("末行")));
    // Ten paragraphs as in an empty order plus three notes; the blank line between the notes adds
    // none. python-docx does not list the paragraphs inside table cells here.
    QCOMPARE(paragraphs.size(), 13);
    QCOMPARE(paragraphs.count(QString()), 2); // the two spacer paragraphs
    QVERIFY(paragraphs.contains(S("主机主要配置要求：")));
    QVERIFY(paragraphs.contains(S("主电机 7.5kW")));
    const QStringList bold = strings(doc.value(S("bold")));
    QVERIFY(bold.contains(S("恒岳工作单")));
    QVERIFY(bold.contains(S("(5) 重点检查")));
    // The chosen feed mode stands out from the other text by being bold.
    QVERIFY(bold.contains(S("封闭式强迫加料")));
    QVERIFY(!bold.contains(S("（1）按图加工")));

    const QJsonArray table = doc.value(S("tables")).toArray().at(0).toArray();
    QCOMPARE(table.size(), 3);
    QCOMPARE(strings(table.at(0)), (QStringList{S("序号"), S("机型名称"), S("数量"), S("电压/相位"), S("编号"),
                                                 S("包装"), S("备注")}));
    QCOMPARE(strings(table.at(1)).mid(0, 3), (QStringList{S("1"), S("ZP-35"), S("2")}));
    // The second item has no number and is the first one to be counted, so it shows 1 again beside
    // the 1 the first item brought itself.
    QCOMPARE(strings(table.at(2)).mid(0, 2), (QStringList{S("1"), S("A&B <x> \"y\" it's")}));
}

// An order without data must still print as a form: every label stays and each blank has its own
// fixed width, which is why the widths are compared exactly.
void TestWorkOrderDocx::emptyOrderKeepsBlanks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("empty.docx"));
    QVERIFY(writeWorkOrderDocx(WorkOrder(), path, WorkOrderDocOptions()));
    const QJsonObject doc = readDocx(path);
    const QStringList paragraphs = strings(doc.value(S("paragraphs")));
    QCOMPARE(paragraphs.value(1), S("销售合同编号 ") + ideo(12) + S("      客户合同号 ") + ideo(10) + S("  第 ") + ideo(6) + S(" 号"));
    QCOMPARE(paragraphs.value(2), S("任务下达日 ") + ideo(10) + QString(10, QLatin1Char(' ')) + S("计划发货日 ") + ideo(10)
                                      + QString(11, QLatin1Char(' ')) + S("实际发货日 ") + ideo(8));
    QCOMPARE(paragraphs.constLast(), S("日期") + ideo(10));
    QCOMPARE(paragraphs.at(paragraphs.size() - 2), S("业务联系人  ") + ideo(6));
    QVERIFY(paragraphs.contains(kIdeo)); // the main configuration
    QCOMPARE(paragraphs.size(), 10);     // no note paragraphs
    const QStringList underlined = strings(doc.value(S("underlined")));
    // Matches whole runs only, so blanks of another width are not counted.
    QCOMPARE(underlined.count(ideo(10)), 3); // 客户合同号 and two dates; the bottom date is not underlined
    const QJsonArray table = doc.value(S("tables")).toArray().at(0).toArray();
    QCOMPARE(table.size(), 2);
    // The single row of an empty table is already numbered 1; its other six cells are empty.
    QCOMPARE(strings(table.at(1)), (QStringList{S("1"), {}, {}, {}, {}, {}, {}}));
    QVERIFY(paragraphs.value(4).startsWith(S("以下是对于压片机的要求:片型 ") + ideo(4) + S(" 直径 ") + ideo(3)));
    QVERIFY(paragraphs.value(4).endsWith(S(" 辅机配备 ：") + ideo(2) + S("  上冲盘线切割键槽  切（ ") + kIdeo + S(" ）不切（）")));
}

// A brand of blanks counts as none and gives the default, and a given one is trimmed before 工作单 is
// added.
void TestWorkOrderDocx::brandDefaults_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << "" << "恒岳工作单";
    QTest::newRow("blanks") << "   " << "恒岳工作单";
    QTest::newRow("own brand") << " 海川 " << "海川工作单";
}

void TestWorkOrderDocx::brandDefaults()
{
    QFETCH(QString, brand);
    QFETCH(QString, title);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("b.docx"));
    WorkOrderDocOptions options;
    options.brandShortName = brand;
    QVERIFY(writeWorkOrderDocx(WorkOrder(), path, options));
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(path, &entries));
    // The match runs from the start of the text element to its end, so nothing may stand before or
    // after the title.
    QVERIFY(QString::fromUtf8(entries.at(2).data).contains(S(">%1</w:t>").arg(title)));
}

void TestWorkOrderDocx::escapingAndForbiddenCharacters()
{
    WorkOrder w;
    // U+0001 is not allowed in XML 1.0 even when escaped, so it has to be dropped or the document
    // could not be parsed.
    w.contact_person = S("A&B<C>\"D\"'E") + QChar(0x0001) + S("F");
    QTemporaryDir dir;
    const QString path = dir.filePath(S("e.docx"));
    QVERIFY(writeWorkOrderDocx(w, path, WorkOrderDocOptions()));
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(path, &entries));
    // Double quotes are escaped but the apostrophe stays as it is, and F follows E directly where
    // the control character was.
    QVERIFY(QString::fromUtf8(entries.at(2).data).contains(S(">A&amp;B&lt;C&gt;&quot;D&quot;'EF</w:t>")));
    const QStringList paragraphs = strings(readDocx(path).value(S("paragraphs")));
    QCOMPARE(paragraphs.at(paragraphs.size() - 2), S("业务联系人  A&B<C>\"D\"'EF"));
}

void TestWorkOrderDocx::unwritablePath()
{
    QTemporaryDir dir;
    QString error;
    // The folder "missing" does not exist; the writer must report that and leave no file behind.
    QVERIFY(!writeWorkOrderDocx(WorkOrder(), dir.filePath(S("missing/x.docx")), WorkOrderDocOptions(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(S("missing/x.docx"))));
}

void TestWorkOrderDocx::elementsInSchemaOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("order.docx"));
    WorkOrder w = sampleOrder();
    // Replaces the sample notes with a （5） entry in full-width brackets and an ordinary line, so
    // that note paragraphs are part of the check.
    w.notes_text = S("（5）注意\n其他");
    QVERIFY(writeWorkOrderDocx(w, path, WorkOrderDocOptions{}));
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(path, &entries));
    QByteArray document;
    // Finds the document by its path, so this test does not depend on the order of the entries.
    for (const ZipEntry& e : entries)
        if (e.path == S("word/document.xml"))
            document = e.data;
    // Without this, a missing entry would pass an empty document on to the order check.
    QVERIFY(!document.isEmpty());
    // The word-processing schema defines these children as sequences. The lists also name elements
    // the document may not use, such as the style references, to fix their place should they be
    // added.
    const QHash<QString, QStringList> order{
        {S("w:rPr"), {S("w:rStyle"), S("w:rFonts"), S("w:b"), S("w:bCs"), S("w:i"), S("w:color"), S("w:sz"), S("w:szCs"),
                      S("w:u")}},
        {S("w:pPr"), {S("w:pStyle"), S("w:keepNext"), S("w:spacing"), S("w:ind"), S("w:jc")}},
        {S("w:tblPr"), {S("w:tblStyle"), S("w:tblW"), S("w:jc"), S("w:tblBorders"), S("w:tblLayout"), S("w:tblLook")}},
        {S("w:tbl"), {S("w:tblPr"), S("w:tblGrid"), S("w:tr")}},
        {S("w:body"), {S("w:p"), S("w:sectPr")}},
        {S("w:sectPr"), {S("w:pgSz"), S("w:pgMar")}},
    };
    QCOMPARE(test::schemaOrderFaults(document, order), QStringList());
}

TAVRIN_TEST_MAIN(TestWorkOrderDocx)
#include "tst_workorderdocx.moc"
