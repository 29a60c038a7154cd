/*
 * Checks how a PDF export chooses its file names and how the finished PDF reaches the target.
 * PdfExportFiles::plan picks an intermediate document and the PDF the converter will write beside
 * it, avoiding files that already exist; placeConverted later moves that PDF to the target. No
 * converter runs here: small files made with touch stand for the user's documents and the
 * converter's output, each test in its own temporary folder.
 */
#include "support/TestMain.h"
#include "support/TestText.h"
#include "workorders/PdfExportFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::S;

namespace {

// Creates or overwrites a file and reports whether it took all the bytes.
bool touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so callers compare with non-empty bytes to notice a
// missing one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPdfExportFiles : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void placeConverted();
    void placeFailureKeepsThePdf();
};

// The intermediate and converted names share one base, and a number is added until neither hits a
// file of the user. The target itself may exist, since the export replaces it.
void TestPdfExportFiles::plan_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("intermediate");
    QTest::addColumn<QString>("converted");
    QTest::newRow("free") << "报告.pdf" << ".docx" << QStringList() << "报告.docx" << "报告.pdf";
    QTest::newRow("upper-case suffix") << "报告.PDF" << ".xlsx" << QStringList() << "报告.xlsx" << "报告.pdf";
    QTest::newRow("no suffix") << "报告" << ".docx" << QStringList() << "报告.docx" << "报告.pdf";
    QTest::newRow("target itself exists") << "报告.pdf" << ".docx" << QStringList{S("报告.pdf")} << "报告.docx"
                                          << "报告.pdf";
    QTest::newRow("user's document") << "报告.pdf" << ".docx" << QStringList{S("报告.docx")} << "报告 (1).docx"
                                     << "报告 (1).pdf";
    // 报告 and 报告 (1) are taken by documents and 报告 (2) by a PDF, so the first free base is 报告 (3).
    QTest::newRow("user's documents and a pdf") << "报告.pdf" << ".docx"
                                                << QStringList{S("报告.docx"), S("报告 (1).docx"), S("报告 (2).pdf")}
                                                << "报告 (3).docx" << "报告 (3).pdf";
    // Without the suffix the converter would write 报告.pdf, which is not the target.
    QTest::newRow("user's pdf beside a bare name") << "报告" << ".docx" << QStringList{S("报告.pdf")}
                                                   << "报告 (1).docx" << "报告 (1).pdf";
    // The converter writes a lower-case suffix, so 报告.pdf is a different file from the target
    // 报告.PDF and must not be overwritten.
    QTest::newRow("other case on a case-sensitive disk") << "报告.PDF" << ".docx" << QStringList{S("报告.pdf")}
                                                         << "报告 (1).docx" << "报告 (1).pdf";
}

void TestPdfExportFiles::plan()
{
    QFETCH(QString, target);
    QFETCH(QString, suffix);
    QFETCH(QStringList, existing);
    QFETCH(QString, intermediate);
    QFETCH(QString, converted);
    QTemporaryDir dir;
    for (const QString& name : existing)
        QVERIFY(touch(dir.filePath(name)));
    const PdfExportFiles files = PdfExportFiles::plan(dir.filePath(target), suffix);
    // The target comes back as given, even without a suffix or with an upper-case one.
    QCOMPARE(files.target, dir.filePath(target));
    QCOMPARE(files.intermediate, dir.filePath(intermediate));
    QCOMPARE(files.converted, dir.filePath(converted));
}

void TestPdfExportFiles::placeConverted()
{
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(S("报告 (1).pdf")), "new"));
    QVERIFY(touch(dir.filePath(S("报告.pdf")), "old"));
    // The fields are filled by hand, so the move is tested apart from plan().
    PdfExportFiles files;
    files.target = dir.filePath(S("报告.pdf"));
    files.converted = dir.filePath(S("报告 (1).pdf"));
    QVERIFY(files.placeConverted());
    QCOMPARE(contents(files.target), QByteArray("new"));
    // The PDF is moved, not copied: the old target is replaced and the numbered file is gone.
    QVERIFY(!QFileInfo::exists(files.converted));

    // Nothing to move when the converter wrote the target itself.
    files.converted = files.target;
    // Source and target are now one file; clearing the target before the move would lose the PDF.
    QVERIFY(files.placeConverted());
    QCOMPARE(contents(files.target), QByteArray("new"));
}

void TestPdfExportFiles::placeFailureKeepsThePdf()
{
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(S("a.pdf")), "pdf"));
    PdfExportFiles files;
    files.converted = dir.filePath(S("a.pdf"));
    // The folder "gone" does not exist, so the move must fail.
    files.target = dir.filePath(S("gone/b.pdf"));
    QString error;
    QVERIFY(!files.placeConverted(&error));
    QVERIFY(!error.isEmpty());
    // After a failure the converted PDF is the only copy of the result and has to stay where it
    // was.
    QCOMPARE(contents(files.converted), QByteArray("pdf"));
}

TAVRIN_TEST_MAIN(TestPdfExportFiles)
#include "tst_pdfexportfiles.moc"
