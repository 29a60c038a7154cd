/*
 * Drives the work orders page as a user would, through its combo, buttons, table and modal
 * editors, and then reads the book to see what was written. Each test gets its state from the
 * fixture's start(), which supplies the order HT-001, and most tests call generate() first to get
 * a work order and a mould order. An editor blocks while it is open, so its steps are handed to
 * onModal() before the click that opens it. The round-trip tests put awkward values into the
 * tables with SQL, press OK in the editor and compare the cells: only what the user changed may
 * differ.
 */
#include "WorkOrderPageTestSupport.h"

#include "storage/Schema.h"
#include "support/OtherConnection.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The cells of `after` that are not in `before`, row by row ("column=type:value").
QStringList changedCells(const QStringList& before, const QStringList& after)
{
    // With "id=integer:1|sheet_no=text:" before and "id=integer:1|sheet_no=text:X-2" after, the
    // result is the one cell "sheet_no=text:X-2". A row that is only in `after` yields all its
    // cells.
    QStringList changed;
    for (int row = 0; row < std::max(before.size(), after.size()); ++row) {
        // value() gives an empty string past the end of the list, so the two lists may differ in
        // length.
        const QStringList old = before.value(row).split(QLatin1Char('|'));
        for (const QString& cell : after.value(row).split(QLatin1Char('|')))
            if (!old.contains(cell))
                changed << cell;
    }
    return changed;
}

// One user action in an editor: "line:标签=text", "text:标签=text" (plain-text edit),
// "combo:标签=item", "check:box text", "cell:row,column=text", "add" (添加行); empty: none.
void act(QDialog* dialog, const QString& action)
{
    if (action.isEmpty())
        return;
    // "cell:1,6=加急" gives the kind "cell", the target "1,6" and the text "加急". The text runs to
    // the end, so it may hold more colons or equals signs, and its outer spaces stay, which lets a
    // row test the trimming.
    const QString kind = action.section(QLatin1Char(':'), 0, 0);
    const QString rest = action.section(QLatin1Char(':'), 1);
    const QString target = rest.section(QLatin1Char('='), 0, 0);
    const QString text = rest.section(QLatin1Char('='), 1);
    if (kind == S("line")) {
        formField<QLineEdit>(dialog, target)->setText(text);
    } else if (kind == S("text")) {
        formField<QPlainTextEdit>(dialog, target)->setPlainText(text);
    } else if (kind == S("combo")) {
        auto* combo = formField<QComboBox>(dialog, target);
        // An item that is not in the list gives index -1, which clears the choice instead of
        // failing here; the comparison of the cells then shows it.
        combo->setCurrentIndex(combo->findText(text));
    } else if (kind == S("check")) {
        // The box is flipped, not set, so the result depends on the stored flag.
        childWithText<QCheckBox>(dialog, target)->toggle();
    } else if (kind == S("cell")) {
        auto* table = dialog->findChild<QTableWidget*>();
        const int row = target.section(QLatin1Char(','), 0, 0).toInt();
        const int column = target.section(QLatin1Char(','), 1, 1).toInt();
        // A cell nobody has filled may have no item yet. The table takes ownership of the new one.
        if (!table->item(row, column))
            table->setItem(row, column, new QTableWidgetItem);
        table->item(row, column)->setText(text);
    } else if (kind == S("add")) {
        childWithText<QPushButton>(dialog, S("添加行"))->click();
    }
}

// Three kinds of entry: one with the short keys "qty" and "model", one with a null and a number as
// quantity, and one that is no object at all. The odd spacing and the 2.50 would not survive if
// the array were parsed and written again, so they reveal a needless rewrite.
const QString kAwkwardItems = S(R"([ {"seq": 4, "qty": 2.50, "model": "M", "unit_price": 123456.78},
  {"model_name": "", "model": "X", "quantity": 1234567, "serial_no": null}, "junk" ])");

} // namespace

// Qt Test runs init() and cleanup() around each test function and also around each data row, so
// one row's changes to the book are not meant to reach the next.
class WorkOrdersPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void generateCreatesOnceAndSelects();
    void generateNeedsAnOrder();
    void comboTextsAndChoiceSurvivesReload();
    void editorsNeedASelection();
    void equipmentTableKeepsItsNumbers();
    void workOrderEditorDefaultsAndDates();
    void workOrderEditorKeyboard();
    void moldOrderEditorDefaults();
    void moldOrderEditorTabOrder();
    void workOrderRoundTrip_data();
    void workOrderRoundTrip();
    void moldOrderRoundTrip_data();
    void moldOrderRoundTrip();
    void olderBookKeepsItsNulls();

private:
    // Opens the editor through the page's button, does `action` and presses OK; returns the
    // rows of `table` before and after, with the update time left out when `withTime` is false.
    QPair<QStringList, QStringList> editAndCompare(const char* button, const QString& title, const QString& table,
                                                   const QString& action, bool withTime);
    // Looks the combo up on each call, so no pointer is kept from one test to the next.
    QComboBox* combo() const { return f_.page()->findChild<QComboBox*>(); }
    WorkOrdersPageFixture f_;
};

void WorkOrdersPageTest::initTestCase()
{
    QString error;
    QVERIFY2(f_.open(&error), qPrintable(error));
}

void WorkOrdersPageTest::init()
{
    // If this check fails, Qt Test skips the test function, so no test runs on a half-built page.
    QVERIFY(f_.start());
}

void WorkOrdersPageTest::cleanup()
{
    f_.stop();
}

void WorkOrdersPageTest::generateCreatesOnceAndSelects()
{
    // A newer order without work order stands first in the combo; choose HT-001.
    insertOrder(f_.ctx, f_.customer, {{S("contract_no"), S("HT-002")}});
    // The order was inserted behind the page's back, so the combo learns of it only through a
    // reload.
    f_.page()->reload();
    // Chosen by the id stored with the item, since HT-002 now stands at index 0.
    combo()->setCurrentIndex(combo()->findData(QVariant::fromValue<qlonglong>(f_.order)));
    const qint64 id = f_.generate();
    QVERIFY(id > 0);
    QCOMPARE(f_.page()->selectedOrderId(), f_.order);
    {
        BookReader book(f_.bookFile());
        QCOMPARE(book.count(S("work_orders")), 1);
        QCOMPARE(book.count(S("mold_orders")), 1);
        // In SQL, joining with a NULL gives NULL, so this comparison also proves that none of
        // these columns is NULL.
        QCOMPARE(book.value(S("SELECT sales_contract_no||'|'||plan_ship_date||'|'||feed_mode||'|'||has_prepress||'|'||"
                              "auxiliary_equip||'|'||keyslot_cut||'|'||items_json FROM work_orders"))
                     .toString(),
                 S("HT-001|2025-03-08|封闭式强迫加料|无|有|是|[]"));
        // The last two flags are joined without a bar: "10" means has_tablet_drawing is 1 and
        // has_sample_tablet is 0.
        QCOMPARE(book.value(S("SELECT mold_order_no||'|'||delivery_date||'|'||material||'|'||speed_mode||'|'||"
                              "has_tablet_drawing||has_sample_tablet FROM mold_orders WHERE order_id=?"),
                            {f_.order})
                     .toString(),
                 S("HT-001|2025-03-08|S7/D2|低速|10"));
    }
    QCOMPARE(f_.table()->rowCount(), 1);
    QStringList cells;
    for (int c = 0; c < 7; ++c)
        cells << f_.table()->item(0, c)->text();
    QCOMPARE(cells, (QStringList{S("苏州精工机械有限公司"), S("HT-001"), {}, {}, S("2025-03-08"), {}, S("有")}));

    // Nothing stays selected from the first run, yet the second must come back with the same id
    // and add no row to either table.
    f_.table()->clearSelection();
    QCOMPARE(f_.generate(), id);
    BookReader book(f_.bookFile());
    QCOMPARE(book.count(S("work_orders")), 1);
    QCOMPARE(book.count(S("mold_orders")), 1);
}

void WorkOrdersPageTest::generateNeedsAnOrder()
{
    QVERIFY(execSql(f_.ctx, S("DELETE FROM orders")));
    f_.page()->reload();
    QCOMPARE(combo()->count(), 0);
    // Must exist before the click, so that it catches the prompt.
    PromptRecorder prompts;
    f_.click("从订单生成");
    QCOMPARE(prompts.records.size(), 1);
    QCOMPARE(prompts.records.at(0).title, S("提示"));
    QCOMPARE(prompts.records.at(0).text, S("请先选择销售订单。"));
    BookReader book(f_.bookFile());
    QCOMPARE(book.count(S("work_orders")), 0);
}

void WorkOrdersPageTest::comboTextsAndChoiceSurvivesReload()
{
    // Without a contract number the combo falls back to "#" and the order's id.
    const qint64 bare = insertOrder(f_.ctx, f_.customer, {});
    // SQLite would refuse an order for the missing customer 999999 while foreign keys are
    // enforced. The setting belongs to the connection, so it is switched back on right after the
    // insert.
    QVERIFY(execSql(f_.ctx, S("PRAGMA foreign_keys = OFF")));
    const qint64 orphan = insertOrder(f_.ctx, 999999, {{S("contract_no"), S("HT-9")}});
    QVERIFY(execSql(f_.ctx, S("PRAGMA foreign_keys = ON")));
    f_.click("刷新");
    // The newest order comes first: the one without a customer, then the one without a number,
    // then HT-001.
    QCOMPARE(combo()->count(), 3);
    QCOMPARE(combo()->itemText(0), S("(无公司) · HT-9"));
    QCOMPARE(combo()->itemText(1), S("苏州精工机械有限公司 · #%1").arg(bare));
    QCOMPARE(combo()->itemText(2), S("苏州精工机械有限公司 · HT-001"));
    QCOMPARE(combo()->itemData(0).toLongLong(), orphan);

    // The last item is chosen on purpose: a reload that fell back to index 0 would otherwise pass
    // unnoticed.
    combo()->setCurrentIndex(2);
    f_.click("刷新");
    QCOMPARE(combo()->currentData().toLongLong(), f_.order);
    // The chosen order is gone: the newest one is shown.
    QVERIFY(execSql(f_.ctx, S("DELETE FROM orders WHERE id=?"), {f_.order}));
    f_.page()->reload();
    QCOMPARE(combo()->currentIndex(), 0);
}

void WorkOrdersPageTest::editorsNeedASelection()
{
    f_.generate();
    // generate() leaves the new work order selected, so the selection has to be cleared for the
    // prompts to appear.
    f_.table()->clearSelection();
    PromptRecorder prompts;
    f_.click("编辑工作单");
    f_.click("编辑模具单");
    QCOMPARE(prompts.titles(), (QStringList{S("提示"), S("提示")}));
    QCOMPARE(prompts.records.at(1).text, S("请先选中工作单。"));
}

// Follows the numbers of the rows. Two added rows make 1, 2, 3; removing the middle one leaves 1,
// 3; the next added row gets the row count plus one, again 3. So numbers are neither renewed on
// removal nor kept unique, and the user's numbering stays as it was.
void WorkOrdersPageTest::equipmentTableKeepsItsNumbers()
{
    const qint64 id = f_.generate();
    QStringList seen;
    onModal(S("编辑工作单"), [&seen](QDialog* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        auto* add = childWithText<QPushButton>(dialog, S("添加行"));
        auto* remove = childWithText<QPushButton>(dialog, S("删除行"));
        seen << QString::number(table->rowCount()) << table->item(0, 0)->text();
        add->click();
        add->click();
        // Makes the row both current and selected, so the removal hits it whichever of the two the
        // button goes by.
        table->setCurrentCell(1, 2);
        table->selectRow(1);
        remove->click();
        add->click();
        for (int r = 0; r < table->rowCount(); ++r)
            seen << table->item(r, 0)->text();
        // An emptied number is saved as "1", as the first entry below shows.
        table->item(0, 0)->setText(QString());
        // The outer spaces are there to be trimmed: the book gets "ZP-35".
        table->setItem(0, 1, new QTableWidgetItem(S(" ZP-35 ")));
        table->setItem(1, 2, new QTableWidgetItem(S("2")));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click("编辑工作单");
    QCOMPARE(seen, (QStringList{S("1"), S("1"), S("1"), S("3"), S("3")}));
    BookReader book(f_.bookFile());
    // The objects are compact JSON with their keys in alphabetical order, and all values are
    // strings. The third row, which holds nothing but its number, is saved as well.
    QCOMPARE(book.value(S("SELECT items_json FROM work_orders WHERE id=?"), {id}).toString(),
             S("[{\"model_name\":\"ZP-35\",\"packing\":\"\",\"quantity\":\"\",\"remark\":\"\",\"seq\":\"1\",\"serial_no\":\"\","
               "\"voltage\":\"\"},{\"model_name\":\"\",\"packing\":\"\",\"quantity\":\"2\",\"remark\":\"\",\"seq\":\"3\","
               "\"serial_no\":\"\",\"voltage\":\"\"},{\"model_name\":\"\",\"packing\":\"\",\"quantity\":\"\",\"remark\":\"\","
               "\"seq\":\"3\",\"serial_no\":\"\",\"voltage\":\"\"}]"));
}

void WorkOrdersPageTest::workOrderEditorDefaultsAndDates()
{
    const qint64 id = f_.generate();
    // Changes the row without reloading the page, so the editor has to show what is in the book
    // when it opens.
    QVERIFY(execSql(f_.ctx,
                    S("UPDATE work_orders SET feed_mode='',has_prepress='',auxiliary_equip='',keyslot_cut='',"
                      "task_date='2025-03-01 08:00:00',items_json='[{\"seq\":\"4\",\"qty\":2.50,\"model\":\"M\"}]' WHERE id=?"),
                    {id}));
    QStringList shown;
    onModal(S("编辑工作单"), [&shown](QDialog* dialog) {
        for (const char* label : {"加料模式", "预压", "辅机", "键槽切削", "任务日"})
            shown << formField<QLineEdit>(dialog, QString::fromUtf8(label))->text();
        // The entry's "model" and "qty" must appear in the model and quantity columns; the number
        // 2.50 reads as "2.5".
        auto* table = dialog->findChild<QTableWidget*>();
        shown << table->item(0, 0)->text() << table->item(0, 1)->text() << table->item(0, 2)->text();
        // Here the user clears a default that was only shown. The result is the empty text already
        // stored, so it counts as no change.
        formField<QLineEdit>(dialog, S("预压"))->clear();
        formField<QPlainTextEdit>(dialog, S("注意事项"))->setPlainText(S("  （1）注意  "));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click("编辑工作单");
    QCOMPARE(shown, (QStringList{S("封闭式强迫加料"), S("无"), S("有"), S("是"), S("2025-03-01"), S("4"), S("M"), S("2.5")}));
    // The shown defaults and the shortened date are only what the form shows: the stored texts
    // stay; 预压, cleared by the user, was empty already.
    BookReader book(f_.bookFile());
    // The four bars before the date stand for four columns that are still empty. The notes lose
    // their outer spaces because they were typed in this run.
    QCOMPARE(book.value(S("SELECT feed_mode||'|'||has_prepress||'|'||auxiliary_equip||'|'||keyslot_cut||'|'||task_date||'|'||"
                          "notes_text FROM work_orders WHERE id=?"),
                        {id})
                 .toString(),
             S("||||2025-03-01 08:00:00|（1）注意"));
}

void WorkOrdersPageTest::workOrderEditorKeyboard()
{
    const qint64 id = f_.generate();
    // Tab runs down the form; Esc cancels without writing.
    QStringList order;
    onModal(S("编辑工作单"), [&order](QDialog* dialog) {
        // Each line edit adds an entry even when it is empty, so the positions checked below count
        // the fields the Tab key passes.
        for (QWidget* w : tabChain(dialog)) {
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                order << edit->text();
            else if (qobject_cast<QTableWidget*>(w))
                order << S("<table>");
            else if (auto* b = qobject_cast<QPushButton*>(w))
                order << b->text();
        }
        formField<QLineEdit>(dialog, S("工作单号"))->setText(S("X-1"));
        // The text was changed just before, so Esc has something to throw away.
        QTest::keyClick(formField<QLineEdit>(dialog, S("工作单号")), Qt::Key_Escape);
    });
    f_.click("编辑工作单");
    const int table = order.indexOf(S("<table>"));
    QVERIFY(table > 0);
    QCOMPARE(order.indexOf(S("HT-001")), 0);
    // Counted from 0, so the feed mode is the twelfth stop. Adding or moving a field above it
    // changes this number.
    QCOMPARE(order.indexOf(S("封闭式强迫加料")), 11);
    QCOMPARE(order.mid(table, 3), (QStringList{S("<table>"), S("添加行"), S("删除行")}));
    {
        BookReader book(f_.bookFile());
        // A null and an empty QString compare equal, so both NULL and '' pass here.
        QCOMPARE(book.value(S("SELECT sheet_no FROM work_orders WHERE id=?"), {id}).toString(), QString());
    }

    // Return in a line edit is OK.
    onModal(S("编辑工作单"), [](QDialog* dialog) {
        auto* sheet = formField<QLineEdit>(dialog, S("工作单号"));
        sheet->setFocus();
        sheet->setText(S("X-2"));
        // The key goes to the line edit and has to be passed on to the dialog to act as OK.
        QTest::keyClick(sheet, Qt::Key_Return);
    });
    f_.click("编辑工作单");
    BookReader book(f_.bookFile());
    QCOMPARE(book.value(S("SELECT sheet_no FROM work_orders WHERE id=?"), {id}).toString(), S("X-2"));
    QCOMPARE(f_.table()->item(0, 2)->text(), S("X-2")); // the page reloaded
}

void WorkOrdersPageTest::moldOrderEditorDefaults()
{
    f_.generate();
    // 中速 and 圆帽 are not among the choices of the two combos, and the brand consists of spaces
    // only. The form therefore has to show something other than what is stored.
    QVERIFY(execSql(f_.ctx, S("UPDATE mold_orders SET material='',speed_mode='中速',cap_mode='圆帽',brand_name='  ',"
                              "factory_date='2025-02-01 09:00:00' WHERE order_id=?"),
                    {f_.order}));
    // With a blank setting as well, the brand field falls back to the built-in name.
    QVERIFY(f_.ctx.settings->setString(S("workorder_brand_short_v1"), S("  ")));
    QStringList shown;
    onModal(S("编辑模具单"), [&shown](QDialog* dialog) {
        for (const char* label : {"材料", "品牌", "出厂日", "交期"})
            shown << formField<QLineEdit>(dialog, QString::fromUtf8(label))->text();
        // The two combos treat an unknown text differently: the speed shows 低速, the cap shows
        // nothing.
        shown << formField<QComboBox>(dialog, S("速度"))->currentText()
              << formField<QComboBox>(dialog, S("帽型"))->currentText();
        childWithText<QCheckBox>(dialog, S("表面镀铬"))->setChecked(true);
        formField<QPlainTextEdit>(dialog, S("备注"))->setPlainText(S(" 加急 "));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click("编辑模具单");
    QCOMPARE(shown, (QStringList{S("S7/D2"), S("恒岳"), S("2025-02-01"), S("2025-03-08"), S("低速"), QString()}));
    // What the form showed in place of the stored texts is not stored; the two changes are.
    BookReader book(f_.bookFile());
    // "11" is the chrome flag just ticked and the drawing flag set when the order was generated.
    // The brand keeps its two spaces, so the name shown in its place was not saved.
    QCOMPARE(book.value(S("SELECT material||'|'||speed_mode||'|'||cap_mode||'|'||brand_name||'|'||factory_date||'|'||"
                          "chrome_plated||has_tablet_drawing||'|'||remarks FROM mold_orders WHERE order_id=?"),
                        {f_.order})
                 .toString(),
             S("|中速|圆帽|  |2025-02-01 09:00:00|11|加急"));
}

void WorkOrdersPageTest::moldOrderEditorTabOrder()
{
    f_.generate();
    // The outer spaces of the setting must not appear in the brand field.
    QVERIFY(f_.ctx.settings->setString(S("workorder_brand_short_v1"), S(" 海川 ")));
    // The work order remains without a mould order, so opening the editor has to make one.
    QVERIFY(execSql(f_.ctx, S("DELETE FROM mold_orders")));
    QStringList order;
    QString brand;
    onModal(S("编辑模具单"), [&order, &brand](QDialog* dialog) {
        brand = formField<QLineEdit>(dialog, S("品牌"))->text();
        for (QWidget* w : tabChain(dialog)) {
            if (auto* box = qobject_cast<QCheckBox*>(w))
                order << box->text();
            else if (qobject_cast<QPlainTextEdit*>(w))
                order << S("备注");
        }
        // Leaves without saving, so the brand the form showed must not be in the new row; the last
        // check below confirms that.
        dialog->reject();
    });
    f_.click("编辑模具单");
    QCOMPARE(brand, S("海川"));
    QCOMPARE(order, (QStringList{S("样片"), S("片型图"), S("样冲"), S("圆冲带键"), S("表面镀铬"), S("圆冲上下带键"), S("备注")}));
    // Cancelling still leaves the mould order the editor made.
    BookReader book(f_.bookFile());
    QCOMPARE(book.count(S("mold_orders")), 1);
    QCOMPARE(book.value(S("SELECT brand_name FROM mold_orders")).toString(), QString());
}

QPair<QStringList, QStringList> WorkOrdersPageTest::editAndCompare(const char* button, const QString& title,
                                                                  const QString& table, const QString& action,
                                                                  bool withTime)
{
    // When no change is expected the update time is compared too, so a save that merely touched
    // the row is found. After a real change the time may differ and would hide the result.
    const QStringList skip = withTime ? QStringList() : QStringList{S("updated_at")};
    // A selection made by generate() is kept. After a plain reload there may be none, and the
    // editor needs one.
    if (f_.page()->selectedWorkOrderId() == 0)
        f_.table()->selectRow(0);
    // Reads through a connection of its own, so it sees what has been committed to the file and
    // not what the page holds.
    OtherConnection other(f_.bookFile());
    const QStringList before = other.rows(table, skip);
    bool shown = false;
    onModal(title, [&shown, action](QDialog* dialog) {
        shown = true;
        act(dialog, action);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click(button);
    // QVERIFY leaves a function with a bare return, which does not fit one that returns a value,
    // so a warning is given instead.
    if (!shown)
        qWarning("the editor did not open");
    return {before, other.rows(table, skip)};
}

void WorkOrdersPageTest::workOrderRoundTrip_data()
{
    QTest::addColumn<QString>("stored"); // SET clause for the work order
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("changed");
    // Ends in a line break and two spaces, so trimming the long text on an untouched save would
    // show up as a change.
    const QString notes = S("第一条：先付款后发货。\n").repeated(200) + S("  ");
    // Each value would change if the form's text were simply written back: dates with a time,
    // outer spaces, empty fields that show a default, and a CR LF, which a plain-text edit returns
    // as a single line break.
    const QString awkward =
        S("task_date='2025-03-01 08:00:00',plan_ship_date='2025-03-08T14:00',actual_ship_date='',"
          "doc_date='2025/3/1 下午',sales_contract_no=' HT-001 ',sheet_no='%1',contact_person='张三  ',"
          "diameter='12.50',thickness='3.0',turret_speed='123456.78',feed_mode='',has_prepress='  无 ',"
          "auxiliary_equip='否',keyslot_cut='',material_name='片剂（含糖）',main_config=char(32,32)||'主机 ZP-35'||"
          "char(13,10)||' 双出料  ',notes_text=replace('%2','\n',char(10)),items_json='%3'")
            .arg(S("WO-").repeated(120), notes, kAwkwardItems);
    // The empty list does two jobs: no cell may differ, and the round trip also compares the
    // update time.
    QTest::newRow("unchanged") << awkward << QString() << QStringList();
    QTest::newRow("sheet number") << awkward << S("line:工作单号=WO-9") << QStringList{S("sheet_no=text:WO-9")};
    // The typed trailing space is dropped. The other awkward dates keep their times although the
    // row is written.
    QTest::newRow("a date typed") << awkward << S("line:计划发货=2025-04-01 ")
                                  << QStringList{S("plan_ship_date=text:2025-04-01")};
    // The stored feed mode is empty while the form shows a default; only a text the user types may
    // replace it.
    QTest::newRow("over a shown default") << awkward << S("line:加料模式= 强迫加料 ")
                                          << QStringList{S("feed_mode=text:强迫加料")};
    QTest::newRow("notes") << awkward << S("text:注意事项=新注意") << QStringList{S("notes_text=text:新注意")};
    // The edited entry gets all seven columns as strings: the quantity 1234567 becomes "1234567",
    // the null becomes "" and the missing number becomes "1". Its own key "model" stays. The
    // entries on either side keep their keys and types; only the spacing and the 2.50 change, as
    // the array is written anew.
    QTest::newRow("one equipment cell")
        << awkward << S("cell:1,6=加急")
        << QStringList{S(R"(items_json=text:[{"model":"M","qty":2.5,"seq":4,"unit_price":123456.78},)"
                         R"({"model":"X","model_name":"","packing":"","quantity":"1234567","remark":"加急","seq":"1",)"
                         R"("serial_no":"","voltage":""},"junk"])")};
    // No existing entry is edited, so the second keeps its null and its numeric quantity. The new
    // row gets "4" because three rows stand before it, "junk" among them.
    QTest::newRow("an added row")
        << awkward << S("add")
        << QStringList{S(R"(items_json=text:[{"model":"M","qty":2.5,"seq":4,"unit_price":123456.78},)"
                         R"({"model":"X","model_name":"","quantity":1234567,"serial_no":null},"junk",)"
                         R"({"model_name":"","packing":"","quantity":"","remark":"","seq":"4","serial_no":"","voltage":""}])")};
    // hex() turns 20000 zero bytes into 40000 digits, each replaced by one character. A line edit
    // holds 32767 by default, so writing the field back would cut the text.
    QTest::newRow("longer than a line edit holds, a line break in a line")
        << S("material_name=replace(hex(zeroblob(20000)),'0','料'),contact_person='张三'||char(10)||'李四'") << QString()
        << QStringList();
    // Now the row really is written, and the text the field could not hold must still come through
    // whole.
    QTest::newRow("a change beside the long text")
        << S("material_name=replace(hex(zeroblob(20000)),'0','料'),contact_person='张三'||char(10)||'李四'")
        << S("line:工作单号=WO-10") << QStringList{S("sheet_no=text:WO-10")};
    // Only two of these are arrays. The text must stay as it is in each case, down to the space in
    // "[ ]", when the user changes nothing.
    for (const char* items : {"[]", "", "not json", "{\"seq\": 1}", "[ ]"})
        QTest::newRow(qPrintable(S("items ") + QString::fromUtf8(items)))
            << S("items_json='%1',feed_mode='',main_config=' x '").arg(QString::fromUtf8(items)) << QString()
            << QStringList();
}

void WorkOrdersPageTest::workOrderRoundTrip()
{
    QFETCH(QString, stored);
    QFETCH(QString, action);
    QFETCH(QStringList, changed);
    const qint64 id = f_.generate();
    // Runs after generate(), because it needs the row, and before the editor opens, so that the
    // form loads these values.
    QVERIFY(execSql(f_.ctx, S("UPDATE work_orders SET %1 WHERE id=?").arg(stored), {id}));
    const auto [before, after] = editAndCompare("编辑工作单", S("编辑工作单"), S("work_orders"), action, changed.isEmpty());
    QCOMPARE(changedCells(before, after), changed);
}

void WorkOrdersPageTest::moldOrderRoundTrip_data()
{
    QTest::addColumn<QString>("stored"); // SET clause for the mould order
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("changed");
    // Includes texts the combos do not offer, a flag of 2, a blank brand and dates with a time. A
    // form that saved what it shows would alter each of them.
    const QString awkward =
        S("mold_order_no=' HT-001 ',brand_name='  ',factory_date='2025-02-01 09:00:00',"
          "delivery_date='2025-03-08T14:00:00',spec_qty='2.50 套',material='',speed_mode='中速',cap_mode='圆帽',"
          "remarks='  %1  ',has_sample_tablet=2,has_tablet_drawing=0,customer_unit='',sales_manager='%2',"
          "machine_model='ZP-35D'")
            .arg(S("备注很长。").repeated(300), S("王").repeated(500));
    QTest::newRow("unchanged") << awkward << QString() << QStringList();
    QTest::newRow("brand typed") << awkward << S("line:品牌=海川重工") << QStringList{S("brand_name=text:海川重工")};
    QTest::newRow("speed chosen") << awkward << S("combo:速度=高速") << QStringList{S("speed_mode=text:高速")};
    QTest::newRow("cap chosen") << awkward << S("combo:帽型=厚帽") << QStringList{S("cap_mode=text:厚帽")};
    QTest::newRow("a flag ticked") << awkward << S("check:表面镀铬") << QStringList{S("chrome_plated=integer:1")};
    // A stored 2 shows as ticked, so the toggle clears the box and 0 is written. The unchanged row
    // above requires the 2 to stay when nobody touches the box.
    QTest::newRow("the odd flag cleared") << awkward << S("check:样片") << QStringList{S("has_sample_tablet=integer:0")};
    QTest::newRow("remarks") << awkward << S("text:备注= 加急 ") << QStringList{S("remarks=text:加急")};
    // Values the combos do offer, as a counterpart to the awkward ones: these too must cause no
    // write.
    QTest::newRow("plain row") << S("speed_mode='高速',cap_mode='薄帽',material='Cr12MoV'") << QString() << QStringList();
}

void WorkOrdersPageTest::moldOrderRoundTrip()
{
    QFETCH(QString, stored);
    QFETCH(QString, action);
    QFETCH(QStringList, changed);
    f_.generate();
    // Gives the form a brand to show in place of the blank stored one, which makes a wrongly saved
    // default visible.
    QVERIFY(f_.ctx.settings->setString(S("workorder_brand_short_v1"), S("海川")));
    QVERIFY(execSql(f_.ctx, S("UPDATE mold_orders SET %1 WHERE order_id=?").arg(stored), {f_.order}));
    const auto [before, after] = editAndCompare("编辑模具单", S("编辑模具单"), S("mold_orders"), action, changed.isEmpty());
    QCOMPARE(changedCells(before, after), changed);
}

void WorkOrdersPageTest::olderBookKeepsItsNulls()
{
    // Tables of an older book: no NOT NULL, so NULLs and odd values are there to keep.
    QVERIFY(execSql(f_.ctx, S("DROP TABLE work_orders")));
    QVERIFY(execSql(f_.ctx, S("DROP TABLE mold_orders")));
    // Joined with " TEXT, " below, and the statement adds the last " TEXT", so each name becomes a
    // text column that allows NULL.
    QStringList workColumns{S("sales_contract_no"), S("customer_contract_no"), S("sheet_no"), S("task_date"),
                            S("plan_ship_date"), S("actual_ship_date"), S("contact_person"), S("doc_date"),
                            S("tablet_shape"), S("diameter"), S("thickness"), S("feed_mode"), S("turret_speed"),
                            S("punch_upper"), S("punch_lower"), S("die_middle"), S("material_name"),
                            S("has_prepress"), S("auxiliary_equip"), S("keyslot_cut"), S("main_config"),
                            S("items_json"), S("notes_text"), S("file_docx_path"), S("file_pdf_path"),
                            S("created_at"), S("updated_at")};
    QVERIFY(execSql(f_.ctx, S("CREATE TABLE work_orders (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER UNIQUE, "
                              "customer_id INTEGER, %1 TEXT)")
                                .arg(workColumns.join(S(" TEXT, ")))));
    QVERIFY(execSql(f_.ctx, S("CREATE TABLE mold_orders (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER UNIQUE, "
                              "customer_id INTEGER, mold_order_no TEXT, customer_unit TEXT, sales_manager TEXT, "
                              "machine_model TEXT, brand_name TEXT, factory_date TEXT, spec_qty TEXT, "
                              "has_sample_tablet INTEGER, has_tablet_drawing INTEGER, has_sample_punch INTEGER, "
                              "round_punch_keyed INTEGER, chrome_plated INTEGER, round_punch_ul_keyed INTEGER, "
                              "material TEXT, speed_mode TEXT, delivery_date TEXT, cap_mode TEXT, remarks TEXT, "
                              "file_xlsx_path TEXT, file_pdf_path TEXT, created_at TEXT, updated_at TEXT)")));
    QVERIFY(execSql(f_.ctx, S("INSERT INTO work_orders(order_id, customer_id, sales_contract_no, task_date) "
                              "VALUES(?, ?, 'HT-001', '2025-03-01 08:00')"),
                    {f_.order, f_.customer}));
    // SQLite keeps a text it cannot turn into a number even in an INTEGER column, so 'yes' is
    // stored as it stands. The columns not named here become NULL.
    QVERIFY(execSql(f_.ctx, S("INSERT INTO mold_orders(order_id, customer_id, mold_order_no, has_sample_punch) "
                              "VALUES(?, ?, 'HT-001', 'yes')"),
                    {f_.order, f_.customer}));
    // The rows came in by SQL, so the page must load them before editAndCompare() can select the
    // first one.
    f_.page()->reload();

    auto [before, after] = editAndCompare("编辑工作单", S("编辑工作单"), S("work_orders"), QString(), true);
    // Compares the full rows and not changedCells(), so a cell that went missing would count as
    // well.
    QCOMPARE(after, before);
    // Makes sure the NULL was really there before the edit; without it the comparison above would
    // prove little.
    QVERIFY(before.value(0).contains(S("notes_text=null:")));
    // std::tie() assigns the new pair to the same two names, which is why they were declared
    // without const.
    std::tie(before, after) = editAndCompare("编辑工作单", S("编辑工作单"), S("work_orders"), S("line:联系人=李四"), false);
    QCOMPARE(changedCells(before, after), QStringList{S("contact_person=text:李四")});

    std::tie(before, after) = editAndCompare("编辑模具单", S("编辑模具单"), S("mold_orders"), QString(), true);
    QCOMPARE(after, before);
    // A NULL flag shows as unticked, so the toggle ticks it and writes 1. The other NULL flags and
    // the 'yes' must stay as they are.
    std::tie(before, after) = editAndCompare("编辑模具单", S("编辑模具单"), S("mold_orders"), S("check:样片"), false);
    QCOMPARE(changedCells(before, after), QStringList{S("has_sample_tablet=integer:1")});

    // Back to the tables of a new book for the tests after this one.
    QVERIFY(execSql(f_.ctx, S("DROP TABLE work_orders")));
    QVERIFY(execSql(f_.ctx, S("DROP TABLE mold_orders")));
    QString error;
    // Creates the two tables again after they were dropped; the order is needed because the old
    // definitions would otherwise still be in place.
    QVERIFY2(ensureSchema(f_.ctx.db->handle(), &error), qPrintable(error));
}

TAVRIN_WIDGET_TEST_MAIN(WorkOrdersPageTest)
#include "tst_workorderspage.moc"
