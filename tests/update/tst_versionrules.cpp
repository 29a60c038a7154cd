/*
 * Sets out in tables how version numbers are read, compared and normalised, how byte sizes are
 * shown, and when an announced upgrade counts as newer. The tests call functions on plain values,
 * without files, network or state kept between rows, so their order doesn't matter. The parsing
 * table explains the less obvious comparison results, because those follow from the same lists of
 * numbers.
 */
#include "support/TestMain.h"
#include "update/UpgradeInfo.h"
#include "update/VersionRules.h"

using namespace tavrin;

class VersionRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void parseVersionNumbers_data();
    void parseVersionNumbers();
    void compareVersions_data();
    void compareVersions();
    void normalizeVersion_data();
    void normalizeVersion();
    void formatByteSize_data();
    void formatByteSize();
    void isNewerThan_data();
    void isNewerThan();
};

void VersionRulesTest::parseVersionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("leading v") << "v1.2.3" << QList<int>{1, 2, 3};
    QTest::newRow("empty part") << "1..3" << QList<int>{1, 0, 3};
    // Letters and hyphens are dropped within a part and the digits left are joined, so "2-beta3"
    // becomes 23.
    QTest::newRow("letters dropped") << "1.2-beta3" << QList<int>{1, 23};
    // Empty text gives a single 0, not an empty list.
    QTest::newRow("empty") << "" << QList<int>{0};
    QTest::newRow("blanks and capital V") << "  V2  " << QList<int>{2};
    QTest::newRow("trailing dot") << "1." << QList<int>{1, 0};
    // 99999999999 is above the int limit of 2147483647, and such a part counts as 0 instead of
    // wrapping round.
    QTest::newRow("too large for an int") << "99999999999.1" << QList<int>{0, 1};
    // The second v is dropped as a letter within the part, which leaves 3.
    QTest::newRow("only one v removed") << "vv3" << QList<int>{3};
}

void VersionRulesTest::parseVersionNumbers()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    // Qualified because the slot has the same name and would hide the function. The other tests
    // here do the same.
    QCOMPARE(tavrin::parseVersionNumbers(text), expected);
}

void VersionRulesTest::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    // Missing parts count as 0, so {1, 2} equals {1, 2, 0}.
    QTest::newRow("1.2 equals 1.2.0") << "1.2" << "1.2.0" << 0;
    QTest::newRow("1.2.0 equals 1.2") << "1.2.0" << "1.2" << 0;
    // Parts are compared as numbers, 10 against 9; as text, "1.10" would sort before "1.9".
    QTest::newRow("1.10 newer than 1.9") << "1.10" << "1.9" << 1;
    QTest::newRow("patch older") << "1.0.0" << "1.0.1" << -1;
    QTest::newRow("v prefix ignored") << "v2" << "1.99.99" << 1;
    QTest::newRow("extra zero part") << "1.0.0.0" << "1" << 0;
    QTest::newRow("extra non-zero part") << "1.0.0.1" << "1" << 1;
    QTest::newRow("empty equals 0") << "" << "0" << 0;
    // Follows from joined digits: 1.2-rc2 is read as {1, 22}, and 22 is greater than 3.
    QTest::newRow("suffix digits count") << "1.2-rc2" << "1.3" << 1;
}

void VersionRulesTest::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(tavrin::compareVersions(a, b), expected);
}

void VersionRulesTest::normalizeVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit first") << "1.2.0" << "v1.2.0";
    QTest::newRow("V stays") << "V1.2" << "V1.2";
    // Blanks are trimmed both outside and inside the quotes, and then the v is added.
    QTest::newRow("quoted") << " \" 2.0 \" " << "v2.0";
    // The v is added just in front of a digit, so text that doesn't start with one stays as it is.
    QTest::newRow("word stays") << "beta" << "beta";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("quotes around nothing") << "\"\"" << "";
    // Quotes are removed as a pair; a single one isn't a pair and is kept.
    QTest::newRow("lone quote stays") << "\"" << "\"";
    QTest::newRow("v alone stays") << "v" << "v";
    QTest::newRow("v then letter stays") << "vx1" << "vx1";
}

void VersionRulesTest::normalizeVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(tavrin::normalizeVersion(text), expected);
}

void VersionRulesTest::formatByteSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("negative") << qint64(-1) << QStringLiteral("—");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    // The unit changes at exactly 1024, and from KB up there is one decimal: 1536 / 1024 gives
    // 1.5.
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
    QTest::newRow("2.5 GiB") << qint64(2684354560) << "2.5 GB";
    // GB is the largest unit, so the number goes on growing: 1099511627776 / 1073741824 = 1024.
    QTest::newRow("1 TiB stays in GB") << qint64(1099511627776) << "1024.0 GB";
}

void VersionRulesTest::formatByteSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(tavrin::formatByteSize(bytes), expected);
}

void VersionRulesTest::isNewerThan_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("expected");
    const QString url = QStringLiteral("https://example.com/p.bin");
    // Meets all three conditions: later than 1.0.0, with a download address, and enabled. Each of
    // the rows after it breaks one of them.
    QTest::newRow("newer") << "1.0.1" << url << true << true;
    QTest::newRow("no download address") << "1.0.1" << "" << true << false;
    QTest::newRow("disabled") << "1.0.1" << url << false << false;
    QTest::newRow("same as 1.0") << "1.0" << url << true << false;
    QTest::newRow("older") << "0.9.9" << url << true << false;
    // An empty version is read as 0 and so is older than 1.0.0.
    QTest::newRow("no version") << "" << url << true << false;
}

void VersionRulesTest::isNewerThan()
{
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(bool, enabled);
    QFETCH(bool, expected);
    UpgradeInfo info;
    info.version = version;
    info.downloadUrl = url;
    info.enabled = enabled;
    QCOMPARE(info.isNewerThan(QStringLiteral("1.0.0")), expected);
}

TAVRIN_TEST_MAIN(VersionRulesTest)
#include "tst_versionrules.moc"
