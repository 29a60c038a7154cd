/*
 * Shows that the program's file writers either replace a file wholly or leave the old content in
 * place, with no temporary file beside it. writeWith gives them one common call, and addWriterRows
 * pairs each with a small and a large text. Two tests run these rows under different failures: a
 * tiny filesystem without free blocks, and a limit on the file size for this process. Both
 * failures are set up by scope objects that undo them on leaving the block. Each row works in a
 * temporary folder of its own.
 */
#include "common/SafeFileWriter.h"
#include "office/DocxWriter.h"
#include "office/XlsxWriter.h"
#include "office/ZipArchive.h"
#include "platform/DesktopEntry.h"
#include "reports/StatsService.h"
#include "storage/DailyKnowledge.h"
#include "storage/StorageFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace tavrin;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // The marker differs from an empty file as well as from the old content, so a target that
    // vanished shows up clearly in a failed comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every program path that replaces a file, on a small amount of new content (it fits in
// Qt's write buffer, where a full disk went unnoticed) or on a large one.
bool writeWith(const QString& writer, const QString& path, bool large)
{
    // 新内容 takes 9 bytes in UTF-8. The large text is 40000 bytes, more than Qt's write buffer
    // holds, so an error can already appear during the write and not only at the final flush.
    const QString text = large ? QString(40000, QLatin1Char('x')) : QStringLiteral("新内容");
    const QFileInfo where(path);
    if (writer == QLatin1String("saver"))
        return writeFileSafely(path, text.toUtf8());
    if (writer == QLatin1String("zip"))
        return ZipArchive::writeStored(path, {{QStringLiteral("a.txt"), text.toUtf8()}});
    if (writer == QLatin1String("workbook")) {
        SheetTable sheet;
        sheet.name = QStringLiteral("客户");
        sheet.rows = {{text}};
        return XlsxWriter::writeWorkbook(path, {sheet});
    }
    if (writer == QLatin1String("document"))
        return DocxWriter::writeDocument(path, QStringLiteral("标题"), {{QStringLiteral("备注"), text}});
    if (writer == QLatin1String("json"))
        return writeJsonFileAtomically(path, QJsonObject{{QStringLiteral("text"), text}});
    if (writer == QLatin1String("desktop entry")) {
        platform::DesktopEntry entry;
        entry.name = text;
        entry.executable = QStringLiteral("/opt/x/run");
        // This writer takes folder and file name apart, so the path is split for it.
        return platform::writeDesktopEntry(where.absolutePath(), where.fileName(), entry);
    }
    if (writer == QLatin1String("knowledge"))
        return writeKnowledgeFile(path, text);
    if (writer == QLatin1String("statistics csv"))
        return writeStatsCsv(path, {{QStringLiteral("2024-06-10"), text, QStringLiteral("1"), QStringLiteral("0")}}, nullptr);
    // Ends the process. Returning false for a mistyped name would look just like the failed write
    // that the tests expect.
    qFatal("unknown writer");
}

void addWriterRows()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("large");
    // Eight writers with two sizes give 16 rows. The names have to match those that writeWith
    // compares.
    for (const char* writer : {"saver", "zip", "workbook", "document", "json", "desktop entry", "knowledge", "statistics csv"}) {
        QTest::addRow("%s, small", writer) << QString::fromLatin1(writer) << false;
        QTest::addRow("%s, large", writer) << QString::fromLatin1(writer) << true;
    }
}

// A tiny tmpfs mounted over a folder for one scope; needs the right to mount.
class ScopedTmpfs
{
public:
    explicit ScopedTmpfs(const QString& folder)
        : folder_(folder)
    {
        // mount returns 0 on success. Anything else, such as missing rights, leaves mounted_
        // false, and the destructor then has nothing to undo.
        mounted_ = QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder_})
            == 0;
    }
    ~ScopedTmpfs()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {folder_});
    }
    // A copy would unmount the same folder a second time.
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// Writes of this process past a file size fail as on a full disk, for one scope.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        // Saved before anything is changed, as the destructor puts exactly this back.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ kills the process. With the signal ignored, the write that crosses
        // the limit returns an error instead, which is what the writers have to cope with.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        // Only the soft limit is lowered. A process may raise that again up to its hard limit
        // without special rights, so the destructor can restore it.
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        // The limit goes back first. The other way round, a write in between could meet the small
        // limit with the default signal action in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool active_ = false;
};

const QByteArray kOld = "old content that must survive";

} // namespace

class SafeFileWriterTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replacesTheFileWholly();
    void missingFolderFails();
    void cancelledWriteKeepsTheOldFile();
    void fullFilesystemKeepsTheOldFile_data() { addWriterRows(); }
    void fullFilesystemKeepsTheOldFile();
    void fileSizeLimitKeepsTheOldFile_data() { addWriterRows(); }
    void fileSizeLimitKeepsTheOldFile();

private:
    QString path(const QString& name) const { return QDir(dir_->path()).filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void SafeFileWriterTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Deletes the folder with its content. A tmpfs mounted inside it is already gone, because its
// scope object ends with the test function.
void SafeFileWriterTest::cleanup()
{
    dir_.reset();
}

void SafeFileWriterTest::replacesTheFileWholly()
{
    const QString target = path("a.txt");
    QVERIFY(writeFileSafely(target, kOld));
    QString error;
    QVERIFY(writeFileSafely(target, "new", &error));
    QCOMPARE(readBytes(target), QByteArray("new"));
    // The target must be the only file left: a temporary file used for the replacement may not
    // stay behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
}

void SafeFileWriterTest::missingFolderFails()
{
    QString error;
    QVERIFY(!writeFileSafely(path("no/such/a.txt"), "x", &error));
    QVERIFY(!error.isEmpty());
    // Not even the first level of the missing path may be created by a failed write.
    QVERIFY(!QFileInfo::exists(path("no")));
}

void SafeFileWriterTest::cancelledWriteKeepsTheOldFile()
{
    const QString target = path("a.txt");
    QVERIFY(writeFileSafely(target, kOld));
    // The callback is false whatever write returns, so it reports a cancel after four bytes have
    // already gone to the device.
    QVERIFY(!writeFileSafely(target, [](QIODevice& device) { return device.write("half") == 4 && false; }));
    QCOMPARE(readBytes(target), kOld);
    {
        // Leaves the block without a commit, so the destructor has to discard what was written.
        SafeFileWriter file(target);
        QVERIFY(file.open());
        QVERIFY(file.write("never committed"));
    }
    QCOMPARE(readBytes(target), kOld);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
}

void SafeFileWriterTest::fullFilesystemKeepsTheOldFile()
{
    QFETCH(QString, writer);
    QFETCH(bool, large);
    const QString folder = path("full");
    QVERIFY(QDir().mkpath(folder));
    // Mounted before the target is written, since a mount hides whatever the folder held until
    // then.
    ScopedTmpfs tmpfs(folder);
    if (!tmpfs.mounted())
        QSKIP("mounting a tmpfs is not permitted here");

    const QString target = QDir(folder).filePath(QStringLiteral("target"));
    {
        // The block closes the file, which flushes the old content while there is still room for
        // it.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(kOld), qint64(kOld.size()));
    }
    {
        // Fill every free block.
        QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
        // Unbuffered, so each result comes from the filesystem. With a buffer, bytes merely held
        // in memory would count as written and the loop would stop too late.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Ends at the first short or failed write. At 64 KiB there is room for at most 16 blocks
        // of 4096 bytes.
        while (filler.write(block) == block.size()) {
        }
    }

    QVERIFY(!writeWith(writer, target, large));
    QCOMPARE(readBytes(target), kOld);
    // entryList sorts by name, so filler comes first.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("filler"), QStringLiteral("target")}));
}

void SafeFileWriterTest::fileSizeLimitKeepsTheOldFile()
{
    QFETCH(QString, writer);
    QFETCH(bool, large);
    const QString target = path("target");
    // Has to come before the limit: the 29 bytes of old content would not fit into the 8 allowed
    // for the small rows.
    QVERIFY(writeFileSafely(target, kOld));
    bool ok = true;
    {
        // Small rows fail because 9 bytes of text exceed 8, large ones because 40000 exceed 4096.
        // The limit holds for the whole process, including test output sent to a file, so the
        // block covers the writer call and the checks come after it.
        ScopedFileSizeLimit limit(large ? 4096 : 8);
        QVERIFY(limit.active());
        ok = writeWith(writer, target, large);
    }
    QVERIFY(!ok);
    QCOMPARE(readBytes(target), kOld);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("target")});
}

TAVRIN_TEST_MAIN(SafeFileWriterTest)
#include "tst_safefilewriter.moc"
