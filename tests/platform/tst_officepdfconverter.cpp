/*
 * Exercises converting Word and Excel files to PDF through an external program, with small shell
 * scripts in its place. writeProgram() creates a script in a temporary folder and setProgram()
 * points the converter at it; the scripts record their arguments, fail with much output, or exit
 * cleanly without a PDF. Most tests call the blocking convertDocxToPdf() and convertXlsxToPdf(),
 * while the last one drives an OfficePdfConverter object and its finished signal.
 */
#include "platform/OfficePdfConversion.h"
#include "platform/OfficePdfConverter.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using namespace tavrin;
using tavrin::test::S;

namespace {

// A stand-in for soffice that records its arguments and writes the PDF where soffice would.
const char* kRecorder =
    "#!/bin/sh\n"
    "prev=''; out=''; last=''\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args.txt\"; "
    "[ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; done\n"
    "base=$(basename \"$last\"); base=\"${base%.*}\"\n"
    "printf '%%PDF-1.4\\n' > \"$out/$base.pdf\"\n";

// Writes 40 lines of 25 characters each, newline included, to standard error: 1000 characters, far
// more than the error text keeps.
const char* kNoisyFailure =
    "#!/bin/sh\n"
    "i=0; while [ $i -lt 40 ]; do printf 'conversion error line %02d\\n' $i >&2; i=$((i+1)); done\n"
    "exit 3\n";

const char* kSilentSuccess = "#!/bin/sh\nexit 0\n";

// Returns the path of the new script, or an empty string if it could not be written.
QString writeProgram(const QTemporaryDir& dir, const QString& name, const char* text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        return QString();
    // Closing flushes the script and ends the write access; Linux can refuse to run a file that is
    // still open for writing.
    f.close();
    // Without the execute permission the script could not be started as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// One byte is enough by default, because the scripts do not read the input file.
bool touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestOfficePdfConverter : public QObject
{
    Q_OBJECT

private slots:
    // The program is a static setting, so it is cleared after each test and data row to keep a
    // script from a deleted temporary folder out of the next one.
    void cleanup() { OfficePdfConverter::setProgram(QString()); }
    void pdfBesideTheInput();
    void missingInput_data();
    void missingInput();
    void missingProgram_data();
    void missingProgram();
    void argumentsAndPrivateProfile();
    void errorOutputIsCut();
    void cleanExitWithoutPdf();
    void stalePdfIsNoOutput();
    void finishedFollowsEveryStart();
};

void TestOfficePdfConverter::pdfBesideTheInput()
{
    // Only the last suffix is replaced: "A.b.docx" keeps its inner dot and becomes "A.b.pdf".
    QCOMPARE(OfficePdfConverter::pdfPathFor(S("/a/b/A.b.docx")), S("/a/b/A.b.pdf"));
    QCOMPARE(OfficePdfConverter::pdfPathFor(S("/a/工作单_5.xlsx")), S("/a/工作单_5.pdf"));
    QCOMPARE(OfficePdfConverter::program(), S("soffice"));
}

void TestOfficePdfConverter::missingInput_data()
{
    QTest::addColumn<bool>("word");
    QTest::addColumn<QString>("text");
    QTest::newRow("docx") << true << "源 Word 文件不存在";
    QTest::newRow("xlsx") << false << "源 Excel 文件不存在";
}

void TestOfficePdfConverter::missingInput()
{
    QFETCH(bool, word);
    QFETCH(QString, text);
    QTemporaryDir dir;
    // A folder with a .docx name shows that the path merely existing is not enough for an input.
    QDir().mkdir(dir.filePath(S("folder.docx")));
    for (const QString& input : {dir.filePath(S("none.docx")), dir.filePath(S("folder.docx")), QString()}) {
        // Filled in beforehand to prove that a failed conversion leaves the caller's output path
        // alone.
        QString pdf = S("unchanged");
        QString error;
        const bool ok = word ? convertDocxToPdf(input, &pdf, &error) : convertXlsxToPdf(input, &pdf, &error);
        QVERIFY(!ok);
        QCOMPARE(error, text);
        QCOMPARE(pdf, S("unchanged"));
    }
}

void TestOfficePdfConverter::missingProgram_data()
{
    QTest::addColumn<bool>("word");
    QTest::addColumn<QString>("text");
    QTest::newRow("docx") << true << "未检测到可用的 LibreOffice Writer，或导出失败";
    QTest::newRow("xlsx") << false << "未检测到可用的 LibreOffice Calc，或导出失败";
}

void TestOfficePdfConverter::missingProgram()
{
    QFETCH(bool, word);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString input = dir.filePath(word ? S("a.docx") : S("a.xlsx"));
    // The input has to exist, otherwise the missing source would be reported before the missing
    // program.
    QVERIFY(touch(input));
    OfficePdfConverter::setProgram(dir.filePath(S("no-such-soffice")));
    QString error;
    // The output path is optional, so nullptr is passed where the test has no use for it.
    QVERIFY(!(word ? convertDocxToPdf(input, nullptr, &error) : convertXlsxToPdf(input, nullptr, &error)));
    QCOMPARE(error, text);
    QVERIFY(QFileInfo::exists(input));
}

void TestOfficePdfConverter::argumentsAndPrivateProfile()
{
    QTemporaryDir tools;
    // The script appends to args.txt in its own folder, so a separate work folder keeps that file
    // away from the documents.
    QTemporaryDir work;
    OfficePdfConverter::setProgram(writeProgram(tools, S("soffice"), kRecorder));
    QVERIFY(QDir(work.path()).mkdir(S("O'Brien")));
    const QString folder = work.filePath(S("O'Brien"));
    QVERIFY(touch(folder + S("/-报告 1.docx")));

    // A relative name that begins with "-" reaches the program as an absolute path.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process. It is restored before the first check on
    // the result, because a failing QVERIFY2 leaves the function at once.
    QVERIFY(QDir::setCurrent(folder));
    QString pdf;
    QString error;
    const bool ok = convertDocxToPdf(S("-报告 1.docx"), &pdf, &error);
    QDir::setCurrent(before);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(pdf, folder + S("/-报告 1.pdf"));
    QVERIFY(QFileInfo::exists(pdf));
    QVERIFY(QFileInfo::exists(folder + S("/-报告 1.docx")));

    QFile argsFile(tools.filePath(S("args.txt")));
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(argsFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One profile argument, five fixed ones, the output folder and the input file make eight. The
    // script writes one per line, so the blank in the file name does not split it.
    QCOMPARE(args.size(), 8);
    QVERIFY(args.at(0).startsWith(S("-env:UserInstallation=file:///")));
    QCOMPARE(args.mid(1, 5), (QStringList{S("--headless"), S("--norestore"), S("--convert-to"), S("pdf"), S("--outdir")}));
    QCOMPARE(args.at(6), folder);
    QCOMPARE(args.at(7), folder + S("/-报告 1.docx"));
    // The private profile is gone once the conversion has ended.
    const QString profile = QUrl(args.at(0).mid(int(qstrlen("-env:UserInstallation=")))).toLocalFile();
    // An empty path does not exist either, so without this check the next one would pass even if
    // no profile had been parsed.
    QVERIFY(!profile.isEmpty());
    QVERIFY(!QFileInfo::exists(profile));
}

void TestOfficePdfConverter::errorOutputIsCut()
{
    QTemporaryDir dir;
    OfficePdfConverter::setProgram(writeProgram(dir, S("soffice"), kNoisyFailure));
    const QString input = dir.filePath(S("m.xlsx"));
    QVERIFY(touch(input));
    QString error;
    QVERIFY(!convertXlsxToPdf(input, nullptr, &error));
    // The 1000 characters are cut to 240, which holds nine full lines and part of the tenth; the
    // beginning is the part kept.
    QCOMPARE(error.size(), 240);
    QVERIFY(error.startsWith(S("conversion error line 00\nconversion error line 01\n")));
}

void TestOfficePdfConverter::cleanExitWithoutPdf()
{
    QTemporaryDir dir;
    OfficePdfConverter::setProgram(writeProgram(dir, S("soffice"), kSilentSuccess));
    const QString input = dir.filePath(S("w.docx"));
    QVERIFY(touch(input));
    QString error;
    QVERIFY(!convertDocxToPdf(input, nullptr, &error));
    // Exit code 0 is not taken as success by itself: with no PDF written, the message is the same
    // as for a missing program.
    QCOMPARE(error, S("未检测到可用的 LibreOffice Writer，或导出失败"));
}

void TestOfficePdfConverter::stalePdfIsNoOutput()
{
    QTemporaryDir dir;
    OfficePdfConverter::setProgram(writeProgram(dir, S("soffice"), kSilentSuccess));
    const QString input = dir.filePath(S("w.docx"));
    QVERIFY(touch(input));
    // An older PDF already sits where the output belongs. The script writes nothing, so accepting
    // that file would pass off old content as the new result.
    QVERIFY(touch(dir.filePath(S("w.pdf")), "%PDF old"));
    QString error;
    QVERIFY(!convertDocxToPdf(input, nullptr, &error));
    QCOMPARE(error, S("未检测到可用的 LibreOffice Writer，或导出失败"));
}

void TestOfficePdfConverter::finishedFollowsEveryStart()
{
    OfficePdfConverter converter(OfficePdfSource::Spreadsheet);
    QSignalSpy spy(&converter, &OfficePdfConverter::finished);
    converter.start(S("/no/such/file.xlsx"));
    // The missing input is detected within start(), so the state is final as soon as the call
    // returns, while the signal still waits for the event loop.
    QVERIFY(converter.isFinished());
    QCOMPARE(spy.count(), 0); // queued, so a caller may connect after start
    // Runs the event loop for up to a second so that the queued signal can arrive.
    QVERIFY(spy.wait(1000));
    QVERIFY(!converter.succeeded());
    QCOMPARE(converter.errorText(), S("源 Excel 文件不存在"));
}

TAVRIN_TEST_MAIN(TestOfficePdfConverter)
#include "tst_officepdfconverter.moc"
