/*
 * Tests how the sidebar layout is loaded from one JSON settings value, merged with the built-in
 * catalogue and saved again. The table test stores raw text, loads it and compares the order of
 * ids and selected entries. The other tests change a layout, save it and check the stored JSON or
 * what a second load returns, or check the lookup functions directly. Every test and table row
 * starts with a fresh book and a SettingsService on its database, so no stored layout carries
 * over. Layouts are compared as short text lines, which makes a failure readable.
 */
#include "shell/SidebarLayout.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;

namespace {

// Tests write and read this row directly, so it has to equal the key that loadSidebarLayout and
// saveSidebarLayout use.
const QString kKey = QStringLiteral("admin_sidebar_items_v1");
// All 16 ids in catalogue order, the expected result whenever the stored value does not set an
// order of its own.
const QString kCatalogOrder = QStringLiteral(
    "dashboard customers add_customer due followups orders annual workorders stats daily "
    "equipment bookmarks backup help settings user_center");

// id@sectionId|sectionTitle|label|on
QString describe(const SidebarNavItem& item)
{
    // This form of arg() fills the five places in one pass, so a label that itself contains "%1"
    // would come out unchanged.
    return QStringLiteral("%1@%2|%3|%4|%5")
        .arg(item.id, item.sectionId, item.sectionTitle, item.label,
             item.enabled ? QStringLiteral("on") : QStringLiteral("off"));
}

QString idsOf(const QList<SidebarNavItem>& layout)
{
    QStringList ids;
    for (const SidebarNavItem& item : layout)
        ids << item.id;
    return ids.join(QLatin1Char(' '));
}

// A missing id gives a text that equals no expected line, so the comparison fails and names the
// id.
QString find(const QList<SidebarNavItem>& layout, const QString& id)
{
    for (const SidebarNavItem& item : layout) {
        if (item.id == id)
            return describe(item);
    }
    return QStringLiteral("<missing %1>").arg(id);
}

} // namespace

class SidebarLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mergesStoredLayout_data();
    void mergesStoredLayout();
    void saveWritesAllSectionsCompactly();
    void entriesOfUnknownSectionsReturnToTheCatalogue();
    void setSectionItemsStoresTheWholeLayout();
    void setSectionItemsReportsAFailedWrite();
    void sectionTitlesAndIds();

private:
    // Lives as long as the test object, unlike the book; only the failed-write test puts a
    // database file here.
    QTemporaryDir dir_;
    // Declared before settings_, which works on its database, so that it is destroyed after it.
    std::unique_ptr<test::TestBook> book_;
    std::unique_ptr<SettingsService> settings_;
};

// Qt Test calls this before each test and each data row, which is why the "no row" case really
// finds no stored value.
void SidebarLayoutTest::init()
{
    book_ = std::make_unique<test::TestBook>();
    QVERIFY(book_->isOpen());
    settings_ = std::make_unique<SettingsService>(book_->db());
}

void SidebarLayoutTest::cleanup()
{
    // The service goes before the book whose database it was built on.
    settings_.reset();
    book_.reset();
}

// Covers three stored shapes: an array of sections with items, a flat array of entries, and an
// object of ids to booleans. Text that is blank, broken or of another shape falls back to the
// catalogue.
void SidebarLayoutTest::mergesStoredLayout_data()
{
    // Null and empty differ here: a null value writes nothing, while a blank one is stored as a
    // row.
    QTest::addColumn<QString>("stored"); // null: no row
    QTest::addColumn<QString>("order");  // expected ids in layout order
    QTest::addColumn<QStringList>("entries");

    // Equipment, help, settings and user_center are off by default, so rows that expect one of
    // them on show an effect of the stored value.
    const QStringList defaults = {
        QStringLiteral("dashboard@workspace|工作台|今日概览|on"),
        QStringLiteral("equipment@tools|工具|设备库|off"),
        QStringLiteral("help@tools|工具|使用说明|off"),
        QStringLiteral("settings@tools|工具|设置中心|off"),
        QStringLiteral("user_center@tools|工具|用户中心|off"),
        QStringLiteral("bookmarks@tools|工具|网址收藏|on"),
        QStringLiteral("workorders@workorders|工单|工作单 / 模具单|on"),
    };
    QTest::newRow("no row") << QString() << kCatalogOrder << defaults;
    QTest::newRow("blank row") << QStringLiteral("  \n ") << kCatalogOrder << defaults;
    QTest::newRow("not json") << QStringLiteral("[{\"id\":\"tools\",\"items\":[") << kCatalogOrder << defaults;
    QTest::newRow("json of another shape") << QStringLiteral("\"tools\"") << kCatalogOrder << defaults;

    // Stored entries come first, in stored order and under the stored section; the other twelve
    // follow in catalogue order with their own sections. orders and customers are stored as off
    // but come back on, while backup stays off. The label is trimmed.
    QTest::newRow("sectioned: stored order first, missing entries appended, core and locked enabled")
        << QStringLiteral("[{\"id\":\"tools\",\"items\":[{\"id\":\"orders\",\"enabled\":false},"
                          "{\"id\":\"customers\",\"enabled\":false,\"label\":\" 我的客户 \"},"
                          "{\"id\":\"equipment\",\"enabled\":true},{\"id\":\"backup\",\"enabled\":false}]}]")
        << QStringLiteral("orders customers equipment backup dashboard add_customer due followups annual "
                          "workorders stats daily bookmarks help settings user_center")
        << QStringList{QStringLiteral("orders@tools|工具|订单总览|on"),
                       QStringLiteral("customers@tools|工具|我的客户|on"),
                       QStringLiteral("equipment@tools|工具|设备库|on"),
                       QStringLiteral("backup@tools|工具|备份 / 恢复|off"),
                       QStringLiteral("annual@orders|订单与收款|全年回款表|on"),
                       QStringLiteral("help@tools|工具|使用说明|off")};

    // The label of customers is trimmed before it is matched, so it still counts as a legacy label
    // and becomes the current one. A label of blanks only falls back to the catalogue's.
    QTest::newRow("sectioned: dashboard label ignored, legacy labels migrated, own labels kept")
        << QStringLiteral("[{\"id\":\"workspace\",\"items\":[{\"id\":\"dashboard\",\"label\":\"首页\"}]},"
                          "{\"id\":\"customers\",\"items\":[{\"id\":\"customers\",\"label\":\" 客户信息管理 \"},"
                          "{\"id\":\"add_customer\",\"label\":\"建档\"}]},"
                          "{\"id\":\"followups\",\"items\":[{\"id\":\"due\",\"label\":\"待回访清单\"},"
                          "{\"id\":\"followups\",\"label\":\"   \"}]}]")
        << QStringLiteral("dashboard customers add_customer due followups orders annual workorders stats "
                          "daily equipment bookmarks backup help settings user_center")
        << QStringList{QStringLiteral("dashboard@workspace|工作台|今日概览|on"),
                       QStringLiteral("customers@customers|客户|客户列表|on"),
                       QStringLiteral("add_customer@customers|客户|建档|on"),
                       QStringLiteral("due@followups|跟进|待回访|on"),
                       QStringLiteral("followups@followups|跟进|跟进记录|on")};

    // In this shape the first entry wins. url_bookmarks is mapped to bookmarks first, so the later
    // bookmarks entry and the one under reports are both duplicates, and their "off" has no
    // effect.
    QTest::newRow("sectioned: old id mapped, later duplicate, unknown ids and non-objects dropped")
        << QStringLiteral("[7,{\"id\":\"tools\",\"items\":[{\"id\":\"url_bookmarks\",\"label\":\"收藏\"},"
                          "\"bookmarks\",{\"id\":\"nope\"},{\"id\":\"bookmarks\",\"label\":\"后来的\",\"enabled\":false}]},"
                          "{\"id\":\"reports\",\"items\":[{\"id\":\"url_bookmarks\",\"enabled\":false}]}]")
        << QStringLiteral("bookmarks dashboard customers add_customer due followups orders annual "
                          "workorders stats daily equipment backup help settings user_center")
        << QStringList{QStringLiteral("bookmarks@tools|工具|收藏|on")};

    // A section with an empty or absent id is looked up by its title: 报表 gives reports. A title
    // that matches no section, such as 杂项, puts its entries under tools.
    QTest::newRow("sectioned: empty id found by title")
        << QStringLiteral("[{\"id\":\"\",\"title\":\"报表\",\"items\":[{\"id\":\"equipment\"}]},"
                          "{\"title\":\"杂项\",\"items\":[{\"id\":\"help\",\"enabled\":true}]}]")
        << QStringLiteral("equipment help dashboard customers add_customer due followups orders annual "
                          "workorders stats daily bookmarks backup settings user_center")
        << QStringList{QStringLiteral("equipment@reports|报表|设备库|on"),
                       QStringLiteral("help@tools|工具|使用说明|on")};

    // The second section has an object where the items array belongs and adds nothing, so help
    // keeps its default "off". For settings the text "no" is not a boolean and counts as on.
    QTest::newRow("sectioned: unknown section id becomes its own title, non-boolean enabled is on")
        << QStringLiteral("[{\"id\":\"mystery\",\"items\":[{\"id\":\"settings\",\"enabled\":\"no\"}]},"
                          "{\"id\":5,\"title\":\"客户\",\"items\":{\"id\":\"help\"}}]")
        << QStringLiteral("settings dashboard customers add_customer due followups orders annual "
                          "workorders stats daily equipment bookmarks backup help user_center")
        << QStringList{QStringLiteral("settings@mystery|mystery|设置中心|on"),
                       QStringLiteral("help@tools|工具|使用说明|off")};

    // Unlike the sectioned shape, later elements override earlier ones, field by field: the second
    // help element turns it off but has no label, so 帮助 from the first one stays. An element
    // without "enabled" turns its entry on, as settings_center does for settings, which is off by
    // default.
    QTest::newRow("flat: catalogue order, later element wins, old ids and labels")
        << QStringLiteral("[{\"id\":\"help\",\"enabled\":true,\"label\":\"帮助\"},{\"id\":\"due\",\"enabled\":false,"
                          "\"label\":\"待回访清单\"},{\"id\":\"orders\",\"enabled\":false},"
                          "{\"id\":\"settings_center\"},{\"id\":\"help\",\"enabled\":false},"
                          "{\"id\":\"dashboard\",\"label\":\"首页\"},{\"id\":\"nope\",\"enabled\":false},3]")
        << kCatalogOrder
        << QStringList{QStringLiteral("help@tools|工具|帮助|off"), QStringLiteral("due@followups|跟进|待回访|off"),
                       QStringLiteral("orders@orders|订单与收款|订单总览|on"),
                       QStringLiteral("settings@tools|工具|设置中心|on"),
                       QStringLiteral("dashboard@workspace|工作台|今日概览|on")};

    // Only the on/off state comes from this shape; order, sections and labels are the catalogue's.
    // annual and customers ignore their false, and the non-boolean value for equipment counts as
    // on.
    QTest::newRow("object: ids to booleans")
        << QStringLiteral("{\"user_center\":true,\"due\":false,\"annual\":false,\"url_bookmarks\":false,"
                          "\"equipment\":\"x\",\"customers\":false}")
        << kCatalogOrder
        << QStringList{QStringLiteral("user_center@tools|工具|用户中心|on"),
                       QStringLiteral("due@followups|跟进|待回访|off"),
                       QStringLiteral("annual@orders|订单与收款|全年回款表|on"),
                       QStringLiteral("bookmarks@tools|工具|网址收藏|off"),
                       QStringLiteral("equipment@tools|工具|设备库|on"),
                       QStringLiteral("customers@customers|客户|客户列表|on")};
}

void SidebarLayoutTest::mergesStoredLayout()
{
    QFETCH(QString, stored);
    QFETCH(QString, order);
    QFETCH(QStringList, entries);
    if (!stored.isNull())
        QVERIFY(settings_->setString(kKey, stored));

    const QList<SidebarNavItem> layout = loadSidebarLayout(settings_.get());
    // Comparing the whole id list also catches lost, doubled and unknown entries, which the checks
    // of single entries below would miss.
    QCOMPARE(idsOf(layout), order);
    // The id is the part before the first "@", so "help@tools|..." looks up help.
    for (const QString& expected : entries)
        QCOMPARE(find(layout, expected.section(QLatin1Char('@'), 0, 0)), expected);
}

void SidebarLayoutTest::saveWritesAllSectionsCompactly()
{
    QList<SidebarNavItem> layout = navItemCatalog();
    for (SidebarNavItem& item : layout) {
        // Only the id is changed and sectionTitle keeps its old text; the reload below still shows
        // 工具, so the title follows from the id.
        if (item.sectionId == QLatin1String("reports"))
            item.sectionId = QStringLiteral("tools");
        if (item.id == QLatin1String("orders") || item.id == QLatin1String("customers"))
            item.enabled = false; // core and locked: stored as shown anyway
    }
    saveSidebarLayout(settings_.get(), layout);

    const QString text = settings_->getString(kKey).value_or(QString());
    // Parsing the text and writing it again in compact form must give the same text, which proves
    // there is no extra white space.
    QCOMPARE(text, QString::fromUtf8(QJsonDocument::fromJson(text.toUtf8()).toJson(QJsonDocument::Compact)));
    // QJsonObject keeps its keys sorted, hence "enabled" before "id" and "title" after "items".
    QVERIFY(text.startsWith(QStringLiteral(
        "[{\"id\":\"workspace\",\"items\":[{\"enabled\":true,\"id\":\"dashboard\",\"kind\":\"embed\","
        "\"label\":\"今日概览\",\"locked\":true}],\"title\":\"工作台\"},")));
    QVERIFY(text.contains(QStringLiteral("{\"enabled\":true,\"id\":\"customers\",\"kind\":\"embed\",\"label\":\"客户列表\",\"locked\":true}")));
    QVERIFY(text.contains(QStringLiteral("{\"enabled\":true,\"id\":\"orders\",\"kind\":\"embed\",\"label\":\"订单总览\",\"locked\":false}")));
    QVERIFY(text.contains(QStringLiteral("{\"enabled\":false,\"id\":\"equipment\",\"kind\":\"embed\",\"label\":\"设备库\",\"locked\":false}")));

    const QJsonArray sections = QJsonDocument::fromJson(text.toUtf8()).array();
    QStringList ids;
    for (const QJsonValue& v : sections)
        ids << v.toObject().value(QStringLiteral("id")).toString();
    // All seven sections are written in their fixed order, even reports, which lost its entries
    // above and is stored with its title and no items.
    QCOMPARE(ids.join(QLatin1Char(' ')), QStringLiteral("workspace customers followups orders workorders reports tools"));
    QCOMPARE(sections.at(5).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("报表"));
    QCOMPARE(sections.at(5).toObject().value(QStringLiteral("items")).toArray().size(), 0);

    // What was saved reads back as saved.
    const QList<SidebarNavItem> reloaded = loadSidebarLayout(settings_.get());
    QCOMPARE(find(reloaded, QStringLiteral("stats")), QStringLiteral("stats@tools|工具|统计分析|on"));
    QCOMPARE(find(reloaded, QStringLiteral("equipment")), QStringLiteral("equipment@tools|工具|设备库|off"));
    QCOMPARE(reloaded.size(), navItemCatalog().size());
}

void SidebarLayoutTest::entriesOfUnknownSectionsReturnToTheCatalogue()
{
    // Two entries are moved: backup to a section that does not exist and help to one that does.
    // Only the second move can survive a save.
    QVERIFY(settings_->setString(kKey, QStringLiteral("[{\"id\":\"mystery\",\"items\":[{\"id\":\"backup\",\"label\":\"存档\"}]},"
                                                      "{\"id\":\"reports\",\"items\":[{\"id\":\"help\"}]}]")));
    const QList<SidebarNavItem> first = loadSidebarLayout(settings_.get());
    QCOMPARE(find(first, QStringLiteral("backup")), QStringLiteral("backup@mystery|mystery|存档|on"));

    saveSidebarLayout(settings_.get(), first);
    // Saving writes known sections only, so neither the section nor the entry inside it reaches
    // the stored text.
    QVERIFY(!settings_->getString(kKey).value_or(QString()).contains(QStringLiteral("mystery")));
    QVERIFY(!settings_->getString(kKey).value_or(QString()).contains(QStringLiteral("\"backup\"")));

    const QList<SidebarNavItem> second = loadSidebarLayout(settings_.get());
    // The second load finds no backup entry and takes it from the catalogue, so its own label 存档
    // is gone as well.
    QCOMPARE(find(second, QStringLiteral("backup")), QStringLiteral("backup@tools|工具|备份 / 恢复|on"));
    // Stored without "enabled", help came back on at the first load, and the save then kept that
    // state.
    QCOMPARE(find(second, QStringLiteral("help")), QStringLiteral("help@reports|报表|使用说明|on"));
    QCOMPARE(second.size(), navItemCatalog().size());
}

void SidebarLayoutTest::setSectionItemsStoresTheWholeLayout()
{
    QList<SidebarNavItem> layout = loadSidebarLayout(settings_.get());
    for (SidebarNavItem& item : layout) {
        if (item.id == QLatin1String("stats")) {
            item.sectionId = QStringLiteral("tools");
            // A stale title on purpose: the reload has to show the section's real title instead.
            item.sectionTitle = QStringLiteral("旧标题");
            item.enabled = false;
        }
        if (item.id == QLatin1String("due"))
            item.enabled = false; // another section: written as it is
    }
    // Filled beforehand to show that a successful call leaves the error text alone.
    QString error = QStringLiteral("untouched");
    QVERIFY(setSidebarSectionItems(settings_.get(), QStringLiteral("tools"), layout, &error));
    QCOMPARE(error, QStringLiteral("untouched"));

    const QList<SidebarNavItem> reloaded = loadSidebarLayout(settings_.get());
    // The move to tools is kept, but the "off" is not: stats is on again after the reload.
    QCOMPARE(find(reloaded, QStringLiteral("stats")), QStringLiteral("stats@tools|工具|统计分析|on"));
    // due lies outside the section named in the call, yet its change is stored too, because the
    // whole layout is written.
    QCOMPARE(find(reloaded, QStringLiteral("due")), QStringLiteral("due@followups|跟进|待回访|off"));
    QCOMPARE(reloaded.size(), layout.size());
}

void SidebarLayoutTest::setSectionItemsReportsAFailedWrite()
{
    // A book whose settings table cannot be written.
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    bare.setDatabaseName(dir_.filePath(QStringLiteral("bare.sqlite3")));
    QVERIFY(bare.open());
    {
        SettingsService settings(bare);
        QString error;
        QVERIFY(!setSidebarSectionItems(&settings, QStringLiteral("tools"), navItemCatalog(), &error));
        QVERIFY(!error.isEmpty());
        // Reading from the same database does not fail; it gives the plain catalogue.
        QCOMPARE(idsOf(loadSidebarLayout(&settings)), kCatalogOrder);
    }
    bare.close();
    // removeDatabase needs all handles to the connection gone, and this variable is one, so it is
    // replaced by an empty handle first.
    bare = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

void SidebarLayoutTest::sectionTitlesAndIds()
{
    QCOMPARE(sidebarSections().size(), 7);
    QCOMPARE(sidebarSectionTitle(QStringLiteral("orders")), QStringLiteral("订单与收款"));
    // An unknown section id is its own title, which is where "mystery|mystery" in the table comes
    // from.
    QCOMPARE(sidebarSectionTitle(QStringLiteral("elsewhere")), QStringLiteral("elsewhere"));
    QCOMPARE(canonicalNavId(QStringLiteral("help_readme")), QStringLiteral("help"));
    // The mapping of old ids is case-sensitive; an id it does not know is returned unchanged.
    QCOMPARE(canonicalNavId(QStringLiteral("URL_BOOKMARKS")), QStringLiteral("URL_BOOKMARKS"));
    QVERIFY(isCoreNavItem(QStringLiteral("workorders")));
    QVERIFY(!isCoreNavItem(QStringLiteral("due")));
    QVERIFY(!isCoreNavItem(QStringLiteral("url_bookmarks")));
    // Without a settings service the full catalogue is returned, as many entries as kCatalogOrder
    // lists.
    QCOMPARE(loadSidebarLayout(nullptr).size(), 16);
}

// The .moc file is included below because the Q_OBJECT class is defined in a source file, not a
// header.
TAVRIN_TEST_MAIN(SidebarLayoutTest)
#include "tst_sidebarlayout.moc"
