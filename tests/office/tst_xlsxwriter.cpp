/*
 * Checks the workbook writer and the XML escaping beneath it. Small cases compare escaped text,
 * sheet names and worksheet XML directly as strings. Whole workbooks go to a temporary folder and
 * are examined from outside: as archive parts, through a Python script that opens them with
 * openpyxl and prints names and cells as JSON, and once through XlsxReader. The script turns each
 * cell into text, so comparisons are made on strings. Two cases check refusals: an empty sheet
 * list must leave an existing file alone, and a failed write must be reported.
 */
#include "office/XlsxReader.h"
#include "office/XlsxWriter.h"
#include "office/XmlEscape.h"
#include "office/ZipArchive.h"
#include "office/OfficeTestSupport.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Every sheet as openpyxl sees it: names in tab order, then each sheet's rows with empty
// cells as "".
const char kOpenpyxlDump[] = R"(
import json, sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
print(json.dumps({'names': wb.sheetnames,
                  'sheets': [[['' if v is None else str(v) for v in row] for row in ws.iter_rows(values_only=True)]
                             for ws in wb.worksheets]}))
)";

// The map sorts by path and so loses the order of the parts, which is why the test of that order
// reads the entries itself. value() on it gives empty bytes for an absent part.
QMap<QString, QByteArray> parts(const QString& path)
{
    QList<ZipEntry> entries;
    ZipArchive::readEntries(path, &entries);
    QMap<QString, QByteArray> map;
    for (const ZipEntry& e : entries)
        map.insert(e.path, e.data);
    return map;
}

SheetTable named(const QString& name)
{
    SheetTable sheet;
    sheet.name = name;
    return sheet;
}

// QJsonValue::toString() gives an empty string for anything that is not a string. That is enough
// here, since the script writes each cell as a string, with an empty one for None.
QStringList toStrings(const QJsonArray& array)
{
    QStringList list;
    for (const QJsonValue& v : array)
        list << v.toString();
    return list;
}

} // namespace

class XlsxWriterTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void xmlEscape_data();
    void xmlEscape();
    void xmlEscapeOfUtf8Bytes_data();
    void xmlEscapeOfUtf8Bytes();
    void shownSheetName_data();
    void shownSheetName();
    void cellReferencesAreNotPadded();
    void columnLettersAreBijectiveBase26();
    void emptySheetHasEmptySheetData();
    void partsComeInOrderWithRelationshipIds();
    void fieldSheetDefaults();
    void emptySheetListTouchesNoFile();
    void openpyxlReadsWorkbookCellForCell();
    void unwritableFolderIsReported();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void XlsxWriterTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void XlsxWriterTest::xmlEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("specials") << QStringLiteral("<&>") << QStringLiteral("&lt;&amp;&gt;");
    QTest::newRow("quote and apostrophe") << QStringLiteral("\"it's\"") << QStringLiteral("&quot;it's&quot;");
    // Escaping does not look for entities already present, so it must be applied exactly once: a
    // second pass would escape the ampersands of the first.
    QTest::newRow("entity text is escaped again") << QStringLiteral("&amp;") << QStringLiteral("&amp;amp;");
    QTest::newRow("line breaks and tab stay") << QStringLiteral("a\nb\r\tc") << QStringLiteral("a\nb\r\tc");
    // XML 1.0 allows no control below U+0020 except tab, line feed and carriage return, not even
    // as a character reference, so these have to be dropped to keep the part readable.
    QTest::newRow("forbidden controls dropped")
        << (QStringLiteral("a") + QChar(0) + QChar(8) + QChar(0x0B) + QChar(0x0C) + QChar(0x1F) + QStringLiteral("b"))
        << QStringLiteral("ab");
    QTest::newRow("non-characters dropped") << (QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("y"))
                                            << QStringLiteral("xy");
    QTest::newRow("supplementary character kept") << QStringLiteral("𠀀客户😀") << QStringLiteral("𠀀客户😀");
    QTest::newRow("lone surrogate dropped") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                            << QStringLiteral("ab");
    QTest::newRow("chinese unchanged") << QStringLiteral("上海机械有限公司") << QStringLiteral("上海机械有限公司");
}

void XlsxWriterTest::xmlEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The qualification is needed: inside this member function the plain name finds the slot
    // xmlEscape(), which takes no arguments and hides the free function.
    QCOMPARE(tavrin::xmlEscape(text), expected);
}

void XlsxWriterTest::xmlEscapeOfUtf8Bytes_data()
{
    // SQLite's bytes go into a sheet without a turn through UTF-16: the same text must come out.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("specials among Chinese") << QByteArray("报价<含税>&\"") << QStringLiteral("报价&lt;含税&gt;&amp;&quot;");
    QTest::newRow("controls dropped, breaks kept") << QByteArray("a\x01\x1F\tb\nc\r") << QStringLiteral("a\tb\nc\r");
    QTest::newRow("non-characters dropped") << QByteArray("x\xEF\xBF\xBEy\xEF\xBF\xBFz") << QStringLiteral("xyz");
    QTest::newRow("supplementary character kept") << QByteArray("\xF0\xA0\x80\x80客") << QStringLiteral("𠀀客");
    // C3 announces a second byte that the parenthesis is not, and FF occurs nowhere in UTF-8. The
    // expected text comes from QString::fromUtf8, so the replacement is whatever Qt produces; the
    // angle bracket after FF must still be escaped.
    QTest::newRow("invalid bytes read as QString reads them")
        << QByteArray("a\xC3(b\xFF<") << (QString::fromUtf8("a\xC3(b\xFF") + QStringLiteral("&lt;"));
}

void XlsxWriterTest::xmlEscapeOfUtf8Bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The prefix shows that the function appends and leaves what is already in the buffer
    // unescaped. mid(3) below skips these three bytes, so that both escaping functions are
    // compared on the same text.
    QByteArray out("<t>");
    tavrin::appendXmlEscapedUtf8(out, QByteArrayView(bytes));
    QCOMPARE(QString::fromUtf8(out), QStringLiteral("<t>") + expected);
    QCOMPARE(QString::fromUtf8(out.mid(3)), tavrin::xmlEscape(QString::fromUtf8(bytes)));
}

void XlsxWriterTest::shownSheetName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed, slashes become hyphens") << QStringLiteral("  客户/名单\\2024 ") << 1 << QStringLiteral("客户-名单-2024");
    QTest::newRow("empty at position 2") << QStringLiteral("   ") << 2 << QStringLiteral("Sheet2");
    QTest::newRow("40 characters cut to 31") << QStringLiteral("x").repeated(40) << 1 << QStringLiteral("x").repeated(31);
    QTest::newRow("refused characters") << QStringLiteral("a:b?c*d[e]") << 1 << QStringLiteral("a_b_c_d_e_");
    // A name that looks like placeholders must come out unchanged, which would break if it served
    // as the pattern of a QString::arg() call.
    QTest::newRow("placeholder text kept") << QStringLiteral("%1 %2") << 3 << QStringLiteral("%1 %2");
    QTest::newRow("valid name unchanged") << QStringLiteral("年度台账 (2024)") << 1 << QStringLiteral("年度台账 (2024)");
    // 30 letters and an emoji are 32 UTF-16 units. A plain cut at 31 would keep half of the
    // surrogate pair, so the name ends after 30.
    QTest::newRow("pair not cut in half") << (QStringLiteral("x").repeated(30) + QStringLiteral("😀")) << 1
                                          << QStringLiteral("x").repeated(30);
}

void XlsxWriterTest::shownSheetName()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(QString, expected);
    QCOMPARE(XlsxWriter::shownSheetName(name, position), expected);
}

void XlsxWriterTest::cellReferencesAreNotPadded()
{
    // Three headers, a row of five and an empty row: each gets as many cells as it has texts, so
    // no D1 or E1 appears beside D2 and E2. The pattern below also requires inlineStr, so 1 to 5
    // are stored as text, not as numbers.
    SheetTable sheet{QStringLiteral("s"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                     {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")},
                      {}}};
    const QString xml = XlsxWriter::writeSheetXml(sheet);
    QRegularExpression ref(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\" t=\"inlineStr\"><is><t>"));
    QStringList refs;
    for (auto it = ref.globalMatch(xml); it.hasNext();)
        refs << it.next().captured(1);
    QCOMPARE(refs, (QStringList{"A1", "B1", "C1", "A2", "B2", "C2", "D2", "E2"}));
    QVERIFY(xml.contains(QStringLiteral("<row r=\"3\"></row>"))); // an empty row is written too
    QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet")));
}

void XlsxWriterTest::columnLettersAreBijectiveBase26()
{
    SheetTable sheet;
    // One letter covers 26 columns and two cover 676 more, so ZZ is column 702 and the 703rd is
    // AAA. AAB would be the 704th and must be absent. With no headers these cells land in row 1.
    sheet.rows.append(QStringList(703, QStringLiteral("v")));
    const QString xml = XlsxWriter::writeSheetXml(sheet);
    for (const char* cell : {"A1", "Z1", "AA1", "AZ1", "BA1", "ZZ1", "AAA1"})
        QVERIFY2(xml.contains(QStringLiteral("<c r=\"%1\"").arg(QLatin1String(cell))), cell);
    const qsizetype z = xml.indexOf(QStringLiteral("r=\"Z1\""));
    QVERIFY(xml.indexOf(QStringLiteral("r=\"AA1\"")) > z); // the 27th cell follows Z
    QVERIFY(!xml.contains(QStringLiteral("r=\"AAB1\"")));
}

void XlsxWriterTest::emptySheetHasEmptySheetData()
{
    const QString file = dir_->filePath(QStringLiteral("e.xlsx"));
    QVERIFY(XlsxWriter::writeWorkbook(file, {SheetTable{QStringLiteral("空"), {}, {}}}));
    QVERIFY(parts(file).value(QStringLiteral("xl/worksheets/sheet1.xml")).endsWith("<sheetData></sheetData></worksheet>"));
    QString failure;
    const QJsonObject dump = runPythonJson(QString::fromUtf8(kOpenpyxlDump), {file}, &failure).object();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(toStrings(dump.value("names").toArray()), QStringList{QStringLiteral("空")});
}

void XlsxWriterTest::partsComeInOrderWithRelationshipIds()
{
    const QString file = dir_->filePath(QStringLiteral("three.xlsx"));
    // The middle sheet is called %1: if the XML were filled in by chained arg() calls, a later
    // value could replace the name.
    QVERIFY(XlsxWriter::writeWorkbook(file, {named(QStringLiteral("一")), named(QStringLiteral("%1")),
                                             named(QStringLiteral("三"))}));
    QList<ZipEntry> entries;
    QVERIFY(ZipArchive::readEntries(file, &entries));
    QStringList names;
    for (const ZipEntry& e : entries)
        names << e.path;
    QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                 "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}));
    // Indexes 2 and 3 rely on the order compared above; QCOMPARE leaves the test on a mismatch, so
    // they are not reached with a different list.
    const QString workbook = QString::fromUtf8(entries[2].data);
    QVERIFY(workbook.contains(QStringLiteral("<sheet name=\"%1\" sheetId=\"2\" r:id=\"rId2\"/>")));
    const QString rels = QString::fromUtf8(entries[3].data);
    for (int n = 1; n <= 3; ++n)
        QVERIFY(rels.contains(QStringLiteral("Id=\"rId%1\"").arg(n)) && rels.contains(QStringLiteral("worksheets/sheet%1.xml").arg(n)));
    for (const ZipEntry& e : entries)
        QVERIFY2(!e.data.contains(">\n") && !e.data.contains("> <"), qPrintable(e.path));
}

void XlsxWriterTest::fieldSheetDefaults()
{
    const QString file = dir_->filePath(QStringLiteral("f.xlsx"));
    // Without a name or fields the sheet gets the fallback name for position 1, and the heading
    // row of two labels is still written.
    QVERIFY(XlsxWriter::writeFieldSheet(file, QString(), {}));
    QString failure;
    QJsonObject dump = runPythonJson(QString::fromUtf8(kOpenpyxlDump), {file}, &failure).object();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(toStrings(dump.value("names").toArray()), QStringList{QStringLiteral("Sheet1")});
    QJsonArray rows = dump.value("sheets").toArray().at(0).toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(toStrings(rows.at(0).toArray()), (QStringList{QStringLiteral("字段"), QStringLiteral("内容")}));

    // Writes over the same file, so the three rows are the heading and the two fields of this
    // call, with nothing left from the first.
    QVERIFY(XlsxWriter::writeFieldSheet(file, QStringLiteral("工单"), {{QStringLiteral("客户"), QStringLiteral("A&B")},
                                                                      {QStringLiteral("数量"), QStringLiteral("3")}}));
    dump = runPythonJson(QString::fromUtf8(kOpenpyxlDump), {file}, &failure).object();
    rows = dump.value("sheets").toArray().at(0).toArray();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(toStrings(rows.at(1).toArray()), (QStringList{QStringLiteral("客户"), QStringLiteral("A&B")}));
    QCOMPARE(toStrings(rows.at(2).toArray()), (QStringList{QStringLiteral("数量"), QStringLiteral("3")}));
}

void XlsxWriterTest::emptySheetListTouchesNoFile()
{
    const QString file = dir_->filePath(QStringLiteral("keep.xlsx"));
    // These bytes are not a workbook, so any write, even of an empty package, would show in the
    // comparison at the end.
    QVERIFY(writeBytes(file, "existing"));
    QString error;
    QVERIFY(!XlsxWriter::writeWorkbook(file, {}, &error));
    QCOMPARE(error, QStringLiteral("无工作表"));
    QCOMPARE(readBytes(file), QByteArray("existing"));
}

void XlsxWriterTest::openpyxlReadsWorkbookCellForCell()
{
    const QString ctrl = QStringLiteral("导入") + QChar(0x01) + QStringLiteral("数据") + QChar(0xFFFF);
    const QList<SheetTable> sheets{
        SheetTable{QStringLiteral("客户"),
                   {QStringLiteral("公司名称"), QStringLiteral("联系人"), QStringLiteral("备注")},
                   {{QStringLiteral("上海<恒力>机械 & 设备"), QString(), QStringLiteral("say \"hi\" it's")},
                    {QStringLiteral("苏州精工"), QStringLiteral("李四"), QStringLiteral("第一行\n第二行")},
                    {QString(), QString(), ctrl}}},
        SheetTable{QStringLiteral("跟进/记录"), {}, {{QStringLiteral("2024-05-01"), QStringLiteral("12.50")}, {}}},
    };
    const QString file = dir_->filePath(QStringLiteral("two.xlsx"));
    QString error;
    QVERIFY2(XlsxWriter::writeWorkbook(file, sheets, &error), qPrintable(error));

    QString failure;
    const QJsonObject dump = runPythonJson(QString::fromUtf8(kOpenpyxlDump), {file}, &failure).object();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(toStrings(dump.value("names").toArray()), (QStringList{QStringLiteral("客户"), QStringLiteral("跟进-记录")}));
    const QJsonArray read = dump.value("sheets").toArray();

    // The file holds the headers as its first row, so they go in front of the rows here. Each row
    // of this sheet has three texts, so no padding by openpyxl disturbs the comparison, and a null
    // QString equals an empty one.
    QList<QStringList> first{sheets[0].headers};
    first += sheets[0].rows;
    first.last()[2] = QStringLiteral("导入数据"); // the forbidden characters are gone, the rest stays
    QCOMPARE(read.at(0).toArray().size(), first.size());
    for (qsizetype r = 0; r < first.size(); ++r)
        QCOMPARE(toStrings(read.at(0).toArray().at(r).toArray()), first[r]);
    const QJsonArray second = read.at(1).toArray();
    QCOMPARE(toStrings(second.at(0).toArray()), sheets[1].rows[0]);

    // Our own reader gives the same first sheet back.
    SheetTable back;
    // This needs the reader to choose row 1 as the header. The rows are compared with first and
    // not with sheets[0].rows, whose last remark still has the dropped characters.
    QVERIFY2(XlsxReader::readRows(file, &back, &error), qPrintable(error));
    QCOMPARE(back.headers, sheets[0].headers);
    QCOMPARE(back.rows, first.mid(1));
}

void XlsxWriterTest::unwritableFolderIsReported()
{
    // The folder named locked does not exist in the fresh temporary folder, and the writer is not
    // expected to create it, so the write fails.
    const QString file = dir_->filePath(QStringLiteral("locked/out.xlsx"));
    QString error;
    QVERIFY(!XlsxWriter::writeWorkbook(file, {named(QStringLiteral("a"))}, &error));
    QCOMPARE(error, QStringLiteral("无法写入文件"));
}

TAVRIN_TEST_MAIN(XlsxWriterTest)
#include "tst_xlsxwriter.moc"
