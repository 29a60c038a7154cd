/*
 * Exercises a portable upgrade against temporary folders, a local HTTP server and real child
 * processes: naming the downloaded package, fetching it, unpacking it under versions/, and
 * starting the new version once the old process has ended. Slots ending in _data fill a table, and
 * Qt Test runs the slot of the same name without that ending once per row. Each test builds its
 * own folder tree, so the tests can run in any order. The upgrade environment (executable path and
 * process id) is state shared with the code under test; a test that replaces it puts the earlier
 * value back before its checks.
 */
#include "platform/UpgradeInstall.h"
#include "platform/UpgradeRestart.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"
#include "update/InstallLayout.h"
#include "update/PackageDownload.h"
#include "update/UpgradeEnvironment.h"
#include "UpgradePackageBuilder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace tavrin;
using namespace tavrin::test;

class UpgradeInstallTest : public QObject
{
    Q_OBJECT
private slots:
    void packageFileName_data();
    void packageFileName();
    void installRoot_data();
    void installRoot();
    void currentVersionFile();
    void installsVerifiedPackage();
    void replacesEarlierInstallOfSameVersion();
    void refusesBadPackage_data();
    void refusesBadPackage();
    void downloadsOnWorkerThread();
    void failedDownloadLeavesNoFile();
    void restartScriptStartsNewVersionAfterOldEnds();
    void restartRefusesMissingExecutable();

private:
    // Runs one download on its own thread and hands back the returned path. lastTotal, when given,
    // receives the last total passed to the progress callback, or -2 if the callback was not
    // called. Failures are left for the caller to check, since QVERIFY returns without a value and
    // doesn't fit a function that returns a QString.
    QString download(const QString& url, const QString& target, QString* error, qint64* lastTotal = nullptr);
};

void UpgradeInstallTest::packageFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // Expected when the address gives no usable name. The version goes in as v1.2.0 in one call
    // and as 1.2.0 in the other, and both must lead to this same text without the v.
    const QString fallback = QStringLiteral("Corvello-Portable-Setup-1.2.0-linux.zip");
    QTest::newRow("plain") << "https://dl.example.com/a/pkg-1.2.0.zip" << "pkg-1.2.0.zip";
    // The name comes from the path alone, so the ../y in the query plays no part.
    QTest::newRow("script with query") << "https://dl.example.com/get.php?id=3&x=../y" << "get.php";
    QTest::newRow("encoded blank") << "https://dl.example.com/my%20pkg.zip" << "my pkg.zip";
    QTest::newRow("trailing slash") << "https://dl.example.com/a/" << fallback;
    QTest::newRow("no path") << "https://dl.example.com" << fallback;
    // %2E%2E decodes to "..", which would name the parent folder instead of a file in the target
    // folder.
    QTest::newRow("encoded dotdot") << "https://dl.example.com/a/%2E%2E" << fallback;
    // Decoding turns this last segment into "../../evil"; just the part after the last slash is
    // kept, giving evil.
    QTest::newRow("encoded slash") << "https://dl.example.com/a/..%2F..%2Fevil" << "evil";
    QTest::newRow("leading dot") << "https://dl.example.com/.bashrc" << fallback;
    QTest::newRow("control character") << "https://dl.example.com/a%0Ab.zip" << fallback;
    // Decodes to "..\..\x". Unlike the slash case above, the name isn't cut at the separator but
    // dropped as a whole.
    QTest::newRow("backslash") << "https://dl.example.com/..%5C..%5Cx" << fallback;
}

void UpgradeInstallTest::packageFileName()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(upgradePackageFileName(url, QStringLiteral("v1.2.0")), expected);
    QTemporaryDir dir;
    const QString target = upgradePackageTargetPath(dir.path(), url, QStringLiteral("1.2.0"));
    // The target must sit directly in the given folder: a name that added a level or climbed out
    // of it would change absolutePath.
    QCOMPARE(QFileInfo(target).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(QFileInfo(target).fileName(), expected);
}

void UpgradeInstallTest::installRoot_data()
{
    QTest::addColumn<QString>("exeFolder"); // below the temporary folder
    QTest::addColumn<QString>("expected"); // below it; "-" for none
    // This row and the next lead to the same root X, because the search climbs to the parent of
    // the folder called versions.
    QTest::newRow("version folder") << "X/versions/v1.2.0" << "X";
    QTest::newRow("versions itself") << "X/versions" << "X";
    // Y counts as a root through its own versions subfolder, which the test creates for each row.
    QTest::newRow("holds versions") << "Y" << "Y";
    // A program run from here has no install root at all, while in the next row the executable's
    // own folder serves as the root.
    QTest::newRow("build folder") << "builds/release" << "-";
    QTest::newRow("anywhere else") << "apps/tavrin" << "apps/tavrin";
}

void UpgradeInstallTest::installRoot()
{
    QFETCH(QString, exeFolder);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(exeFolder);
    QDir(dir.path()).mkpath(QStringLiteral("Y/versions"));
    // The canonical form resolves symbolic links, so a temporary folder reached through a link
    // still compares equal to the root found.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    // Just the folder exists, not the tavrin file: the root is worked out from the path. The call
    // returns the environment it replaces.
    const UpgradeEnvironment old = setUpgradeEnvironment({base + "/" + exeFolder + "/tavrin", 0, {}});
    const std::optional<QString> root = portableInstallRoot();
    // Put back ahead of the checks, since a failing QVERIFY returns at once and would leave the
    // made-up path for later tests.
    setUpgradeEnvironment(old);
    if (expected == QLatin1String("-"))
        QVERIFY(!root.has_value());
    else
        QCOMPARE(root.value_or(QString()), base + "/" + expected);
}

void UpgradeInstallTest::currentVersionFile()
{
    QTemporaryDir dir;
    // Reading takes the first line that isn't blank and puts a v in front when it is missing: the
    // empty line and the two blanks are skipped, 1.3.0 becomes v1.3.0, and v9 is ignored.
    QVERIFY(writeFile(dir.filePath(QString::fromUtf8(kCurrentVersionFileName)), "\n  \n1.3.0\nv9\n"));
    QCOMPARE(readCurrentVersionFile(dir.path()), QStringLiteral("v1.3.0"));
    // Writing replaces the old content. If the line were appended, reading would still give
    // v1.3.0.
    QVERIFY(writeCurrentVersionFile(dir.path(), QStringLiteral("v2.0.0")));
    QCOMPARE(readCurrentVersionFile(dir.path()), QStringLiteral("v2.0.0"));
}

void UpgradeInstallTest::installsVerifiedPackage()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    // An earlier version that has to survive the install, as checked further down.
    QVERIFY(writeFile(root + "/versions/v1.0.0/tavrin", "old"));
    const QString package = dir.filePath(QStringLiteral("pkg.zip"));
    // The bare folder entry versions/ must be accepted although it lies above the version's own
    // folder. The program is packed as "file" and the library as "exec", which the permission
    // checks below rely on.
    QVERIFY(writePackage(package, {{"versions/", "", "file"},
                                   {"versions/v1.2.0/tavrin", markerProgram(), "file"},
                                   {"versions/v1.2.0/lib/libhelper.so", "lib", "exec"},
                                   {"versions/v1.2.0/assets/notes.txt", "notes", "file"}}));
    QString error;
    // The version is given without its v, while the folder in the package has one, so both
    // spellings must lead to versions/v1.2.0.
    const QString exe = installUpgradePackage(package, root, QStringLiteral("1.2.0"), sha256Of(package), &error);
    QVERIFY2(!exe.isEmpty(), qPrintable(error));
    QCOMPARE(exe, QFileInfo(root).absoluteFilePath() + "/versions/v1.2.0/tavrin");
    // The program was packed with the same kind as notes.txt, which ends up not executable, so the
    // installer itself has to set this permission.
    QVERIFY(QFileInfo(exe).isExecutable());
    // Here the permission comes from the package: a helper packed as executable keeps it.
    QVERIFY(QFileInfo(root + "/versions/v1.2.0/lib/libhelper.so").isExecutable());
    QVERIFY(!QFileInfo(root + "/versions/v1.2.0/assets/notes.txt").isExecutable());
    QCOMPARE(readCurrentVersionFile(root), QStringLiteral("v1.2.0"));
    QVERIFY(QFileInfo(root + "/versions/v1.0.0/tavrin").isFile());
    // The staging folder goes away.
    QCOMPARE(QDir(root + "/_updates").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// Installs over a version folder that already exists. The old folder must be replaced whole and
// not merged, or files dropped from a package would linger in the installed version.
void UpgradeInstallTest::replacesEarlierInstallOfSameVersion()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    QVERIFY(writeFile(root + "/versions/v1.2.0/stale.txt", "stale"));
    const QString package = dir.filePath(QStringLiteral("pkg.zip"));
    QVERIFY(writePackage(package, {{"versions/v1.2.0/tavrin", markerProgram(), "file"}}));
    QString error;
    QVERIFY2(!installUpgradePackage(package, root, QStringLiteral("v1.2.0"), {}, &error).isEmpty(), qPrintable(error));
    QVERIFY(QFileInfo(root + "/versions/v1.2.0/tavrin").isFile());
    QVERIFY(!QFileInfo::exists(root + "/versions/v1.2.0/stale.txt"));
}

void UpgradeInstallTest::refusesBadPackage_data()
{
    QTest::addColumn<QList<PackageMember>>("members");
    QTest::addColumn<bool>("wrongHash");
    QTest::addColumn<QString>("errorPart");
    // A well-formed member. In rows that add a second member to it, the refusal is due to that
    // second member.
    const PackageMember exe{"versions/v1.2.0/tavrin", markerProgram(), "file"};
    QTest::newRow("wrong hash") << QList<PackageMember>{exe} << true << "升级包校验失败";
    QTest::newRow("dot dot") << QList<PackageMember>{exe, {"../x", "evil", "file"}} << false << "../x";
    // Begins with the permitted folder but resolves to x in the root, so a check of the prefix
    // alone would let it through.
    QTest::newRow("dot dot inside")
        << QList<PackageMember>{exe, {"versions/v1.2.0/../../x", "evil", "file"}} << false << "不允许";
    QTest::newRow("absolute") << QList<PackageMember>{exe, {"/tmp/tavrin-upgrade-evil", "evil", "file"}} << false
                              << "不允许";
    QTest::newRow("symlink") << QList<PackageMember>{exe, {"versions/v1.2.0/lib", "/etc", "symlink"}} << false
                             << "versions/v1.2.0/lib";
    // The name is the one expected of the program, so the entry has to be refused for its kind.
    QTest::newRow("symlink as the executable")
        << QList<PackageMember>{{"versions/v1.2.0/tavrin", "/bin/sh", "symlink"}} << false << "不允许";
    QTest::newRow("device") << QList<PackageMember>{exe, {"versions/v1.2.0/tty", "", "chardev"}} << false << "不允许";
    QTest::newRow("no executable") << QList<PackageMember>{{"versions/v1.2.0/other", "x", "exec"}} << false
                                   << "versions/v1.2.0/tavrin";
    // The test asks for 1.2.0; a package that brings a program for another version doesn't satisfy
    // it.
    QTest::newRow("other version") << QList<PackageMember>{{"versions/v1.3.0/tavrin", "x", "exec"}} << false << "不允许";
    // A plain relative name without dots or links is still refused when it lies outside versions/.
    QTest::newRow("outside versions") << QList<PackageMember>{exe, {"当前版本.txt", "v6.6.6", "file"}} << false
                                      << "不允许";
}

void UpgradeInstallTest::refusesBadPackage()
{
    QFETCH(QList<PackageMember>, members);
    QFETCH(bool, wrongHash);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    QVERIFY(writeFile(root + "/versions/v1.0.0/tavrin", "old"));
    QVERIFY(writeFile(root + "/" + QString::fromUtf8(kCurrentVersionFileName), "v1.0.0\n"));
    // The package lies inside the root, so the checksums taken below cover it too, along with
    // anything left behind in _updates.
    const QString package = dir.filePath(QStringLiteral("root/_updates/pkg.zip"));
    QVERIFY(QDir().mkpath(QFileInfo(package).absolutePath()));
    QVERIFY(writePackage(package, members));
    // Taken after the package is written; taken earlier, the package itself would show up as a
    // difference.
    const QMap<QString, QString> before = treeChecksums(root);

    // Apart from the "wrong hash" row, the real checksum is passed, so the refusal must come from
    // the members.
    const QString hash = wrongHash ? QString(64, QLatin1Char('0')) : sha256Of(package);
    QString error;
    QVERIFY(installUpgradePackage(package, root, QStringLiteral("1.2.0"), hash, &error).isEmpty());
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    // A refused package leaves the root as it was: the old version, the current version file and
    // the package keep their content and nothing is added.
    QCOMPARE(treeChecksums(root), before);
    // These are the places where the members would land if their paths were followed: the absolute
    // path itself, "../x" seen from the root as x beside it, and "versions/v1.2.0/../../x" as x
    // inside it.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/tavrin-upgrade-evil")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("root/x"))));
}

QString UpgradeInstallTest::download(const QString& url, const QString& target, QString* error, qint64* lastTotal)
{
    QString result;
    // Written on the worker thread and read on this one. The starting value -2 marks a callback
    // that was not called.
    std::atomic<qint64> total{-2};
    // The lambda holds references to result and total, so this function must not return while the
    // thread is running.
    QThread* worker = QThread::create([&] {
        result = downloadUpgradePackage(url, target, error, [&total](qint64, qint64 t) { total = t; }, 600000);
    });
    worker->start();
    // The server answers from this thread's event loop.
    const bool done = QTest::qWaitFor([worker] { return worker->isFinished(); }, 60000);
    // The thread must have ended before the delete below, because destroying a running QThread
    // aborts the program, and before the locals it refers to go away.
    if (!done)
        worker->wait();
    delete worker;
    if (lastTotal)
        *lastTotal = total;
    return result;
}

void UpgradeInstallTest::downloadsOnWorkerThread()
{
    TestHttpServer server;
    QByteArray body(300000, 'p');
    server.setReply(QStringLiteral("/files/pkg.zip"), TestHttpReply::raw(body));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("_updates/pkg.zip"));
    // A package from an earlier attempt is already in place and must be overwritten, not kept or
    // appended to.
    QVERIFY(writeFile(target, "older package"));
    QString error;
    qint64 lastTotal = 0;
    QCOMPARE(download(server.url(QStringLiteral("/files/pkg.zip")), target, &error, &lastTotal), target);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The total reported to the callback has to match the size of the body, 300000 bytes.
    QCOMPARE(lastTotal, qint64(body.size()));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
    // Once the download is complete, no .part file may remain beside the target.
    QVERIFY(!QFileInfo::exists(target + ".part"));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.header("User-Agent"), QByteArray("TavrinCRM/1.0.0"));
    QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
}

void UpgradeInstallTest::failedDownloadLeavesNoFile()
{
    TestHttpServer server;
    // Two kinds of failure: an error status that still carries a body, and an answer that breaks
    // off early. Neither body may be taken for a package.
    server.setReply(QStringLiteral("/files/missing.zip"), TestHttpReply::html("<h1>gone</h1>", 404));
    server.setReply(QStringLiteral("/files/cut.zip"), TestHttpReply::truncated(QByteArray(50000, 'c'), 1000));
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("missing.zip"), QStringLiteral("cut.zip")}) {
        // The _updates folder doesn't exist on the first pass, so a missing target folder is part
        // of the case.
        const QString target = dir.filePath(QStringLiteral("_updates/") + name);
        QString error;
        QVERIFY(download(server.url(QStringLiteral("/files/") + name), target, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo::exists(target + ".part"));
    }
    QString error;
    // Plain http to a remote host is refused, although the local test server's addresses are
    // accepted. No local server has to answer here, so the call can be made on the test thread.
    QVERIFY(downloadUpgradePackage(QStringLiteral("http://dl.example.com/p.zip"), dir.filePath("p.zip"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void UpgradeInstallTest::restartScriptStartsNewVersionAfterOldEnds()
{
    QTemporaryDir dir;
    // Blanks, an ampersand, quotes and a command substitution in the folder name show whether the
    // path reaches the shell as data. If it were evaluated as shell text, touch would create a
    // file called pwned, which is looked for at the end.
    const QString root = dir.filePath(QStringLiteral("my root & \"quotes\" $(touch pwned)"));
    const QString package = dir.filePath(QStringLiteral("pkg.zip"));
    QVERIFY(writePackage(package, {{"versions/v1.2.0/tavrin", markerProgram(), "file"}}));
    QString error;
    QVERIFY2(!installUpgradePackage(package, root, QStringLiteral("1.2.0"), sha256Of(package), &error).isEmpty(),
             qPrintable(error));

    // The "old program" is a process that ends when the test says so.
    QProcess old;
    old.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(old.waitForStarted());
    bool quitCalled = false;
    // Makes the sleep process the one the restart has to wait for. Without it, the id of the test
    // program itself would be used, which doesn't end during the test.
    const UpgradeEnvironment previous = setUpgradeEnvironment({{}, old.processId(), {}});
    // On success the callback is what would end the program, so here it just sets a flag and the
    // test goes on.
    const bool launched = launchUpgradeAndExit(root, QStringLiteral("1.2.0"), [&quitCalled] { quitCalled = true; }, &error);
    setUpgradeEnvironment(previous);
    QVERIFY2(launched, qPrintable(error));
    QVERIFY(quitCalled);

    // Written by the marker program into its own folder, so its presence shows that the new
    // version was started.
    const QString marker = root + "/versions/v1.2.0/started.marker";
    // Gives the script time to start the program too early. No marker after this wait means it is
    // still waiting for the old process.
    QTest::qWait(1500);
    QVERIFY(!QFileInfo::exists(marker));
    old.kill();
    // Also collects the ended child. On Unix its process id stays taken until the parent does so,
    // and a script watching that id would go on waiting.
    QVERIFY(old.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 30000);

    const QStringList logs = QDir(root + "/_updates").entryList({QStringLiteral("upgrade_run_*.log")});
    QCOMPARE(logs.size(), 1);
    QFile log(root + "/_updates/" + logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(QStringLiteral("launching ") + QFileInfo(root).absoluteFilePath() + "/versions/v1.2.0/tavrin"),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("launch exit 0")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(root + "/pwned"));
    // The script is the program's fixed text, nothing of the package or the paths in it.
    const QStringList scripts = QDir(root + "/_updates").entryList({QStringLiteral("upgrade_run_*.sh")});
    QCOMPARE(scripts.size(), 1);
    QFile script(root + "/_updates/" + scripts.first());
    QVERIFY(script.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(script.readAll()), upgradeRestartScriptText());
}

// With no program to start, the launch must fail and leave the quit callback alone; otherwise the
// running version would close with nothing to take its place.
void UpgradeInstallTest::restartRefusesMissingExecutable()
{
    QTemporaryDir dir;
    bool quitCalled = false;
    QString error;
    QVERIFY(!launchUpgradeAndExit(dir.path(), QStringLiteral("1.2.0"), [&] { quitCalled = true; }, &error));
    QVERIFY(!quitCalled);
    QVERIFY(!error.isEmpty());
}

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file, so
// its meta-object code has to be compiled here.
TAVRIN_TEST_MAIN(UpgradeInstallTest)
#include "tst_upgradeinstall.moc"
