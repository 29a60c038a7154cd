#include "platform/OfficePdfConversion.h"
#include "support/TestMain.h"
#include "support/TestText.h"
#include "workorders/MoldOrderXlsx.h"
#include "workorders/WorkOrderDocx.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::S;

namespace {

// The output of one poppler tool on a file ("" when it could not run).
QString poppler(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The formal documents as LibreOffice really converts them; one conversion each, since every
// run starts LibreOffice with a fresh profile and takes seconds.
class TestFormalPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workOrderDocument();
    void moldOrderSheetIsOnePage();

private:
    QTemporaryDir dir_;
};

void TestFormalPdf::initTestCase()
{
    QVERIFY(dir_.isValid());
    if (QStandardPaths::findExecutable(S("soffice")).isEmpty() || QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
        QFAIL("LibreOffice (soffice) and poppler-utils are needed; see scripts/packages.txt");
}

void TestFormalPdf::workOrderDocument()
{
    WorkOrder w;
    w.sales_contract_no = S("HT-001");
    w.contact_person = S("王工");
    w.doc_date = S("2025-03-08");
    w.items_json = S("[{\"model_name\":\"ZP-35\",\"seq\":\"1\"}]");
    // A folder with an apostrophe and a name that begins with "-".
    QVERIFY(QDir(dir_.path()).mkdir(S("O'Brien")));
    const QString docx = dir_.filePath(S("O'Brien/-工作单_5.docx"));
    QVERIFY(writeWorkOrderDocx(w, docx, WorkOrderDocOptions()));

    QString pdf;
    QString error;
    QVERIFY2(convertDocxToPdf(docx, &pdf, &error), qPrintable(error));
    QCOMPARE(pdf, dir_.filePath(S("O'Brien/-工作单_5.pdf")));
    QVERIFY(QFileInfo::exists(docx));
    // pdftotext spaces out the glyphs of some runs; compare without white space.
    QString text = poppler(S("pdftotext"), {pdf, S("-")});
    text.remove(QRegularExpression(S("\\s")));
    for (const char* needle : {"工作单", "销售合同编号", "业务联系人", "HT-001", "2025年03月08日"})
        QVERIFY2(text.contains(QString::fromUtf8(needle)), needle);
}

void TestFormalPdf::moldOrderSheetIsOnePage()
{
    MoldOrder m;
    m.mold_order_no = S("HT-001");
    m.remarks = S("备注一行");
    const QString xlsx = dir_.filePath(S("模具单_40.xlsx"));
    QVERIFY(writeMoldOrderXlsx(m, xlsx, QString()));
    QString pdf;
    QString error;
    QVERIFY2(convertXlsxToPdf(xlsx, &pdf, &error), qPrintable(error));
    QCOMPARE(pdf, dir_.filePath(S("模具单_40.pdf")));
    QVERIFY(poppler(S("pdfinfo"), {pdf}).contains(QRegularExpression(S("Pages:\\s+1\\n"))));
    QVERIFY(poppler(S("pdftotext"), {pdf, S("-")}).contains(S("模具业务联系单")));
}

TAVRIN_TEST_MAIN(TestFormalPdf)
#include "tst_formalpdf.moc"
