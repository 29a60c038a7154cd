/*
 * Checks path comparison, the inside test and drive lookup, with expectations that differ between
 * Windows and other systems.
 */
#include "platform/DriveRoots.h"
#include "platform/PathCompare.h"
#include "support/TestMain.h"

using namespace tavrin;

class PathsTest : public QObject
{
    Q_OBJECT
private slots:
    void comparison_data();
    void comparison();
    void drives();
};

void PathsTest::comparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("aInsideB");
    // "/d/x/../data/" is cleaned to "/d/data" first; a folder does not count as inside itself.
    QTest::newRow("cleaned equal") << "/d/x/../data/" << "/d/data" << true << false;
    QTest::newRow("inside") << "/d/data/sub" << "/d/data" << false << true;
    // "/d/data2" begins with the text "/d/data", but inside requires a match on whole folder
    // names.
    QTest::newRow("common prefix only") << "/d/data2" << "/d/data" << false << false;
    QTest::newRow("parent") << "/d" << "/d/data" << false << false;
#ifdef Q_OS_WIN
    QTest::newRow("letter case") << "C:/Data" << "c:/data" << true << false;
#else
    QTest::newRow("letter case") << "/d/Data" << "/d/data" << false << false;
#endif
}

void PathsTest::comparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QFETCH(bool, aInsideB);
    QCOMPARE(platform::samePath(a, b), same);
    // The keys must agree with samePath() in each row, so that comparing keys gives the same
    // answer.
    QCOMPARE(platform::pathKey(a) == platform::pathKey(b), same);
    QCOMPARE(platform::pathIsInside(a, b), aInsideB);
}

void PathsTest::drives()
{
    // The drive letter comes back in upper case without a slash; a path without one gives an empty
    // string.
    QCOMPARE(platform::driveOfPath(QStringLiteral("d:/CorvelloData")), QStringLiteral("D:"));
    QCOMPARE(platform::driveOfPath(QStringLiteral("/home/user")), QString());
#ifndef Q_OS_WIN
    QVERIFY(platform::driveLetterRoots().isEmpty());
#endif
}

TAVRIN_TEST_MAIN(PathsTest)
#include "tst_paths.moc"
