// Writes and reads a workbook of 100 000 rows x 20 text columns and prints rows per second
// and peak memory for each step. Each step runs in a child process of its own, so its peak
// memory is its own. Run by hand: bench_office [folder]; the folder keeps the files made
// (the deflated workbook of another program is made once with openpyxl and then reused).
// bench_office --read FILE... reads each workbook in a child process of its own and prints
// the rows read and the child's peak memory.
#include "office/Crc32.h"
#include "office/XlsxReader.h"
#include "office/XlsxWriter.h"
#include "office/ZipArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;

namespace {

// Measures writing and reading of large workbooks, then compares two checksum functions. runStep
// forks a child for each step, gets its figures back through a pipe and its peak memory from
// wait4. Since nothing else in a child's memory reaches the parent, the steps hand on their
// results as files. The write step therefore has to come first: the read of own.xlsx and the
// checksum part both use the file it leaves. With --read main measures just the named files and
// returns.
constexpr int kRows = 100000;
constexpr int kColumns = 20;

// Apart from the contact column, every cell carries its row number, so the texts hardly repeat.
// The angle brackets are there in 17 of the 20 columns, and "<" has to be escaped in XML.
SheetTable makeTable()
{
    SheetTable table;
    table.name = QStringLiteral("客户");
    table.headers << QStringLiteral("公司名称") << QStringLiteral("联系人") << QStringLiteral("手机");
    for (int c = 3; c < kColumns; ++c)
        table.headers << QStringLiteral("字段%1").arg(c + 1);
    table.rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QStringList row;
        row.reserve(kColumns);
        row << QStringLiteral("江苏恒力机械制造有限公司%1").arg(r) << QStringLiteral("张经理")
            << QStringLiteral("138%1").arg(r, 8, 10, QLatin1Char('0'));
        for (int c = 3; c < kColumns; ++c)
            row << QStringLiteral("备注 %1-%2 <液压>").arg(r).arg(c);
        table.rows.append(row);
    }
    return table;
}

// The result of readEntries is not looked at; with no entries the total is 0.
qint64 uncompressedSize(const QString& path)
{
    QList<ZipEntry> entries;
    ZipArchive::readEntries(path, &entries);
    qint64 total = 0;
    for (const ZipEntry& e : entries)
        total += e.data.size();
    return total;
}

// Runs one step in a child; prints its figures with the child's peak memory.
void runStep(const char* label, const std::function<bool(double* seconds, qint64* rows)>& step,
             const std::function<qint64()>& dataSize)
{
    // fork copies the text still waiting in the stdio buffer. Emptied here, the child holds no
    // lines of the parent that could be printed twice.
    std::fflush(stdout);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        double seconds = 0;
        qint64 rows = 0;
        const bool ok = step(&seconds, &rows);
        // The parent reads these in the same order: success flag, seconds, rows. A double holds a
        // row count of this size exactly.
        const double figures[3] = {ok ? 1.0 : 0.0, seconds, double(rows)};
        // The 24 bytes fit into the pipe's buffer, so the child can write and end before the
        // parent reads.
        if (write(pipeFds[1], figures, sizeof figures) != sizeof figures)
            _exit(2);
        // Ends the child on the spot. It must not go on into the rest of main, and _exit also
        // skips the exit handlers copied from the parent.
        _exit(0);
    }
    // The parent has to give up its write end before reading. Otherwise a child that dies without
    // writing would leave read waiting for good, as the pipe would still have a writer.
    close(pipeFds[1]);
    double figures[3] = {0, 0, 0};
    // A child that ended early gives end of file, hence fewer bytes than asked for, and the step
    // counts as failed.
    const bool got = read(pipeFds[0], figures, sizeof figures) == sizeof figures;
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // Collects the ended child and fills in the usage of this one child, not the maximum over all
    // children so far.
    wait4(pid, &status, 0, &usage);
    // Linux gives ru_maxrss in KiB: 512000 becomes 500 MiB.
    const double peakMiB = usage.ru_maxrss / 1024.0;
    if (!got || figures[0] == 0.0) {
        std::printf("%-34s failed  peak %7.1f MiB\n", label, peakMiB);
        return;
    }
    // Called after the failure branch has returned, so the size is taken only for a step that
    // succeeded.
    const double sizeMiB = dataSize() / (1024.0 * 1024.0);
    std::printf("%-34s %7.3f s  %9.0f rows/s  peak %7.1f MiB  (%.1f x the %.1f MiB uncompressed)\n", label,
                figures[1], figures[2] / figures[1], peakMiB, peakMiB / sizeMiB, sizeMiB);
}

bool makeForeignWorkbook(const QString& path)
{
    // A file that exists is taken as it is, so it has to be deleted by hand after kRows or the
    // script changes.
    if (QFileInfo::exists(path))
        return true;
    // The script writes the same headings and cell texts as makeTable, which keeps the two read
    // steps comparable; a change there belongs here too. One arg() call replaces just the
    // lowest-numbered marker, %1, so the %d and %08d reach Python unchanged.
    const QString script = QStringLiteral(R"(
import sys
from openpyxl import Workbook
wb = Workbook(write_only=True)
ws = wb.create_sheet('客户')
ws.append(['公司名称', '联系人', '手机'] + ['字段%d' % (c + 1) for c in range(3, 20)])
for r in range(%1):
    ws.append(['江苏恒力机械制造有限公司%d' % r, '张经理', '138%08d' % r] + ['备注 %d-%d <液压>' % (r, c) for c in range(3, 20)])
wb.save(sys.argv[1])
)").arg(kRows);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // -1 waits without a time limit. The result is false when Python cannot be started, and a
    // failed import of openpyxl gives a non-zero exit code.
    return python.waitForFinished(-1) && python.exitCode() == 0 && QFileInfo::exists(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--read") == 0) {
        for (int i = 2; i < argc; ++i) {
            const QString path = QString::fromLocal8Bit(argv[i]);
            const QByteArray label = QFileInfo(path).fileName().toLocal8Bit();
            runStep(label.constData(),
                    [&](double* seconds, qint64* rows) {
                        SheetTable table;
                        QString error;
                        QElapsedTimer timer;
                        timer.start();
                        const bool ok = XlsxReader::readRows(path, &table, &error);
                        *seconds = timer.nsecsElapsed() / 1e9;
                        *rows = table.rows.size();
                        if (!ok)
                            std::printf("%s: %s\n", label.constData(), qPrintable(error));
                        return ok;
                    },
                    [&] { return QFileInfo(path).size(); });
        }
        return 0;
    }
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    const QString own = QDir(folder).filePath(QStringLiteral("own.xlsx"));
    const QString foreign = QDir(folder).filePath(QStringLiteral("openpyxl.xlsx"));
    std::printf("%d rows x %d text columns\n", kRows, kColumns);

    QFile::remove(own); // an export writes a new file, as here
    runStep("write (XlsxWriter::writeWorkbook)",
            [&](double* seconds, qint64* rows) {
                // Built before the timer starts: the table is left out of the seconds but counts
                // towards the child's peak memory.
                const SheetTable table = makeTable();
                QElapsedTimer timer;
                timer.start();
                const bool ok = XlsxWriter::writeWorkbook(own, {table});
                *seconds = timer.nsecsElapsed() / 1e9;
                *rows = kRows;
                return ok;
            },
            [&] { return uncompressedSize(own); });

    const auto readStep = [](const QString& path) {
        // path is captured by value because the returned lambda outlives this call.
        return [path](double* seconds, qint64* rows) {
            SheetTable table;
            QElapsedTimer timer;
            timer.start();
            const bool ok = XlsxReader::readRows(path, &table);
            *seconds = timer.nsecsElapsed() / 1e9;
            *rows = table.rows.size();
            // The rows must number exactly kRows, so the heading line must not be among them.
            return ok && table.rows.size() == kRows;
        };
    };
    runStep("read own stored file", readStep(own), [&] { return uncompressedSize(own); });

    if (makeForeignWorkbook(foreign))
        runStep("read deflated file of openpyxl", readStep(foreign), [&] { return uncompressedSize(foreign); });
    else
        std::printf("read deflated file of openpyxl: skipped (/usr/bin/python3 with openpyxl not found)\n");

    // The checksum the writer uses: the table form against zlib's, over the sheet part.
    QList<ZipEntry> entries;
    ZipArchive::readEntries(own, &entries);
    // value() gives an empty entry, not an assertion, if the archive has fewer than five parts.
    const QByteArray sheet = entries.value(4).data;
    for (const auto& [label, crc] : {std::pair{"CRC-32 table", &crc32Table}, std::pair{"CRC-32 zlib", &crc32Zip}}) {
        QElapsedTimer timer;
        timer.start();
        const std::uint32_t value = crc(sheet);
        const double s = timer.nsecsElapsed() / 1e9;
        // Both lines show the checksum itself, so it can be seen whether the two functions agree.
        std::printf("%-34s %7.3f s  %9.0f MiB/s  (%08x)\n", label, s, sheet.size() / (1024.0 * 1024.0) / s, value);
    }
    return 0;
}
