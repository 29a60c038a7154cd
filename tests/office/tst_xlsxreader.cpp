/*
 * Checks how a workbook file is turned into a table of headers and rows. Tests build an .xlsx in a
 * temporary folder, from hand-written worksheet XML or through XlsxWriter, or take a ready-made
 * fixture, then call XlsxReader::readRows and compare what comes back. Tests with a matching _data
 * slot run once per row of that table. init() gives each run an empty folder, so the fixed file
 * names do not clash between runs. The failure cases check the error text and that the output
 * table ends up empty.
 */
#include "office/XlsxReader.h"
#include "office/XlsxWriter.h"
#include "office/ZipArchive.h"
#include "office/OfficeTestSupport.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::test;

// The test tables hold whole sheets in this type, and addColumn and QFETCH use Qt's metatype
// system. The macro specialises a Qt template, so it must stand outside any namespace.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

const char kSheetHead[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const char kSheetTail[] = "</sheetData></worksheet>";

QByteArray sheetXml(const QByteArray& rows)
{
    return kSheetHead + rows + kSheetTail;
}

// Letters the cells by position, so {"a", "b"} gets the references A1 and B1, and 26 cells is the
// limit. The row number is 1 in every row; tests that stack such rows still expect separate rows,
// so the reader must not merge them by that number. Text goes in unescaped and must not contain
// markup characters.
QByteArray inlineRow(const QStringList& cells)
{
    QByteArray row = "<row>";
    for (qsizetype i = 0; i < cells.size(); ++i) {
        row += "<c r=\"" + QByteArray(1, char('A' + i)) + "1\" t=\"inlineStr\"><is><t>" + cells[i].toUtf8()
            + "</t></is></c>";
    }
    return row + "</row>";
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls init() before each run, which
// for a slot with a _data partner means before each table row. writePackage() is not a slot, so it
// is not taken for a test.
class XlsxReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void fixturesOfOtherPrograms_data();
    void fixturesOfOtherPrograms();
    void headerRowChoice_data();
    void headerRowChoice();
    void cellPlacement_data();
    void cellPlacement();
    void readsAnotherWorksheetWhenSheet1IsMissing();
    void malformedXmlKeepsRowsBeforeTheDefect();
    void rowsBeyondTheLastRowAreIgnored();
    void sheetPastTheCellCapIsMarkedCutShort();
    void largeSheetsReadLikeSmallOnes_data();
    void largeSheetsReadLikeSmallOnes();
    void failures_data();
    void failures();

private:
    QString writePackage(const QByteArray& sheet, const QByteArray& shared = {},
                         const QString& sheetName = QStringLiteral("xl/worksheets/sheet1.xml"));
    std::unique_ptr<QTemporaryDir> dir_;
};

void XlsxReaderTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Returns the path of the package, or an empty path when writing fails. A null shared argument
// leaves the shared strings part out, while an empty but non-null one would still add it. The file
// name is fixed, so a second call in one test replaces the first package.
QString XlsxReaderTest::writePackage(const QByteArray& sheet, const QByteArray& shared, const QString& sheetName)
{
    QList<ZipEntry> entries{{sheetName, sheet}};
    if (!shared.isNull())
        entries.append({QStringLiteral("xl/sharedStrings.xml"), shared});
    const QString path = dir_->filePath(QStringLiteral("sheet.xlsx"));
    if (!ZipArchive::writeStored(path, entries))
        return {};
    return path;
}

void XlsxReaderTest::fixturesOfOtherPrograms_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");

    // LibreOffice: deflated, shared strings with rich-text runs, data descriptors, a title
    // row and an empty row above the header, a gap column and a blank data row.
    QTest::newRow("LibreOffice, title row and gaps")
        << QStringLiteral("libreoffice_title_gaps.xlsx")
        << QStringList{"公司名称", "", "联系人", "手机", "备注"}
        << QList<QStringList>{{"上海恒力机械有限公司", "", "张三", "13800138000", "A&B <液压> \"泵\""},
                              {"苏州精工设备厂", "", "李四", "", "第一行\n第二行"},
                              {"", "", "", "", "只有备注"}};

    // Rows are neither padded nor cut to the three headers: the first has four texts because
    // column D is filled, the last ends after its second.
    const QStringList openpyxlHeaders{"公司名称", "联系人", "电话"};
    const QList<QStringList> openpyxlRows{{"杭州机床厂", "", "", "只在D列"},
                                          {"宁波模具有限公司", "王五", "57487654321"},
                                          {"", "3.5"}};
    QTest::newRow("openpyxl, shared strings") << QStringLiteral("openpyxl_shared.xlsx") << openpyxlHeaders << openpyxlRows;
    QTest::newRow("streamed with data descriptors") << QStringLiteral("data_descriptor.xlsx") << openpyxlHeaders
                                                    << openpyxlRows;
    QTest::newRow("inline strings, prefixed, lower-case references")
        << QStringLiteral("inline_strings.xlsx") << QStringList{"公司", "联系人"}
        << QList<QStringList>{{"富 文本", "", "三&波"}};
}

void XlsxReaderTest::fixturesOfOtherPrograms()
{
    QFETCH(QString, file);
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    const QString path = QFINDTESTDATA(QStringLiteral("fixtures/") + file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(path, &table, &error), qPrintable(error));
    QCOMPARE(table.name, QStringLiteral("客户"));
    QCOMPARE(table.headers, headers);
    QCOMPARE(table.rows, rows);
}

void XlsxReaderTest::headerRowChoice_data()
{
    QTest::addColumn<QList<QStringList>>("sheet");
    QTest::addColumn<int>("headerIndex");

    QTest::newRow("title above header (116 against 2)")
        << QList<QStringList>{{"客户名单"}, {"公司名称", "联系人", "手机"}, {"甲", "乙", "丙"}} << 1;
    QTest::newRow("tie goes to the earlier row")
        << QList<QStringList>{{"联系人", "x"}, {"电话", "y"}, {"a", "b"}} << 0;
    QTest::newRow("a row naming its company twice stays below the header")
        << QList<QStringList>{{"公司名称", "联系人", "联系电话", "资料文件夹"},
                              {"甲机械有限公司", "乙", "123", "/客户资料/甲机械有限公司"}}
        << 0;
    // The first cell holds both the phone and the mobile word. If both counted, that row could
    // catch up and win as the earlier one.
    QTest::newRow("phone and mobile count once")
        << QList<QStringList>{{"电话手机", "z"}, {"联系人", "电话"}} << 1;
    QList<QStringList> sixty;
    // The best header stands at index 54 (i is 55), outside the searched indexes 0 to 49. Within
    // them index 2, overwritten below with two texts, must win over rows of one text.
    for (int i = 1; i <= 60; ++i)
        sixty.append(i == 55 ? QStringList{"公司", "联系人"} : QStringList{QStringLiteral("行%1").arg(i)});
    sixty[2] = QStringList{"a", "b"};
    QTest::newRow("only the first 50 rows are searched") << sixty << 2;
}

void XlsxReaderTest::headerRowChoice()
{
    QFETCH(QList<QStringList>, sheet);
    QFETCH(int, headerIndex);
    SheetTable written;
    // headers stays empty, so the writer puts no header row in front and the first list becomes
    // row 1 of the sheet.
    written.rows = sheet;
    const QString path = dir_->filePath(QStringLiteral("h.xlsx"));
    QVERIFY(XlsxWriter::writeWorkbook(path, {written}));
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(path, &table, &error), qPrintable(error));
    QCOMPARE(table.headers, sheet[headerIndex]);
    QCOMPARE(table.rows, sheet.mid(headerIndex + 1));
}

void XlsxReaderTest::cellPlacement_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QList<QStringList>>("expected"); // header first

    const QByteArray header = inlineRow({"公司"});
    QTest::newRow("columns A and D give four texts")
        << header + R"(<row><c r="A2" t="inlineStr"><is><t>a</t></is></c><c r="D2"><v>4</v></c></row>)"
        << QByteArray() << QList<QStringList>{{"公司"}, {"a", "", "", "4"}};
    QTest::newRow("lower-case references")
        << header + R"(<row><c r="b2" t="inlineStr"><is><t>b</t></is></c></row>)" << QByteArray()
        << QList<QStringList>{{"公司"}, {"", "b"}};
    // Entry 1 has two runs and a phonetic run, and the expected text joins all three in order,
    // blanks included. Entries count from 0, so with two of them index 2 is as invalid as -1 or x,
    // and the cell then keeps its raw index text.
    const QByteArray shared = R"(<sst><si><t>零</t></si><si><r><t>富</t></r><r><t xml:space="preserve"> 文 </t></r><rPh><t>ふ</t></rPh></si></sst>)";
    QTest::newRow("shared strings and bad indexes")
        << header + R"(<row><c r="A2" t="s"><v>1</v></c><c r="B2" t="s"><v>-1</v></c><c r="C2" t="s"><v>x</v></c><c r="D2" t="s"><v>2</v></c><c r="E2" t="s"><v>0</v></c></row>)"
        << shared << QList<QStringList>{{"公司"}, {"富 文 ふ", "-1", "x", "2", "零"}};
    QTest::newRow("no shared strings part keeps the index")
        << header + R"(<row><c r="A2" t="s"><v>0</v></c></row>)" << QByteArray()
        << QList<QStringList>{{"公司"}, {"0"}};
    QTest::newRow("blanks trimmed, inner line break kept")
        << header + "<row><c r=\"A2\" t=\"inlineStr\"><is><t>  前\n后 \t</t></is></c></row>" << QByteArray()
        << QList<QStringList>{{"公司"}, {"前\n后"}};
    QTest::newRow("blank rows and rows without cells dropped")
        << header + R"(<row/><row><c r="A2" t="inlineStr"><is><t>  </t></is></c></row><row><c r="B4"><v>x</v></c></row>)"
        << QByteArray() << QList<QStringList>{{"公司"}, {"", "x"}};
    // The first cell gets no position from its neighbours and is lost, while B2 still lands in
    // column B behind an empty text.
    QTest::newRow("cell without a reference is ignored")
        << header + R"(<row><c><v>lost</v></c><c r="B2"><v>kept</v></c></row>)" << QByteArray()
        << QList<QStringList>{{"公司"}, {"", "kept"}};
    // XFD is column 24*676 + 6*26 + 4 = 16384, the last one kept, so the row has 16384 texts; XFE
    // would be 16385. The long run of letters stands for a number past 64 bits, which must not
    // wrap round into a valid column.
    QTest::newRow("columns beyond XFD ignored, no overflow")
        << header + R"(<row><c r="XFD2"><v>last</v></c><c r="XFE2"><v>past</v></c><c r="AAAAAAAAAAAAAAAAAAAA2"><v>far</v></c></row>)"
        << QByteArray() << QList<QStringList>{{"公司"}, [] { QStringList r(16384); r.last() = "last"; return r; }()};
    // Blank cells far out on a row once took a slot for every column before them.
    QTest::newRow("empty cells after the last text take no room")
        << header + R"(<row><c r="A2" t="inlineStr"><is><t>a</t></is></c><c r="XFD2"/><c r="Z2" t="inlineStr"><is><t> </t></is></c></row>)"
        << QByteArray() << QList<QStringList>{{"公司"}, {"a"}};
    QTest::newRow("empty cells between texts keep the columns")
        << header + R"(<row><c r="A2" t="inlineStr"><is><t>a</t></is></c><c r="B2"/><c r="C2"><v>c</v></c></row>)"
        << QByteArray() << QList<QStringList>{{"公司"}, {"a", "", "c"}};
    // The formula text itself is not used. The character references decode as 0x41 = A and 66 = B,
    // and the CDATA content arrives as it stands.
    QTest::newRow("formula gives its cached value, entities decoded")
        << header + R"(<row><c r="A2"><f>1+1</f><v>2</v></c><c r="B2" t="str"><v>&lt;&#x41;&#66;&gt;</v></c><c r="C2" t="str"><v><![CDATA[<raw>]]></v></c></row>)"
        << QByteArray() << QList<QStringList>{{"公司"}, {"2", "<AB>", "<raw>"}};
}

void XlsxReaderTest::cellPlacement()
{
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, shared);
    QFETCH(QList<QStringList>, expected);
    const QString path = writePackage(sheetXml(rows), shared);
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(path, &table, &error), qPrintable(error));
    QCOMPARE(table.headers, expected.first());
    QCOMPARE(table.rows, expected.mid(1));
}

void XlsxReaderTest::readsAnotherWorksheetWhenSheet1IsMissing()
{
    const QString path = dir_->filePath(QStringLiteral("no1.xlsx"));
    // An empty sheet1.xml counts as missing. sheet3 is stored before sheet2, yet sheet2 is
    // expected, so the choice does not follow the archive order. The .rels member also has
    // sheet2.xml in its path and must not be taken for a worksheet.
    QVERIFY(ZipArchive::writeStored(path, {{QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray()},
                                           {QStringLiteral("xl/worksheets/sheet3.xml"), sheetXml(inlineRow({"三"}))},
                                           {QStringLiteral("xl/worksheets/sheet2.xml"), sheetXml(inlineRow({"二"}))},
                                           {QStringLiteral("xl/worksheets/_rels/sheet2.xml.rels"), "<x/>"}}));
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(path, &table, &error), qPrintable(error));
    QCOMPARE(table.headers, QStringList{QStringLiteral("二")});
}

void XlsxReaderTest::malformedXmlKeepsRowsBeforeTheDefect()
{
    // The wrong end tag keeps the third row from completing. The read still succeeds with the two
    // finished rows, and the well-formed row behind the defect is not returned.
    const QByteArray xml = QByteArray(kSheetHead) + inlineRow({"公司", "联系人"}) + inlineRow({"甲", "乙"})
        + "<row><c r=\"A3\"><v>broken</x></c></row>" + inlineRow({"never"}) + kSheetTail;
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(writePackage(xml), &table, &error), qPrintable(error));
    QCOMPARE(table.headers, (QStringList{"公司", "联系人"}));
    QCOMPARE(table.rows, (QList<QStringList>{{"甲", "乙"}}));
}

void XlsxReaderTest::rowsBeyondTheLastRowAreIgnored()
{
    QByteArray rows = inlineRow({"公司"});
    // The header, kMaxRows - 2 empty rows and one filled row make exactly kMaxRows, so the filled
    // row is the last that counts. Empty rows use up the limit although they are not returned.
    rows += QByteArray("<row/>").repeated(XlsxReader::kMaxRows - 2);
    rows += inlineRow({"last row"});
    rows += inlineRow({"past the end"});
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(writePackage(sheetXml(rows)), &table, &error), qPrintable(error));
    QCOMPARE(table.rows, (QList<QStringList>{{"last row"}}));
}

void XlsxReaderTest::sheetPastTheCellCapIsMarkedCutShort()
{
    // Every row reaches the last column, so the rows need far more cells than are kept.
    const qint64 rowsNeeded = XlsxReader::kMaxCells / XlsxReader::kMaxColumns + 10;
    QByteArray rows = inlineRow({"公司"});
    // Each row has two texts but spans A to XFD, so it needs a slot for each column between. The
    // division in rowsNeeded drops less than one row, and the 10 extra rows carry the total past
    // kMaxCells.
    for (qint64 i = 0; i < rowsNeeded; ++i)
        rows += "<row><c r=\"A1\" t=\"inlineStr\"><is><t>c" + QByteArray::number(i)
            + "</t></is></c><c r=\"XFD1\" t=\"inlineStr\"><is><t>end</t></is></c></row>";
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(writePackage(sheetXml(rows)), &table, &error), qPrintable(error));
    // Reaching the cap is not a failure: readRows returns true, and cutShort is the sign that rows
    // are lacking.
    QVERIFY(table.cutShort);
    QVERIFY(table.rows.size() < rowsNeeded);

    SheetTable small;
    QVERIFY(XlsxReader::readRows(writePackage(sheetXml(inlineRow({"公司"}) + inlineRow({"甲"}))), &small, &error));
    QVERIFY(!small.cutShort);
}

void XlsxReaderTest::largeSheetsReadLikeSmallOnes_data()
{
    // Big enough to reach the reader in many pieces; each case must give what one pass over
    // the whole text gives.
    QTest::addColumn<QByteArray>("defect");
    QTest::addColumn<bool>("cutAtDefect");
    QTest::newRow("well formed") << QByteArray() << false;
    QTest::newRow("XML error in the middle") << QByteArray("<row><c r=\"A1\"><v>x</c></row>") << true;
    // The next row start begins a new row: the open one is dropped, reading goes on.
    QTest::newRow("unclosed row in the middle") << QByteArray("<row><c r=\"A1\"><v>x</v></c>") << false;
    // This case and the next put a row tag where it is not markup. Reading in pieces must not take
    // it for the start of a row.
    QTest::newRow("comment in the middle") << QByteArray("<!-- <row><c r=\"A1\"><v>hidden</v></c></row> -->") << false;
    QTest::newRow("CDATA in the middle") << QByteArray("<row><c r=\"A1\" t=\"str\"><v><![CDATA[<row>]]></v></c></row>") << false;
}

void XlsxReaderTest::largeSheetsReadLikeSmallOnes()
{
    QFETCH(QByteArray, defect);
    QFETCH(bool, cutAtDefect);
    QByteArray rows = inlineRow({"公司", "联系人"});
    QList<QStringList> expected;
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        if (i == count / 2 && !defect.isEmpty())
            rows += defect;
        const QStringList row{QStringLiteral("公司%1").arg(i), QStringLiteral("联系人 %1 & 伙伴").arg(i)};
        rows += "<row r=\"" + QByteArray::number(i + 2) + "\"><c r=\"A" + QByteArray::number(i + 2)
            + "\" t=\"inlineStr\"><is><t>" + row[0].toUtf8() + "</t></is></c><c r=\"B" + QByteArray::number(i + 2)
            + "\" t=\"inlineStr\"><is><t>" + row[1].toUtf8().replace("&", "&amp;") + "</t></is></c></row>";
        // An XML error loses the row at i = 20000 and all that follow, leaving 20000 rows. The
        // unclosed row and the comment add nothing to the list.
        if (!(cutAtDefect && i >= count / 2))
            expected.append(row);
        // The CDATA row precedes row i in the XML, but row i has just been appended, so this one
        // goes in one place ahead: index 20000 of a list that ends with 40001 rows.
        if (i == count / 2 && defect.contains("CDATA"))
            expected.insert(expected.size() - 1, QStringList{"<row>"});
    }
    const QByteArray xml = sheetXml(rows);
    QVERIFY(xml.size() > 4 * 1024 * 1024);
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(writePackage(xml), &table, &error), qPrintable(error));
    QCOMPARE(table.headers, (QStringList{"公司", "联系人"}));
    QCOMPARE(table.rows.size(), expected.size());
    QCOMPARE(table.rows, expected);
}

void XlsxReaderTest::failures_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("expected");
    const auto zip = [](const QList<RawMember>& members) { return buildZip(members); };
    QTest::newRow("not a package") << QByteArray("plain text, not a workbook at all") << QStringLiteral("ZIP 内无文件");
    QTest::newRow("no worksheet") << zip({RawMember::stored("xl/workbook.xml", "<workbook/>")})
                                  << QStringLiteral("未找到工作表");
    QTest::newRow("worksheet name case differs") << zip({RawMember::stored("xl/worksheets/Sheet1.xml", sheetXml(inlineRow({"a"})))})
                                                 << QStringLiteral("未找到工作表");
    // An empty part is passed over like a missing one, so the error is that no worksheet was
    // found, not that the sheet is blank.
    QTest::newRow("only an empty worksheet") << zip({RawMember::stored("xl/worksheets/sheet1.xml", {}), RawMember::stored("x", "1")})
                                             << QStringLiteral("未找到工作表");
    QTest::newRow("all rows blank")
        << zip({RawMember::stored("xl/worksheets/sheet1.xml", sheetXml("<row><c r=\"A1\"><v> </v></c></row><row/>"))})
        << QStringLiteral("工作表为空");
    // Expanded, the entity would give a cell with the text aaaa. Refusing it leaves no row at all,
    // hence the same error as for a blank sheet.
    QTest::newRow("document type refused")
        << zip({RawMember::stored("xl/worksheets/sheet1.xml",
                                  "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><worksheet><sheetData><row><c r=\"A1\"><v>&a;</v></c></row></sheetData></worksheet>")})
        << QStringLiteral("工作表为空");
}

void XlsxReaderTest::failures()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, expected);
    const QString path = dir_->filePath(QStringLiteral("bad.xlsx"));
    QVERIFY(writeBytes(path, package));
    // Filled beforehand, so the checks below prove that a failed read clears the table and does
    // not just leave it alone.
    SheetTable table{QStringLiteral("old"), {QStringLiteral("h")}, {{QStringLiteral("r")}}};
    QString error;
    QVERIFY(!XlsxReader::readRows(path, &table, &error));
    QCOMPARE(error, expected);
    QVERIFY(table.name.isEmpty() && table.headers.isEmpty() && table.rows.isEmpty());
    // A null output gets its own error, even when the package is faulty too.
    QVERIFY(!XlsxReader::readRows(path, nullptr, &error));
    QCOMPARE(error, QStringLiteral("输出为空"));
}

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code is included last,
// where it can see the definition.
TAVRIN_TEST_MAIN(XlsxReaderTest)
#include "tst_xlsxreader.moc"
