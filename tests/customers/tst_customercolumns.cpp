/*
 * Tests which columns the customer list has, their order, which of them are visible and how wide
 * they are, together with the helpers for JSON string lists and status labels. Each test starts
 * with a fresh book and a settings service on its connection. Settings go in as raw JSON where odd
 * or damaged text is the point, and are read back raw where the exact saved text matters;
 * otherwise the load and save functions are used. Layout, hidden set and custom field definitions
 * together decide the visible order.
 */
#include "customers/CustomerColumns.h"
#include "storage/CustomFields.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

using namespace tavrin;
using tavrin::test::TestBook;

namespace {

// Settings keys the tests write and read directly. They have to match the keys used by the column
// functions, or the raw values would have no effect.
const QString kLayout = QStringLiteral("home_base_columns_layout_v1");
const QString kHidden = QStringLiteral("home_base_columns_hidden_v1");
const QString kWidths = QStringLiteral("home_tree_column_widths_v1");

// The 16 built-in columns in catalogue order. Whole lists are compared with this one, so the order
// counts, and the expected numbers 14, 16 and 17 further down start from its length.
const QStringList kBuiltIn{
    QStringLiteral("seq"),         QStringLiteral("country"),  QStringLiteral("industry"),
    QStringLiteral("company"),     QStringLiteral("contact"),  QStringLiteral("deal_status"),
    QStringLiteral("fu_progress"), QStringLiteral("first_contact"), QStringLiteral("quality"),
    QStringLiteral("phone"),       QStringLiteral("wechat_yes"), QStringLiteral("address"),
    QStringLiteral("last_followup_time"), QStringLiteral("fu_content"), QStringLiteral("notes"),
    QStringLiteral("updated_at")};

// Walks the keys in the outer loop, so the titles follow the order of the keys and not that of the
// definitions. A key without a definition adds nothing, which makes the list shorter and a
// comparison fail.
QStringList titlesOf(const SettingsService* settings, const QStringList& keys)
{
    QStringList titles;
    const QList<CustomerColumn> defs = customerColumnDefs(settings);
    for (const QString& key : keys) {
        for (const CustomerColumn& c : defs)
            if (c.key == key)
                titles << c.title;
    }
    return titles;
}

CustomFieldDef field(const QString& id, const QString& label, bool enabled, bool showHome)
{
    CustomFieldDef def;
    def.id = id;
    def.label = label;
    def.enabled = enabled;
    def.showHome = showHome;
    return def;
}

} // namespace

class CustomerColumnsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void freshBookShowsTheTenDefaultColumns();
    void storedLayoutKeepsKnownKeysOnceAndAppendsTheRest();
    void customFieldColumnsNeedBothFlags();
    void hiddenSet_data();
    void hiddenSet();
    void allHiddenFallsBackToDefaultsAndCustomFields();
    void savingHiddenDropsKeysOutsideTheCatalogue();
    void widthsKeepOnlyWholeNumbersAboveTwenty();
    void jsonStringLists_data();
    void jsonStringLists();
    void statusTexts_data();
    void statusTexts();

private:
    // Declared before settings_ so that it is destroyed after it: the service works on this book's
    // connection.
    std::unique_ptr<TestBook> book_;
    std::unique_ptr<SettingsService> settings_;
};

// The old service is dropped before its book is replaced, because it was built on that book's
// connection. This runs before each data row too, so no stored setting carries over.
void CustomerColumnsTest::init()
{
    settings_.reset();
    book_ = std::make_unique<TestBook>();
    QVERIFY(book_->isOpen());
    settings_ = std::make_unique<SettingsService>(book_->db());
}

// With nothing stored, 6 of the 16 built-in columns are hidden and 10 remain. The key list also
// works without a settings service and is then the same.
void CustomerColumnsTest::freshBookShowsTheTenDefaultColumns()
{
    QCOMPARE(customerColumnKeys(settings_.get()), kBuiltIn);
    QCOMPARE(customerColumnKeys(nullptr), kBuiltIn);
    QCOMPARE(loadColumnLayout(settings_.get()), kBuiltIn);
    QCOMPARE(loadHiddenColumns(settings_.get()),
             (QSet<QString>{QStringLiteral("first_contact"), QStringLiteral("quality"), QStringLiteral("phone"),
                            QStringLiteral("wechat_yes"), QStringLiteral("address"), QStringLiteral("notes")}));
    const QStringList visible = visibleColumnOrder(settings_.get());
    QCOMPARE(titlesOf(settings_.get(), visible),
             (QStringList{QStringLiteral("序号"), QStringLiteral("地区"), QStringLiteral("行业"), QStringLiteral("公司"),
                          QStringLiteral("联系人"), QStringLiteral("成交与进度"), QStringLiteral("跟进进度"),
                          QStringLiteral("最后跟进"), QStringLiteral("跟进内容"), QStringLiteral("更新时间")}));
}

// The stored list contains an unknown key, a repeated one and a number. company and seq keep their
// stored order, the other 14 built-in columns follow in catalogue order, and the custom field
// comes last.
void CustomerColumnsTest::storedLayoutKeepsKnownKeysOnceAndAppendsTheRest()
{
    saveCustomFieldDefs(*settings_, {field(QStringLiteral("f1"), QStringLiteral("机型"), true, true)});
    QVERIFY(settings_->setString(kLayout, QStringLiteral("[\"company\",\"seq\",\"nope\",\"company\",7]")));
    QStringList expected{QStringLiteral("company"), QStringLiteral("seq")};
    for (const QString& key : kBuiltIn)
        if (!expected.contains(key))
            expected << key;
    expected << QStringLiteral("cf:f1");
    QCOMPARE(loadColumnLayout(settings_.get()), expected);

    // Saving writes the list as given; missing columns are filled in when it is loaded.
    saveColumnLayout(*settings_, {QStringLiteral("notes"), QStringLiteral("seq")});
    QCOMPARE(settings_->getString(kLayout).value_or(QString()), QStringLiteral("[\"notes\",\"seq\"]"));

    // Text that is no JSON falls back to the full catalogue, which still includes cf:f1 because
    // that field is still defined.
    QVERIFY(settings_->setString(kLayout, QStringLiteral("not json")));
    QCOMPARE(loadColumnLayout(settings_.get()), customerColumnKeys(settings_.get()));
}

// Of the three fields only the one with both enabled and showHome set becomes a column, so there
// are 16 + 1 = 17. Its key is cf: followed by the field id.
void CustomerColumnsTest::customFieldColumnsNeedBothFlags()
{
    saveCustomFieldDefs(*settings_, {field(QStringLiteral("a"), QStringLiteral("甲"), true, false),
                                     field(QStringLiteral("b"), QStringLiteral("乙"), false, true),
                                     field(QStringLiteral("c"), QStringLiteral("丙"), true, true)});
    // A user-hidden set stored before the field was switched on does not hide it.
    QVERIFY(settings_->setString(kHidden, QStringLiteral("[\"notes\"]")));
    const QList<CustomerColumn> defs = customerColumnDefs(settings_.get());
    QCOMPARE(defs.size(), 17);
    QCOMPARE(defs.last().key, QStringLiteral("cf:c"));
    QCOMPARE(defs.last().title, QStringLiteral("丙"));
    QCOMPARE(visibleColumnOrder(settings_.get()).last(), QStringLiteral("cf:c"));
}

// A stored value replaces the default hidden set even when it is empty or unreadable: these rows
// show all 16 columns, whereas a fresh book shows 10. The unknown key in the last row hides
// nothing, so 16 - 2 = 14.
void CustomerColumnsTest::hiddenSet_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("visibleCount");
    QTest::newRow("empty array shows all") << QStringLiteral("[]") << 16;
    QTest::newRow("unreadable shows all") << QStringLiteral("{oops") << 16;
    QTest::newRow("empty text shows all") << QString() << 16;
    QTest::newRow("two hidden") << QStringLiteral("[\"seq\",\"notes\",\"unknown\"]") << 14;
}

void CustomerColumnsTest::hiddenSet()
{
    QFETCH(QString, stored);
    QFETCH(int, visibleCount);
    QVERIFY(settings_->setString(kHidden, stored));
    QCOMPARE(visibleColumnOrder(settings_.get()).size(), visibleCount);
}

// Hiding every column would leave an empty list. The default hidden set applies instead and the
// custom field stays visible: 10 + 1 = 11, with phone still hidden.
void CustomerColumnsTest::allHiddenFallsBackToDefaultsAndCustomFields()
{
    saveCustomFieldDefs(*settings_, {field(QStringLiteral("x"), QStringLiteral("字段"), true, true)});
    saveHiddenColumns(*settings_, QSet<QString>(kBuiltIn.cbegin(), kBuiltIn.cend()) << QStringLiteral("cf:x"));
    const QStringList visible = visibleColumnOrder(settings_.get());
    QCOMPARE(visible.size(), 11);
    QCOMPARE(visible.first(), QStringLiteral("seq"));
    QCOMPARE(visible.last(), QStringLiteral("cf:x"));
    QVERIFY(!visible.contains(QStringLiteral("phone")));
}

// cf:gone belongs to no defined field, so it is dropped on saving.
void CustomerColumnsTest::savingHiddenDropsKeysOutsideTheCatalogue()
{
    saveHiddenColumns(*settings_, {QStringLiteral("notes"), QStringLiteral("cf:gone"), QStringLiteral("seq")});
    // Catalogue order, not the order of the set.
    QCOMPARE(settings_->getString(kHidden).value_or(QString()), QStringLiteral("[\"seq\",\"notes\"]"));
}

// Two of the seven entries survive. 20 is not above the limit, 150.5 is not whole, "90" is text, x
// is null and 1e12 is beyond the range of an int. Keys are not checked against the catalogue, so
// cf:old keeps its width.
void CustomerColumnsTest::widthsKeepOnlyWholeNumbersAboveTwenty()
{
    QVERIFY(settings_->setString(kWidths, QStringLiteral(
                                              "{\"company\":20,\"notes\":21,\"seq\":150.5,\"phone\":\"90\","
                                              "\"cf:old\":300,\"x\":null,\"big\":1e12}")));
    const QMap<QString, int> widths = loadTreeColumnWidths(settings_.get());
    QCOMPARE(widths, (QMap<QString, int>{{QStringLiteral("notes"), 21}, {QStringLiteral("cf:old"), 300}}));

    // Saving applies the same limit: the width of 20 is left out.
    saveTreeColumnWidths(*settings_, {{QStringLiteral("seq"), 20}, {QStringLiteral("company"), 200}});
    QCOMPARE(settings_->getString(kWidths).value_or(QString()), QStringLiteral("{\"company\":200}"));

    // Valid JSON of the wrong kind, an array instead of an object, gives no widths.
    QVERIFY(settings_->setString(kWidths, QStringLiteral("[1,2]")));
    QVERIFY(loadTreeColumnWidths(settings_.get()).isEmpty());
}

// Numbers and null are dropped, not turned into text. Repeats stay, so removing them from a column
// layout is a separate step.
void CustomerColumnsTest::jsonStringLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("trimmed, empties dropped, repeats kept")
        << QStringLiteral("[\" a \",\"\",\"b\",\"a\",3,null]")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    QTest::newRow("object") << QStringLiteral("{\"a\":1}") << QStringList();
    QTest::newRow("invalid") << QStringLiteral("[\"a\"") << QStringList();
}

void CustomerColumnsTest::jsonStringLists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(parseJsonStringList(text), expected);
    // The parsed list must also survive being written and parsed again, the empty one included.
    QCOMPARE(parseJsonStringList(toJsonStringList(expected)), expected);
}

// The three codes are matched with their case. An empty status reads as 未成交, while any other text
// passes through as it is, so Converted with a capital stays untranslated.
void CustomerColumnsTest::statusTexts_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("converted") << QStringLiteral("converted") << QStringLiteral("已成交");
    QTest::newRow("blacklisted") << QStringLiteral("blacklisted") << QStringLiteral("已拉黑");
    QTest::newRow("unconverted") << QStringLiteral("unconverted") << QStringLiteral("未成交");
    QTest::newRow("empty") << QString() << QStringLiteral("未成交");
    QTest::newRow("other case kept") << QStringLiteral("Converted") << QStringLiteral("Converted");
    QTest::newRow("own text kept") << QStringLiteral("洽谈中") << QStringLiteral("洽谈中");
}

void CustomerColumnsTest::statusTexts()
{
    QFETCH(QString, status);
    QFETCH(QString, text);
    QCOMPARE(customerStatusText(status), text);
}

TAVRIN_TEST_MAIN(CustomerColumnsTest)
#include "tst_customercolumns.moc"
