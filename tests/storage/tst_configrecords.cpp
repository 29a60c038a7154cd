/*
 * Checks how configuration records, kept as JSON text in the settings table, are read, repaired
 * and written back. Each test runs on a new book that init() opens. The load tests put a raw row
 * in with store(), call a load function and compare the result, often flattened to one text by a
 * describe() overload. The save tests go the other way and compare the raw text that stored()
 * returns. Between them the data rows cover absent, blank, broken and partly valid records, where
 * the expected values show which parts are kept and which fall back to defaults.
 */
#include "storage/BarItems.h"
#include "storage/CustomFields.h"
#include "storage/CustomerEntryFields.h"
#include "storage/CustomerStatusLabels.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QSqlQuery>

using namespace tavrin;

namespace {

// A stored row for the tables below; kMissing means "no row at all".
const QString kMissing = QStringLiteral("<no row>");

// Flattens the list to words like "due:待回访:on", so a single comparison covers order, ids, labels
// and flags, and a failure prints both lists in full.
QString describe(const QList<BarItem>& items)
{
    QStringList out;
    for (const BarItem& item : items)
        out << QStringLiteral("%1:%2:%3").arg(item.id, item.label, item.enabled ? QStringLiteral("on") : QStringLiteral("off"));
    return out.join(QLatin1Char(' '));
}

// The three digits are showHome, showEditor and enabled, in that order: "c2:预算:010" is a field
// hidden at home, shown in the editor and disabled. The flags are filled in by later arg() calls,
// so a label holding a marker such as %3 would be changed by them; the labels used here have none.
QString describe(const QList<CustomFieldDef>& defs)
{
    QStringList out;
    for (const CustomFieldDef& d : defs)
        out << QStringLiteral("%1:%2:%3%4%5").arg(d.id, d.label).arg(int(d.showHome)).arg(int(d.showEditor)).arg(int(d.enabled));
    return out.join(QLatin1Char(' '));
}

// Keys come in the container's own order, which the expected texts show to be ascending and not
// the order of the JSON. Nothing is trimmed, so blanks inside a value stay visible as doubled
// blanks in the result.
QString describe(const CustomFieldValues& values)
{
    QStringList out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner, with init() and cleanup() around
// each run, so no row sees what an earlier one stored.
class ConfigRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusLabels_data();
    void statusLabels();
    void savedStatusLabelsAreCompleteAndCompact();
    void failedStatusLabelsSaveIsReported();
    void statusLabelOfAKey_data();
    void statusLabelOfAKey();
    void customFieldDefs_data();
    void customFieldDefs();
    void savedCustomFieldDefsDropIncompleteOnes();
    void parseCustomFieldValues_data();
    void parseCustomFieldValues();
    void customFieldValuesToJson();
    void barItems_data();
    void barItems();
    void barItemsAreSavedAsGiven();
    void entryFields_data();
    void entryFields();
    void savedEntryFieldsAreCleanedUp();
    void savingWhatIsStoredKeepsItsText_data();
    void savingWhatIsStoredKeepsItsText();

private:
    void store(const QString& key, const QString& text);
    QString stored(const QString& key) const;

    // Declared before settings_ because members are destroyed in reverse order: the service goes
    // first, then the book it was built on.
    std::unique_ptr<test::TestBook> db_;
    std::unique_ptr<SettingsService> settings_;
};

// The book must be open before the service is built from its connection. If a check fails here, Qt
// Test skips the test function instead of running it without settings_.
void ConfigRecordsTest::init()
{
    db_ = std::make_unique<test::TestBook>();
    QVERIFY(db_->isOpen());
    settings_ = std::make_unique<SettingsService>(db_->db());
}

// Same order as destruction would give: the service is built from the book's connection and must
// not outlive it.
void ConfigRecordsTest::cleanup()
{
    settings_.reset();
    db_.reset();
}

// kMissing leaves the table untouched, while an empty text is written as a real row; the load
// tests treat these as two separate cases. A failed check leaves just this helper: the test goes
// on, but is still reported as failed.
void ConfigRecordsTest::store(const QString& key, const QString& text)
{
    if (text != kMissing)
        QVERIFY(settings_->setString(key, text));
}

// An absent row comes back as kMissing, so it can't be mistaken for a row that holds an empty
// text.
QString ConfigRecordsTest::stored(const QString& key) const
{
    return settings_->getString(key).value_or(kMissing);
}

void ConfigRecordsTest::statusLabels_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected"); // blacklisted, converted, unconverted
    // Listed in ascending key order, because the test compares this list with the values of a map
    // sorted by key.
    const QStringList defaults = {QStringLiteral("已结束（客户状态）"), QStringLiteral("已成交（客户状态）"), QStringLiteral("跟进中（客户状态）")};
    QTest::newRow("missing") << kMissing << defaults;
    QTest::newRow("blank") << QStringLiteral("  ") << defaults;
    QTest::newRow("array") << QStringLiteral("[\"已签约\"]") << defaults;
    QTest::newRow("broken") << QStringLiteral("{\"converted\":") << defaults;
    // One row, four outcomes: " 已签约 " is trimmed and kept, the blank label and the number 5 give
    // way to their defaults, and the key "other" is left out of the result.
    QTest::newRow("partial") << QStringLiteral("{\"converted\":\" 已签约 \",\"blacklisted\":\"  \",\"unconverted\":5,\"other\":\"x\"}")
                             << QStringList{defaults.at(0), QStringLiteral("已签约"), defaults.at(2)};
}

void ConfigRecordsTest::statusLabels()
{
    QFETCH(QString, row);
    QFETCH(QStringList, expected);
    store(QStringLiteral("customer_status_labels_v1"), row);
    const CustomerStatusLabels labels = loadCustomerStatusLabels(*settings_);
    // The keys are checked first, so that each position in the expected values is known to belong
    // to the right key. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    QCOMPARE(labels.keys(), (QStringList{QStringLiteral("blacklisted"), QStringLiteral("converted"), QStringLiteral("unconverted")}));
    QCOMPARE(labels.values(), expected);
}

// Saving repairs as loading does. The blank "unconverted" and the absent "blacklisted" are written
// with their defaults, "converted" is trimmed and the unknown "archived" is dropped, so the row
// holds the three known keys, in order and without spaces.
void ConfigRecordsTest::savedStatusLabelsAreCompleteAndCompact()
{
    saveCustomerStatusLabels(*settings_, {{QStringLiteral("unconverted"), QStringLiteral("  ")},
                                          {QStringLiteral("converted"), QStringLiteral(" 已签约 ")},
                                          {QStringLiteral("archived"), QStringLiteral("归档")}});
    QCOMPARE(stored(QStringLiteral("customer_status_labels_v1")),
             QStringLiteral("{\"blacklisted\":\"已结束（客户状态）\",\"converted\":\"已签约\",\"unconverted\":\"跟进中（客户状态）\"}"));
}

void ConfigRecordsTest::failedStatusLabelsSaveIsReported()
{
    // This save has to succeed first: the trigger below fires on UPDATE, so it needs a row that
    // already exists.
    QVERIFY(saveCustomerStatusLabels(*settings_, {{QStringLiteral("converted"), QStringLiteral("旧名")}}));
    QSqlQuery q(db_->db());
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER no_labels BEFORE UPDATE ON app_settings "
                                  "WHEN NEW.key='customer_status_labels_v1' BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    // The label differs from the stored one, so there is something to write and the trigger gets
    // its chance to refuse it. The service must return false, not swallow the database error.
    QVERIFY(!saveCustomerStatusLabels(*settings_, {{QStringLiteral("converted"), QStringLiteral("新名")}}));
    // The refused save has left the old record whole and readable.
    QCOMPARE(loadCustomerStatusLabels(*settings_).value(QStringLiteral("converted")), QStringLiteral("旧名"));
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER no_labels")));
}

void ConfigRecordsTest::statusLabelOfAKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("renamed") << QStringLiteral("converted") << QStringLiteral("已签约");
    // Even a null key gets a label. The stored row names just "converted", so the answer is the
    // default for "unconverted".
    QTest::newRow("empty reads as unconverted") << QString() << QStringLiteral("跟进中（客户状态）");
    QTest::newRow("unknown key as it is") << QStringLiteral("archived") << QStringLiteral("archived");
    // "Converted" is not the known key "converted", so it is handled like any unknown key and
    // comes back unchanged.
    QTest::newRow("case-sensitive") << QStringLiteral("Converted") << QStringLiteral("Converted");
}

void ConfigRecordsTest::statusLabelOfAKey()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    store(QStringLiteral("customer_status_labels_v1"), QStringLiteral("{\"converted\":\"已签约\"}"));
    QCOMPARE(customerStatusLabel(*settings_, key), expected);
}

void ConfigRecordsTest::customFieldDefs_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << kMissing << QString();
    QTest::newRow("blank") << QStringLiteral(" ") << QString();
    QTest::newRow("object") << QStringLiteral("{\"id\":\"a\",\"label\":\"A\"}") << QString();
    QTest::newRow("broken") << QStringLiteral("[{\"id\":") << QString();
    // The entry without an id, the one with a blank label and the bare 7 are dropped. In c1 the
    // text "false" is no boolean, so the flag counts as on, as do the two absent flags: 111. The
    // first c2 has real booleans and gives 010. The second c2 is kept as well, since equal ids are
    // not merged on loading.
    QTest::newRow("partial") << QStringLiteral("[{\"label\":\"无编号\"},{\"id\":\"b\",\"label\":\"  \"},7,"
                                               "{\"id\":\" c1 \",\"label\":\" 机型 \",\"enabled\":\"false\"},"
                                               "{\"id\":\"c2\",\"label\":\"预算\",\"show_home\":false,\"show_editor\":true,\"enabled\":false},"
                                               "{\"id\":\"c2\",\"label\":\"预算二\"}]")
                             << QStringLiteral("c1:机型:111 c2:预算:010 c2:预算二:111");
}

void ConfigRecordsTest::customFieldDefs()
{
    QFETCH(QString, row);
    QFETCH(QString, expected);
    store(QStringLiteral("customer_custom_fields_def_v1"), row);
    // An empty expected text stands for an empty list, because joining no entries gives an empty
    // string.
    QCOMPARE(describe(loadCustomFieldDefs(*settings_)), expected);
}

void ConfigRecordsTest::savedCustomFieldDefsDropIncompleteOnes()
{
    // The flags are given as showHome, showEditor, enabled. Id and label of the first entry are
    // trimmed; the second is left out because its label is blank.
    saveCustomFieldDefs(*settings_, {{QStringLiteral(" 1a2b3c4d "), QStringLiteral(" 机型 "), false, true, true},
                                     {QStringLiteral("deadbeef"), QStringLiteral("   "), true, true, true}});
    QCOMPARE(stored(QStringLiteral("customer_custom_fields_def_v1")),
             QStringLiteral("[{\"enabled\":true,\"id\":\"1a2b3c4d\",\"label\":\"机型\",\"show_editor\":true,\"show_home\":false}]"));
    // Saving no fields writes an empty array and does not remove the row, so stored() gives "[]"
    // and not kMissing.
    saveCustomFieldDefs(*settings_, {});
    QCOMPARE(stored(QStringLiteral("customer_custom_fields_def_v1")), QStringLiteral("[]"));
}

void ConfigRecordsTest::parseCustomFieldValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks") << QStringLiteral("   ") << QString();
    QTest::newRow("array") << QStringLiteral("[\"x\"]") << QString();
    QTest::newRow("broken") << QStringLiteral("{\"x\":") << QString();
    // Texts keep their blanks, and numbers and booleans turn into plain text such as 12, 1.5 and
    // true. Null, objects and arrays give an empty value, but their keys are kept.
    QTest::newRow("every kind") << QStringLiteral(" {\"a\":\" 文本 \",\"n\":12,\"r\":1.5,\"s\":0.1,\"t\":true,\"z\":null,\"o\":{},\"l\":[1]} ")
                                << QStringLiteral("a= 文本  l= n=12 o= r=1.5 s=0.1 t=true z=");
}

void ConfigRecordsTest::parseCustomFieldValues()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The tavrin:: prefix is required: inside the class the plain name finds the test slot, which
    // hides the library function.
    QCOMPARE(describe(tavrin::parseCustomFieldValues(text)), expected);
}

void ConfigRecordsTest::customFieldValuesToJson()
{
    const QString empty = tavrin::customFieldValuesToJson({});
    QVERIFY(empty.isEmpty() && !empty.isNull()); // bound as '' into a NOT NULL column
    // A blank key is dropped, and with no pair left the result is an empty text and not "{}".
    QCOMPARE(tavrin::customFieldValuesToJson({{QStringLiteral("  "), QStringLiteral("x")}}), QString());
    // A key with other characters keeps its outer blanks, unlike the blank one above, and a null
    // value is written as "". Reading the text back below gives the same pairs.
    const QString json = tavrin::customFieldValuesToJson({{QStringLiteral(" k "), QStringLiteral("v")}, {QStringLiteral("e"), QString()}});
    QCOMPARE(json, QStringLiteral("{\" k \":\"v\",\"e\":\"\"}"));
    QCOMPARE(describe(tavrin::parseCustomFieldValues(json)), QStringLiteral(" k =v e="));
}

void ConfigRecordsTest::barItems_data()
{
    QTest::addColumn<QString>("bar"); // "customers" for the customers action bar
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    const QString actionDefaults = QStringLiteral(
        "add:新增客户:on edit:编辑:on followup:录跟进:on order:录订单:on columns:列设置:on export:导出:on import:导入:on toolbar:工具条设置:on");
    // The top and bottom bars share their first three items, but the top ones start switched off
    // and end with "upgrade", where the bottom ones are on and end with "settings".
    const QString topDefaults = QStringLiteral("due:待回访:off stats:统计:off annual:全年回款:off upgrade:检查升级:off");
    const QString bottomDefaults = QStringLiteral("due:待回访:on stats:统计:on annual:全年回款:on settings:设置:on");
    QTest::newRow("action bar missing") << QStringLiteral("customers") << kMissing << actionDefaults;
    QTest::newRow("top missing") << QStringLiteral("top") << kMissing << topDefaults;
    QTest::newRow("bottom blank") << QStringLiteral("bottom") << QStringLiteral("  ") << bottomDefaults;
    QTest::newRow("bottom object") << QStringLiteral("bottom") << QStringLiteral("{\"id\":\"due\"}") << bottomDefaults;
    QTest::newRow("top broken") << QStringLiteral("top") << QStringLiteral("[{\"id\"") << topDefaults;
    // Stored items come first, in their stored order and with their own flag. The defaults that
    // the row doesn't name follow in default order, which puts "toolbar" first and the other six
    // after "add".
    QTest::newRow("action bar partial")
        << QStringLiteral("customers") << QStringLiteral("[{\"id\":\"toolbar\",\"enabled\":false},{\"id\":\"add\",\"enabled\":true}]")
        << QStringLiteral("toolbar:工具条设置:off add:新增客户:on edit:编辑:on followup:录跟进:on order:录订单:on columns:列设置:on "
                          "export:导出:on import:导入:on");
    // "upgrade" has no flag in the row and reads as on, though its default is off; its blank label
    // gives way to the default one. Both ids that the bar doesn't know are dropped.
    QTest::newRow("top: missing enabled means on, retired ids dropped")
        << QStringLiteral("top") << QStringLiteral("[{\"id\":\"field_defs\"},{\"id\":\"upgrade\",\"label\":\"  \"},{\"id\":\"home_cols\",\"enabled\":true}]")
        << QStringLiteral("upgrade:检查升级:on due:待回访:off stats:统计:off annual:全年回款:off");
    // "upgrade" is no bottom item. The first "due" wins, with its label trimmed, and its repeat is
    // ignored. "Stats" and "annual " match no id exactly, so both items come back as defaults at
    // the end. The text "false" is no boolean, so "settings" stays on, and the 3 is skipped.
    QTest::newRow("bottom: foreign, repeated, cased and non-boolean")
        << QStringLiteral("bottom")
        << QStringLiteral("[{\"id\":\"upgrade\"},{\"id\":\"due\",\"label\":\" 回访 \",\"enabled\":false},{\"id\":\"due\",\"label\":\"二\"},"
                          "{\"id\":\"Stats\"},{\"id\":\"annual \"},{\"id\":\"settings\",\"enabled\":\"false\"},3]")
        << QStringLiteral("due:回访:off settings:设置:on stats:统计:on annual:全年回款:on");
    // "Top" is compared case-sensitively and is not the top bar, so it is completed from the
    // bottom defaults, under a settings key of its own.
    QTest::newRow("other bar id gets the bottom defaults")
        << QStringLiteral("Top") << QStringLiteral("[{\"id\":\"settings\",\"enabled\":false}]")
        << QStringLiteral("settings:设置:off due:待回访:on stats:统计:on annual:全年回款:on");
}

void ConfigRecordsTest::barItems()
{
    QFETCH(QString, bar);
    QFETCH(QString, row);
    QFETCH(QString, expected);
    const bool actionBar = bar == QStringLiteral("customers");
    // The key is spelled out here and not taken from toolbarItemsKey(), so a change of the stored
    // name makes these rows fail.
    store(actionBar ? QStringLiteral("customers_action_bar_v1") : QStringLiteral("toolbar_items_%1_v1").arg(bar), row);
    QCOMPARE(describe(actionBar ? loadCustomersActionBar(*settings_) : loadToolbarItems(*settings_, bar)), expected);
}

void ConfigRecordsTest::barItemsAreSavedAsGiven()
{
    QCOMPARE(toolbarItemsKey(QStringLiteral("bottom")), QStringLiteral("toolbar_items_bottom_v1"));
    QCOMPARE(toolbarItemsKey(QStringLiteral("Top")), QStringLiteral("toolbar_items_Top_v1"));
    // Saving does not clean up: blanks, an unknown id and a null label go into the row as they
    // are, the last as "". Dropping and trimming happen on loading.
    const QList<BarItem> items = {{QStringLiteral(" stats"), QStringLiteral(" 统计 "), false}, {QStringLiteral("unknown"), QString(), true}};
    saveToolbarItems(*settings_, QStringLiteral("top"), items);
    QCOMPARE(stored(QStringLiteral("toolbar_items_top_v1")),
             QStringLiteral("[{\"enabled\":false,\"id\":\" stats\",\"label\":\" 统计 \"},{\"enabled\":true,\"id\":\"unknown\",\"label\":\"\"}]"));
    saveCustomersActionBar(*settings_, {{QStringLiteral("export"), QStringLiteral("导出表格"), false}});
    QCOMPARE(stored(QStringLiteral("customers_action_bar_v1")), QStringLiteral("[{\"enabled\":false,\"id\":\"export\",\"label\":\"导出表格\"}]"));
    // The row holds just "export", so loading puts it ahead of the added defaults and first() is
    // the saved item.
    QCOMPARE(loadCustomersActionBar(*settings_).first().label, QStringLiteral("导出表格"));
}

void ConfigRecordsTest::entryFields_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected");
    QStringList all;
    for (const auto& def : customerEntryFieldDefs())
        all << def.first;
    // Fixes the number of known fields, so adding or removing one has to be confirmed here.
    QCOMPARE(all.size(), 15);
    QTest::newRow("missing") << kMissing << all;
    QTest::newRow("empty") << QString() << all;
    QTest::newRow("object") << QStringLiteral("{\"phone\":1}") << all;
    QTest::newRow("broken") << QStringLiteral("[\"phone\"") << all;
    // A valid but empty choice is respected, unlike a broken row, which selects all fields.
    // "company" is still added, as it can't be switched off.
    QTest::newRow("empty array") << QStringLiteral("[]") << QStringList{QStringLiteral("company")};
    // The repeat, the wrongly cased "Phone" and the number are dropped, and " notes " is trimmed.
    // "company" is in the row already, so it keeps its second place.
    QTest::newRow("repeats, case and numbers") << QStringLiteral("[\"phone\",\"phone\",\"company\",\"Phone\",12,\" notes \"]")
                                               << QStringList{QStringLiteral("phone"), QStringLiteral("company"), QStringLiteral("notes")};
}

void ConfigRecordsTest::entryFields()
{
    QFETCH(QString, row);
    QFETCH(QStringList, expected);
    store(QStringLiteral("customer_entry_fields_v1"), row);
    QCOMPARE(loadCustomerEntryFields(*settings_), expected);
}

void ConfigRecordsTest::savedEntryFieldsAreCleanedUp()
{
    // "gone" is no known field and the second "email" is a repeat, so both are dropped. "company"
    // was not passed and is put in front.
    saveCustomerEntryFields(*settings_, {QStringLiteral(" email "), QStringLiteral("gone"), QStringLiteral("email"), QStringLiteral("deal_subject")});
    QCOMPARE(stored(QStringLiteral("customer_entry_fields_v1")), QStringLiteral("[\"company\",\"email\",\"deal_subject\"]"));
    QCOMPARE(loadCustomerEntryFields(*settings_), (QStringList{QStringLiteral("company"), QStringLiteral("email"), QStringLiteral("deal_subject")}));
}

// Each text is complete and valid but spaced or ordered differently from what a save would write.
// A record with gaps would not do: loading would fill them, and saving would then have a real
// change to write.
void ConfigRecordsTest::savingWhatIsStoredKeepsItsText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("status labels, spaced and in another order")
        << QStringLiteral("customer_status_labels_v1")
        << QStringLiteral(R"({ "unconverted" : "洽谈", "converted": "已签约", "blacklisted": "放弃" })");
    QTest::newRow("custom fields, members in another order")
        << QStringLiteral("customer_custom_fields_def_v1")
        << QStringLiteral(R"([ {"id": "a1b2c3d4", "label": "颜色", "show_home": false, "show_editor": true, "enabled": true} ])");
    QTest::newRow("entry fields, spaced") << QStringLiteral("customer_entry_fields_v1")
                                          << QStringLiteral("[ \"company\" ,\n \"phone\" ]");
    // Names all four items of the top bar, so loading appends no default and the list is saved
    // just as it was read.
    QTest::newRow("top bar, spaced")
        << QStringLiteral("toolbar_items_top_v1")
        << QStringLiteral(R"([ {"id":"due","label":"回访","enabled":true}, {"id":"stats","label":"统计","enabled":false},)"
                          R"( {"id":"annual","label":"全年回款","enabled":false}, {"id":"upgrade","label":"检查升级","enabled":false} ])");
}

// Saving a record as it was read rewrites nothing: the row keeps its own text.
void ConfigRecordsTest::savingWhatIsStoredKeepsItsText()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    store(key, text);
    if (key == QLatin1String("customer_status_labels_v1"))
        QVERIFY(saveCustomerStatusLabels(*settings_, loadCustomerStatusLabels(*settings_)));
    else if (key == QLatin1String("customer_custom_fields_def_v1"))
        saveCustomFieldDefs(*settings_, loadCustomFieldDefs(*settings_));
    else if (key == QLatin1String("customer_entry_fields_v1"))
        saveCustomerEntryFields(*settings_, loadCustomerEntryFields(*settings_));
    else
        saveToolbarItems(*settings_, QStringLiteral("top"), loadToolbarItems(*settings_, QStringLiteral("top")));
    // Compared character by character: a rewrite would have produced the compact form, without
    // these spaces and with sorted members.
    QCOMPARE(stored(key), text);
}

TAVRIN_TEST_MAIN(ConfigRecordsTest)
#include "tst_configrecords.moc"
