/*
 * Checks which links and local paths are passed on for opening and which are refused. init()
 * installs a handler that records each URL in opened_ and reports success, so a test can see what
 * would be opened without launching a program. The size of opened_ then shows whether a refused
 * target got as far as the handler.
 */
#include "platform/ExternalOpener.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

class ExternalOpenerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void webLinks_data();
    void webLinks();
    void foldersAndFilesOnlyWhenTheyExist();

private:
    QList<QUrl> opened_;
};

void ExternalOpenerTest::init()
{
    opened_.clear();
    setExternalOpenHandler([this](const QUrl& url) {
        opened_.append(url);
        return true;
    });
}

void ExternalOpenerTest::cleanup()
{
    // The handler captures this, so it is removed before the test object goes away.
    setExternalOpenHandler({});
}

void ExternalOpenerTest::webLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://example.com/a?b=1") << true;
    // Blanks around a link are ignored, and the scheme is matched without regard to case in the
    // next row.
    QTest::newRow("http padded") << QStringLiteral("  http://example.com ") << true;
    QTest::newRow("upper scheme") << QStringLiteral("HTTPS://example.com") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("smb") << QStringLiteral("smb://host/share") << false;
    QTest::newRow("custom") << QStringLiteral("tavrin-evil://x") << false;
    // An accepted scheme is not enough; the link also needs a host.
    QTest::newRow("no host") << QStringLiteral("https:///path") << false;
    QTest::newRow("relative") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("empty") << QString() << false;
}

void ExternalOpenerTest::webLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QCOMPARE(isOpenableWebLink(link), opens);
    QCOMPARE(openWebLink(link), opens);
    // A refused link must not reach the handler at all, so the count stays 0.
    QCOMPARE(opened_.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(opened_.first(), QUrl(link.trimmed()));
}

void ExternalOpenerTest::foldersAndFilesOnlyWhenTheyExist()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("报告.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening for writing has already created the file; it stays empty, as only its existence and
    // kind matter here.
    file.close();

    QVERIFY(openLocalFolder(dir.path()));
    QCOMPARE(opened_.last(), QUrl::fromLocalFile(dir.path()));
    QVERIFY(!openLocalFolder(dir.filePath(QStringLiteral("missing"))));
    // The path exists but is a file, which the folder function refuses; openLocalFile() refuses a
    // folder in the same way below.
    QVERIFY(!openLocalFolder(file.fileName()));
    QVERIFY(!openLocalFolder(QStringLiteral("https://example.com")));

    QVERIFY(openLocalFile(file.fileName()));
    QCOMPARE(opened_.last(), QUrl::fromLocalFile(file.fileName()));
    QVERIFY(!openLocalFile(dir.path()));
    // Just the two successful calls were recorded; the four refused ones added nothing.
    QCOMPARE(opened_.size(), 2);
}

TAVRIN_TEST_MAIN(ExternalOpenerTest)
#include "tst_externalopener.moc"
