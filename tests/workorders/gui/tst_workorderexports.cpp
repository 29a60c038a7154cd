/*
 * Presses the nine export and print buttons of the work orders page and checks prompts, dialog
 * requests, written files and what is opened afterwards. Each test starts with a fresh book, one
 * generated and selected work order and an empty folder, all set up in init. Save dialogs and
 * desktop opens are caught by the recorders, so the written files are read back from that folder.
 * Rows in the book are counted over a separate connection.
 */
#include "WorkOrderPageTestSupport.h"

#include "office/ZipArchive.h"
#include "support/gui/WidgetTestMain.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The expected names and filters in defaultNamesAndCancel follow this order, so a button added or
// moved here has to be matched there.
const char* const kButtons[] = {"预览/打印",     "导出工作单CSV", "导出模具单CSV",  "导出工作单XLSX", "正式模具单XLSX",
                                "正式工作单DOCX", "正式工作单PDF",  "导出模具单DOCX", "正式模具单PDF"};

// Office files are zip archives, and this returns one part of them as text. An unreadable archive
// and a missing part both give an empty string, so a contains check on it fails.
QString entryText(const QString& path, const QString& name)
{
    QList<ZipEntry> entries;
    ZipArchive::readEntries(path, &entries);
    for (const ZipEntry& e : entries)
        if (e.path == name)
            return QString::fromUtf8(e.data);
    return QString();
}

} // namespace

class WorkOrderExportsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingSelected_data();
    void nothingSelected();
    void defaultNamesAndCancel();
    void textExports();
    void fieldExports();
    void formalDocumentsUseTheSettings();
    void writeFailures_data();
    void writeFailures();

private:
    WorkOrdersPageFixture f_;
    std::unique_ptr<QTemporaryDir> dir_;
    qint64 workOrder_ = 0;
};

void WorkOrderExportsTest::initTestCase()
{
    QString error;
    QVERIFY2(f_.open(&error), qPrintable(error));
}

void WorkOrderExportsTest::init()
{
    QVERIFY(f_.start());
    // The comma, the quotes and the angle brackets force quoting in CSV and escaping in HTML and
    // XML, which the export tests look for.
    QVERIFY(execSql(f_.ctx, S("UPDATE customers SET company_name=? WHERE id=?"),
                    {S("A,B \"华东\" <制药>"), f_.customer}));
    // Settings written by one test would otherwise shape the documents of the next.
    QVERIFY(execSql(f_.ctx, S("DELETE FROM app_settings WHERE key LIKE 'workorder_%'")));
    // The company name was changed after start had opened the page, so the page is loaded again
    // before the work order is generated.
    f_.page()->reload();
    workOrder_ = f_.generate();
    QVERIFY(workOrder_ > 0);
    dir_ = std::make_unique<QTemporaryDir>();
}

void WorkOrderExportsTest::cleanup()
{
    // The window goes first, while the folder its exports point to still exists.
    f_.stop();
    dir_.reset();
}

void WorkOrderExportsTest::nothingSelected_data()
{
    QTest::addColumn<QString>("button");
    for (const char* text : kButtons)
        QTest::newRow(text) << QString::fromUtf8(text);
}

void WorkOrderExportsTest::nothingSelected()
{
    QFETCH(QString, button);
    // Emptied so that the count at the end shows whether a mould order button created a row
    // without a selection.
    QVERIFY(execSql(f_.ctx, S("DELETE FROM mold_orders")));
    f_.page()->reload();
    QCOMPARE(f_.page()->selectedWorkOrderId(), 0);
    PromptRecorder prompts;
    SaveDialogAnswer dialog;
    // A usable path, so if a button did open the dialog, its export would show up in the folder as
    // well as in the requests.
    dialog.answer = dir_->filePath(S("x"));
    OpenRecorder opener;
    f_.button(button)->click();
    QCOMPARE(prompts.records.size(), 1);
    QCOMPARE(prompts.records.at(0).title, S("提示"));
    QCOMPARE(prompts.records.at(0).text, S("请先选中工作单。"));
    QVERIFY(dialog.requests.isEmpty());
    QVERIFY(opener.opened.isEmpty());
    QVERIFY(folderEntries(dir_->path()).isEmpty());
    BookReader book(f_.bookFile());
    QCOMPARE(book.count(S("mold_orders")), 0);
}

void WorkOrderExportsTest::defaultNamesAndCancel()
{
    // Starts from no mould order, so the row counted at the end was made by the clicks below.
    QVERIFY(execSql(f_.ctx, S("DELETE FROM mold_orders")));
    PromptRecorder prompts;
    SaveDialogAnswer dialog; // cancels
    OpenRecorder opener;
    for (const char* text : kButtons)
        f_.click(text);
    // Cancelling is silent: no prompt and nothing opened.
    QVERIFY(prompts.records.isEmpty());
    QVERIFY(opener.opened.isEmpty());
    QStringList names;
    QStringList filters;
    for (const FileDialogRequest& r : dialog.requests) {
        QCOMPARE(r.kind, FileDialogKind::SaveFile);
        // Title and proposed file name are joined by a space, so one comparison covers both.
        names << r.title + S(" ") + r.startPath;
        filters << r.filter;
    }
    const QString w = QString::number(workOrder_);
    const QString o = QString::number(f_.order);
    // Work order files carry the work order's id and mould order files the sales order's id, even
    // though both come from the same selected row.
    QCOMPARE(names, (QStringList{S("保存工作单预览 工作单_%1.html").arg(w), S("导出工作单 CSV 工作单_%1.csv").arg(w),
                                 S("导出模具单 CSV 模具单_%1.csv").arg(o), S("导出工作单 XLSX 工作单_%1.xlsx").arg(w),
                                 S("导出正式模具单 XLSX 模具单_%1.xlsx").arg(o), S("导出正式工作单 DOCX 工作单_%1.docx").arg(w),
                                 S("导出正式工作单 PDF 工作单_%1.pdf").arg(w), S("导出模具单 DOCX 模具单_%1.docx").arg(o),
                                 S("导出正式模具单 PDF 模具单_%1.pdf").arg(o)}));
    QCOMPARE(filters, (QStringList{S("HTML (*.html)"), S("CSV (*.csv)"), S("CSV (*.csv)"), S("Excel (*.xlsx)"),
                                   S("Excel (*.xlsx)"), S("Word (*.docx)"), S("PDF (*.pdf)"), S("Word (*.docx)"),
                                   S("PDF (*.pdf)")}));
    // The mould-order actions made the mould order before asking.
    BookReader book(f_.bookFile());
    // Four of the buttons are for mould orders, yet one row exists: the first creates it and the
    // others use it again.
    QCOMPARE(book.count(S("mold_orders")), 1);
}

void WorkOrderExportsTest::textExports()
{
    SaveDialogAnswer dialog;
    OpenRecorder opener;
    PromptRecorder prompts;

    dialog.answer = dir_->filePath(S("工作单.csv"));
    f_.click("导出工作单CSV");
    const QByteArray csv = fileBytes(dialog.answer);
    // The file has to start with the UTF-8 byte order mark.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    // The company field is put in quotes because of its comma and quotes, and each inner quote is
    // doubled. The angle brackets stay as they are in CSV.
    QVERIFY(csv.startsWith(QString(QChar(0xFEFF) + S("字段,内容\n公司,\"A,B \"\"华东\"\" <制药>\"\n销售合同号,HT-001\n")).toUtf8()));
    QCOMPARE(csv, f_.ctx.workOrders->exportWorkOrderCsv(workOrder_).toUtf8());

    dialog.answer = dir_->filePath(S("模具单.csv"));
    f_.click("导出模具单CSV");
    const QByteArray moldCsv = fileBytes(dialog.answer);
    QVERIFY(moldCsv.startsWith(QString(QChar(0xFEFF) + S("字段,内容\n模具单号,HT-001\n")).toUtf8()));
    // The mould order text is asked for by the sales order's id, not by the work order's.
    QCOMPARE(moldCsv, f_.ctx.workOrders->exportMoldOrderCsv(f_.order).toUtf8());

    dialog.answer = dir_->filePath(S("预览.html"));
    f_.click("预览/打印");
    const QString html = QString::fromUtf8(fileBytes(dialog.answer));
    QVERIFY(html.startsWith(S("<!DOCTYPE html><html><head><meta charset='utf-8'><title>工作单</title>")));
    // Here the quotes and angle brackets are escaped, so the name cannot break the markup, while
    // the comma needs nothing.
    QVERIFY(html.contains(S("<h1>工作单 · A,B &quot;华东&quot; &lt;制药&gt;</h1>")));
    QCOMPARE(html, f_.ctx.workOrders->workOrderHtml(workOrder_));

    QVERIFY(prompts.records.isEmpty());
    // Each export opens its own file once, in the order of the clicks.
    QCOMPARE(opener.opened, (QStringList{dir_->filePath(S("工作单.csv")), dir_->filePath(S("模具单.csv")),
                                         dir_->filePath(S("预览.html"))}));
}

void WorkOrderExportsTest::fieldExports()
{
    SaveDialogAnswer dialog;
    OpenRecorder opener;
    PromptRecorder prompts;

    dialog.answer = dir_->filePath(S("字段.xlsx"));
    f_.click("导出工作单XLSX");
    QVERIFY(entryText(dialog.answer, S("xl/workbook.xml")).contains(S("<sheet name=\"工作单\"")));
    const QString cells = entryText(dialog.answer, S("xl/worksheets/sheet1.xml"));
    // indexOf gives -1 for a missing text. The chain of comparisons thus checks that all three
    // cells exist as well as their order: field heading, content heading, company name.
    const qsizetype header = cells.indexOf(S(">字段<"));
    QVERIFY(header > 0);
    QVERIFY(header < cells.indexOf(S(">内容<")));
    QVERIFY(cells.indexOf(S(">内容<")) < cells.indexOf(S(">A,B &quot;华东&quot; &lt;制药&gt;<")));

    dialog.answer = dir_->filePath(S("模具单.docx"));
    f_.click("导出模具单DOCX");
    const QString document = entryText(dialog.answer, S("word/document.xml"));
    QVERIFY(document.contains(S(">模具单</w:t>")));
    QVERIFY(document.contains(S("模具单号：HT-001")));

    QVERIFY(prompts.records.isEmpty());
    QCOMPARE(opener.opened.size(), 2);
}

void WorkOrderExportsTest::formalDocumentsUseTheSettings()
{
    SaveDialogAnswer dialog;
    OpenRecorder opener;
    // The blanks around the short name are dropped, so the title reads 海川工作单.
    QVERIFY(f_.ctx.settings->setString(S("workorder_brand_short_v1"), S(" 海川 ")));
    // A full name of nothing but blanks counts as not set: the sheet checked below carries a
    // company name all the same.
    QVERIFY(f_.ctx.settings->setString(S("workorder_company_full_v1"), S("   ")));

    dialog.answer = dir_->filePath(S("正式.docx"));
    f_.click("正式工作单DOCX");
    QVERIFY(entryText(dialog.answer, S("word/document.xml")).contains(S(">海川工作单</w:t>")));

    dialog.answer = dir_->filePath(S("正式.xlsx"));
    f_.click("正式模具单XLSX");
    const QString sheet = entryText(dialog.answer, S("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains(S("以图为准！      江城恒岳机械有限公司</t>")));
    QVERIFY(sheet.contains(S(">HT-001</t>")));
    QCOMPARE(opener.opened, (QStringList{dir_->filePath(S("正式.docx")), dir_->filePath(S("正式.xlsx"))}));
}

void WorkOrderExportsTest::writeFailures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    // Only the start of the message is compared, so the formal documents may add details after it.
    QTest::newRow("csv") << S("导出工作单CSV") << S("无法写入文件。");
    QTest::newRow("preview") << S("预览/打印") << S("无法写入文件。");
    QTest::newRow("formal docx") << S("正式工作单DOCX") << S("无法写入文件");
    QTest::newRow("pdf intermediate") << S("正式模具单PDF") << S("无法写入文件");
}

void WorkOrderExportsTest::writeFailures()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    SaveDialogAnswer dialog;
    // The folder named missing does not exist, so no file can be created at this path.
    dialog.answer = dir_->filePath(S("missing/out.file"));
    OpenRecorder opener;
    PromptRecorder prompts;
    f_.button(button)->click();
    QCOMPARE(prompts.titles(), QStringList{S("失败")});
    QVERIFY2(prompts.records.at(0).text.startsWith(text), qPrintable(prompts.records.at(0).text));
    QVERIFY(opener.opened.isEmpty());
    // A failed export leaves nothing behind, neither the missing folder nor an intermediate
    // document.
    QVERIFY(folderEntries(dir_->path()).isEmpty());
}

TAVRIN_WIDGET_TEST_MAIN(WorkOrderExportsTest)
#include "tst_workorderexports.moc"
