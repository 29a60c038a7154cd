/*
 * Checks how SettingsService writes and reads text and boolean values in the app_settings table of
 * a real book file. init() opens a book before a test and cleanup() drops it after, so what the
 * tests share is the temporary folder. Some tests read back through the service; others query the
 * table on the same connection, to see what was stored rather than how the service presents it.
 */
#include "storage/AppPaths.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "support/TestMain.h"

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;

class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void getBool_data();
    void getBool();
    void emptyValueIsPresentMissingKeyIsNot();
    void secondWriteReplacesTheFirst();
    void nullValueIsStoredAsEmptyText();
    void olderTableGetsUpdatedAtFilled();

private:
    // Declared before db_, so it is destroyed after it: the folder is removed once the Database
    // object is gone.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

void SettingsTest::init()
{
    AppPaths p;
    // Qt Test calls init() before every data row too, so the nine rows of getBool reopen one file,
    // settings-getBool.sqlite3, and each row writes over the flag_v1 of the row before.
    p.databasePath = dir_.filePath(QStringLiteral("settings-%1.sqlite3").arg(QTest::currentTestFunction()));
    db_ = std::make_unique<Database>(p);
    QVERIFY(db_->open(nullptr));
}

void SettingsTest::cleanup()
{
    db_.reset();
}

// For recognised words the default is the opposite of the expected value, so falling back to it by
// mistake would fail the row. For unknown text the two are equal: the default has to come through.
void SettingsTest::getBool_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    QTest::newRow("TRUE with blanks") << QStringLiteral(" TRUE ") << false << true;
    QTest::newRow("yes") << QStringLiteral("Yes") << false << true;
    QTest::newRow("1") << QStringLiteral("1") << false << true;
    QTest::newRow("false") << QStringLiteral("false") << true << false;
    QTest::newRow("NO") << QStringLiteral("NO") << true << false;
    QTest::newRow("0") << QStringLiteral("0") << true << false;
    QTest::newRow("on is unknown") << QStringLiteral("on") << true << true;
    QTest::newRow("2 is unknown") << QStringLiteral("2") << false << false;
    QTest::newRow("empty is unknown") << QString() << true << true;
}

void SettingsTest::getBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    SettingsService settings(db_->handle());
    QCOMPARE(settings.getBool(QStringLiteral("missing_v1"), defaultValue), defaultValue);
    QVERIFY(settings.setString(QStringLiteral("flag_v1"), stored));
    QCOMPARE(settings.getBool(QStringLiteral("flag_v1"), defaultValue), expected);
}

void SettingsTest::emptyValueIsPresentMissingKeyIsNot()
{
    SettingsService settings(db_->handle());
    QVERIFY(settings.setString(QStringLiteral("empty_v1"), QStringLiteral("")));
    const auto empty = settings.getString(QStringLiteral("empty_v1"));
    QVERIFY(empty.has_value());
    QVERIFY(empty->isEmpty());
    QVERIFY(!settings.getString(QStringLiteral("Empty_v1")).has_value()); // keys are case-sensitive
}

void SettingsTest::secondWriteReplacesTheFirst()
{
    SettingsService settings(db_->handle());
    QVERIFY(settings.setString(QStringLiteral("k_v1"), QStringLiteral("一")));
    // Written as a bool over existing text: the value is kept as the word "true", in the row that
    // held "一".
    QVERIFY(settings.setBool(QStringLiteral("k_v1"), true));
    QSqlQuery q(db_->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), MAX(value) FROM app_settings WHERE key='k_v1'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("true"));
}

void SettingsTest::nullValueIsStoredAsEmptyText()
{
    SettingsService settings(db_->handle());
    QVERIFY(settings.setString(QStringLiteral("null_v1"), QString()));
    QSqlQuery q(db_->handle());
    // value IS NULL is asked separately because toString() gives an empty string for NULL as well
    // as for ''.
    QVERIFY(q.exec(QStringLiteral("SELECT value IS NULL, value FROM app_settings WHERE key='null_v1'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toString(), QString());
    // A book without updated_at does not get one from a write.
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('app_settings') WHERE name='updated_at'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void SettingsTest::olderTableGetsUpdatedAtFilled()
{
    QSqlQuery q(db_->handle());
    // SQLite adds a NOT NULL column only with a default that is not NULL, hence ''. A row whose
    // write did not fill the column would keep that ''.
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE app_settings ADD COLUMN updated_at TEXT NOT NULL DEFAULT ''")));
    SettingsService settings(db_->handle());
    QVERIFY(settings.setString(QStringLiteral("user_v1"), QStringLiteral("王五")));
    QVERIFY(q.exec(QStringLiteral("SELECT updated_at FROM app_settings WHERE key='user_v1'")) && q.next());
    // Only the length is checked: a text like "2024-06-01 09:00:00" has 10 + 1 + 8 = 19
    // characters, the untouched default has 0.
    QCOMPARE(q.value(0).toString().size(), 19);
}

TAVRIN_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
