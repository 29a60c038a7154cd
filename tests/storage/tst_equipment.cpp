/*
 * Checks the equipment catalogue service and the functions that turn order equipment lines into
 * JSON, display names and summary text. The service tests build an EquipmentService on the
 * database of a TestBook, change rows through it and read them back through its list calls; some
 * add a row or a trigger with plain SQL to reach states the service would not produce itself. The
 * line tests call free functions only and take most of their cases from data tables. Each test
 * function or data row starts with a new TestBook, so no rows carry over between them.
 */
#include "storage/EquipmentLines.h"
#include "storage/EquipmentService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace tavrin;

using Lines = QList<OrderEquipmentLine>;
// summary_data puts whole line lists into a test column, and QTest columns need a type known to
// the meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Lines)

namespace {

// Passes the texts on untrimmed, so blanks written in a test reach the function under test.
// Leaving out id gives a line with no catalogue link.
OrderEquipmentLine line(const QString& name, const QString& model, const QString& quantity, const QString& unit,
                        std::optional<qint64> id = std::nullopt)
{
    return {name, model, quantity, unit, id};
}

// One line per text: name|model|quantity|unit|id ("-" for none)
QStringList describe(const Lines& lines)
{
    // Plain text makes a failed QCOMPARE readable. The "-" keeps a missing id apart from id 0, a
    // difference the "ids" row in linesFromJson_data relies on.
    QStringList out;
    for (const OrderEquipmentLine& l : lines)
        out << QStringList{l.name, l.model, l.quantity, l.unit, l.equipmentId ? QString::number(*l.equipmentId) : QStringLiteral("-")}
                   .join(QLatin1Char('|'));
    return out;
}

QStringList names(const QList<EquipmentCategory>& categories)
{
    QStringList out;
    for (const EquipmentCategory& c : categories)
        out << c.name;
    return out;
}

} // namespace

// QTest runs the private slots in the order declared here. init and cleanup wrap every run, and a
// slot ending in _data supplies the rows for the slot of the same name without the suffix.
class EquipmentTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultsAreSeededOnceAndADeletedOneStaysDeleted();
    void itemsListWithFiltersAndStoredForms();
    void saveFailures();
    void removingACategoryKeepsItsItems();
    void savingAMissingRowFails();
    void failedSeedLeavesATrace();
    void failedCategoryRemovalKeepsItsItemsInIt();
    void displayName_data();
    void displayName();
    void linesToJson();
    void linesFromJson_data();
    void linesFromJson();
    void linesFromSubject();
    void summary_data();
    void summary();

private:
    std::unique_ptr<test::TestBook> db_;
};

void EquipmentTest::init()
{
    db_ = std::make_unique<test::TestBook>();
    // A failure here makes QTest skip the test body, so no test works on a database that did not
    // open.
    QVERIFY(db_->isOpen());
}

// Runs after failed tests too. Without the reset, the next init would construct its new book while
// the old one still existed, because make_unique runs before the assignment frees the previous
// object.
void EquipmentTest::cleanup()
{
    db_.reset();
}

void EquipmentTest::defaultsAreSeededOnceAndADeletedOneStaysDeleted()
{
    const QStringList defaults = {QStringLiteral("压片机"), QStringLiteral("上料机"), QStringLiteral("模具"), QStringLiteral("其他")};
    EquipmentService equipment(db_->db());
    equipment.seedDefaultCategories();
    // The second call must find the categories in place and add nothing, so the list still holds
    // four.
    equipment.seedDefaultCategories();
    QList<EquipmentCategory> categories = equipment.listCategories();
    QCOMPARE(names(categories), defaults);
    QCOMPARE(categories.at(3).sortIndex, 3);

    QVERIFY(equipment.removeCategory(categories.at(2).id));
    // the next open seeds again; one surviving category is enough to keep it from doing so
    QVERIFY(db_->reopen());
    // A new service is built because the earlier one was given the database before it was
    // reopened.
    EquipmentService reopened(db_->db());
    reopened.seedDefaultCategories();
    categories = reopened.listCategories();
    QCOMPARE(names(categories), (QStringList{QStringLiteral("压片机"), QStringLiteral("上料机"), QStringLiteral("其他")}));

    // With the last category gone the table is empty, and the defaults come back without an
    // explicit seed call. The loop walks a list fetched earlier, so the removals do not disturb
    // it.
    for (const EquipmentCategory& c : categories)
        QVERIFY(reopened.removeCategory(c.id));
    QCOMPARE(names(reopened.listCategories()), defaults);
}

void EquipmentTest::itemsListWithFiltersAndStoredForms()
{
    EquipmentService equipment(db_->db());
    // Relies on the defaults being seeded without an explicit call; on an empty list first() would
    // be invalid.
    const qint64 presses = equipment.listCategories().first().id;
    EquipmentItem press;
    press.categoryId = presses;
    press.name = QStringLiteral("  旋转式压片机 ");
    press.model = QStringLiteral(" ZP-35 ");
    press.unit = QStringLiteral("  ");
    press.price = 86000.5;
    // The press is saved first but sorts second, so the order check below can tell sort_index
    // order from insertion order.
    press.sortIndex = 2;
    QString error;
    const qint64 pressId = equipment.saveItem(press, &error);
    QVERIFY2(pressId > 0, qPrintable(error));

    EquipmentItem feeder;
    feeder.name = QStringLiteral("上料机");
    feeder.note = QStringLiteral("配 zp 系列");
    feeder.sortIndex = 1;
    const qint64 feederId = equipment.saveItem(feeder);
    QVERIFY(feederId > 0);
    // rows written by older versions: an empty unit and a price that is empty text
    QSqlQuery q(db_->db());
    // Plain SQL bypasses whatever saveItem does to its values, so the default unit and the missing
    // price checked below must come from the reading side.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO equipment_catalog(name,unit,price,sort_index) VALUES('冲头','','',3)")));

    const QList<EquipmentItem> all = equipment.listItems();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).id, feederId); // sort_index order
    QVERIFY(!all.at(0).categoryId && !all.at(0).price);
    QCOMPARE(all.at(0).categoryName, QString());
    const EquipmentItem& stored = all.at(1);
    QCOMPARE(stored.name, QStringLiteral("旋转式压片机"));
    QCOMPARE(stored.model, QStringLiteral("ZP-35"));
    QCOMPARE(stored.unit, QStringLiteral("台"));
    // value_or turns a missing price into -1, which fails the comparison instead of dereferencing
    // an empty optional.
    QCOMPARE(stored.price.value_or(-1), 86000.5);
    QCOMPARE(stored.categoryId.value_or(-1), presses);
    QCOMPARE(stored.categoryName, QStringLiteral("压片机"));
    QCOMPARE(all.at(2).unit, QStringLiteral("台"));
    QVERIFY(!all.at(2).price);

    QCOMPARE(equipment.listItems(presses).size(), 1);
    // The keyword is trimmed to "Zp" and matches both "ZP-35" and "配 zp 系列".
    const QList<EquipmentItem> byKeyword = equipment.listItems(std::nullopt, QStringLiteral("  Zp "));
    QCOMPARE(byKeyword.size(), 2); // model of one, note of the other, ASCII case ignored
    // Both filters must hold: 配 occurs only in the feeder's note, and the feeder has no category.
    QCOMPARE(equipment.listItems(presses, QStringLiteral("配")).size(), 0);

    // The copy keeps the stored id, so saving updates that row and returns the same id instead of
    // adding another.
    EquipmentItem changed = stored;
    changed.name = QStringLiteral("压片机");
    changed.price.reset();
    QCOMPARE(equipment.saveItem(changed), pressId);
    const EquipmentItem reread = equipment.listItems(presses).first();
    QCOMPARE(reread.displayName(), QStringLiteral("压片机 ZP-35"));
    QVERIFY(!reread.price);
}

void EquipmentTest::saveFailures()
{
    EquipmentService equipment(db_->db());
    EquipmentItem blank;
    blank.name = QStringLiteral("   ");
    blank.model = QStringLiteral("X1");
    QString error;
    // A model does not make up for a blank name. Failure is reported as id 0 plus a message, and
    // no row is written.
    QCOMPARE(equipment.saveItem(blank, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("设备名称不能为空"));
    QVERIFY(equipment.listItems().isEmpty());

    QCOMPARE(equipment.saveCategory({0, QStringLiteral(" "), 0}, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("分类名称不能为空"));
    error.clear();
    // The name is trimmed before it is stored, so " 模具 " collides with the default 模具. The message
    // comes from the database constraint, hence the loose match on UNIQUE.
    QCOMPARE(equipment.saveCategory({0, QStringLiteral(" 模具 "), 9}, &error), qint64(0));
    QVERIFY2(error.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive), qPrintable(error));
    QCOMPARE(equipment.listCategories().size(), 4);
}

void EquipmentTest::removingACategoryKeepsItsItems()
{
    EquipmentService equipment(db_->db());
    const qint64 category = equipment.saveCategory({0, QStringLiteral("配件"), 5});
    QVERIFY(category > 0);
    EquipmentItem item;
    item.categoryId = category;
    item.name = QStringLiteral("刮粉器");
    const qint64 id = equipment.saveItem(item);
    // Removing a category detaches its items rather than deleting them: the item keeps its id but
    // loses category id and name.
    QVERIFY(equipment.removeCategory(category));
    const QList<EquipmentItem> items = equipment.listItems();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().id, id);
    QVERIFY(!items.first().categoryId);
    QCOMPARE(items.first().categoryName, QString());
    QVERIFY(equipment.removeItem(id));
    QVERIFY(equipment.listItems().isEmpty());
}

void EquipmentTest::savingAMissingRowFails()
{
    EquipmentService equipment(db_->db());
    EquipmentItem ghost;
    // A non-zero id asks for an update. No row has this id, and the save must fail rather than
    // fall back to an insert.
    ghost.id = 404;
    ghost.name = QStringLiteral("压片机");
    QString error;
    QCOMPARE(equipment.saveItem(ghost, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("设备不存在或已被删除"));
    QVERIFY(equipment.listItems().isEmpty());

    error.clear();
    QCOMPARE(equipment.saveCategory({404, QStringLiteral("配件"), 1}, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("分类不存在或已被删除"));
}

void EquipmentTest::failedSeedLeavesATrace()
{
    QSqlQuery trigger(db_->db());
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER hold BEFORE INSERT ON equipment_categories "
                                        "BEGIN SELECT RAISE(ABORT, 'held'); END")));
    EquipmentService equipment(db_->db());
    // Expected warnings must be registered before they are logged, one call per message, and one
    // that never arrives fails the test. Four matches the number of default categories.
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^default equipment category not stored: .*held")));
    QVERIFY(equipment.listCategories().isEmpty());
}

void EquipmentTest::failedCategoryRemovalKeepsItsItemsInIt()
{
    EquipmentService equipment(db_->db());
    const qint64 category = equipment.saveCategory({0, QStringLiteral("配件"), 5});
    EquipmentItem item;
    item.categoryId = category;
    item.name = QStringLiteral("刮粉器");
    const qint64 id = equipment.saveItem(item);
    QVERIFY(id > 0);
    QSqlQuery trigger(db_->db());
    // Created after the setup, it blocks only the category delete. If removal detached the items
    // first and did not undo that on failure, the item would come back without its category.
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER hold BEFORE DELETE ON equipment_categories "
                                        "BEGIN SELECT RAISE(ABORT, 'held'); END")));
    QString error;
    QVERIFY(!equipment.removeCategory(category, &error));
    QVERIFY2(error.contains(QLatin1String("held")), qPrintable(error));
    const QList<EquipmentItem> items = equipment.listItems();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().categoryId, std::optional<qint64>(category));
}

// Both parts are trimmed, then the model is appended after a space unless the name already
// contains it. That check is case-sensitive, so "zp-35 机" still gets "ZP-35" added.
void EquipmentTest::displayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name holds the model") << QStringLiteral("旋转式压片机 ZP-35") << QStringLiteral("ZP-35") << QStringLiteral("旋转式压片机 ZP-35");
    QTest::newRow("joined") << QStringLiteral(" 压片机 ") << QStringLiteral(" ZP-35") << QStringLiteral("压片机 ZP-35");
    QTest::newRow("model alone") << QString() << QStringLiteral("ZP-35") << QStringLiteral("ZP-35");
    QTest::newRow("no model") << QStringLiteral("上料机") << QStringLiteral("  ") << QStringLiteral("上料机");
    QTest::newRow("case matters") << QStringLiteral("zp-35 机") << QStringLiteral("ZP-35") << QStringLiteral("zp-35 机 ZP-35");
}

void EquipmentTest::displayName()
{
    QFETCH(QString, name);
    QFETCH(QString, model);
    QFETCH(QString, expected);
    QCOMPARE(equipmentDisplayName(name, model), expected);
}

void EquipmentTest::linesToJson()
{
    // The first line shows blanks replaced by quantity 1 and unit 台. The second is dropped despite
    // its id and quantity, since it has neither name nor model. The third has no id, so its
    // equipment_id key is left out instead of written as null.
    const Lines lines = {
        line(QStringLiteral(" 压片机 "), QStringLiteral("ZP-35 "), QStringLiteral(" "), QStringLiteral(""), 7),
        line(QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("3"), QStringLiteral("台"), 8),
        line(QStringLiteral("手工录入"), QString(), QStringLiteral("2套"), QStringLiteral(" 套 ")),
    };
    const QString json = equipmentLinesToJson(lines);
    QCOMPARE(json, QStringLiteral("[{\"equipment_id\":7,\"model\":\"ZP-35\",\"name\":\"压片机\",\"quantity\":\"1\",\"unit\":\"台\"},"
                                  "{\"model\":\"\",\"name\":\"手工录入\",\"quantity\":\"2套\",\"unit\":\"套\"}]"));
    QCOMPARE(describe(equipmentLinesFromJson(json)),
             (QStringList{QStringLiteral("压片机|ZP-35|1|台|7"), QStringLiteral("手工录入||2套|套|-")}));
    // When no line survives, the result is an empty array, not an empty string.
    QCOMPARE(equipmentLinesToJson({line(QString(), QString(), QStringLiteral("1"), QStringLiteral("台"))}), QStringLiteral("[]"));
}

void EquipmentTest::linesFromJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("expected");
    // Only a top-level array yields lines; an object, empty text or broken JSON gives an empty
    // list.
    QTest::newRow("object") << QStringLiteral("{\"name\":\"A\"}") << QStringList();
    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("broken") << QStringLiteral("[{\"name\":") << QStringList();
    QTest::newRow("blank element and non-objects") << QStringLiteral("[{\"name\":\"\",\"model\":\"\"},3,\"x\",{\"model\":\" M1 \"}]")
                                                   << QStringList{QStringLiteral("|M1|1|台|-")};
    // Null means no id, while other values become a number cut towards zero: 3.9 gives 3 and -2.5
    // gives -2. The string "5" is not parsed and ends up as 0, which still counts as an id.
    QTest::newRow("ids") << QStringLiteral("[{\"name\":\"a\",\"equipment_id\":3.9},{\"name\":\"b\",\"equipment_id\":null},"
                                           "{\"name\":\"c\",\"equipment_id\":\"5\"},{\"name\":\"d\",\"equipment_id\":-2.5}]")
                         << QStringList{QStringLiteral("a||1|台|3"), QStringLiteral("b||1|台|-"), QStringLiteral("c||1|台|0"),
                                        QStringLiteral("d||1|台|-2")};
    // Numbers and booleans are not converted to text. They count as blank, so quantity 2 turns
    // into the default 1.
    QTest::newRow("non-string members") << QStringLiteral("[{\"name\":\"a\",\"quantity\":2,\"unit\":false}]")
                                        << QStringList{QStringLiteral("a||1|台|-")};
}

void EquipmentTest::linesFromJson()
{
    QFETCH(QString, json);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(equipmentLinesFromJson(json)), expected);
}

void EquipmentTest::linesFromSubject()
{
    // The subject stays one line even when it lists several machines; it is not split at 、.
    QCOMPARE(describe(equipmentLinesFromSubject(QStringLiteral(" 压片机、上料机 "), QStringLiteral(" "))),
             QStringList{QStringLiteral("压片机、上料机||1|台|-")});
    // Unlike the JSON functions, this keeps a nameless line as long as there is a quantity. The
    // text "2台" is not split, and the unit is still set to 台.
    QCOMPARE(describe(equipmentLinesFromSubject(QString(), QStringLiteral("2台"))), QStringList{QStringLiteral("||2台|台|-")});
    QVERIFY(equipmentLinesFromSubject(QStringLiteral(" "), QString()).isEmpty());
}

void EquipmentTest::summary_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("quantity");
    const QString a = QStringLiteral("压片机");
    const QString t = QStringLiteral("台");
    QTest::newRow("none") << Lines{} << QString() << QString();
    // A single line gives just quantity and unit, since the subject already names it. Several
    // lines give name×quantity for each, joined by ；.
    QTest::newRow("one line") << Lines{line(a, {}, QStringLiteral("2"), t)} << a << QStringLiteral("2台");
    // The quantity text already carries 套, so 台 is not appended.
    QTest::newRow("unit already there") << Lines{line(a, {}, QStringLiteral("1套"), t)} << a << QStringLiteral("1套");
    QTest::newRow("no unit") << Lines{line(a, {}, QStringLiteral("2"), QStringLiteral(" "))} << a << QStringLiteral("2");
    QTest::newRow("two lines") << Lines{line(QStringLiteral("A"), {}, QStringLiteral("2"), t), line(QStringLiteral("B"), {}, QStringLiteral("1"), QStringLiteral("套"))}
                               << QStringLiteral("A、B") << QStringLiteral("A×2台；B×1套");
    // The nameless line adds nothing to either text, yet the other keeps the name×quantity form,
    // giving "A M×2台" rather than "2台".
    QTest::newRow("one of two without name") << Lines{line(QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("2"), t), line({}, {}, QStringLiteral("9"), t)}
                                             << QStringLiteral("A M") << QStringLiteral("A M×2台");
    // One line more than the subject shows: it stops after six names, while the quantity text
    // still lists all seven.
    Lines seven;
    QStringList parts;
    for (int i = 1; i <= 7; ++i) {
        seven << line(QStringLiteral("机%1").arg(i), {}, QStringLiteral("%1").arg(i), QStringLiteral("件"));
        // A single arg call replaces both %1 marks, so i = 3 gives "机3×3件".
        parts << QStringLiteral("机%1×%1件").arg(i);
    }
    QTest::newRow("seven lines") << seven << QStringLiteral("机1、机2、机3、机4、机5、机6") << parts.join(QStringLiteral("；"));
}

void EquipmentTest::summary()
{
    QFETCH(Lines, lines);
    QFETCH(QString, subject);
    QFETCH(QString, quantity);
    const EquipmentSummary summary = equipmentSummary(lines);
    QCOMPARE(summary.subject, subject);
    QCOMPARE(summary.quantity, quantity);
}

// The moc include after this is needed because the Q_OBJECT class is declared in a source file;
// without it the class's meta-object code would not be compiled in.
TAVRIN_TEST_MAIN(EquipmentTest)
#include "tst_equipment.moc"
