/*
 * Exports the work order and the mould order as PDF and checks which files stay in the folder and
 * which one is opened. An export first writes an Office document and then has it converted, so the
 * tests cover success, a missing converter and a PDF that cannot be moved to the chosen name. The
 * converter program is set for the whole process, so cleanup resets it. Every test begins with a
 * generated work order and an empty folder.
 */
#include "WorkOrderPageTestSupport.h"

#include "platform/OfficePdfConverter.h"
#include "support/gui/WidgetTestMain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Writes the PDF where soffice would, without LibreOffice: for the paths after the conversion.
const char* kFakeSoffice =
    "#!/bin/sh\n"
    "prev=''; out=''; last=''\n"
    "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
    "base=$(basename \"$last\"); base=\"${base%.*}\"\n"
    "printf '%%PDF-1.4\\n' > \"$out/$base.pdf\"\n";

// Runs pdfinfo and picks the number from its Pages line, so "Pages:   1" gives "1". The result is
// empty when no such line is printed, also when pdfinfo cannot be started.
QString pdfPages(const QString& path)
{
    QProcess p;
    p.start(S("pdfinfo"), {path});
    p.waitForFinished(60000);
    const QRegularExpressionMatch m =
        QRegularExpression(S("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The two PDF exports. Conversions through LibreOffice take seconds each, so only the paths
// that need the real program use it; the others run a stand-in or a missing program.
class WorkOrderPdfExportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void workOrderPdfReplacesTheDocument();
    void existingDocumentStaysUntouched();
    void moldOrderPdfIsOnePage();
    void withoutLibreOfficeTheDocumentIsKept();
    void failedMoveOpensThePdfWhereItIs();

private:
    WorkOrdersPageFixture f_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void WorkOrderPdfExportTest::initTestCase()
{
    // A failure here stops the whole run, so a machine without the converter cannot pass by
    // skipping tests.
    if (QStandardPaths::findExecutable(S("soffice")).isEmpty())
        QFAIL("LibreOffice (soffice) is needed; see scripts/packages.txt");
    QString error;
    QVERIFY2(f_.open(&error), qPrintable(error));
}

void WorkOrderPdfExportTest::init()
{
    QVERIFY(f_.start());
    QVERIFY(f_.generate() > 0);
    dir_ = std::make_unique<QTemporaryDir>();
}

void WorkOrderPdfExportTest::cleanup()
{
    OfficePdfConverter::setProgram(QString());
    f_.stop();
    dir_.reset();
}

void WorkOrderPdfExportTest::workOrderPdfReplacesTheDocument()
{
    SaveDialogAnswer dialog;
    dialog.answer = dir_->filePath(S("报告.pdf"));
    OpenRecorder opener;
    PromptRecorder prompts;
    f_.click("正式工作单PDF");
    // value(0) gives a default record when there are no prompts, so building the message cannot
    // read past the list.
    QVERIFY2(prompts.records.isEmpty(), qPrintable(prompts.records.value(0).text));
    QVERIFY(fileBytes(dialog.answer).startsWith("%PDF"));
    // Only the PDF is left: the Word file it was converted from has been removed.
    QCOMPARE(folderEntries(dir_->path()), QStringList{S("报告.pdf")});
    QCOMPARE(opener.opened, QStringList{dialog.answer});
}

void WorkOrderPdfExportTest::existingDocumentStaysUntouched()
{
    // This is the name the intermediate Word file would take beside 报告.pdf, so the export has to
    // write and clean up under some other name.
    const QString mine = dir_->filePath(S("报告.docx"));
    {
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("my own report, not a zip");
    }
    const QByteArray before = fileBytes(mine);
    SaveDialogAnswer dialog;
    dialog.answer = dir_->filePath(S("报告.pdf"));
    OpenRecorder opener;
    PromptRecorder prompts;
    f_.click("正式工作单PDF");
    QVERIFY(prompts.records.isEmpty());
    QCOMPARE(fileBytes(mine), before);
    QVERIFY(fileBytes(dialog.answer).startsWith("%PDF"));
    // The user's document and the PDF, with no trace of the intermediate file.
    QCOMPARE(folderEntries(dir_->path()), (QStringList{S("报告.docx"), S("报告.pdf")}));
    QCOMPARE(opener.opened, QStringList{dialog.answer});
}

void WorkOrderPdfExportTest::moldOrderPdfIsOnePage()
{
    SaveDialogAnswer dialog;
    // Chosen without an extension on purpose.
    dialog.answer = dir_->filePath(S("模具单"));
    OpenRecorder opener;
    PromptRecorder prompts;
    f_.click("正式模具单PDF");
    QVERIFY2(prompts.records.isEmpty(), qPrintable(prompts.records.value(0).text));
    // A name typed without .pdf gets it from the dialog's only type.
    const QString pdf = dialog.answer + S(".pdf");
    QCOMPARE(folderEntries(dir_->path()), QStringList{S("模具单.pdf")});
    QCOMPARE(pdfPages(pdf), S("1"));
    QCOMPARE(opener.opened, QStringList{pdf});
}

void WorkOrderPdfExportTest::withoutLibreOfficeTheDocumentIsKept()
{
    // Nothing exists at this path in the empty folder, so the conversion cannot start.
    OfficePdfConverter::setProgram(dir_->filePath(S("bin/soffice")));
    SaveDialogAnswer dialog;
    dialog.answer = dir_->filePath(S("报告.pdf"));
    OpenRecorder opener;
    PromptRecorder prompts;
    f_.click("正式工作单PDF");
    const QString docx = dir_->filePath(S("报告.docx"));
    QCOMPARE(prompts.titles(), QStringList{S("PDF 导出失败")});
    // The message gives the full path of the Word file that was kept, which has the base name
    // chosen for the PDF.
    QCOMPARE(prompts.records.at(0).text,
             S("未检测到可用的 LibreOffice Writer，或导出失败\n\n已保留 Word 文件：\n%1").arg(docx));
    QCOMPARE(folderEntries(dir_->path()), QStringList{S("报告.docx")});
    // A docx is a zip archive and starts with PK, so the kept file is the written document and not
    // an empty leftover.
    QVERIFY(fileBytes(docx).startsWith("PK"));
    QCOMPARE(opener.opened, QStringList{docx});

    // The mould order the same way, under a free name beside a file of the user.
    const QString mine = dir_->filePath(S("模具单.xlsx"));
    {
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    // Cleared so that the first record and the opened list below belong to the second export
    // alone.
    prompts.records.clear();
    opener.opened.clear();
    dialog.answer = dir_->filePath(S("模具单.pdf"));
    f_.click("正式模具单PDF");
    // 模具单.xlsx is taken by the user's file, so the kept workbook gets a number instead of
    // overwriting it.
    const QString kept = dir_->filePath(S("模具单 (1).xlsx"));
    QCOMPARE(prompts.records.value(0).text,
             S("未检测到可用的 LibreOffice Calc，或导出失败\n\n已保留 Excel 文件：\n%1").arg(kept));
    QCOMPARE(fileBytes(mine), QByteArray("mine"));
    QCOMPARE(opener.opened, QStringList{kept});
}

void WorkOrderPdfExportTest::failedMoveOpensThePdfWhereItIs()
{
    // The script lives in a folder of its own, so the listing of the export folder shows only what
    // the export left.
    QTemporaryDir tools;
    const QString program = tools.filePath(S("soffice"));
    {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kFakeSoffice);
        // The script has to be executable to be started. The block closes the file, so its content
        // is on disk before it runs.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    OfficePdfConverter::setProgram(program);
    // The chosen name is a folder with content, so the PDF cannot take its place.
    QVERIFY(QDir(dir_->path()).mkpath(S("报告/内容")));
    SaveDialogAnswer dialog;
    dialog.answer = dir_->filePath(S("报告"));
    OpenRecorder opener;
    PromptRecorder prompts;
    f_.click("正式工作单PDF");
    const QString pdf = dir_->filePath(S("报告.pdf"));
    // The conversion itself worked, so this is a notice and not the failure title used when the
    // converter is missing.
    QCOMPARE(prompts.titles(), QStringList{S("提示")});
    QVERIFY(prompts.records.at(0).text.contains(pdf));
    // The message names the place that was asked for and, after it, the path where the PDF really
    // is.
    QVERIFY(prompts.records.at(0).text.startsWith(S("PDF 已生成，但无法保存为：\n%1\n").arg(dialog.answer)));
    QCOMPARE(folderEntries(dir_->path()), (QStringList{S("报告"), S("报告.pdf")}));
    // The PDF is opened where it was left, since nothing could be saved under the chosen name.
    QCOMPARE(opener.opened, QStringList{pdf});
}

TAVRIN_WIDGET_TEST_MAIN(WorkOrderPdfExportTest)
#include "tst_workorderpdfexport.moc"
