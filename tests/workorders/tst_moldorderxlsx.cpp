/*
 * Checks the mold order worksheet from three sides: the XML helpers are compared as text, the
 * saved package is read back through ZipArchive, and openpyxl opens the workbook as an independent
 * reader. A typical test fills a MoldOrder, has writeMoldOrderXlsx save it in a QTemporaryDir of
 * its own and then looks at what was written. The tests share no state, so none depends on another
 * having run first. Those that go through readXlsx need a Python with openpyxl.
 */
#include "office/OfficeTestSupport.h"
#include "office/ZipArchive.h"
#include "support/TestMain.h"
#include "support/TestText.h"
#include "workorders/MoldOrderXlsx.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::S;

namespace {

// What openpyxl sees: sheet names, size, merges, the cells and the row heights.
const char* kReadXlsx =
    "import openpyxl, json, sys\n"
    "wb = openpyxl.load_workbook(sys.argv[1])\n"
    "ws = wb.worksheets[0]\n"
    "cells = {}\n"
    "for row in ws.iter_rows():\n"
    "    for c in row:\n"
    "        cells[c.coordinate] = c.value if c.value is not None else ''\n"
    "print(json.dumps({'sheets': wb.sheetnames, 'rows': ws.max_row, 'cols': ws.max_column,\n"
    "    'merges': [str(m) for m in ws.merged_cells.ranges], 'cells': cells,\n"
    "    'heights': [ws.row_dimensions[r].height for r in range(1, 13)]}))\n";

// Runs the script above on the workbook and returns the JSON object it prints. A failure is only
// logged here; a document that holds no object gives an empty one, on which the callers'
// comparisons then fail.
QJsonObject readXlsx(const QString& path)
{
    QString failure;
    const QJsonDocument doc = test::runPythonJson(QString::fromLatin1(kReadXlsx), {path}, &failure);
    if (!failure.isEmpty())
        qWarning("%s", qPrintable(failure));
    return doc.object();
}

// The expected checkMark texts: þ stands by the chosen answer and ¨ by the other one.
const QString kYes = S("是 þ      否 ¨");
const QString kNo = S("是 ¨      否 þ");

} // namespace

class TestMoldOrderXlsx : public QObject
{
    Q_OBJECT

private slots:
    void marksAndRows();
    void storeDefaultsAsSheet();
    void boxes_data();
    void boxes();
    void valuesTrimmedOnlyWhereSaid();
    void unwritablePath();
};

void TestMoldOrderXlsx::marksAndRows()
{
    QCOMPARE(checkMark(true), kYes);
    QCOMPARE(checkMark(false), kNo);
    // The last argument is the zero-based index of the bold cell: 0 puts A1 into a bold rich-text
    // run, while B1 stays plain text with its "<" escaped. Row 1 also takes its own height of 28.
    QCOMPARE(xlsxRow(1, {S("标题"), S("a<b")}, 0),
             S("<row r=\"1\" ht=\"28\" customHeight=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t "
               "xml:space=\"preserve\">标题</t></r></is></c><c r=\"B1\" t=\"inlineStr\"><is><t "
               "xml:space=\"preserve\">a&lt;b</t></is></c></row>"));
    // Further cells are dropped; empty texts are still cells.
    const QString row = xlsxRow(11, {S(""), S("b"), S("c"), S("d"), S("e"), S("f")}, 2);
    // Row 11 gets the height 48 and index 2 makes C11 bold. Six texts go in but the columns end at
    // E, so F11 must not appear.
    QVERIFY(row.startsWith(S("<row r=\"11\" ht=\"48\" customHeight=\"1\"><c r=\"A11\" t=\"inlineStr\"><is><t "
                             "xml:space=\"preserve\"></t></is></c>")));
    QVERIFY(row.contains(S("<c r=\"C11\" t=\"inlineStr\"><is><r><rPr><b/></rPr>")));
    QVERIFY(!row.contains(S("F11")));
    QCOMPARE(xlsxMergeCell(S("A1:D1")), S("<mergeCell ref=\"A1:D1\"/>"));
}

void TestMoldOrderXlsx::storeDefaultsAsSheet()
{
    // Only some of the fields are set; the others show what the sheet prints for an untouched
    // MoldOrder.
    MoldOrder m;
    m.mold_order_no = S("HT-001");
    m.speed_mode = S("低速");
    m.material = S("S7/D2");
    m.delivery_date = S("2025-03-08 14:00:00");
    m.remarks = S("a<b & c");
    QTemporaryDir dir;
    const QString path = dir.filePath(S("模具单.xlsx"));
    QString error;
    // A company name made of blanks counts as none, so A12 has to end in the default company name.
    QVERIFY2(writeMoldOrderXlsx(m, path, S("  "), &error), qPrintable(error));

    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(path, &entries));
    QStringList names;
    for (const ZipEntry& e : entries)
        names << e.path;
    // The order is compared too, because entries.at(4) is taken as the sheet here and in boxes().
    QCOMPARE(names, (QStringList{S("[Content_Types].xml"), S("_rels/.rels"), S("xl/workbook.xml"),
                                 S("xl/_rels/workbook.xml.rels"), S("xl/worksheets/sheet1.xml")}));
    const QString sheet = QString::fromUtf8(entries.at(4).data);
    QVERIFY(sheet.contains(S("<mergeCells count=\"8\"><mergeCell ref=\"A1:D1\"/><mergeCell ref=\"B2:C2\"/>")));
    QVERIFY(sheet.endsWith(S("<printOptions horizontalCentered=\"1\"/><pageMargins left=\"0.4\" right=\"0.4\" "
                             "top=\"0.4\" bottom=\"0.4\" header=\"0.2\" footer=\"0.2\"/><pageSetup paperSize=\"9\" "
                             "orientation=\"portrait\" fitToWidth=\"1\" fitToHeight=\"1\"/></worksheet>")));
    QVERIFY(sheet.contains(S("a&lt;b &amp; c")));
    // Maps a parent element to the order its children must keep, since the spreadsheet schema
    // defines them as a sequence. The list may name children this sheet lacks: it ends at
    // pageSetup, so headerFooter is absent.
    const QHash<QString, QStringList> order{
        {S("worksheet"), {S("sheetPr"), S("dimension"), S("sheetViews"), S("sheetFormatPr"), S("cols"), S("sheetData"),
                          S("mergeCells"), S("printOptions"), S("pageMargins"), S("pageSetup"), S("headerFooter")}},
        {S("c"), {S("f"), S("v"), S("is")}},
    };
    QCOMPARE(test::schemaOrderFaults(entries.at(4).data, order), QStringList());

    const QJsonObject x = readXlsx(path);
    QCOMPARE(x.value(S("sheets")).toArray(), QJsonArray{S("模具单")});
    QCOMPARE(x.value(S("rows")).toInt(), 12);
    // The paste area merged over E1:E12 brings the sheet to five columns and twelve rows.
    QCOMPARE(x.value(S("cols")).toInt(), 5);
    QStringList merges;
    for (const QJsonValue& v : x.value(S("merges")).toArray())
        merges << v.toString();
    QCOMPARE(merges, (QStringList{S("A1:D1"), S("B2:C2"), S("B5:D5"), S("B9:C9"), S("B10:C10"), S("B11:D11"),
                                  S("A12:D12"), S("E1:E12")}));
    const QJsonObject cells = x.value(S("cells")).toObject();
    QCOMPARE(cells.value(S("A1")).toString(), S("模具业务联系单（工作单）"));
    QCOMPARE(cells.value(S("E1")).toString(), S("片型图（粘贴区）"));
    QCOMPARE(cells.value(S("B2")).toString(), S("HT-001"));
    // Fields left at their defaults do not all read "no": D6 must be ticked yes, B6 and B8 no.
    QCOMPARE(cells.value(S("B6")).toString(), kNo);
    QCOMPARE(cells.value(S("D6")).toString(), kYes);
    QCOMPARE(cells.value(S("B8")).toString(), kNo);
    // 低速 ticks the second box. The cap mode was never set, so neither of its boxes is ticked.
    QCOMPARE(cells.value(S("D9")).toString(), S("高速 ¨    低速 þ"));
    QCOMPARE(cells.value(S("D10")).toString(), S("厚帽 ¨    薄帽 ¨"));
    QCOMPARE(cells.value(S("B10")).toString(), S("2025-03-08 14:00:00"));
    QCOMPARE(cells.value(S("B11")).toString(), S("a<b & c"));
    QCOMPARE(cells.value(S("A12")).toString(), S("此单跟整机工作单走，有模具必填。图纸即法律以图为准！      江城恒岳机械有限公司"));
    // The bold run is rich text, which openpyxl does not report as the cell's font.
    QCOMPARE(sheet.count(S("<rPr><b/></rPr>")), 1);
    QVERIFY(sheet.contains(S("<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr>")));
    // Twelve heights: 28 for the title, 22 for rows 2 to 10, 48 for the remarks in row 11 and 26
    // for the closing line.
    QJsonArray heights{28};
    for (int r = 2; r <= 10; ++r)
        heights.append(22);
    heights.append(48);
    heights.append(26);
    QCOMPARE(x.value(S("heights")).toArray(), heights);
}

// The two choices treat unknown text differently: any speed other than 高速 in these rows, even
// none, ticks 低速, while an unknown cap such as 圆帽 leaves both boxes empty. Blanks around a value
// do not matter.
void TestMoldOrderXlsx::boxes_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("cap");
    QTest::addColumn<QString>("speedBox");
    QTest::addColumn<QString>("capBox");
    QTest::newRow("high with blanks, thick") << " 高速 " << "厚帽" << "高速 þ    低速 ¨" << "厚帽 þ    薄帽 ¨";
    QTest::newRow("unknown speed, thin") << "中速" << " 薄帽" << "高速 ¨    低速 þ" << "厚帽 ¨    薄帽 þ";
    QTest::newRow("empty") << "" << "圆帽" << "高速 ¨    低速 þ" << "厚帽 ¨    薄帽 ¨";
}

void TestMoldOrderXlsx::boxes()
{
    QFETCH(QString, speed);
    QFETCH(QString, cap);
    QFETCH(QString, speedBox);
    QFETCH(QString, capBox);
    MoldOrder m;
    m.speed_mode = speed;
    m.cap_mode = cap;
    QTemporaryDir dir;
    const QString path = dir.filePath(S("m.xlsx"));
    QVERIFY(writeMoldOrderXlsx(m, path, S("海川机械")));
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(path, &entries));
    const QString sheet = QString::fromUtf8(entries.at(4).data);
    // The cell reference is part of the searched text, so the boxes must stand in D9 and D10, as
    // plain text without a bold run.
    QVERIFY(sheet.contains(S("<c r=\"D9\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%1</t>").arg(speedBox)));
    QVERIFY(sheet.contains(S("<c r=\"D10\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%1</t>").arg(capBox)));
    // A company name that is given replaces the default at the end of the closing line.
    QVERIFY(sheet.contains(S("以图为准！      海川机械</t>")));
}

// A blank brand leaves just its label and the factory date loses its outer blanks, but the machine
// model is printed exactly as entered.
void TestMoldOrderXlsx::valuesTrimmedOnlyWhereSaid()
{
    MoldOrder m;
    m.brand_name = S("   ");
    m.factory_date = S(" 2025-01-02 ");
    m.machine_model = S(" ZP 35 ");
    QTemporaryDir dir;
    const QString path = dir.filePath(S("t.xlsx"));
    QVERIFY(writeMoldOrderXlsx(m, path, QString()));
    const QJsonObject cells = readXlsx(path).value(S("cells")).toObject();
    QCOMPARE(cells.value(S("C4")).toString(), S("品牌："));
    QCOMPARE(cells.value(S("D4")).toString(), S("出厂日期：2025-01-02"));
    QCOMPARE(cells.value(S("B4")).toString(), S(" ZP 35 "));
}

void TestMoldOrderXlsx::unwritablePath()
{
    QTemporaryDir dir;
    QString error;
    // The folder "no" was never created; the writer must fail with a message instead of making it.
    QVERIFY(!writeMoldOrderXlsx(MoldOrder(), dir.filePath(S("no/such.xlsx")), QString(), &error));
    QVERIFY(!error.isEmpty());
}

// The class has Q_OBJECT in a .cpp file, so its moc output is included here, below the class
// definition.
TAVRIN_TEST_MAIN(TestMoldOrderXlsx)
#include "tst_moldorderxlsx.moc"
