/*
 * Exercises the annual ledger's storage against real SQLite files: where the file lands, opening
 * and reopening it, defaults and year lists for inserted rows, the protection of crm rows from
 * edits, settings, and the text helpers for dates, amounts and years. Qt Test calls init() before
 * and cleanup() after a test function, once per data row, so a case starts with a new temporary
 * folder. The database tests open the shared store_ themselves and leave the last closing to
 * cleanup(), also when a check fails midway. Functions ending in _data fill the table that the
 * function of the same name reads row by row.
 */
#include "orders/AnnualDatabase.h"
#include "orders/AnnualDates.h"
#include "support/TestMain.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

using namespace tavrin;

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class EnvGuard
{
public:
    // The old value is read in the initializer list, which runs before the body overwrites the
    // variable.
    EnvGuard(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) { qputenv(name, value); }
    ~EnvGuard() { qputenv(name_, old_); }

private:
    // Kept as a bare pointer, so the text must outlive the guard; the string literals passed in
    // this code do.
    const char* name_;
    QByteArray old_;
};

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// One test inserts two of these and expects both to succeed, so neither the code nor the order id
// may be unique in the table. The date goes in as given, which lets a caller pass one with a time.
PerformanceRecord crmRecord(const QString& date)
{
    PerformanceRecord r;
    r.record_code = QStringLiteral("CRM-1");
    r.order_date = date;
    r.customer_name = QStringLiteral("订单客户");
    r.source = QStringLiteral("crm");
    r.crm_order_id = 5;
    r.crm_customer_id = 9;
    return r;
}

} // namespace

class TestAnnualDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pathFollowsUserFolders_data();
    void pathFollowsUserFolders();
    void openCreatesSchema();
    void failedOpenCanBeRetried();
    void insertAppliesDefaultsAndListsByYear();
    void manualRowsOnlyAreChanged();
    void settings();

    void normalizeDate_data();
    void normalizeDate();
    void compactDate_data();
    void compactDate();
    void amounts_data();
    void amounts();
    void years_data();
    void years();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    AnnualStore store_;
    QString dataDir() const { return dir_->filePath(QStringLiteral("data")); }
};

// LOCALAPPDATA stays set after the test; the next init() points it at its own new folder. The
// folder named here does not exist yet, so opening the ledger has to create it.
void TestAnnualDatabase::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A ledger file of its own for every test.
    qputenv("LOCALAPPDATA", dir_->filePath(QStringLiteral("local")).toUtf8());
}

// The database is closed first because Windows refuses to delete a file that is still open. The
// date and amount tests leave the store unopened, so closing must accept that state too.
void TestAnnualDatabase::cleanup()
{
    closeAnnualDatabase(store_);
    dir_.reset();
}

void TestAnnualDatabase::pathFollowsUserFolders_data()
{
    QTest::addColumn<QString>("local"); // LOCALAPPDATA: a folder name below the test folder, "FILE" or blanks
    QTest::addColumn<QString>("expectedFolder"); // where the file must land, "DATA" or "TEMP" or a path
    QTest::addColumn<bool>("withDataDir");

    QTest::newRow("local folder") << "local" << "local/AnnualSalesPayment" << true;
    QTest::newRow("local blank: the per-user data home") << "   " << "XDG" << true;
    QTest::newRow("local unusable: data folder, roaming untried") << "FILE" << "DATA" << true;
    QTest::newRow("local unusable, no data folder: temp") << "FILE" << "TEMP" << false;
}

// The three variables that are set here point below the test folder, so the result does not depend
// on the user's own folders. For the first row, with T as the test folder, LOCALAPPDATA becomes
// T/local and the file must lie in T/local/AnnualSalesPayment.
void TestAnnualDatabase::pathFollowsUserFolders()
{
    QFETCH(QString, local);
    QFETCH(QString, expectedFolder);
    QFETCH(bool, withDataDir);

    QByteArray localValue = local.toUtf8();
    if (local == QLatin1String("FILE")) {
        // A plain file where a folder should be: no folder can be made below it.
        const QString file = dir_->filePath(QStringLiteral("not-a-folder"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        localValue = file.toUtf8();
    } else if (!local.trimmed().isEmpty()) {
        localValue = dir_->filePath(local).toUtf8();
    }
    const QString roaming = dir_->filePath(QStringLiteral("roaming"));
    const QString xdg = dir_->filePath(QStringLiteral("xdg-data"));
    // A failing QCOMPARE returns from the function at once; the guards' destructors still put the
    // values back, for LOCALAPPDATA the one set by init().
    EnvGuard l("LOCALAPPDATA", localValue);
    EnvGuard r("APPDATA", roaming.toUtf8());
    EnvGuard x("XDG_DATA_HOME", xdg.toUtf8());

    const QString path = annualDatabasePath(withDataDir ? dataDir() : QString());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("annual_sales_payment.sqlite3"));
    const QString folder = QFileInfo(path).absolutePath();
    if (expectedFolder == QLatin1String("DATA"))
        QCOMPARE(folder, QFileInfo(dataDir()).absoluteFilePath());
    else if (expectedFolder == QLatin1String("TEMP"))
        QCOMPARE(folder, QDir::temp().absolutePath());
    else if (expectedFolder == QLatin1String("XDG"))
        QCOMPARE(folder, QDir(xdg).filePath(QStringLiteral("AnnualSalesPayment")));
    else
        QCOMPARE(folder, dir_->filePath(expectedFolder));
    // No trial file of this name may stay behind in the chosen folder.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".write_test"))));
    // The test itself does not create this folder, so its existence would show that APPDATA had
    // been tried. This is checked for the rows where LOCALAPPDATA works as well.
    QVERIFY(!QFileInfo::exists(roaming));
}

void TestAnnualDatabase::openCreatesSchema()
{
    QString error;
    QVERIFY2(openAnnualDatabase(store_, dataDir(), &error), qPrintable(error));
    QVERIFY(store_.connectionName.startsWith(QStringLiteral("annual_pay_")));
    QVERIFY(QFileInfo::exists(store_.db.databaseName()));
    const QString name = store_.connectionName;
    QVERIFY(openAnnualDatabase(store_, dataDir(), &error)); // already open: same connection
    QCOMPARE(store_.connectionName, name);

    QSqlQuery q(store_.db);
    // Leaves out SQLite's internal objects such as sqlite_sequence. Sorting by name makes the
    // result independent of the order of creation and puts the three indexes between the tables.
    QVERIFY(q.exec(QStringLiteral("SELECT type,name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")));
    QStringList objects;
    while (q.next())
        objects << q.value(0).toString() + ':' + q.value(1).toString();
    QCOMPARE(objects, (QStringList{"table:app_settings", "table:bank_receipts", "index:idx_bank_receipts_date",
                                   "index:idx_performance_crm_order", "index:idx_performance_order_date",
                                   "table:performance_records"}));

    QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(performance_records)")));
    QStringList columns;
    while (q.next())
        columns << q.value(1).toString();
    // Positions are pinned as well as names: id at 0, source at 23, updated_at at 27. A column
    // inserted before source shifts it and fails here.
    QCOMPARE(columns.size(), 28);
    QCOMPARE(columns.first(), QStringLiteral("id"));
    QCOMPARE(columns.at(23), QStringLiteral("source"));
    QCOMPARE(columns.last(), QStringLiteral("updated_at"));

    // A second open of the same file finds the schema in place and keeps the rows.
    PerformanceRecord r;
    r.order_date = QStringLiteral("2026-01-02");
    QVERIFY(insertPerformanceRecord(store_.db, r, &error) > 0);
    closeAnnualDatabase(store_);
    QVERIFY(!QSqlDatabase::contains(name));
    QVERIFY(openAnnualDatabase(store_, dataDir(), &error));
    QCOMPARE(listPerformanceRecords(store_.db, 2026).size(), 1);
}

// A failed open leaves its connection name in the store, so the retry has to replace or reuse it
// without leaving a second connection registered.
void TestAnnualDatabase::failedOpenCanBeRetried()
{
    // A folder where the ledger file should be: SQLite cannot open it.
    const QString blocker = dir_->filePath(QStringLiteral("local/AnnualSalesPayment/annual_sales_payment.sqlite3"));
    QVERIFY(QDir().mkpath(blocker));
    QString error;
    QVERIFY(!openAnnualDatabase(store_, dataDir(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!store_.connectionName.isEmpty());
    // With the database not open, a list is empty and an insert returns 0, the id that stands for
    // failure.
    QVERIFY(listPerformanceRecords(store_.db, 2026).isEmpty());
    PerformanceRecord r;
    QCOMPARE(insertPerformanceRecord(store_.db, r, &error), qint64(0));

    QVERIFY(QDir(blocker).removeRecursively());
    QVERIFY2(openAnnualDatabase(store_, dataDir(), &error), qPrintable(error));
    QStringList annualConnections = QSqlDatabase::connectionNames().filter(QStringLiteral("annual_pay_"));
    // Exactly one connection with the ledger's prefix may be left, the one in use now.
    QCOMPARE(annualConnections, QStringList{store_.connectionName});
}

void TestAnnualDatabase::insertAppliesDefaultsAndListsByYear()
{
    QString error;
    QVERIFY(openAnnualDatabase(store_, dataDir(), &error));
    QSqlDatabase db = store_.db;

    PerformanceRecord a;
    a.record_code = QStringLiteral("B");
    a.order_date = QStringLiteral("20260315");
    a.customer_name = QStringLiteral("甲公司");
    a.amount_total = 1200.5;
    a.pay1 = 100;
    a.pay1_date = QStringLiteral("2026/03/01"); // pay dates stay as given
    a.source = QString();
    const qint64 idA = insertPerformanceRecord(db, a, &error);
    QVERIFY2(idA > 0, qPrintable(error));

    PerformanceRecord slashed;
    slashed.record_code = QStringLiteral("A");
    // Slashes are kept, yet the year is still found, so the row is listed for 2026.
    slashed.order_date = QStringLiteral("2026/03/15");
    QVERIFY(insertPerformanceRecord(db, slashed, &error) > 0);
    QVERIFY(insertPerformanceRecord(db, crmRecord(QStringLiteral("2025-12-31")), &error) > 0);
    QVERIFY(insertPerformanceRecord(db, crmRecord(QStringLiteral("2026-01-05 09:00")), &error) > 0);

    const QList<PerformanceRecord> list = listPerformanceRecords(db, 2026);
    QCOMPARE(list.size(), 3);
    // Rows come in the order of the date text. 2026-03-15 stands before 2026/03/15 because '-'
    // sorts before '/', although their codes are B and A, so the order cannot come from the code.
    QCOMPARE(list[0].order_date, QStringLiteral("2026-01-05"));
    QCOMPARE(list[0].crm_order_id, std::optional<qint64>(5));
    QCOMPARE(list[0].crm_customer_id, std::optional<qint64>(9));
    QCOMPARE(list[1].id, idA);
    QCOMPARE(list[1].order_date, QStringLiteral("2026-03-15"));
    QCOMPARE(list[1].source, QStringLiteral("manual"));
    QCOMPARE(list[1].amount_total, 1200.5);
    QCOMPARE(list[1].pay1_date, QStringLiteral("2026/03/01"));
    // An id that was not given comes back as no value, not as 0.
    QVERIFY(!list[1].crm_order_id.has_value());
    QCOMPARE(list[2].order_date, QStringLiteral("2026/03/15"));
    QCOMPARE(listPerformanceRecords(db, 2025).size(), 1);

    BankReceipt b;
    b.account = QString();
    b.amount = 300;
    b.customer_name = QStringLiteral("甲公司");
    b.receipt_date = QString(); // today
    QVERIFY(insertBankReceipt(db, b, &error) > 0);
    const QList<BankReceipt> receipts = listBankReceipts(db, QDate::currentDate().year());
    QCOMPARE(receipts.size(), 1);
    QCOMPARE(receipts[0].account, QStringLiteral("公司户"));
    QCOMPARE(receipts[0].source, QStringLiteral("manual"));
    QCOMPARE(receipts[0].receipt_date, today());
    QVERIFY(!receipts[0].crm_order_id.has_value());
}

// Updates and deletes are decided by the source stored in the row, not by the one in the record
// passed in: a manual row passes with source crm, and a row stored as crm is refused.
void TestAnnualDatabase::manualRowsOnlyAreChanged()
{
    QString error;
    QVERIFY(openAnnualDatabase(store_, dataDir(), &error));
    QSqlDatabase db = store_.db;

    PerformanceRecord manual;
    manual.order_date = QStringLiteral("2026-04-01");
    manual.customer_name = QStringLiteral("手录");
    // The new id goes back into the record, as the update finds its row by it.
    manual.id = insertPerformanceRecord(db, manual, &error);
    const qint64 crmId = insertPerformanceRecord(db, crmRecord(QStringLiteral("2026-04-02")), &error);
    QVERIFY(manual.id > 0 && crmId > 0);

    manual.customer_name = QStringLiteral("改过");
    manual.order_date = QStringLiteral("20260410");
    manual.source = QStringLiteral("crm"); // the source never changes through an update
    QVERIFY2(updateManualPerformanceRecord(db, manual, &error), qPrintable(error));

    PerformanceRecord crm = crmRecord(QStringLiteral("2026-04-02"));
    crm.id = crmId;
    crm.customer_name = QStringLiteral("不该改");
    QVERIFY(!updateManualPerformanceRecord(db, crm, &error));
    QCOMPARE(error, QStringLiteral("仅可修改手录记录"));
    QVERIFY(!deleteManualPerformanceRecord(db, crmId, &error));
    QCOMPARE(error, QStringLiteral("仅可删除手录记录"));
    // Has no row id yet, which is reported with a message of its own.
    PerformanceRecord unsaved;
    QVERIFY(!updateManualPerformanceRecord(db, unsaved, &error));
    QCOMPARE(error, QStringLiteral("记录无效"));

    const QList<PerformanceRecord> list = listPerformanceRecords(db, 2026);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].id, crmId);
    QCOMPARE(list[0].customer_name, QStringLiteral("订单客户"));
    QCOMPARE(list[1].customer_name, QStringLiteral("改过"));
    QCOMPARE(list[1].order_date, QStringLiteral("2026-04-10"));
    QCOMPARE(list[1].source, QStringLiteral("manual"));

    QVERIFY(deleteManualPerformanceRecord(db, manual.id, &error));
    // The row is gone now; a missing row gives the same message as one from crm.
    QVERIFY(!deleteManualPerformanceRecord(db, manual.id, &error));
    QCOMPARE(error, QStringLiteral("仅可删除手录记录"));

    BankReceipt crmReceipt;
    crmReceipt.receipt_date = QStringLiteral("2026-04-02");
    crmReceipt.amount = 10;
    crmReceipt.source = QStringLiteral("crm");
    crmReceipt.crm_order_id = 5;
    crmReceipt.id = insertBankReceipt(db, crmReceipt, &error);
    BankReceipt manualReceipt;
    manualReceipt.receipt_date = QStringLiteral("2026-04-03");
    manualReceipt.id = insertBankReceipt(db, manualReceipt, &error);
    QVERIFY(crmReceipt.id > 0 && manualReceipt.id > 0);

    crmReceipt.amount = 99;
    QVERIFY(!updateManualBankReceipt(db, crmReceipt, &error));
    QCOMPARE(error, QStringLiteral("仅可修改手录到账"));
    QVERIFY(!deleteManualBankReceipt(db, crmReceipt.id, &error));
    QCOMPARE(error, QStringLiteral("仅可删除手录到账"));
    manualReceipt.amount = 42;
    // The default account is filled in on update just as on insert.
    manualReceipt.account = QString();
    QVERIFY(updateManualBankReceipt(db, manualReceipt, &error));
    const QList<BankReceipt> receipts = listBankReceipts(db, 2026);
    QCOMPARE(receipts.size(), 2);
    QCOMPARE(receipts[0].amount, 10.0);
    QCOMPARE(receipts[1].amount, 42.0);
    QCOMPARE(receipts[1].account, QStringLiteral("公司户"));
    QVERIFY(deleteManualBankReceipt(db, manualReceipt.id, &error));
    QCOMPARE(listBankReceipts(db, 2026).size(), 1);
}

void TestAnnualDatabase::settings()
{
    QString error;
    QVERIFY(openAnnualDatabase(store_, dataDir(), &error));
    QSqlDatabase db = store_.db;
    QCOMPARE(annualSetting(db, QStringLiteral("report_code_v1"), QStringLiteral("编号Y")), QStringLiteral("编号Y"));
    setAnnualSetting(db, QStringLiteral("report_code_v1"), QStringLiteral("A-1"));
    QCOMPARE(annualSetting(db, QStringLiteral("report_code_v1"), QStringLiteral("编号Y")), QStringLiteral("A-1"));
    // Storing an empty text is not the same as having no setting: the next read gives the empty
    // text, not the fallback.
    setAnnualSetting(db, QStringLiteral("report_code_v1"), QString());
    QCOMPARE(annualSetting(db, QStringLiteral("report_code_v1"), QStringLiteral("编号Y")), QString());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM app_settings")) && q.next());
    // Two writes to one key leave one row, so the second replaced the first.
    QCOMPARE(q.value(0).toInt(), 1);
}

// Recognised dates, with or without time, come out as yyyy-MM-dd after trimming; other text is
// kept up to its first ten characters. That is why an impossible day keeps its date part and why
// "not a date at all" ends after "not a date".
void TestAnnualDatabase::normalizeDate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("compact") << "20260315" << "2026-03-15";
    QTest::newRow("minutes") << "2026-03-15 08:30" << "2026-03-15";
    QTest::newRow("seconds") << " 2026-03-15 08:30:59 " << "2026-03-15";
    QTest::newRow("iso with T") << "2026-03-15T08:30:00" << "2026-03-15";
    QTest::newRow("impossible day with time") << "2026-02-30 10:00:00" << "2026-02-30";
    QTest::newRow("impossible hour") << "2026-03-15 25:00:00" << "2026-03-15";
    // Month 13 and day 40 make no date, and eight characters are too few to be cut, so the text
    // stays whole.
    QTest::newRow("compact, no date") << "20261340" << "20261340";
    QTest::newRow("slashes stay") << "2026/03/15" << "2026/03/15";
    QTest::newRow("long text cut") << "not a date at all" << "not a date";
    QTest::newRow("blanks: today") << "   " << today();
}

void TestAnnualDatabase::normalizeDate()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(normalizeAnnualDate(input), expected);
}

void TestAnnualDatabase::compactDate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date") << "2026-03-15" << "20260315";
    QTest::newRow("text") << "abc" << "abc";
    QTest::newRow("empty: today") << "" << QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

void TestAnnualDatabase::compactDate()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(compactDateText(input), expected);
}

// Amounts that round to zero give an empty text, and those within a small fraction of a cent of a
// whole number lose their decimals: 1200.001 becomes 1200 and -4.998 becomes -5.
void TestAnnualDatabase::amounts_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "";
    QTest::newRow("below a cent") << 0.004 << "";
    QTest::newRow("almost whole") << 1200.001 << "1200";
    QTest::newRow("half") << 1200.5 << "1200.50";
    QTest::newRow("negative") << -5.0 << "-5";
    QTest::newRow("negative almost whole") << -4.998 << "-5";
    // Whole, yet printed with decimals: the value is above 2147483647, the largest signed 32-bit
    // integer.
    QTest::newRow("beyond 32 bits") << 3000000000.0 << "3000000000.00";
}

void TestAnnualDatabase::amounts()
{
    QFETCH(double, input);
    QFETCH(QString, expected);
    QCOMPARE(amountText(input), expected);
}

void TestAnnualDatabase::years_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected"); // 0: no value
    QTest::newRow("date") << "2026-03-15 10:00:00" << 2026;
    // The day is not checked against the calendar; the year alone counts.
    QTest::newRow("impossible day") << "2026-02-30" << 2026;
    QTest::newRow("slashes") << "2026/03/15" << 2026;
    // Must give no year although the text starts with four digits.
    QTest::newRow("too early") << "1899-13-01" << 0;
    QTest::newRow("text") << "abc" << 0;
}

void TestAnnualDatabase::years()
{
    QFETCH(QString, input);
    QFETCH(int, expected);
    const std::optional<int> year = yearOfDate(input);
    QCOMPARE(year.value_or(0), expected);
}

TAVRIN_TEST_MAIN(TestAnnualDatabase)
#include "tst_annualdatabase.moc"
