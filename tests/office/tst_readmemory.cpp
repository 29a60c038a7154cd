/*
 * Measures the peak memory XlsxReader needs for demanding workbooks of at most 16 MiB, and checks
 * that entries it does not use stay compressed. For each kind of workbook, peakMemory() builds the
 * package, writes it to a temporary file and lets a forked child read it. The child sends its own
 * peak and the outcome back through a pipe, and the peak has to stay below 300 MiB. The last test
 * reads in the test process itself and looks only at the result.
 */
#include "office/XlsxReader.h"
#include "office/OfficeTestSupport.h"
#include "office/ZipArchive.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;

namespace {

// One deflated member; the reader walks the local headers, so no central directory is needed.
QByteArray deflatedEntry(const QString& name, const QByteArray& data)
{
    // What comes back is just a local record, so a package of several members is made by appending
    // such results to each other. Offsets would matter only to a central directory.
    return test::buildZip({test::RawMember::deflated(name.toUtf8(), data)}, false);
}

// Peak resident memory, in MiB, of reading the workbook in a child process of its own.
long peakMiBOfReading(const QString& path, bool* read)
{
    // The peak of a process never goes down again, so each reading needs its own process. Read in
    // the parent, a small case would report the peak of a larger one before it.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        SheetTable table;
        QString error;
        const char ok = XlsxReader::readRows(path, &table, &error) ? 1 : 0;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in KiB, hence the division. Both values go out in one small write,
        // which a pipe passes on whole, so the parent gets both or neither.
        const long result[2] = {usage.ru_maxrss / 1024, ok};
        (void)!write(pipeEnds[1], result, sizeof result);
        // _exit() skips the exit handlers and leaves buffers inherited from the parent unflushed;
        // a normal exit could print the parent's pending output twice.
        _exit(0);
    }
    // The parent must give up its write end, or the read below would wait for ever when the child
    // dies without an answer.
    close(pipeEnds[1]);
    long result[2] = {-1, 0};
    const bool got = ::read(pipeEnds[0], result, sizeof result) == ssize_t(sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    // Collects the ended child so that it does not stay as a zombie. Its status is not needed: a
    // child that died early has sent no result.
    waitpid(child, &status, 0);
    *read = result[1] != 0;
    return got ? result[0] : -1;
}

} // namespace

class ReadMemoryTest : public QObject
{
    Q_OBJECT
private slots:
    void peakMemory_data();
    void peakMemory();
    void unusedEntriesAreNotInflated();
};

void ReadMemoryTest::peakMemory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("one cell at XFD in every row") << "xfd" << true;
    QTest::newRow("large entries the reader does not use") << "unused" << true;
    QTest::newRow("padding rows split over slices") << "slices" << true;
    QTest::newRow("large worksheets beside sheet1") << "sheets" << true;
    // The one case that must be refused: with sheet1 empty the other worksheets come into play,
    // three of over 100 MiB each. The refusal has to stay under the memory limit too.
    QTest::newRow("large worksheets, sheet1 empty") << "sheets, first empty" << false;
    // Every cell kept up to the cell cap; a text seen in many cells is held once.
    QTest::newRow("dense sheet of short numbers, 4.8 M cells") << "dense" << true;
    // Texts of their own in every cell, as many as a 16 MiB package holds.
    QTest::newRow("16 MiB package of distinct numbers") << "distinct" << true;
    // Millions of shared strings, each held as a text of its own.
    QTest::newRow("16 MiB package of distinct shared strings") << "shared" << true;
}

void ReadMemoryTest::peakMemory()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's own memory hides the reader's");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    {
        // Built in a block of its own so that the sheet and the package are freed before the fork.
        // The child starts with the parent's resident memory, and these buffers would count in its
        // peak.
        QByteArray sheet = "<worksheet><sheetData>";
        QList<ZipEntry> entries;
        if (kind == QLatin1String("xfd") || kind == QLatin1String("slices")) {
            // XFD is the last column a sheet can have, number 16384. Filled up to it, 1000 rows
            // with two used cells each would come to over 16 million texts.
            const int rows = kind == QLatin1String("xfd") ? 1000 : 120000;
            for (int r = 1; r <= rows; ++r)
                sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
                    + "\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"XFD" + QByteArray::number(r)
                    + "\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
        } else if (kind == QLatin1String("dense") || kind == QLatin1String("distinct")) {
            const bool dense = kind == QLatin1String("dense");
            const int rows = dense ? 240000 : 150000;
            // An estimate of the bytes in a row, so that the text does not have to be copied while
            // it grows: 240000 rows of 570 bytes are about 137 MB.
            sheet.reserve(qsizetype(rows) * (dense ? 570 : 650));
            for (int r = 1; r <= rows; ++r) {
                const QByteArray number = QByteArray::number(r);
                sheet += "<row r=\"" + number + "\">";
                for (int c = 0; c < 20; ++c) {
                    // Dense rows all repeat 1 to 20. Otherwise the steps of 7919, which shares no
                    // factor with 900000, run through all six-digit numbers before one returns:
                    // the first cell gets 100000 + 158380 = 258380, the next 266299. The product
                    // reaches over 23 billion, hence qint64.
                    const int value = dense ? c + 1 : 100000 + int((qint64(r) * 20 + c) * 7919 % 900000);
                    sheet += "<c r=\"";
                    sheet += char(c < 26 ? 'A' + c : 'A');
                    sheet += number + "\"><v>" + QByteArray::number(value) + "</v></c>";
                }
                sheet += "</row>";
            }
        } else {
            sheet += "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>公司</t></is></c></row>";
        }
        sheet += "</sheetData></worksheet>";
        const bool firstEmpty = kind == QLatin1String("sheets, first empty");
        QByteArray sharedStrings;
        if (kind == QLatin1String("shared")) {
            const int count = 3300000;
            sharedStrings.reserve(qsizetype(count) * 20 + 64);
            sharedStrings += "<sst>";
            // 7919 shares no factor with 9000000 and the count stays below that, so no number
            // comes twice.
            for (int i = 0; i < count; ++i)
                sharedStrings += "<si><t>" + QByteArray::number(100000 + qint64(i) * 7919 % 9000000) + "</t></si>";
            sharedStrings += "</sst>";
        }
        QByteArray package = deflatedEntry(QStringLiteral("xl/worksheets/sheet1.xml"), firstEmpty ? QByteArray() : sheet);
        if (!sharedStrings.isEmpty()) {
            package += deflatedEntry(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
            sharedStrings.clear();
        }
        if (kind.startsWith(QLatin1String("sheets"))) {
            // Worksheets the reader may need, each of them large, that hold one comment.
            QByteArray big = "<worksheet><!--" + QByteArray(100 * 1024 * 1024, 'c') + "--></worksheet>";
            // One changed byte in every 1000 keeps the entry from deflating to less than a
            // thousandth of its size, a ratio the reader refuses. Only letters are put in, so the
            // comment stays valid, and 20 bytes at either end are left alone to keep the markup
            // whole.
            for (qsizetype i = 20; i + 20 < big.size(); i += 1000)
                big[i] = char('a' + ((i * 2654435761u) >> 24) % 26);
            for (int k = 2; k < 5; ++k)
                package += deflatedEntry(QStringLiteral("xl/worksheets/sheet%1.xml").arg(k), big);
        }
        if (kind == QLatin1String("unused")) {
            // Pictures of 100 MiB each, within the per-entry limits, in a package of a few MiB.
            QByteArray big(100 * 1024 * 1024, '\0');
            // The bytes are scattered for the same reason as in the worksheets; a picture is no
            // text, so they can take any value.
            for (qsizetype i = 0; i < big.size(); i += 1000)
                big[i] = char((i * 2654435761u) >> 24);
            for (int k = 0; k < 4; ++k)
                package += deflatedEntry(QStringLiteral("xl/media/image%1.png").arg(k), big);
        }
        // Fails when a change to the generated data makes the package larger than the size these
        // cases are about.
        QVERIFY2(package.size() <= 16 * 1024 * 1024, qPrintable(QString::number(package.size())));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(package), qint64(package.size()));
    }
    bool read = false;
    const long peak = peakMiBOfReading(path, &read);
    qInfo("peak %ld MiB", peak);
    // -1 means that the pipe failed or the child gave no answer; without this check it would pass
    // as a peak below the limit.
    QVERIFY(peak > 0);
    QVERIFY2(peak < 300, qPrintable(QStringLiteral("%1 MiB").arg(peak)));
    QCOMPARE(read, readable); // read, or refused for the total it would take
}

void ReadMemoryTest::unusedEntriesAreNotInflated()
{
    // A picture the reader would refuse (it inflates over 1000 times its size) does not stop
    // the sheet: it is never inflated.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QByteArray package = deflatedEntry(QStringLiteral("xl/worksheets/sheet1.xml"),
                                       "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>公司</t></is></c></row>"
                                       "<row><c r=\"A2\" t=\"inlineStr\"><is><t>华东机械</t></is></c></row>"
                                       "</sheetData></worksheet>");
    package += deflatedEntry(QStringLiteral("xl/media/huge.bin"), QByteArray(8 * 1024 * 1024, '\0'));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(package), qint64(package.size()));
    // QFile buffers its writes, so the file is closed before the reader opens it by its path.
    f.close();
    package.clear();
    SheetTable table;
    QString error;
    QVERIFY2(XlsxReader::readRows(path, &table, &error), qPrintable(error));
    // The first row serves as the header and is not among the rows, which leaves one.
    QCOMPARE(table.rows, QList<QStringList>{{QStringLiteral("华东机械")}});
}

TAVRIN_TEST_MAIN(ReadMemoryTest)
#include "tst_readmemory.moc"
