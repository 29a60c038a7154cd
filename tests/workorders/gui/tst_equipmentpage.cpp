/*
 * Runs the equipment page against one book that is opened once and emptied of equipment before
 * each test. A modal dialog blocks the call that opens it, so a test first queues its input with
 * answerItemDialog or onDialog and only then calls the page or clicks its button. Prompts are
 * answered by a handler and collected in prompts_. The last two tests store a row through another
 * connection, edit it in the real window and compare the row before and after.
 */
#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/OtherConnection.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/TypedLines.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"
#include "workorders/gui/EquipmentPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tavrin;
using tavrin::test::changedColumns;
using tavrin::test::whenShown;

namespace {

QStringList listTexts(const EquipmentPage& page)
{
    QStringList out;
    const auto* list = page.findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Fills the item dialog that opens next and presses OK.
void answerItemDialog(const QString& name, double price, const QString& category)
{
    // The arguments are copied because the step runs later, once the caller has opened the dialog.
    // Returning false means that no dialog is up yet.
    whenShown([=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        dialog->findChild<QLineEdit*>(QStringLiteral("equipmentName"))->setText(name);
        // The spin box rounds to its decimals and clamps to its range, so values it cannot hold
        // have to be stored with addStoredItem instead.
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("equipmentPrice"))->setValue(price);
        // An empty category leaves the choice the dialog made itself, which is how
        // deletingACategoryKeepsItsItems checks the preset.
        if (!category.isEmpty()) {
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("equipmentCategory"));
            box->setCurrentIndex(box->findText(category));
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
}

// Runs step on the next modal dialog with this title.
void onDialog(const QString& title, std::function<void(QDialog*)> step)
{
    // The title check keeps a step from running on some other modal dialog that happens to be
    // active.
    whenShown([title, step] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->windowTitle() != title)
            return false;
        // This runs while the call that opened the dialog is still waiting, so a step may hold
        // references to that caller's locals.
        step(dialog);
        return true;
    });
}

// The click is handled before this returns: afterwards the dialog is either accepted or still open
// after a refusal.
void pressOk(QDialog* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class EquipmentPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshBookListsTheDefaultCategories();
    void pricesShowInTheGlobalUnit_data();
    void pricesShowInTheGlobalUnit();
    void deletingACategoryKeepsItsItems();
    void allNeedsAConcreteCategory();
    void blankNameIsRefusedByTheStore();
    void shownOnTheRealWindow();
    void unchangedItemStaysByteIdentical_data();
    void unchangedItemStaysByteIdentical();
    void oneChangeTouchesOnlyItsColumn_data();
    void oneChangeTouchesOnlyItsColumn();

private:
    // An item row as a book may hold it, written past the store (a price with more digits or
    // outside the box's range).
    qint64 addStoredItem(const QVariant& price, const QVariant& categoryId, const QString& note);
    // Opens the item's dialog from the equipment page of the real window.
    void editInWindow(qint64 id, const std::function<void(QDialog*)>& inDialog);

    // Shared by all the tests, so init has to undo what the one before left in the book and the
    // settings.
    AppContext ctx_;
    QList<PromptRecord> prompts_;
};

void EquipmentPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

void EquipmentPageTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // Items go before the categories they refer to. The default categories come back when a page
    // is built or the store lists them.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM equipment_catalog")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM equipment_categories")));
    // The unit is a stored setting, so the 万元 row would otherwise change how later tests show
    // prices.
    MoneyUnit::setGlobalUnit(*ctx_.settings, QStringLiteral("元"));
    prompts_.clear();
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        // Yes lets a deletion go through. The handler returns at once, so no prompt waits for a
        // user.
        return r.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

void EquipmentPageTest::cleanup()
{
    // The handler captures this and must not outlive the test that uses it.
    setPromptHandler({});
}

void EquipmentPageTest::freshBookListsTheDefaultCategories()
{
    EquipmentPage page(ctx_);
    // The first entry stands for all items and is no category, so a category's list row is one
    // higher than its place among the defaults.
    QCOMPARE(listTexts(page), (QStringList{QStringLiteral("全部"), QStringLiteral("压片机"), QStringLiteral("上料机"),
                                           QStringLiteral("模具"), QStringLiteral("其他")}));
    QCOMPARE(page.findChild<QListWidget*>()->currentRow(), 0);
}

void EquipmentPageTest::pricesShowInTheGlobalUnit_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("storedNull");
    // The value just below zero means no price: it is stored as NULL and shown as a dash, while
    // 0.0 is stored and shown as a real price. In 万元 the amount is divided by 10000, so 12500
    // shows as 1.25.
    QTest::newRow("empty marker") << -0.01 << QStringLiteral("元") << QStringLiteral("-") << true;
    QTest::newRow("zero is a price") << 0.0 << QStringLiteral("元") << QStringLiteral("0.00 元") << false;
    QTest::newRow("wan yuan") << 12500.0 << QStringLiteral("万元") << QStringLiteral("1.25 万元") << false;
}

void EquipmentPageTest::pricesShowInTheGlobalUnit()
{
    QFETCH(double, price);
    QFETCH(QString, unit);
    QFETCH(QString, shown);
    QFETCH(bool, storedNull);
    MoneyUnit::setGlobalUnit(*ctx_.settings, unit);
    EquipmentPage page(ctx_);
    // Queued before addItem, which does not return until the dialog is closed.
    answerItemDialog(QStringLiteral("压片机"), price, QString());
    page.addItem();
    auto* table = page.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), shown);
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT price FROM equipment_catalog")));
    QVERIFY(q.next());
    // Checks the column itself, since the dash in the table would not tell a NULL from a stored
    // marker value.
    QCOMPARE(q.value(0).isNull(), storedNull);
}

void EquipmentPageTest::deletingACategoryKeepsItsItems()
{
    EquipmentPage page(ctx_);
    auto* list = page.findChild<QListWidget*>();
    // Row 0 is the entry for all items and row 1 the first default, so row 2 is the second
    // default.
    list->setCurrentRow(2); // 上料机
    answerItemDialog(QStringLiteral("上料机 A"), 100, QString());
    page.addItem();
    auto* table = page.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("上料机"));

    // The handler answers the question with Yes, so the category is really deleted.
    page.removeCategory();
    QCOMPARE(prompts_.last().title, QStringLiteral("删除分类"));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(!listTexts(page).contains(QStringLiteral("上料机")));
    // The list has gone back to the entry for all items, so one row here means the item outlived
    // its category. Its category cell is now empty.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 4)->text(), QString());
}

void EquipmentPageTest::allNeedsAConcreteCategory()
{
    EquipmentPage page(ctx_);
    // A new page selects the entry for all items, which can be neither renamed nor removed. No
    // dialog answer is queued, so each call has to end in a prompt alone.
    page.renameCategory();
    QCOMPARE(prompts_.last().text, QStringLiteral("请先选择一个具体分类。"));
    page.removeCategory();
    QCOMPARE(prompts_.last().text, QStringLiteral("请先选择一个具体分类。"));
    // The table is empty after init, so no row can be selected and the prompt asks for a device
    // instead of a category.
    page.editSelectedItem();
    QCOMPARE(prompts_.last().text, QStringLiteral("请先选择一台设备。"));
}

void EquipmentPageTest::blankNameIsRefusedByTheStore()
{
    EquipmentPage page(ctx_);
    QStringList kept;
    onDialog(QStringLiteral("新增设备"), [&kept](QDialog* dialog) {
        // Two spaces rather than an empty text, so a name made only of blanks has to count as
        // missing too.
        dialog->findChild<QLineEdit*>(QStringLiteral("equipmentName"))->setText(QStringLiteral("  "));
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("equipmentPrice"))->setValue(10);
        // The note is found by position: it is the last of the dialog's typed lines.
        auto* note = test::typedLines(dialog).last();
        note->setText(QStringLiteral("备注已填"));
        pressOk(dialog);
        // Refused before closing: the dialog is open with what was typed.
        kept << QString::number(dialog->isVisible()) << note->text()
             << QString::number(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("equipmentPrice"))->value());
        // The refused dialog is still open, and addItem returns only when it closes.
        dialog->reject();
    });
    page.addItem();
    // The first entry is the visible flag as a number, and the price 10.0 prints as 10 without
    // decimals.
    QCOMPARE(kept, (QStringList{QStringLiteral("1"), QStringLiteral("备注已填"), QStringLiteral("10")}));
    QCOMPARE(prompts_.last().title, QStringLiteral("保存失败"));
    QCOMPARE(prompts_.last().text, QStringLiteral("设备名称不能为空"));
    QCOMPARE(page.findChild<QTableWidget*>()->rowCount(), 0);

    // Named after the warning, the same entry is saved with everything typed before it.
    onDialog(QStringLiteral("新增设备"), [](QDialog* dialog) {
        // The first OK is refused for the missing name. The second one, in the same dialog, must
        // save the note that was typed before the refusal.
        test::typedLines(dialog).last()->setText(QStringLiteral("备注已填"));
        pressOk(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("equipmentName"))->setText(QStringLiteral("压片机"));
        pressOk(dialog);
    });
    page.addItem();
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT name, note FROM equipment_catalog")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("压片机"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("备注已填"));
    // Exactly one row: neither the dialog cancelled above nor the refused OK may have stored an
    // item.
    QVERIFY(!q.next());
}

void EquipmentPageTest::shownOnTheRealWindow()
{
    MainWindow window(ctx_);
    window.show();
    window.navigateTo(QStringLiteral("equipment"));
    auto* page = window.findChild<EquipmentPage*>();
    QVERIFY(page && page->isVisible());
    QCOMPARE(listTexts(*page).first(), QStringLiteral("全部"));
    // The entry for all items and the four defaults.
    QCOMPARE(listTexts(*page).size(), 5);
}

// Returns 0 when the insert fails, which callers check before they go on. Otherwise the highest id
// belongs to the row just added, as nothing else writes to the table meanwhile.
qint64 EquipmentPageTest::addStoredItem(const QVariant& price, const QVariant& categoryId, const QString& note)
{
    const test::OtherConnection book(ctx_.paths.databasePath);
    // The timestamps lie far in the past, so a save that wrote created_at anew would show up when
    // the rows are compared.
    if (!book.exec(QStringLiteral("INSERT INTO equipment_catalog(category_id,name,model,unit,note,price,sort_index,"
                                  "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?)"),
                   {categoryId, QStringLiteral("压片机"), QStringLiteral("ZP-35"), QStringLiteral("套"), note, price, 7,
                    QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("2020-01-01 00:00:00")}))
        return 0;
    return book.scalar(QStringLiteral("SELECT MAX(id) FROM equipment_catalog")).toLongLong();
}

// OK is pressed even when inDialog changes nothing, because the tests are about what such a save
// writes. A failed check here returns from this helper only, and the calling test goes on.
void EquipmentPageTest::editInWindow(qint64 id, const std::function<void(QDialog*)>& inDialog)
{
    MainWindow window(ctx_);
    window.show();
    window.navigateTo(QStringLiteral("equipment"));
    auto* page = window.findChild<EquipmentPage*>();
    QVERIFY(page && page->isVisible());
    auto* table = page->findChild<QTableWidget*>();
    int row = -1;
    // Rows are matched by the id kept in the first column's user data, so the test does not depend
    // on how the table is sorted.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
            row = r;
    QVERIFY(row >= 0);
    table->selectRow(row);
    bool opened = false;
    onDialog(QStringLiteral("编辑设备"), [&](QDialog* dialog) {
        opened = true;
        inDialog(dialog);
        pressOk(dialog);
    });
    // The click returns after the dialog has closed, so the locals captured by reference above are
    // still alive when the step runs.
    test::childWithText<QPushButton>(page, QStringLiteral("编辑"))->click();
    // Without this flag, a button that opened no dialog would leave the row unchanged and look
    // like a correct save.
    QVERIFY(opened);
}

void EquipmentPageTest::unchangedItemStaysByteIdentical_data()
{
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<bool>("withCategory");
    QTest::addColumn<QString>("shownPrice");
    // These prices do not fit the box: 123456.785 shows as 123456.79, 2e12 is cut to the upper
    // limit, and -5 falls to the lowest value, which reads as empty. Saving what the box shows
    // would therefore alter the stored price.
    QTest::newRow("more digits than cents") << QVariant(123456.785) << true << QStringLiteral("123456.79");
    QTest::newRow("above the box") << QVariant(2e12) << true << QStringLiteral("1000000000000.00");
    QTest::newRow("negative") << QVariant(-5.0) << true << QStringLiteral("（空）");
    QTest::newRow("no price, no category") << QVariant() << false << QStringLiteral("（空）");
}

void EquipmentPageTest::unchangedItemStaysByteIdentical()
{
    QFETCH(QVariant, price);
    QFETCH(bool, withCategory);
    QFETCH(QString, shownPrice);
    const QList<EquipmentCategory> categories = ctx_.equipment->listCategories(); // the defaults are in
    // Index 1 is the second default, 上料机, because this list has no entry for all items.
    const QVariant category = withCategory ? QVariant(categories.at(1).id) : QVariant();
    // 800 characters, so a save that shortened a long note would be noticed.
    const qint64 id = addStoredItem(price, category, QStringLiteral("说明").repeated(400));
    QVERIFY(id > 0);
    const test::OtherConnection book(ctx_.paths.databasePath);
    // updated_at is left out of the comparison, so a save may refresh it. Every other column has
    // to match.
    const QStringList items = book.rows(QStringLiteral("equipment_catalog"), {QStringLiteral("updated_at")});
    const QStringList categoryRows = book.rows(QStringLiteral("equipment_categories"));
    QStringList seen;
    editInWindow(id, [&seen](QDialog* dialog) {
        seen << dialog->findChild<QDoubleSpinBox*>(QStringLiteral("equipmentPrice"))->text()
             << dialog->findChild<QComboBox*>(QStringLiteral("equipmentCategory"))->currentText();
    });
    // value() gives an empty text when the dialog never opened, so the comparison fails without
    // reading past the list.
    QCOMPARE(seen.value(0), shownPrice);
    QCOMPARE(seen.value(1), withCategory ? QStringLiteral("上料机") : QStringLiteral("（未分类）"));
    QCOMPARE(book.rows(QStringLiteral("equipment_catalog"), {QStringLiteral("updated_at")}), items);
    // Saving an item must not add, rename or reorder categories either.
    QCOMPARE(book.rows(QStringLiteral("equipment_categories")), categoryRows);
}

void EquipmentPageTest::oneChangeTouchesOnlyItsColumn_data()
{
    QTest::addColumn<QString>("change"); // price, name, category, note
    // The name of the edit and the column differ for the category, which is stored as an id.
    QTest::addColumn<QString>("column");
    QTest::newRow("price") << QStringLiteral("price") << QStringLiteral("price");
    QTest::newRow("name") << QStringLiteral("name") << QStringLiteral("name");
    QTest::newRow("category") << QStringLiteral("category") << QStringLiteral("category_id");
    QTest::newRow("note") << QStringLiteral("note") << QStringLiteral("note");
}

void EquipmentPageTest::oneChangeTouchesOnlyItsColumn()
{
    QFETCH(QString, change);
    QFETCH(QString, column);
    // The price has more digits than the box shows. A save that wrote the box's value while only
    // the name was edited would list price as a second changed column.
    const qint64 id = addStoredItem(123456.785, QVariant(ctx_.equipment->listCategories().at(1).id), QStringLiteral("说明"));
    QVERIFY(id > 0);
    const test::OtherConnection book(ctx_.paths.databasePath);
    const QStringList before = book.rows(QStringLiteral("equipment_catalog"), {QStringLiteral("updated_at")});
    editInWindow(id, [&change](QDialog* dialog) {
        if (change == QLatin1String("price")) {
            auto* price = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("equipmentPrice"));
            // Typed through the keyboard like a user's edit. Selecting everything first makes 99.5
            // replace the old price instead of being inserted into it.
            price->setFocus();
            price->selectAll();
            QTest::keyClicks(price, QStringLiteral("99.5"));
        } else if (change == QLatin1String("name")) {
            dialog->findChild<QLineEdit*>(QStringLiteral("equipmentName"))->setText(QStringLiteral("混合机"));
        } else if (change == QLatin1String("category")) {
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("equipmentCategory"));
            box->setCurrentIndex(box->findText(QStringLiteral("模具")));
        } else {
            test::typedLines(dialog).last()->setText(QStringLiteral("新说明"));
        }
    });
    // Exactly one differing column is allowed, so a further column written by mistake fails the
    // test as well.
    QCOMPARE(changedColumns(before, book.rows(QStringLiteral("equipment_catalog"), {QStringLiteral("updated_at")})),
             QStringList{column});
    QSqlQuery q(ctx_.db->handle());
    // init emptied the table, so the one row returned is the edited item. The left join would keep
    // it even without a category.
    QVERIFY(q.exec(QStringLiteral("SELECT e.price, e.name, e.note, c.name FROM equipment_catalog e "
                                  "LEFT JOIN equipment_categories c ON c.id = e.category_id")));
    QVERIFY(q.next());
    if (change == QLatin1String("price"))
        QCOMPARE(q.value(0).toDouble(), 99.5);
    else if (change == QLatin1String("name"))
        QCOMPARE(q.value(1).toString(), QStringLiteral("混合机"));
    else if (change == QLatin1String("category"))
        QCOMPARE(q.value(3).toString(), QStringLiteral("模具"));
    else
        QCOMPARE(q.value(2).toString(), QStringLiteral("新说明"));
}

TAVRIN_WIDGET_TEST_MAIN(EquipmentPageTest)
#include "tst_equipmentpage.moc"
