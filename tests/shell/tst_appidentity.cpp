/*
 * Tests how icon files are found beside a program, how an icon is built from them, and how a
 * freedesktop .desktop entry for that program is written. The icon tests lay out small asset trees
 * in temporary folders and compare the chosen path or the icon's sizes. The entry tests write an
 * entry, pass it to desktop-file-validate and compare the raw values that entryKeys reads back.
 * The last test starts a copy of the built program under a redirected home and polls until an old
 * entry has been rewritten. TAVRIN_SOURCE_DIR and TAVRIN_PROGRAM must point at the sources and the
 * built binary.
 */
#include "platform/DesktopEntry.h"
#include "shell/AppIdentity.h"
#include "shell/ThemeEngine.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tavrin;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile creates the file but not its parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The destructor of f flushes and closes the file, so callers can read it as soon as this
    // returns.
    f.write(bytes);
}

// The format is fixed to PNG whatever the suffix, so a path ending in ".ico" gets PNG bytes too.
// That is enough where only the choice of path matters.
void writePng(const QString& path, int size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#3568D4")));
    QVERIFY(image.save(path, "PNG"));
}

// Sets *exitCode to -1 if the tool did not start, took over 20 seconds or crashed, so a caller
// testing for 0 also catches a missing validator.
QString validatorOutput(const QString& file, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {file});
    if (!p.waitForFinished(20000)) {
        *exitCode = -1;
        return QStringLiteral("desktop-file-validate did not run: ") + p.errorString();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are joined because callers search the text for "error" and print it when a
    // check fails.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Key=value lines of the entry's group, as written (values still escaped).
QMap<QString, QString> entryKeys(const QString& file)
{
    // A missing or unreadable file gives an empty map, which the polling loop in the last test
    // takes as "not rewritten yet".
    QMap<QString, QString> keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Cuts at the first "=", so "Name=a=b" gives the value "a=b". Group headers and blank
        // lines have no "=" and are skipped; a repeated key keeps its last value.
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot with a matching _data slot once
// per row. The class has no members, so no state passes between tests.
class AppIdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void candidatesKeepTheirOrderAndParentSegments();
    void iconPathChoice_data();
    void iconPathChoice();
    void pngIconGetsTheScaledSizes();
    void icoIconIsUsedAsItIs();
    void shippedAssetsAreUsable();
    void execArgumentQuoting_data();
    void execArgumentQuoting();
    void writtenEntryIsValid();
    void entryIsReplacedAndFailuresLeaveNothing();
    void startingTheProgramWritesItsEntry();
};

void AppIdentityTest::candidatesKeepTheirOrderAndParentSegments()
{
    const QString f = QStringLiteral("/opt/prog/bin");
    // The paths are compared as text, so the "/../" parts must stay uncleaned. Beside the program
    // the .ico comes first; in the parent folders both PNG paths come before the .ico paths.
    QCOMPARE(AppIdentity::iconCandidates(f),
             QStringList({f + "/assets/app_icon.ico", f + "/assets/app_icon.png", f + "/assets/app_icon-512.png",
                          f + "/../assets/app_icon.png", f + "/../../assets/app_icon.png",
                          f + "/../assets/app_icon.ico", f + "/../../assets/app_icon.ico"}));
    // The brand logo list starts with the configured file, then the same fixed files.
    const QStringList logos = ThemeEngine::brandLogoCandidates(nullptr);
    QCOMPARE(logos.size(), 4);
    QCOMPARE(logos.first(), QCoreApplication::applicationDirPath() + QStringLiteral("/assets/app_icon.png"));
}

void AppIdentityTest::iconPathChoice_data()
{
    QTest::addColumn<QStringList>("files"); // relative to <root>/a/b, the program folder
    QTest::addColumn<QString>("expected");
    // The PNG is second in iconCandidates and this .ico only sixth, yet the .ico must win. So
    // iconPath may not simply take the first candidate that exists.
    QTest::newRow("ico one folder up wins over png beside")
        << QStringList{"assets/app_icon.png", "../assets/app_icon.ico"} << "../assets/app_icon.ico";
    // Among PNGs the candidate order holds: the 512 file beside the program is third, the one two
    // folders up fifth.
    QTest::newRow("png order") << QStringList{"assets/app_icon-512.png", "../../assets/app_icon.png"}
                               << "assets/app_icon-512.png";
    QTest::newRow("only two folders up") << QStringList{"../../assets/app_icon.png"} << "../../assets/app_icon.png";
    QTest::newRow("nothing") << QStringList{} << "";
}

void AppIdentityTest::iconPathChoice()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // Two levels deep, so that "../../assets" still lands inside the temporary folder.
    const QString program = root.filePath(QStringLiteral("a/b"));
    // Needed even when no file goes into it, because the ".." paths are resolved through this
    // folder.
    QVERIFY(QDir().mkpath(program));
    for (const QString& file : files)
        writePng(program + QLatin1Char('/') + file, 32);
    const QString got = AppIdentity::iconPath(program);
    // The chosen path keeps its ".." segment and only its separators become native. QCOMPARE holds
    // null and empty strings equal, so the "nothing" row asks just for an empty path.
    QCOMPARE(got, expected.isEmpty() ? QString() : QDir::toNativeSeparators(program + QLatin1Char('/') + expected));
    QCOMPARE(AppIdentity::appIcon(program).isNull(), expected.isEmpty());
}

// Only the 512 pixel file exists, so the seven smaller sizes can come only from scaling inside
// appIcon.
void AppIdentityTest::pngIconGetsTheScaledSizes()
{
    QTemporaryDir root;
    writePng(root.filePath(QStringLiteral("assets/app_icon-512.png")), 512);
    const QIcon icon = AppIdentity::appIcon(root.path());
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 24, 32, 48, 64, 128, 256, 512})
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
}

// The counterpart of the PNG case: a 48 pixel .ico must offer exactly that one size, with no
// scaled copies added.
void AppIdentityTest::icoIconIsUsedAsItIs()
{
    QTemporaryDir root;
    const QString ico = root.filePath(QStringLiteral("assets/app_icon.ico"));
    QVERIFY(QDir().mkpath(QFileInfo(ico).absolutePath()));
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Real ICO data this time, since the sizes are read from the file's content.
    QVERIFY(image.save(ico, "ICO"));
    const QIcon icon = AppIdentity::appIcon(root.path());
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
}

void AppIdentityTest::shippedAssetsAreUsable()
{
    const QString assets = qEnvironmentVariable("TAVRIN_SOURCE_DIR") + QStringLiteral("/assets/");
    QImage png(assets + QStringLiteral("app_icon.png"));
    QImage big(assets + QStringLiteral("app_icon-512.png"));
    // An image that fails to load has size 0 x 0 and stops the test here, so the pixel reads below
    // stay in range.
    QCOMPARE(png.size(), QSize(256, 256));
    QCOMPARE(big.size(), QSize(512, 512));
    const QIcon ico(assets + QStringLiteral("app_icon.ico"));
    for (int s : {16, 32, 48, 256})
        QVERIFY2(ico.availableSizes().contains(QSize(s, s)), qPrintable(QString::number(s)));
    // Transparent corners, opaque middle.
    QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(png.pixel(128, 40)), 255);
}

void AppIdentityTest::execArgumentQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/opt/tavrin/tavrin" << R"("/opt/tavrin/tavrin")";
    QTest::newRow("blank and Chinese") << "/home/王 五/程序/tavrin" << R"("/home/王 五/程序/tavrin")";
    // Each reserved character gains one backslash: a"b becomes a\"b and d\e becomes d\\e.
    // Backslashes added for the other characters must not be escaped again.
    QTest::newRow("reserved inside quotes") << R"(/x/a"b`c$d\e)" << R"("/x/a\"b\`c\$d\\e")";
    // In Exec a percent sign starts a field code, so a literal one is written twice instead of
    // getting a backslash.
    QTest::newRow("percent doubled") << "/x/100%/tavrin" << R"("/x/100%%/tavrin")";
}

void AppIdentityTest::execArgumentQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(platform::quoteExecArgument(path), expected);
}

void AppIdentityTest::writtenEntryIsValid()
{
    QTemporaryDir root;
    // One folder name holds a quote, a dollar, a percent and a backslash, below one with a blank
    // and Chinese text, so the escaping rules meet in a single path.
    const QString program = root.filePath(QStringLiteral("装 机/a\"b$c%d\\e/tavrin"));
    writeFile(program, "#!/bin/sh\n");
    writePng(QFileInfo(program).absolutePath() + QStringLiteral("/assets/app_icon.png"), 64);
    writePng(QFileInfo(program).absolutePath() + QStringLiteral("/assets/app_icon.ico"), 16);
    const QString apps = root.filePath(QStringLiteral("share/applications"));
    // The applications folder does not exist yet; the call has to create it.
    QVERIFY(AppIdentity::writeStartMenuShortcut(QStringLiteral("LinQuanJu.TavrinAI"), apps, program));

    const QString file = apps + QStringLiteral("/LinQuanJu.TavrinAI.desktop");
    int code = 0;
    const QString out = validatorOutput(file, &code);
    QVERIFY2(code == 0 && !out.contains(QLatin1String("error")), qPrintable(out));
    const QMap<QString, QString> keys = entryKeys(file);
    QCOMPARE(keys.value("Name"), QStringLiteral("沐衡AI"));
    QCOMPARE(keys.value("Comment"), QStringLiteral("沐衡AI · 销售客户档案跟进系统"));
    QCOMPARE(keys.value("StartupWMClass"), QStringLiteral("LinQuanJu.TavrinAI"));
    // Quoted for Exec, then the backslashes doubled once more for the string value.
    const QString dir = QFileInfo(program).absolutePath();
    QString execDir = dir;
    // Backslashes go first, or those added for quotes and dollars would be multiplied too. The
    // folder a"b$c%d\e ends up as a\\"b\\$c%%d\\\\e.
    execDir.replace(QLatin1String("\\"), QLatin1String("\\\\\\\\")).replace(QLatin1String("\""), QLatin1String("\\\\\""));
    execDir.replace(QLatin1String("$"), QLatin1String("\\\\$")).replace(QLatin1String("%"), QLatin1String("%%"));
    QCOMPARE(keys.value("Exec"), QStringLiteral("\"%1/tavrin\"").arg(execDir));
    QString iconDir = dir;
    // Icon and Path are plain string values without Exec quoting: only the backslash is doubled,
    // while quote, dollar and percent stay.
    iconDir.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // The menu wants a PNG: the ".ico" beside it is not used there.
    QCOMPARE(keys.value("Icon"), iconDir + QStringLiteral("/assets/app_icon.png"));
    QCOMPARE(keys.value("Path"), iconDir);
}

void AppIdentityTest::entryIsReplacedAndFailuresLeaveNothing()
{
    QTemporaryDir root;
    const QString apps = root.filePath(QStringLiteral("applications"));
    const QString file = apps + QStringLiteral("/LinQuanJu.TavrinAI.desktop");
    // The old entry has an Icon line so that merging into it, instead of replacing it, would show
    // up below.
    writeFile(file, "[Desktop Entry]\nName=old\nExec=/old/place/tavrin\nIcon=/old/icon.png\n");
    const QString program = root.filePath(QStringLiteral("new/tavrin"));
    writeFile(program, "x");
    QVERIFY(AppIdentity::writeStartMenuShortcut(QStringLiteral("LinQuanJu.TavrinAI"), apps, program));
    const QMap<QString, QString> keys = entryKeys(file);
    QCOMPARE(keys.value("Exec"), QStringLiteral("\"%1\"").arg(QFileInfo(program).absoluteFilePath()));
    QVERIFY(!keys.contains("Icon")); // no icon file beside the new program
    QCOMPARE(QDir(apps).entryList(QDir::Files), QStringList{"LinQuanJu.TavrinAI.desktop"});

    QVERIFY(!AppIdentity::writeStartMenuShortcut(QStringLiteral("LinQuanJu.TavrinAI"), QString(), program));
    QVERIFY(!AppIdentity::writeStartMenuShortcut(QStringLiteral("LinQuanJu.TavrinAI"), apps, QString()));
    // A folder that cannot be created: a file stands where it should be.
    writeFile(root.filePath(QStringLiteral("blocked")), "x");
    // Creating a folder below a regular file fails for every user, root included, which a
    // read-only folder would not ensure.
    QVERIFY(!AppIdentity::writeStartMenuShortcut(QStringLiteral("LinQuanJu.TavrinAI"),
                                                 root.filePath(QStringLiteral("blocked/applications")), program));
}

void AppIdentityTest::startingTheProgramWritesItsEntry()
{
    const QString built = qEnvironmentVariable("TAVRIN_PROGRAM");
    if (built.isEmpty() || !QFileInfo(built).isExecutable())
        QSKIP("the program is not built beside the tests");

    QTemporaryDir home;
    // Started from another folder than the build, one whose name needs quoting.
    const QString folder = home.filePath(QStringLiteral("安装 $位置"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/assets")));
    const QString program = folder + QStringLiteral("/tavrin");
    QVERIFY(QFile::copy(built, program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(built)));
    const QString sourceAssets = qEnvironmentVariable("TAVRIN_SOURCE_DIR") + QStringLiteral("/assets/");
    for (const char* name : {"app_icon.ico", "app_icon.png", "app_icon-512.png"})
        QVERIFY(QFile::copy(sourceAssets + QLatin1String(name), folder + QStringLiteral("/assets/") + QLatin1String(name)));

    const QString apps = home.filePath(QStringLiteral("share/applications"));
    const QString entry = apps + QStringLiteral("/LinQuanJu.TavrinAI.desktop");
    // Written before the start, with an Exec that lacks the new folder's name, so the polling
    // condition is false at first.
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=old\nExec=/somewhere/else\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // Has to be the parent of apps, as the program looks up its applications folder from this
    // variable.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LOCALAPPDATA"), home.filePath(QStringLiteral("local")));
    env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("roaming")));
    env.insert(QStringLiteral("CORVELLO_DATA_DIR"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    // Reads the file afresh on every call and looks for part of the new folder's name.
    const auto rewritten = [&] { return entryKeys(entry).value("Exec").contains(QStringLiteral("安装")); };
    QDeadlineTimer deadline(30000);
    // Ends early if the program exits. qWait runs the event loop, without which process.state()
    // would not change.
    while (!rewritten() && !deadline.hasExpired() && process.state() == QProcess::Running)
        QTest::qWait(50);
    process.kill();
    process.waitForFinished(10000);
    // Checked again after the process has ended, which also covers an entry written just before an
    // exit; on failure the program's merged output is shown.
    QVERIFY2(rewritten(), process.readAll().constData());

    int code = 0;
    const QString out = validatorOutput(entry, &code);
    QVERIFY2(code == 0 && !out.contains(QLatin1String("error")), qPrintable(out));
    const QMap<QString, QString> keys = entryKeys(entry);
    // Of this folder's characters only the dollar needs escaping: quoting gives \$, the string
    // value then \\$.
    QCOMPARE(keys.value("Exec"), QStringLiteral("\"%1/tavrin\"").arg(QString(folder).replace("$", "\\\\$")));
    QCOMPARE(keys.value("Icon"), folder + QStringLiteral("/assets/app_icon.png"));
    QCOMPARE(keys.value("Name"), QStringLiteral("沐衡AI"));
}

TAVRIN_TEST_MAIN(AppIdentityTest)
#include "tst_appidentity.moc"
