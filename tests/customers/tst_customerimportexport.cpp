/*
 * Tests writing customers to CSV files and workbooks and reading them back in. All tests share one
 * context and one temporary folder, and init empties the customer data and drops the triggers
 * before each. Imports run in incremental or full mode, with skip or overwrite for names that
 * exist already, and are checked down to the columns they may touch. For a view that does not
 * depend on the program's own code, tests read the book through a second connection or open the
 * workbook with openpyxl. Triggers and deferred keys make the book refuse rows or commits.
 */
#include "app/AppContext.h"
#include "customers/CsvField.h"
#include "customers/CustomerCsv.h"
#include "customers/CustomerExport.h"
#include "customers/CustomerImport.h"
#include "office/OfficeTestSupport.h"
#include "support/OtherConnection.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Prints the sheet names and the cells of each sheet as JSON, so the exported workbook is judged
// by a reader other than the program's own. Empty cells become empty strings and other values
// text, so the C++ side can compare strings throughout. The workbook path is the first argument.
const char kOpenpyxlDump[] = R"(
import json, sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
print(json.dumps({'names': wb.sheetnames,
                  'sheets': [[['' if v is None else str(v) for v in row] for row in ws.iter_rows(values_only=True)]
                             for ws in wb.worksheets]}))
)";

// Loads a workbook and saves it again, as a spreadsheet program does when the user opens the
// export, looks and saves: inline strings become shared strings, the package is rebuilt.
const char kOpenpyxlResave[] = R"(
import json, sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
wb.save(sys.argv[2])
print(json.dumps({'rows': wb.worksheets[0].max_row}))
)";

// toString gives an empty string for an element that is not text. The dump script writes its cells
// as text, so nothing gets lost that way.
QStringList strings(const QJsonArray& array)
{
    QStringList list;
    for (const QJsonValue& v : array)
        list << v.toString();
    return list;
}

} // namespace

class CustomerImportExportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void quoteCsvField_data();
    void quoteCsvField();
    void splitCsvLine_data();
    void splitCsvLine();
    void quotedLineBreakContinuesTheRecord();
    void headerSynonyms_data();
    void headerSynonyms();
    void statusTexts_data();
    void statusTexts();
    void csvExportFormat();
    void csvExportFollowsTheFilter();
    void csvExportReadsPastOnePage();
    void csvExportReportsAnUnwritableFile();
    void workbookExportReadByOpenpyxl();
    void workbookExportReportsAFailedFollowupQuery();
    void reimportingTheExportSkipsEveryName();
    void fullImportKeepsTheLaterRowOfAName();
    void missingCompanyHeaderChangesNothing();
    void failingFullImportKeepsTheOldCustomers();
    void failingIncrementalImportKeepsTheRowsBefore();
    void refusedTransactionSaysWhy_data();
    void refusedTransactionSaysWhy();
    void gbkCsvReadsChineseNames();
    void duplicateHeadersNeverLoseAFilledCell();
    void overwriteKeepsListPlacementAndCustomFields();
    void xlsxImportIgnoresIdAndTimes();
    void cutShortWorkbookImportsNothing_data();
    void cutShortWorkbookImportsNothing();
    void importedCustomersComeFirstLikeNewOnes();
    void reimportOfTheOwnExportChangesNothing_data();
    void reimportOfTheOwnExportChangesNothing();
    void overwriteWritesOnlyWhatTheFileChanges_data();
    void overwriteWritesOnlyWhatTheFileChanges();
    void phoneListChangesOnlyPhones();
    void fullImportLaterRowReplacesEmptyCellsToo();
    void workbookWithACompanyFolderReadsBack();

private:
    qint64 addCustomer(const QString& name, const QVariantMap& extra = {});
    int addVariedCustomers();
    // File of the open book. Tests use it to open a second connection, which sees committed data
    // and not what the program's own connection has pending.
    QString bookPath() const { return ctx_.db->handle().databaseName(); }
    qint64 count(const QString& sql) const;
    QString path(const QString& name) const { return dir_.filePath(name); }

    AppContext ctx_;
    // One folder for the whole run, removed with its files when the test object is destroyed.
    QTemporaryDir dir_;
};

void CustomerImportExportTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

// Triggers go first, as they would act on later inserts, and leave_orphan needs the orphans table
// for each new customer. That table refers to customers, so it is dropped before they are deleted.
// Follow-ups and orders go before their customers for the same reason. Temporary files are not
// removed between tests.
void CustomerImportExportTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    for (const char* sql : {"DROP TRIGGER IF EXISTS fail_on_bad", "DROP TRIGGER IF EXISTS leave_orphan",
                            "DROP TABLE IF EXISTS orphans", "DELETE FROM followups", "DELETE FROM orders",
                            "DELETE FROM customers"})
        QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
}

// Inserts with plain SQL and not through the service, so a test can set any column, including
// times and list placement. Column names and values are collected in the same loop, which keeps
// them paired, with company_name first. Returns the row id, or 0 after logging the error.
qint64 CustomerImportExportTest::addCustomer(const QString& name, const QVariantMap& extra)
{
    QStringList columns{QStringLiteral("company_name")};
    QVariantList values{name};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        columns << it.key();
        values << it.value();
    }
    QSqlQuery q(ctx_.db->handle());
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    q.prepare(QStringLiteral("INSERT INTO customers(%1) VALUES(%2)").arg(columns.join(','), marks.join(',')));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

// Gives -1 for a failing statement or an empty result, which keeps an SQL error apart from a true
// count of 0.
qint64 CustomerImportExportTest::count(const QString& sql) const
{
    QSqlQuery q(ctx_.db->handle());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// A comma, a quote or a line feed puts the field in quotes, and quotes inside are doubled. A
// carriage return alone does not, and a text that starts like a formula is written unchanged, so
// it reads back as it was.
void CustomerImportExportTest::quoteCsvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << S("远东机械") << S("远东机械");
    QTest::newRow("comma") << S("a,b") << S("\"a,b\"");
    QTest::newRow("quote") << S("say \"hi\"") << S("\"say \"\"hi\"\"\"");
    QTest::newRow("line feed") << S("一\n二") << S("\"一\n二\"");
    QTest::newRow("lone CR stays bare") << S("一\r二") << S("一\r二");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("formula as it is") << S("=SUM(A1)") << S("=SUM(A1)");
}

void CustomerImportExportTest::quoteCsvField()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    // The namespace is needed: inside this class the bare name means the test slot.
    QCOMPARE(tavrin::quoteCsvField(text), written);
}

// Two commas make three empty fields. A quote switches quoting on or off even in the middle of a
// field: in ab"c,d"e,f the first comma is text, giving abc,de and f. Blanks around a field are
// kept, so trimming is up to the caller.
void CustomerImportExportTest::splitCsvLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << S("a,b,c") << QStringList{S("a"), S("b"), S("c")};
    QTest::newRow("empty fields") << S(",,") << QStringList{S(""), S(""), S("")};
    QTest::newRow("quoted comma") << S("\"a,b\",c") << QStringList{S("a,b"), S("c")};
    QTest::newRow("doubled quote") << S("\"x\"\"y\"") << QStringList{S("x\"y")};
    QTest::newRow("quote inside a field") << S("ab\"c,d\"e,f") << QStringList{S("abc,de"), S("f")};
    QTest::newRow("not trimmed") << S(" a , b ") << QStringList{S(" a "), S(" b ")};
}

void CustomerImportExportTest::splitCsvLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(tavrin::splitCsvLine(line), fields);
}

// The input has a byte order mark, CRLF line ends, a line break inside quotes and a blank line.
// The mark must not stick to the first header, the quoted break becomes a single line feed within
// one field, and the blank line adds no row, which leaves two.
void CustomerImportExportTest::quotedLineBreakContinuesTheRecord()
{
    const CsvTable table = readCsvTable(S("\xEF\xBB\xBF公司名称,备注\r\n甲,\"第一行\r\n第二行\"\r\n\r\n乙,x"));
    QCOMPARE(table.headers, (QStringList{S("公司名称"), S("备注")}));
    QCOMPARE(table.rows.size(), 2);
    QCOMPARE(table.rows.at(0), (QStringList{S("甲"), S("第一行\n第二行")}));
    QCOMPARE(table.rows.at(1), (QStringList{S("乙"), S("x")}));
}

// Blanks are ignored even inside a header, the ideographic one too, so " 公 司 " reads as 公司.
// Letters must match in case, so a lower-case whatsapp is not recognised. An empty key means that
// the column is not imported, which holds for the export's own 客户ID.
void CustomerImportExportTest::headerSynonyms_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("key");
    QTest::newRow("公司 spaced") << S(" 公 司 ") << S("company_name");
    QTest::newRow("ideographic space") << S("公司\u3000名称") << S("company_name");
    QTest::newRow("template address") << S("客户地址") << S("address");
    QTest::newRow("mobile") << S("手机") << S("phone");
    QTest::newRow("English") << S("Company") << QString();
    QTest::newRow("lower-case WhatsApp") << S("微信/whatsapp") << QString();
    QTest::newRow("export id") << S("客户ID") << QString();
}

void CustomerImportExportTest::headerSynonyms()
{
    QFETCH(QString, header);
    QFETCH(QString, key);
    QCOMPARE(customerImportColumnFor(header), key);
}

// Several wordings lead to one code, for example 已结束, 黑名单 and 已拉黑 to blacklisted, and blanks
// around them are trimmed. Text that is not recognised, such as 跟进中 or Converted with a capital,
// becomes unconverted.
void CustomerImportExportTest::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << QString() << S("unconverted");
    QTest::newRow("已结束") << S("已结束") << S("blacklisted");
    QTest::newRow("黑名单") << S("黑名单") << S("blacklisted");
    QTest::newRow("已拉黑") << S("已拉黑") << S("blacklisted");
    QTest::newRow("成交") << S("成交") << S("converted");
    QTest::newRow("已成交") << S(" 已成交 ") << S("converted");
    QTest::newRow("未成交") << S("未成交") << S("unconverted");
    QTest::newRow("跟进中") << S("跟进中") << S("unconverted");
    QTest::newRow("capital Converted") << S("Converted") << S("unconverted");
    QTest::newRow("code") << S("blacklisted") << S("blacklisted");
}

void CustomerImportExportTest::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(normalizeCustomerStatus(text), code);
}

// Checks the file byte by byte at its edges and line by line in between. The customer added second
// is the newer one and comes first. The other one has a line feed in its notes, so its single
// record covers two lines once the text is split at line feeds.
void CustomerImportExportTest::csvExportFormat()
{
    addCustomer(S("a,b"), {{S("notes"), S("say \"hi\"\n第二行")}, {S("status"), S("blacklisted")},
                           {S("first_contact_date"), S("2024-03-05 10:20:30")}});
    addCustomer(S("=HYPERLINK(1)"), {{S("phone"), S("+86 138")}, {S("contact_name"), S("-王")}});
    int written = 0;
    QString error;
    QVERIFY2(exportCustomersCsv(ctx_, CustomerQuery(), path("c.csv"), &written, &error), qPrintable(error));
    QCOMPARE(written, 2);
    const QByteArray bytes = readBytes(path("c.csv"));
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(bytes.endsWith('\n'));
    // The first three bytes are the byte order mark checked above; without skipping them the
    // header comparison would fail.
    const QString text = QString::fromUtf8(bytes.mid(3));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.at(0), S("公司名称,联系人,联系电话,国家/地区,所属行业,客户状态,跟进进度,微信或即时通讯,地址,备注,初次联系日期"));
    // Newest first; cells starting with = + - stay as they are so the file reads back the same.
    QCOMPARE(lines.at(1), S("=HYPERLINK(1),-王,+86 138,,,未成交,,,,,"));
    QCOMPARE(lines.at(2), S("\"a,b\",,,,,已拉黑,,,,\"say \"\"hi\"\""));
    // The second half of the record begun on the line before: the quoted note ends here, and of
    // the stored 2024-03-05 10:20:30 only the day is written.
    QCOMPARE(lines.at(3), S("第二行\",2024-03-05"));
}

// Both conditions have to hold. 远东包装 has the keyword but another status, 华南制药 has the status but
// not the keyword, so 1 of 3 customers is written.
void CustomerImportExportTest::csvExportFollowsTheFilter()
{
    addCustomer(S("远东机械"), {{S("status"), S("converted")}});
    addCustomer(S("远东包装"), {{S("status"), S("unconverted")}});
    addCustomer(S("华南制药"), {{S("status"), S("converted")}});
    CustomerQuery filter;
    filter.keyword = S("远东");
    filter.status = S("converted");
    // Starts at -1 so that a count the export never set would show.
    int written = -1;
    QVERIFY(exportCustomersCsv(ctx_, filter, path("f.csv"), &written, nullptr));
    QCOMPARE(written, 1);
    const QStringList lines = QString::fromUtf8(readBytes(path("f.csv")).mid(3)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).startsWith(S("远东机械,")));

    // Finding no customer is a success, not an error: the file then holds the mark, the header and
    // one line feed, and the count is 0.
    filter.keyword = S("没有这个");
    QVERIFY(exportCustomersCsv(ctx_, filter, path("none.csv"), &written, nullptr));
    QCOMPARE(written, 0);
    QCOMPARE(readBytes(path("none.csv")), QByteArray("\xEF\xBB\xBF") + customerCsvHeader().toUtf8() + '\n');
}

void CustomerImportExportTest::csvExportReadsPastOnePage()
{
    constexpr int kCustomers = 20005; // past one page of the export's walk
    QSqlDatabase db = ctx_.db->handle();
    // One transaction around all inserts, because SQLite would otherwise commit each of the 20005
    // rows separately, which is slow.
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    // Each customer gets a sort_index of its own, so the list order has no ties.
    q.prepare(S("INSERT INTO customers(company_name, sort_index) VALUES(?, ?)"));
    for (int i = 1; i <= kCustomers; ++i) {
        q.addBindValue(S("客户%1").arg(i));
        q.addBindValue(i);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
    int written = 0;
    QVERIFY(exportCustomersCsv(ctx_, CustomerQuery(), path("many.csv"), &written, nullptr));
    QCOMPARE(written, kCustomers);
    const QStringList lines = QString::fromUtf8(readBytes(path("many.csv"))).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kCustomers + 1);
    // The number of lines alone would miss a row written twice at a page border in place of
    // another one. Collecting the names in a set settles it: 20005 different names mean that none
    // is repeated and none is left out.
    QSet<QString> names;
    for (int i = 1; i < lines.size(); ++i)
        names.insert(lines.at(i).section(',', 0, 0));
    QCOMPARE(names.size(), kCustomers); // none twice, none left out
}

// Two ways to make writing fail: a folder already has the name of the CSV file, and the workbook's
// parent folder does not exist. Both exports must return false with a message.
void CustomerImportExportTest::csvExportReportsAnUnwritableFile()
{
    addCustomer(S("甲"));
    QVERIFY(QDir(dir_.path()).mkpath(S("taken.csv")));
    QString error;
    QVERIFY(!exportCustomersCsv(ctx_, CustomerQuery(), path("taken.csv"), nullptr, &error));
    QCOMPARE(error, S("无法写入文件。"));
    error.clear();
    QVERIFY(!exportCustomersWorkbook(ctx_, path("missing/folder/x.xlsx"), &error));
    QVERIFY(!error.isEmpty());
}

void CustomerImportExportTest::workbookExportReadByOpenpyxl()
{
    // Added first and therefore the older of the two, so it ends up as the last row of the
    // customer sheet.
    const qint64 id = addCustomer(S("远东机械"), {{S("email"), S("a@b.c")}, {S("status"), S("converted")},
                                               {S("first_contact_date"), S("2024-03-05 10:00:00")},
                                               {S("created_at"), S("2024-01-01 08:00:00")}});
    addCustomer(S("华南制药"));
    QSqlQuery q(ctx_.db->handle());
    q.prepare(S("INSERT INTO followups(customer_id, content, followup_time, method) VALUES(?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(S("报价，含税"));
    q.addBindValue(S("2024-04-01 09:00:00"));
    q.addBindValue(S("电话"));
    QVERIFY(q.exec());
    const qint64 followupId = q.lastInsertId().toLongLong();

    QString error;
    QVERIFY2(exportCustomersWorkbook(ctx_, path("c.xlsx"), &error), qPrintable(error));
    QString failure;
    const QJsonObject dump = runPythonJson(QString::fromUtf8(kOpenpyxlDump), {path("c.xlsx")}, &failure).object();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(strings(dump.value("names").toArray()), (QStringList{S("客户"), S("跟进记录")}));
    const QJsonArray customers = dump.value("sheets").toArray().at(0).toArray();
    const QJsonArray followups = dump.value("sheets").toArray().at(1).toArray();
    QCOMPARE(customers.size(), 3);
    QCOMPARE(strings(customers.at(0).toArray()).size(), 20);
    QCOMPARE(strings(customers.at(0).toArray()).first(), S("客户ID"));
    QCOMPARE(strings(customers.at(0).toArray()).last(), S("更新时间"));
    // Row 0 is the header, row 1 the newer 华南制药 and row 2 this customer. The fixed positions below
    // also pin the column order of the sheet.
    const QStringList row = strings(customers.at(2).toArray());
    QCOMPARE(row.at(0), QString::number(id));
    // The first contact is cut to its day, while the creation time further down keeps its time of
    // day.
    QCOMPARE(row.at(1), S("2024-03-05"));
    QCOMPARE(row.at(5), S("远东机械"));
    QCOMPARE(row.at(9), S("a@b.c"));
    QCOMPARE(row.at(14), S("已成交"));
    QCOMPARE(row.at(18), S("2024-01-01 08:00:00"));
    QCOMPARE(followups.size(), 2);
    QCOMPARE(strings(followups.at(0).toArray()),
             (QStringList{S("跟进ID"), S("客户ID"), S("跟进时间"), S("跟进方式"), S("跟进内容"), S("下次回访时间"),
                          S("创建时间"), S("更新时间")}));
    // Only the first five of the eight cells are compared; the next visit and the two times were
    // not set by the insert above.
    QCOMPARE(strings(followups.at(1).toArray()).mid(0, 5),
             (QStringList{QString::number(followupId), QString::number(id), S("2024-04-01 09:00:00"), S("电话"),
                          S("报价，含税")}));
}

// Renaming a column makes the follow-up query fail while the customers can still be read, so the
// export breaks at its second sheet.
void CustomerImportExportTest::workbookExportReportsAFailedFollowupQuery()
{
    addCustomer(S("甲"));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("ALTER TABLE followups RENAME COLUMN method TO method_gone")));
    QString error;
    const bool ok = exportCustomersWorkbook(ctx_, path("broken.xlsx"), &error);
    // The name is put back before any result is checked. A failing QVERIFY leaves the function at
    // once, and init does not undo a rename, so the later tests would otherwise run on a changed
    // table.
    QVERIFY(q.exec(S("ALTER TABLE followups RENAME COLUMN method_gone TO method")));
    QVERIFY(!ok);
    QVERIFY2(error.startsWith(S("读取跟进记录失败")), qPrintable(error));
    // A failed export must not leave a file behind, not even one with just the customer sheet.
    QVERIFY(!QFile::exists(path("broken.xlsx")));
}

// The names contain a comma and quotes, and the notes a line break. They must come back from the
// file exactly as stored, or the import would not find them and would add new customers instead of
// skipping three.
void CustomerImportExportTest::reimportingTheExportSkipsEveryName()
{
    for (const char* name : {"甲", "乙,有限", "丙\"引号\""})
        addCustomer(S(name), {{S("notes"), S("多行\n备注")}});
    QVERIFY(exportCustomersCsv(ctx_, CustomerQuery(), path("r.csv"), nullptr, nullptr));
    const CustomerImportResult r = importCustomersFile(ctx_, path("r.csv"), S("incremental"), S("skip"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
    QCOMPARE(r.overwritten, 0);
    QCOMPARE(r.skippedSameName, 3);
    QCOMPARE(r.skippedEmptyCompany, 0);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 3);

    // A full import of the same file gives back the same names with their notes.
    const CustomerImportResult full = importCustomersFile(ctx_, path("r.csv"), S("full"), S("skip"));
    // Full mode first clears the 3 customers and then adds 3 from the file, so the skip policy
    // finds no old name to skip.
    QVERIFY2(full.ok, qPrintable(full.error));
    QCOMPARE(full.cleared, 3);
    QCOMPARE(full.added, 3);
    // The CSV has no column for wechat_added, so 1 is what a newly imported customer gets.
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE notes='多行\n备注' AND wechat_added=1")), 3);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='丙\"引号\"'")), 1);
}

// The mode is read without regard to case and outer blanks. 远东 stands in the file twice: its first
// row adds the customer and the later one replaces the contact 张 by 王. That makes 2 added and 1
// overwritten even though the policy is skip, since the policy concerns names the book already
// had. The old customer's follow-up is cleared with it.
void CustomerImportExportTest::fullImportKeepsTheLaterRowOfAName()
{
    const qint64 old = addCustomer(S("旧客户"));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("INSERT INTO followups(customer_id, content) VALUES(%1, 'x')").arg(old)));
    QVERIFY(writeBytes(path("f.csv"), S("公司,联系人\n远东,张\n华南,李\n远东,王\n").toUtf8()));
    const CustomerImportResult r = importCustomersFile(ctx_, path("f.csv"), S(" FULL "), S("skip"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.cleared, 1);
    QCOMPARE(r.added, 2);
    QCOMPARE(r.overwritten, 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM followups")), 0);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='远东' AND contact_name='王'")), 1);
}

// The header has to be judged before anything is deleted, otherwise a full import of an unsuitable
// file would empty the book. Company in English is not recognised as the name column. An empty
// file gets the same message, while a file that is not there gets a different one.
void CustomerImportExportTest::missingCompanyHeaderChangesNothing()
{
    addCustomer(S("甲"));
    QVERIFY(writeBytes(path("h.csv"), S("Company,联系人\n远东,张\n").toUtf8()));
    for (const char* mode : {"incremental", "full"}) {
        const CustomerImportResult r = importCustomersFile(ctx_, path("h.csv"), S(mode), S("skip"));
        QVERIFY(!r.ok);
        QCOMPARE(r.error, S("未能识别表头：需要「公司名称」或「公司」列。"));
        QCOMPARE(r.cleared, 0);
    }
    QVERIFY(writeBytes(path("empty.csv"), QByteArray()));
    QCOMPARE(importCustomersFile(ctx_, path("empty.csv"), S("full"), S("skip")).error,
             S("未能识别表头：需要「公司名称」或「公司」列。"));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='甲'")), 1);
    QCOMPARE(importCustomersFile(ctx_, path("absent.csv"), S("full"), S("skip")).error, S("无法读取文件"));
}

// The trigger refuses the third row, when two new customers are already in. In full mode
// everything belongs to one transaction, so the refusal brings back both old customers and the
// order of the first.
void CustomerImportExportTest::failingFullImportKeepsTheOldCustomers()
{
    const qint64 old = addCustomer(S("老客户一"));
    addCustomer(S("老客户二"));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("INSERT INTO orders(customer_id, subject) VALUES(%1, '设备')").arg(old)));
    QVERIFY(q.exec(S("CREATE TRIGGER fail_on_bad BEFORE INSERT ON customers WHEN NEW.company_name='坏行' "
                     "BEGIN SELECT RAISE(ABORT, 'row refused'); END")));
    QVERIFY(writeBytes(path("bad.csv"), S("公司名称\n新一\n新二\n坏行\n新四\n").toUtf8()));
    const CustomerImportResult r = importCustomersFile(ctx_, path("bad.csv"), S("full"), S("skip"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(S("row refused")), qPrintable(r.error));
    // The counts describe what the book has kept, not what had been tried, so both are 0 after the
    // rollback.
    QCOMPARE(r.added, 0);
    QCOMPARE(r.cleared, 0);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name LIKE '老客户%'")), 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM orders")), 1);
}

// Here the rows before the refused one stay: 1 old customer plus 新一 and 新二 make 3, and added says
// 2. The import stops at the refused row, so 新四 behind it is not brought in.
void CustomerImportExportTest::failingIncrementalImportKeepsTheRowsBefore()
{
    addCustomer(S("老客户"));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("CREATE TRIGGER fail_on_bad BEFORE INSERT ON customers WHEN NEW.company_name='坏行' "
                     "BEGIN SELECT RAISE(ABORT, 'row refused'); END")));
    QVERIFY(writeBytes(path("bad.csv"), S("公司名称\n新一\n新二\n坏行\n新四\n").toUtf8()));
    const CustomerImportResult r = importCustomersFile(ctx_, path("bad.csv"), S("incremental"), S("skip"));
    QVERIFY(!r.ok);
    QCOMPARE(r.added, 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 3);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='新四'")), 0);
    QVERIFY(!ctx_.db->handle().rollback()); // nothing left open
}

// Covers a refused commit in both modes and a refused begin. In each case the message must start
// with the step that failed and contain the database's own reason.
void CustomerImportExportTest::refusedTransactionSaysWhy_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<bool>("alreadyInTransaction"); // else the commit is what refuses
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("reason");
    const QString commitFailed = S("提交失败：");
    const QString orphan = S("FOREIGN KEY constraint failed");
    QString pastOneBatch = S("公司名称\n");
    // Makes the file long enough for the import to commit a first batch while rows are still left,
    // so the refusal comes before the end of the file.
    for (int i = 0; i < 501; ++i)
        pastOneBatch += S("批量%1\n").arg(i);
    QTest::newRow("full") << S("full") << S("公司名称\n新一\n新二\n") << false << commitFailed << orphan;
    QTest::newRow("incremental") << S("incremental") << S("公司名称\n新一\n新二\n") << false << commitFailed << orphan;
    QTest::newRow("incremental, first batch") << S("incremental") << pastOneBatch << false << commitFailed << orphan;
    // The refused row stops the import, which then tries to commit 新一 as the row before it. That
    // commit fails as well, so the message expected is the commit's and not the one for the row.
    QTest::newRow("incremental, stopped at a refused row")
        << S("incremental") << S("公司名称\n新一\n坏行\n新三\n") << false << commitFailed << orphan;
    QTest::newRow("cannot begin") << S("incremental") << S("公司名称\n新一\n") << true << S("无法开启事务：")
                                  << S("cannot start a transaction within a transaction");
}

// The user reads why the book refused the import, not only that it did; nothing of it is kept.
void CustomerImportExportTest::refusedTransactionSaysWhy()
{
    QFETCH(QString, mode);
    QFETCH(QString, csv);
    QFETCH(bool, alreadyInTransaction);
    QFETCH(QString, expected);
    QFETCH(QString, reason);
    // Added before the trigger exists, so the old customer leaves no orphan and must be the one
    // that remains in the end.
    addCustomer(S("老客户"));
    QSqlDatabase db = ctx_.db->handle();
    QSqlQuery q(db);
    // Each new customer leaves a row pointing at no customer; the deferred key lets only the
    // commit find it.
    QVERIFY(q.exec(S("CREATE TABLE orphans(customer_id INTEGER REFERENCES customers(id) DEFERRABLE INITIALLY DEFERRED)")));
    // Customer ids are positive here, so the negated id refers to nobody. Each insert therefore
    // breaks the key, yet succeeds by itself because the check waits for the commit.
    QVERIFY(q.exec(S("CREATE TRIGGER leave_orphan AFTER INSERT ON customers BEGIN "
                     "INSERT INTO orphans VALUES(-NEW.id); END")));
    QVERIFY(q.exec(S("CREATE TRIGGER fail_on_bad BEFORE INSERT ON customers WHEN NEW.company_name='坏行' "
                     "BEGIN SELECT RAISE(ABORT, 'row refused'); END")));
    QVERIFY(writeBytes(path("refused.csv"), csv.toUtf8()));
    if (alreadyInTransaction)
        QVERIFY(db.transaction());
    const CustomerImportResult r = importCustomersFile(ctx_, path("refused.csv"), mode, S("skip"));
    // Succeeds only if the import has left the transaction it found open alone; an import that had
    // ended it would make this rollback fail.
    if (alreadyInTransaction)
        QVERIFY(db.rollback());
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(expected) && r.error.contains(reason), qPrintable(r.error));
    QVERIFY(!db.rollback()); // nothing left open
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='老客户'")), 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM orphans")), 0);
}

// The file is in GB18030 and has no mark, so the reader must recognise by itself that the bytes
// are not UTF-8. The second part guards the other direction: UTF-8 without a mark must not be
// taken for the Chinese encoding.
void CustomerImportExportTest::gbkCsvReadsChineseNames()
{
    QStringEncoder gb("GB18030");
    // Support for this encoding depends on how Qt was built, so a missing converter should fail
    // here and not look like a wrong import.
    QVERIFY(gb.isValid());
    const QByteArray bytes = gb.encode(S("公司名称,联系人,客户地址\r\n苏州精密机械有限公司,张三,江苏省苏州市\r\n"));
    QVERIFY(writeBytes(path("gbk.csv"), bytes));
    const CustomerImportResult r = importCustomersFile(ctx_, path("gbk.csv"), S("incremental"), S("skip"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='苏州精密机械有限公司' AND contact_name='张三' "
                     "AND address='江苏省苏州市'")),
             1);

    // UTF-8 without a mark still reads as UTF-8.
    QVERIFY(writeBytes(path("utf8.csv"), S("公司\n华南制药\n").toUtf8()));
    QCOMPARE(importCustomersFile(ctx_, path("utf8.csv"), S("incremental"), S("skip")).added, 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='华南制药'")), 1);
}

// 电话 and 手机 both lead to the phone column. An empty cell never displaces a filled one, in
// whichever of the two columns it stands; if both are filled, the later column wins, so 丙 gets 2.
void CustomerImportExportTest::duplicateHeadersNeverLoseAFilledCell()
{
    const QMap<int, QString> columns = mapImportHeader({S("公司"), S("电话"), S("手机")});
    const QList<QStringList> rows{{S("甲"), S("0512-1"), S("")}, {S("乙"), S(""), S("138")}, {S("丙"), S("1"), S("2")}};
    const CustomerImportResult r = importCustomerRows(ctx_, columns, rows, S("incremental"), S("skip"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='甲' AND phone='0512-1'")), 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='乙' AND phone='138'")), 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='丙' AND phone='2'")), 1);
}

// Two customers share the name, and the newer one is overwritten while the older keeps its notes.
// Pin group, sort index, colour, custom fields and invoice text have no column in the file and
// must stay as they are.
void CustomerImportExportTest::overwriteKeepsListPlacementAndCustomFields()
{
    addCustomer(S("同名"), {{S("notes"), S("older")}});
    const qint64 newer = addCustomer(S("同名"), {{S("pin_group"), 1}, {S("sort_index"), 7}, {S("row_color"), S("#FF0000")},
                                              {S("custom_fields_json"), S("{\"a\":1}")},
                                              {S("invoice_info_text"), S("票")}, {S("notes"), S("newer")}});
    // The third header is empty and leads to no column, so the x below it goes nowhere.
    const QMap<int, QString> columns = mapImportHeader({S("公司名称"), S("备注"), S(""), S("状态")});
    // The name is trimmed before it is looked up, so the first row matches. The second has notes
    // but no company and counts as skipped; the third has no content at all and is passed over.
    const QList<QStringList> rows{{S(" 同名 "), S("覆盖后"), S("x"), S("已成交")}, {S(""), S("只有备注")}, {S(""), S("")}};
    const CustomerImportResult r = importCustomerRows(ctx_, columns, rows, S("incremental"), S("overwrite"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.overwritten, 1);
    QCOMPARE(r.skippedEmptyCompany, 1); // the all-empty row is not counted
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("SELECT notes,pin_group,sort_index,row_color,custom_fields_json,invoice_info_text,status "
                     "FROM customers WHERE id=%1").arg(newer)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), S("覆盖后"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toInt(), 7);
    QCOMPARE(q.value(3).toString(), S("#FF0000"));
    QCOMPARE(q.value(4).toString(), S("{\"a\":1}"));
    QCOMPARE(q.value(5).toString(), S("票")); // no column of the file fills it
    QCOMPARE(q.value(6).toString(), S("converted"));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE notes='older'")), 1);
}

void CustomerImportExportTest::cutShortWorkbookImportsNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("incremental") << S("incremental");
    QTest::newRow("full") << S("full");
}

// Reading only part of a sheet must not count as success. Full mode would be the worse case,
// because it would replace the whole book by the part that was read; both old customers must
// therefore remain in either mode.
void CustomerImportExportTest::cutShortWorkbookImportsNothing()
{
    QFETCH(QString, mode);
    addCustomer(S("老客户甲"));
    addCustomer(S("老客户乙"));
    // A sheet whose rows all reach the last column: the reader stops at its cell cap.
    QByteArray rows = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>公司名称</t></is></c></row>";
    // XFD is the last of the 16384 columns a sheet can have. Each row holds just two cells but
    // spans the full width, so 400 rows stand for 400 x 16384 = 6,553,600 cells in a small file.
    for (int i = 0; i < 400; ++i)
        rows += "<row><c r=\"A2\" t=\"inlineStr\"><is><t>新公司" + QByteArray::number(i)
            + "</t></is></c><c r=\"XFD2\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
    const QByteArray sheet = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    QVERIFY(test::writeBytes(path("cut.xlsx"), test::buildZip({test::RawMember::stored("xl/worksheets/sheet1.xml", sheet)})));
    const CustomerImportResult r = importCustomersFile(ctx_, path("cut.xlsx"), mode, S("skip"));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(S("工作表过大")), qPrintable(r.error));
    QCOMPARE(r.added, 0);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name LIKE '老客户%'")), 2);
}

// The workbook carries the id and both times as columns, which the import passes over. Email and
// status do make the round trip: the sheet shows the status as text, and it must come back as the
// code blacklisted.
void CustomerImportExportTest::xlsxImportIgnoresIdAndTimes()
{
    addCustomer(S("远东机械"), {{S("status"), S("blacklisted")}, {S("email"), S("a@b.c")}});
    QVERIFY(exportCustomersWorkbook(ctx_, path("w.xlsx"), nullptr));
    const CustomerImportResult r = importCustomersFile(ctx_, path("w.xlsx"), S("full"), S("skip"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.cleared, 1);
    QCOMPARE(r.added, 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='远东机械' AND status='blacklisted' "
                     "AND email='a@b.c' AND created_at<>'2000'")),
             1);
}

// Rows are placed one by one at the top of the unpinned customers, so 乙, the later one, ends up
// above 甲, and both stand above 老客户 despite its sort index of 50. The pinned customer stays in
// front.
void CustomerImportExportTest::importedCustomersComeFirstLikeNewOnes()
{
    addCustomer(S("置顶"), {{S("pin_group"), 1}, {S("sort_index"), 80}});
    addCustomer(S("老客户"), {{S("sort_index"), 50}});
    const QList<QStringList> rows{{S("甲")}, {S("乙")}};
    QVERIFY(importCustomerRows(ctx_, mapImportHeader({S("公司")}), rows, S("incremental"), S("skip")).ok);
    CustomerQuery all;
    all.limit = 10;
    QStringList order;
    for (const Customer& c : ctx_.customers->list(all).items)
        order << c.companyName;
    QCOMPARE(order, (QStringList{S("置顶"), S("乙"), S("甲"), S("老客户")}));
    // The service's own next customer still comes first.
    Customer next;
    // Position 1 is the top for an unpinned customer, since 置顶 holds position 0. The check shows
    // that the placement used by the import does not get in the way of the service's own.
    next.companyName = S("手工录入");
    QVERIFY(ctx_.customers->create(next) > 0);
    QCOMPARE(ctx_.customers->list(all).items.at(1).companyName, S("手工录入"));
}

// A book of customers as a salesperson's archive holds them: free-text sources, every status,
// long and multi-line texts, folders, custom fields, list placement and colours, a first
// contact with its time of day, two customers of one name, a name with blanks around it from
// an older book, and a customer with nothing but its name. Returns the number of customers.
int CustomerImportExportTest::addVariedCustomers()
{
    // 16 characters repeated 150 times make 2400, with commas of the full-width kind, quotes and a
    // final line break.
    const QString longNotes = QString(S("长备注：设备参数，交期\"加急\"；")).repeated(150) + S("\n结尾");
    // Many of these values change their form on the way out: a time of day is cut off, line ends
    // differ, a status outside the known codes is shown as text, and blanks surround a name or an
    // address. The import has to see through that and treat them as unchanged.
    const QList<QPair<QString, QVariantMap>> customers{
        {S("苏州远东机械有限公司"),
         {{S("contact_name"), S("张伟")}, {S("phone"), S("0512-66668888")}, {S("email"), S("zhang@yuandong.example")},
          {S("wechat_whatsapp"), S("zw_2024")}, {S("country_region"), S("中国")}, {S("industry"), S("包装机械")},
          {S("customer_quality"), S("A")}, {S("source"), S("转介绍:抖音用户")}, {S("address"), S("江苏省苏州市工业园区星湖街 1 号")},
          {S("notes"), S("第一行，含逗号\n第二行 \"引号\"")}, {S("first_contact_date"), S("2024-03-05 10:20:30")},
          {S("status"), S("converted")}, {S("followup_progress"), S("已签合同，等待发货")},
          {S("deal_subject"), S("全自动注塑机 2 台")}, {S("contract_no"), S("HT-2024-0315")},
          {S("invoice_info_text"), S("单位：苏州远东机械有限公司\n税号：91320500,\"MA1\"\r\n开户行：工行")},
          {S("files_folder_path"), S("/home/sales/客户资料/files/苏州远东机械")},
          {S("contract_folder_path"), S("/home/sales/客户资料/contracts/苏州远东机械有限公司")},
          {S("custom_fields_json"), S("{\"cf_1\":\"大客户\",\"cf_2\":\"华东\"}")}, {S("wechat_added"), 0},
          {S("pin_group"), 1}, {S("sort_index"), 90}, {S("row_color"), S("#FFE8A3")}, {S("row_font_size"), 14},
          {S("default_commission_tax_percent"), 12.5}, {S("manual_status_set"), 1}}},
        {S("华南制药设备厂"),
         {{S("contact_name"), S("李娜")}, {S("phone"), S("+86 138-0000-1234")}, {S("email"), S("lina@huanan.example")},
          {S("source"), S("其他：展销会名单，补充")}, {S("customer_quality"), S("C")}, {S("status"), S("blacklisted")},
          {S("blacklist_reason"), S("恶意压价，\"不再跟进\"\n已告知主管")}, {S("first_contact_date"), S("2023-11-20 08:05:00")},
          {S("notes"), S("Windows 记事本写的\r\n两行")}, {S("row_color"), S("#D0D0D0")}, {S("pin_group"), -1},
          {S("sort_index"), -3}, {S("wechat_added"), 1}}},
        {S("宁波包装有限公司"),
         {{S("source"), S("老客户介绍")}, {S("status"), S("converted")}, {S("contract_no"), S("NB-001")},
          {S("deal_subject"), S("封箱机")}, {S("phone"), S("013800000000")}, {S("address"), S("  宁波市北仑区  ")},
          {S("notes"), longNotes}, {S("first_contact_date"), S("2022-01-09")}, {S("email"), S("")}}},
        {S("只有名字的客户"), {}},
        {S("同名机械厂"), {{S("phone"), S("111")}, {S("email"), S("old@same.example")}, {S("notes"), S("较早的一家")},
                         {S("status"), S("converted")}}},
        {S("同名机械厂"), {{S("phone"), S("222")}, {S("email"), S("new@same.example")}, {S("notes"), S("较新的一家")},
                         {S("source"), S("展会")}}},
        {S(" 老帐套客户\u3000"), {{S("phone"), S("0571-1")}, {S("source"), S("官网")}, {S("status"), S("")}}},
        {S("状态写成中文的客户"), {{S("status"), S("跟进中")}, {S("notes"), S("控制\x01字符与制表\t符")},
                              {S("country_region"), S("Vietnam")}, {S("customer_quality"), S("B+")},
                              {S("followup_progress"), S("=报价(1)")}}},
    };
    for (const auto& [name, extra] : customers) {
        QVariantMap values = extra;
        values.insert(S("created_at"), S("2023-01-01 08:00:00"));
        // Both times are fixed in the past, so a row that an import writes stands out by its new
        // updated_at.
        values.insert(S("updated_at"), S("2023-06-01 09:30:00"));
        if (addCustomer(name, values) <= 0)
            return 0;
    }
    // Gives each customer one follow-up. An import that deleted and recreated a customer would
    // show in this table even if the customer row looked the same.
    QSqlQuery q(ctx_.db->handle());
    q.prepare(S("INSERT INTO followups(customer_id, content, followup_time, method) "
                "SELECT id, '电话回访，客户要报价', '2024-04-01 09:00:00', '电话' FROM customers"));
    if (!q.exec())
        return 0;
    return int(customers.size());
}

void CustomerImportExportTest::reimportOfTheOwnExportChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("resaved");
    QTest::newRow("csv") << S("export.csv") << false;
    QTest::newRow("xlsx") << S("export.xlsx") << false;
    QTest::newRow("xlsx saved again by a spreadsheet program") << S("export.xlsx") << true;
}

// Exports a varied book and imports the file into the same book, where nothing may change. The
// tables are compared as text through a second connection, so the check covers columns the file
// does not contain as well.
void CustomerImportExportTest::reimportOfTheOwnExportChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(bool, resaved);
    const int customers = addVariedCustomers();
    QVERIFY(customers > 0);
    const test::OtherConnection other(bookPath());
    QVERIFY(other.isOpen());
    const QStringList before = other.rows(S("customers"));
    const QStringList followupsBefore = other.rows(S("followups"));

    QString error;
    if (file.endsWith(S(".csv")))
        QVERIFY2(exportCustomersCsv(ctx_, CustomerQuery(), path(file), nullptr, &error), qPrintable(error));
    else
        QVERIFY2(exportCustomersWorkbook(ctx_, path(file), &error), qPrintable(error));
    if (resaved) {
        QString failure;
        runPythonJson(QString::fromUtf8(kOpenpyxlResave), {path(file), path(S("saved.xlsx"))}, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // From here on the copy written by openpyxl is imported in place of the original export.
        file = S("saved.xlsx");
    }

    // Both policies run on the same book one after the other. That works because the first pass
    // must leave the tables exactly as they were.
    for (const QString& policy : {S("overwrite"), S("skip")}) {
        const CustomerImportResult r = importCustomersFile(ctx_, path(file), S("incremental"), policy);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.added, 0);
        QCOMPARE(r.overwritten, 0);
        QCOMPARE(r.skippedEmptyCompany, 0);
        // With skip all 8 customers are counted as skipped. With overwrite they count as neither
        // skipped nor overwritten, because matching a name without changing anything is no
        // overwrite.
        QCOMPARE(r.skippedSameName, policy == S("skip") ? customers : 0);
        // Every column of every customer, the update time included.
        QCOMPARE(other.rows(S("customers")), before);
        QCOMPARE(other.rows(S("followups")), followupsBefore);
    }
}

// Each row is a file with one header line and one line for the same customer, plus the columns
// that should differ afterwards. An empty map means that the file says nothing new and the
// customer must not be written at all.
void CustomerImportExportTest::overwriteWritesOnlyWhatTheFileChanges_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QVariantMap>("changed"); // column -> stored value after the import, of 苏州远东机械有限公司

    const QString company = S("苏州远东机械有限公司");
    QTest::newRow("company and phone") << QStringList{S("公司"), S("电话")} << QStringList{company, S("0512-12345678")}
                                       << QVariantMap{{S("phone"), S("0512-12345678")}};
    // A column that is absent says nothing about its value: the status must not fall back to
    // unconverted, as it does for a new customer without one.
    QTest::newRow("no status column keeps 已成交")
        << QStringList{S("公司名称"), S("联系人")} << QStringList{company, S("王强")}
        << QVariantMap{{S("contact_name"), S("王强")}};
    // Empty cells, and those with only blanks, are treated like absent columns, so just the notes
    // change.
    QTest::newRow("empty cells leave the stored values")
        << QStringList{S("公司名称"), S("客户邮箱"), S("客户状态"), S("初次联系日期"), S("备注")}
        << QStringList{company, S(""), S(" "), S(""), S("新的备注")} << QVariantMap{{S("notes"), S("新的备注")}};
    QTest::newRow("status text") << QStringList{S("公司"), S("状态")} << QStringList{company, S("未成交")}
                                 << QVariantMap{{S("status"), S("unconverted")}};
    // 成交 is turned into the code converted before the comparison, and that is what the book
    // already holds.
    QTest::newRow("status meaning the stored one") << QStringList{S("公司"), S("成交状态")} << QStringList{company, S("成交")}
                                                   << QVariantMap{};
    // Exports write only the day, so a cell with the stored day is no edit and 10:20:30 is kept.
    // The next row shows the opposite: another day replaces the whole value, time included.
    QTest::newRow("date keeps its time of day") << QStringList{S("公司"), S("首次联系日期")}
                                                << QStringList{company, S("2024-03-05")} << QVariantMap{};
    QTest::newRow("another date") << QStringList{S("公司"), S("初次联系日期")} << QStringList{company, S("2024-04-01")}
                                  << QVariantMap{{S("first_contact_date"), S("2024-04-01")}};
    // Cells are trimmed before they are compared, so blanks around the same text make no change.
    QTest::newRow("same values with blanks around")
        << QStringList{S("公司"), S("手机"), S("邮箱"), S("来源"), S("合同号")}
        << QStringList{company, S(" 0512-66668888 "), S("zhang@yuandong.example"), S("转介绍:抖音用户 "), S("HT-2024-0315")}
        << QVariantMap{};
    // CRLF and LF count as the same line break, so a program that rewrites line ends does not
    // cause an overwrite.
    QTest::newRow("a multi-line text as a spreadsheet writes it")
        << QStringList{S("公司"), S("备注")} << QStringList{company, S("第一行，含逗号\r\n第二行 \"引号\"")} << QVariantMap{};
    // All 11 columns of the export are present, but only the progress differs from the stored
    // value, so only that one may be written.
    QTest::newRow("the CSV export's columns, one edited")
        << customerCsvHeader().split(QLatin1Char(','))
        << QStringList{company, S("张伟"), S("0512-66668888"), S("中国"), S("包装机械"), S("已成交"), S("已发货"), S("zw_2024"),
                       S("江苏省苏州市工业园区星湖街 1 号"), S("第一行，含逗号\n第二行 \"引号\""), S("2024-03-05")}
        << QVariantMap{{S("followup_progress"), S("已发货")}};
    // The foreign id 999 and the old update time must be ignored, and the folder path equals the
    // stored one. Quality and source remain as the two real edits.
    QTest::newRow("the workbook's source and quality edited")
        << QStringList{S("客户ID"), S("公司名称"), S("客户质量"), S("客户来源"), S("资料文件夹路径"), S("更新时间")}
        << QStringList{S("999"), company, S("A+"), S("展会"), S("/home/sales/客户资料/files/苏州远东机械"), S("2000-01-01")}
        << QVariantMap{{S("customer_quality"), S("A+")}, {S("source"), S("展会")}};
}

// Checks both directions. Every column except the expected ones and updated_at must be the same
// for all customers before and after, and the expected ones must hold their new values in the one
// customer.
void CustomerImportExportTest::overwriteWritesOnlyWhatTheFileChanges()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, cells);
    QFETCH(QVariantMap, changed);
    QVERIFY(addVariedCustomers() > 0);
    const test::OtherConnection other(bookPath());
    // Columns left out of the comparison: those meant to change, and updated_at, which is checked
    // separately below.
    QStringList skip = changed.keys();
    skip << S("updated_at");
    const QStringList before = other.rows(S("customers"), skip);
    const QString target = S("SELECT %1 FROM customers WHERE company_name='苏州远东机械有限公司'");

    QStringList line;
    // Cells are quoted the way the export does it, since several contain commas, quotes or line
    // breaks that would otherwise split the line.
    for (const QString& cell : std::as_const(cells))
        line << tavrin::quoteCsvField(cell);
    QVERIFY(writeBytes(path(S("subset.csv")), "\xEF\xBB\xBF" + (header.join(',') + '\n' + line.join(',') + '\n').toUtf8()));
    const CustomerImportResult r = importCustomersFile(ctx_, path(S("subset.csv")), S("incremental"), S("overwrite"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
    // A line that changes nothing is not counted as overwritten.
    QCOMPARE(r.overwritten, changed.isEmpty() ? 0 : 1);

    QCOMPARE(other.rows(S("customers"), skip), before);
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        QCOMPARE(other.scalar(target.arg(it.key())), it.value());
    const QString updated = other.scalar(target.arg(S("updated_at"))).toString();
    // The two sides are truth values: the update time is still the old one exactly when no change
    // was expected. The count below adds that no other customer was touched.
    QCOMPARE(updated == S("2023-06-01 09:30:00"), changed.isEmpty());
    QCOMPARE(other.scalar(S("SELECT COUNT(*) FROM customers WHERE updated_at<>'2023-06-01 09:30:00'")).toInt(),
             changed.isEmpty() ? 0 : 1);
}

// The file has 7 lines. The empty cell of 华南制药设备厂 and the unchanged number of 宁波包装有限公司 write
// nothing, which leaves 5 overwritten customers. The comparison without phone and updated_at shows
// that no other column moved.
void CustomerImportExportTest::phoneListChangesOnlyPhones()
{
    QVERIFY(addVariedCustomers() > 0);
    const test::OtherConnection other(bookPath());
    const QStringList before = other.rows(S("customers"), {S("phone"), S("updated_at")});
    // Every customer with a new number, except one whose cell is empty and one whose number
    // is written as it is stored.
    const QByteArray file = "\xEF\xBB\xBF"
                            "公司,电话\n"
                            "苏州远东机械有限公司,0512-1\n"
                            "华南制药设备厂,\n"
                            "宁波包装有限公司,013800000000\n"
                            "只有名字的客户,139\n"
                            "同名机械厂,333\n"
                            "老帐套客户,0571-2\n"
                            "状态写成中文的客户,\" 400-800 \"\n";
    QVERIFY(writeBytes(path(S("phones.csv")), file));
    const CustomerImportResult r = importCustomersFile(ctx_, path(S("phones.csv")), S("incremental"), S("overwrite"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 0);
    QCOMPARE(r.overwritten, 5);

    QCOMPARE(other.rows(S("customers"), {S("phone"), S("updated_at")}), before);
    // Puts the given condition into the query as text and returns the phone of the customer it
    // selects, so each condition has to fit exactly one row.
    const auto phone = [&other](const char* where) {
        return other.scalar(S("SELECT phone FROM customers WHERE %1").arg(S(where))).toString();
    };
    QCOMPARE(phone("company_name='苏州远东机械有限公司'"), S("0512-1"));
    QCOMPARE(phone("company_name='华南制药设备厂'"), S("+86 138-0000-1234"));
    QCOMPARE(phone("company_name='宁波包装有限公司'"), S("013800000000"));
    QCOMPARE(phone("company_name='只有名字的客户'"), S("139"));
    // The newer of the two of one name; the older keeps its number.
    QCOMPARE(phone("company_name='同名机械厂' AND notes='较新的一家'"), S("333"));
    QCOMPARE(phone("company_name='同名机械厂' AND notes='较早的一家'"), S("111"));
    // The stored name has blanks around it and keeps them, so an exact comparison would not find
    // it here. The import did find it from the plain name in the file.
    QCOMPARE(phone("company_name LIKE '%老帐套客户%'"), S("0571-2"));
    QCOMPARE(phone("company_name='状态写成中文的客户'"), S("400-800"));
    // The same five as counted above; the older 同名机械厂, the empty cell and the equal number leave
    // the update time alone.
    QCOMPARE(other.scalar(S("SELECT COUNT(*) FROM customers WHERE updated_at<>'2023-06-01 09:30:00'")).toInt(), 5);
}

// In full mode the later row of a name stands for the whole customer. The empty cells of the
// second 远东 row therefore remove the email and set the status back to unconverted, unlike an
// incremental overwrite, where empty cells leave stored values. Two names make 2 added, and 远东 is
// the 1 overwritten.
void CustomerImportExportTest::fullImportLaterRowReplacesEmptyCellsToo()
{
    addCustomer(S("旧客户"));
    // 华南 twice alike: the second row changes nothing and is no 覆盖.
    QVERIFY(writeBytes(path(S("twice.csv")),
                       S("公司,联系人,邮箱,状态\n远东,张,a@x.example,已成交\n华南,李,,\n远东,王,,\n华南,李,,\n").toUtf8()));
    const CustomerImportResult r = importCustomersFile(ctx_, path(S("twice.csv")), S("full"), S("skip"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.added, 2);
    QCOMPARE(r.overwritten, 1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='远东' AND contact_name='王' AND email='' "
                     "AND status='unconverted'")),
             1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 2);
}

void CustomerImportExportTest::workbookWithACompanyFolderReadsBack()
{
    // The files folder is named after the company, so the customer's row holds 公司 twice; the
    // header row above it is still the one the workbook reader takes.
    addCustomer(S("远东机械有限公司"), {{S("files_folder_path"), S("/home/sales/files/远东机械有限公司")},
                                     {S("email"), S("a@yd.example")}});
    const test::OtherConnection other(bookPath());
    const QStringList before = other.rows(S("customers"));
    QVERIFY(exportCustomersWorkbook(ctx_, path(S("folder.xlsx")), nullptr));
    const CustomerImportResult r = importCustomersFile(ctx_, path(S("folder.xlsx")), S("incremental"), S("overwrite"));
    // The rows are compared before the result is looked at: whatever the import reports, the book
    // must be as it was.
    QCOMPARE(other.rows(S("customers")), before);
    QVERIFY2(r.ok, qPrintable(r.error));
}

TAVRIN_TEST_MAIN(CustomerImportExportTest)
#include "tst_customerimportexport.moc"
