/*
 * Checks that the brand name, company name and notes template survive a round trip through the
 * app_settings table. The tests save and load through a SettingsService on a fresh test database,
 * and look at the rows with plain SQL where the stored form matters. Together they fix where
 * defaults apply: to blank names on saving and to missing rows on loading, but not to names stored
 * as empty.
 */
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"
#include "support/TestText.h"
#include "workorders/WorkOrderBrand.h"

#include <memory>

using namespace tavrin;
using tavrin::test::S;

class WorkOrderBrandTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveFillsBlanksWithTheDefaults_data();
    void saveFillsBlanksWithTheDefaults();
    void storedEmptyValuesLoadAsEmpty();
    void failedWriteStoresNothing();

private:
    // Declared before settings_, which works on its database, so that settings_ is destroyed
    // first; cleanup() keeps the same order.
    std::unique_ptr<tavrin::test::TestBook> book_;
    std::unique_ptr<SettingsService> settings_;
};

// Runs before each test and data row, so every one starts without stored brand settings.
void WorkOrderBrandTest::init()
{
    book_ = std::make_unique<tavrin::test::TestBook>();
    QVERIFY(book_->isOpen());
    settings_ = std::make_unique<SettingsService>(book_->db());
}

void WorkOrderBrandTest::cleanup()
{
    settings_.reset();
    book_.reset();
}

// Blank names become the defaults while blank notes stay empty. Trimming touches only the ends:
// line breaks around the notes go, those between two lines stay.
void WorkOrderBrandTest::saveFillsBlanksWithTheDefaults_data()
{
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("storedShort");
    QTest::addColumn<QString>("storedCompany");
    QTest::addColumn<QString>("storedNotes");
    QTest::newRow("all blank") << S("") << S("  ") << S(" \n ") << S("恒岳") << S("江城恒岳机械有限公司") << S("");
    QTest::newRow("trimmed") << S(" 远航 ") << S("\t远航重工有限公司 ") << S("\n先付款后发货\n") << S("远航")
                             << S("远航重工有限公司") << S("先付款后发货");
    QTest::newRow("inner lines kept") << S("远航") << S("远航重工") << S("一、包装\n二、运输") << S("远航")
                                      << S("远航重工") << S("一、包装\n二、运输");
}

void WorkOrderBrandTest::saveFillsBlanksWithTheDefaults()
{
    QFETCH(QString, shortName);
    QFETCH(QString, company);
    QFETCH(QString, notes);
    QFETCH(QString, storedShort);
    QFETCH(QString, storedCompany);
    QFETCH(QString, storedNotes);
    QVERIFY(saveWorkOrderBrand(*settings_, {shortName, company, notes}));
    // Reading the rows directly pins the keys as well; under a renamed key, values already stored
    // would no longer be found.
    QCOMPARE(book_->scalar(S("SELECT value FROM app_settings WHERE key='workorder_brand_short_v1'")).toString(), storedShort);
    QCOMPARE(book_->scalar(S("SELECT value FROM app_settings WHERE key='workorder_company_full_v1'")).toString(), storedCompany);
    QCOMPARE(book_->scalar(S("SELECT value FROM app_settings WHERE key='workorder_notes_template_v1'")).toString(), storedNotes);
    const WorkOrderBrand loaded = loadWorkOrderBrand(*settings_);
    QCOMPARE(loaded.shortName, storedShort);
    QCOMPARE(loaded.companyFull, storedCompany);
    QCOMPARE(loaded.notesTemplate, storedNotes);
}

void WorkOrderBrandTest::storedEmptyValuesLoadAsEmpty()
{
    // This has to come before any write: with no rows in the table, loading gives the default
    // names and empty notes.
    const WorkOrderBrand fresh = loadWorkOrderBrand(*settings_);
    QCOMPARE(fresh.shortName, S("恒岳"));
    QCOMPARE(fresh.companyFull, S("江城恒岳机械有限公司"));
    QCOMPARE(fresh.notesTemplate, QString());
    // Written by hand or by an older version: an empty name is what the user sees.
    QVERIFY(settings_->setString(S("workorder_brand_short_v1"), S("")));
    // Stored with setString because saveWorkOrderBrand would turn the blank names into the
    // defaults.
    QVERIFY(settings_->setString(S("workorder_company_full_v1"), S("")));
    const WorkOrderBrand stored = loadWorkOrderBrand(*settings_);
    QCOMPARE(stored.shortName, QString());
    QCOMPARE(stored.companyFull, QString());
}

void WorkOrderBrandTest::failedWriteStoresNothing()
{
    // The first save creates the rows. The trigger fires on UPDATE only, so it needs a notes row
    // that already exists.
    QVERIFY(saveWorkOrderBrand(*settings_, {S("旧牌"), S("旧公司"), S("旧注意")}));
    QVERIFY(book_->exec(S("CREATE TRIGGER no_notes BEFORE UPDATE ON app_settings "
                          "WHEN NEW.key='workorder_notes_template_v1' BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    QString error;
    QVERIFY(!saveWorkOrderBrand(*settings_, {S("新牌"), S("新公司"), S("新注意")}, &error));
    QVERIFY(!error.isEmpty());
    // RAISE(ABORT) undoes just the failing statement. Names written before the notes would
    // therefore remain, unless the save as a whole is rolled back; the old values must all still
    // be there.
    const WorkOrderBrand kept = loadWorkOrderBrand(*settings_);
    QCOMPARE(kept.shortName, S("旧牌"));
    QCOMPARE(kept.companyFull, S("旧公司"));
    QCOMPARE(kept.notesTemplate, S("旧注意"));
}

TAVRIN_TEST_MAIN(WorkOrderBrandTest)
#include "tst_workorderbrand.moc"
