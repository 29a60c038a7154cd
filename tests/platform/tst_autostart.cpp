/*
 * Exercises turning autostart on and off through a desktop entry file, and the quoting of the
 * program path in its Exec line. readEntry() and writeEntry() work on the file at
 * autostartEntryPath() directly, so the tests can inspect what the setter wrote and give the
 * getter handmade content. The tests share that one path, and cleanup() removes the file after
 * each test function and data row, which lets switchOnAndOff() start from the off state.
 */
#include "platform/Autostart.h"
#include "platform/DesktopEntry.h"
#include "platform/ProgramFolder.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tavrin::platform;

namespace {

// Returns an empty string when the file cannot be opened, so a missing entry and an empty one look
// alike here.
QString readEntry()
{
    QFile file(autostartEntryPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeEntry(const QByteArray& bytes)
{
    // QFile does not create parent folders, so the autostart folder has to exist before the write.
    QDir().mkpath(QFileInfo(autostartEntryPath()).absolutePath());
    QFile file(autostartEntryPath());
    // On failure QVERIFY returns from this helper alone; the calling test is marked as failed but
    // keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class AutostartTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void entryLivesInTheConfigHome();
    void switchOnAndOff();
    void missingProgramWritesNothing();
    void blankExecIsNotSet_data();
    void blankExecIsNotSet();
    void execValue_data();
    void execValue();
};

void AutostartTest::cleanup()
{
    QFile::remove(autostartEntryPath());
}

void AutostartTest::entryLivesInTheConfigHome()
{
    QCOMPARE(autostartValueName(), QStringLiteral("Corvello_Autostart"));
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The config home must lie below the test root, otherwise these tests would write to and
    // delete from the user's real autostart folder.
    QVERIFY(configHome.startsWith(tavrin::test::TestEnvironment::instance().root()));
    QCOMPARE(autostartEntryPath(), QDir(configHome).filePath(QStringLiteral("autostart/Corvello_Autostart.desktop")));
}

void AutostartTest::switchOnAndOff()
{
    QVERIFY(!isAutostartEnabled());
    QString error;
    QVERIFY2(setAutostartEnabled(true, &error), qPrintable(error));
    QVERIFY(isAutostartEnabled());
    const QString program = executablePath();
    const QString entry = readEntry();
    QVERIFY2(entry.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(entry));
    // The newlines on both sides make sure the key fills a whole line and is not part of a longer
    // one.
    QVERIFY(entry.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(entry.contains(QStringLiteral("\nName=沐衡AI\n")));
    QVERIFY2(entry.contains(QStringLiteral("\nExec=\"%1\"\n").arg(program)), qPrintable(entry));

    QVERIFY(setAutostartEnabled(false, &error));
    QVERIFY(!isAutostartEnabled());
    QVERIFY(!QFileInfo::exists(autostartEntryPath()));
    QVERIFY(setAutostartEnabled(false, &error)); // nothing to remove is no error
}

void AutostartTest::missingProgramWritesNothing()
{
    QTemporaryDir dir;
    QString error;
    // The temporary folder exists but "gone" inside it does not, so the given program path is
    // missing.
    QVERIFY(!setAutostartEnabled(true, &error, dir.filePath(QStringLiteral("gone/tavrin"))));
    QCOMPARE(error, QStringLiteral("找不到当前程序路径"));
    QVERIFY(!QFileInfo::exists(autostartEntryPath()));
}

void AutostartTest::blankExecIsNotSet_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("blank Exec") << QByteArray("[Desktop Entry]\nType=Application\nExec=   \n") << false;
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << false;
    // Exec counts only inside the [Desktop Entry] group; the one in the action group leaves
    // autostart off.
    QTest::newRow("Exec of another group") << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=/bin/true\n") << false;
    // CRLF line ends and blanks around "=" are accepted when reading.
    QTest::newRow("Exec set") << QByteArray("[Desktop Entry]\r\nExec = \"/opt/x\"\r\n") << true;
}

void AutostartTest::blankExecIsNotSet()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, enabled);
    writeEntry(entry);
    QCOMPARE(isAutostartEnabled(), enabled);
}

void AutostartTest::execValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/opt/tavrin/tavrin") << QStringLiteral("\"/opt/tavrin/tavrin\"");
    QTest::newRow("blank and Chinese") << QStringLiteral("/home/李 四/沐衡/tavrin") << QStringLiteral("\"/home/李 四/沐衡/tavrin\"");
    // Escaping happens twice: quoting puts one backslash before ", $ and `, and the desktop file's
    // string rules then double each backslash. The result has two backslashes before each of these
    // characters.
    QTest::newRow("shell characters") << QStringLiteral("/a\"b$c`d") << QStringLiteral("\"/a\\\\\"b\\\\$c\\\\`d\"");
    // One backslash becomes two by quoting and four by the string escape.
    QTest::newRow("backslash") << QStringLiteral("/a\\b") << QStringLiteral("\"/a\\\\\\\\b\"");
    // A percent sign starts a field code in Exec, so a literal one is doubled.
    QTest::newRow("percent") << QStringLiteral("/100%/x") << QStringLiteral("\"/100%%/x\"");
}

void AutostartTest::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecValue(path), exec);
}

TAVRIN_TEST_MAIN(AutostartTest)
#include "tst_autostart.moc"
