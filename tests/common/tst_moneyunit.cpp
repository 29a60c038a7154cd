/*
 * Pins how amounts move between text, yuan and the units 元, 万元 and 亿元, how the global unit is kept
 * in the settings, and the format of the timestamp string. The factors are 1, 10,000 and
 * 100,000,000, and an unknown unit counts as 元. The conversions are driven by tables of rows,
 * while the global unit needs a settings store and gets one on a database in memory.
 */
#include "common/MoneyUnit.h"
#include "common/Timestamp.h"
#include "storage/SettingsService.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tavrin;

class MoneyUnitTest : public QObject
{
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void parseAmount_data();
    void parseAmount();
    void formatAmount_data();
    void formatAmount();
    void globalUnitFallsBackAndNormalises();
    void timestampIsFixedWidthLocalTime();
};

void MoneyUnitTest::normalize_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("yuan") << QStringLiteral("元") << QStringLiteral("元");
    QTest::newRow("wan with blanks") << QStringLiteral("  万元 ") << QStringLiteral("万元");
    QTest::newRow("yi") << QStringLiteral("亿元") << QStringLiteral("亿元");
    // Only blanks around a unit are forgiven. A shortened name is not completed to 万元, so it falls
    // back to 元 and changes the factor from 10,000 to 1.
    QTest::newRow("wan alone") << QStringLiteral("万") << QStringLiteral("元");
    QTest::newRow("empty") << QString() << QStringLiteral("元");
    QTest::newRow("other") << QStringLiteral("USD") << QStringLiteral("元");
}

void MoneyUnitTest::normalize()
{
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    QCOMPARE(MoneyUnit::normalize(unit), expected);
}

void MoneyUnitTest::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("yuan");
    QTest::newRow("plain") << QStringLiteral("12.5") << QStringLiteral("元") << 12.5;
    // The comma is dropped first, then 1234.5 times 10,000 gives 12,345,000 yuan.
    QTest::newRow("commas in wan") << QStringLiteral("1,234.5") << QStringLiteral("万元") << 12345000.0;
    QTest::newRow("blanks and comma") << QStringLiteral("  1,000  ") << QStringLiteral("元") << 1000.0;
    QTest::newRow("yi") << QStringLiteral("2") << QStringLiteral("亿元") << 200000000.0;
    QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("万元") << -30000.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << QStringLiteral("元") << 1000.0;
    QTest::newRow("empty") << QString() << QStringLiteral("万元") << 0.0;
    QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("亿元") << 0.0;
    // The full-width comma is not dropped, so the whole text fails to parse and gives 0, not the 1
    // in front of it.
    QTest::newRow("full-width comma") << QStringLiteral("1，000") << QStringLiteral("元") << 0.0;
    QTest::newRow("unknown unit is yuan") << QStringLiteral("7") << QStringLiteral("美元") << 7.0;
}

void MoneyUnitTest::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(double, yuan);
    // QCOMPARE allows doubles a tiny relative difference, so the products need not match to the
    // last bit. An expected 0 has to be hit exactly.
    QCOMPARE(MoneyUnit::parseAmount(text, unit), yuan);
}

void MoneyUnitTest::formatAmount_data()
{
    QTest::addColumn<double>("yuan");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    // 12345.6 divided by 10,000 is 1.23456, shown with two decimals as 1.23.
    QTest::newRow("wan rounds") << 12345.6 << QStringLiteral("万元") << QStringLiteral("1.23 万元");
    QTest::newRow("zero yi") << 0.0 << QStringLiteral("亿元") << QStringLiteral("0.00 亿元");
    QTest::newRow("negative yuan, no grouping") << -1500.0 << QStringLiteral("元") << QStringLiteral("-1500.00 元");
    QTest::newRow("large yuan, no grouping") << 1234567.891 << QStringLiteral("元") << QStringLiteral("1234567.89 元");
    QTest::newRow("other unit is yuan") << 5.0 << QStringLiteral("EUR") << QStringLiteral("5.00 元");
}

void MoneyUnitTest::formatAmount()
{
    QFETCH(double, yuan);
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    QCOMPARE(MoneyUnit::formatAmount(yuan, unit), expected);
}

void MoneyUnitTest::globalUnitFallsBackAndNormalises()
{
    // A named connection leaves the default one alone. The database exists only in memory and is
    // gone once the connection closes.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("money"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')"));
    {
        // The block ends the life of the service, which was given the connection, before that
        // connection is removed below.
        SettingsService settings(db);
        // The table is still empty, so this is the default and not a stored value.
        QCOMPARE(MoneyUnit::globalUnit(settings), QStringLiteral("元"));
        MoneyUnit::setGlobalUnit(settings, QStringLiteral(" 亿元 "));
        QCOMPARE(settings.getString(QStringLiteral("global_money_unit_v1")).value_or(QString()), QStringLiteral("亿元"));
        // Written past setGlobalUnit, so nothing cleans the value on its way in. Reading has to
        // normalise as well.
        settings.setString(QStringLiteral("global_money_unit_v1"), QStringLiteral("garbage"));
        QCOMPARE(MoneyUnit::globalUnit(settings), QStringLiteral("元"));
    }
    db.close();
    // removeDatabase expects that no handle to the connection is left. This one counts too, so it
    // is replaced by an empty one first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("money"));
}

void MoneyUnitTest::timestampIsFixedWidthLocalTime()
{
    const QString ts = nowTimestampString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(ts).hasMatch(), qPrintable(ts));
    const QDateTime parsed = QDateTime::fromString(ts, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The text drops fractions of a second and the clock may move on between the two calls, hence
    // 2 seconds. The text is read back as local time, so a UTC stamp would be hours off in most
    // time zones.
    QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTime())) <= 2);
}

TAVRIN_TEST_MAIN(MoneyUnitTest)
#include "tst_moneyunit.moc"
