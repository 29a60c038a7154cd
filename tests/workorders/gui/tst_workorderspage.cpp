#include "WorkOrderPageTestSupport.h"

#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tavrin;
using namespace tavrin::test;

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

private:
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
    f_.page()->reload();
    combo()->setCurrentIndex(combo()->findData(QVariant::fromValue<qlonglong>(f_.order)));
    const qint64 id = f_.generate();
    QVERIFY(id > 0);
    QCOMPARE(f_.page()->selectedOrderId(), f_.order);
    {
        BookReader book(f_.bookFile());
        QCOMPARE(book.count(S("work_orders")), 1);
        QCOMPARE(book.count(S("mold_orders")), 1);
        QCOMPARE(book.value(S("SELECT sales_contract_no||'|'||plan_ship_date||'|'||feed_mode||'|'||has_prepress||'|'||"
                              "auxiliary_equip||'|'||keyslot_cut||'|'||items_json FROM work_orders"))
                     .toString(),
                 S("HT-001|2025-03-08|封闭式强迫加料|无|有|是|[]"));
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
    const qint64 bare = insertOrder(f_.ctx, f_.customer, {});
    QVERIFY(execSql(f_.ctx, S("PRAGMA foreign_keys = OFF")));
    const qint64 orphan = insertOrder(f_.ctx, 999999, {{S("contract_no"), S("HT-9")}});
    QVERIFY(execSql(f_.ctx, S("PRAGMA foreign_keys = ON")));
    f_.click("刷新");
    QCOMPARE(combo()->count(), 3);
    QCOMPARE(combo()->itemText(0), S("(无公司) · HT-9"));
    QCOMPARE(combo()->itemText(1), S("苏州精工机械有限公司 · #%1").arg(bare));
    QCOMPARE(combo()->itemText(2), S("苏州精工机械有限公司 · HT-001"));
    QCOMPARE(combo()->itemData(0).toLongLong(), orphan);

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
    f_.table()->clearSelection();
    PromptRecorder prompts;
    f_.click("编辑工作单");
    f_.click("编辑模具单");
    QCOMPARE(prompts.titles(), (QStringList{S("提示"), S("提示")}));
    QCOMPARE(prompts.records.at(1).text, S("请先选中工作单。"));
}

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
        table->setCurrentCell(1, 2);
        table->selectRow(1);
        remove->click();
        add->click();
        for (int r = 0; r < table->rowCount(); ++r)
            seen << table->item(r, 0)->text();
        table->item(0, 0)->setText(QString());
        table->setItem(0, 1, new QTableWidgetItem(S(" ZP-35 ")));
        table->setItem(1, 2, new QTableWidgetItem(S("2")));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click("编辑工作单");
    QCOMPARE(seen, (QStringList{S("1"), S("1"), S("1"), S("3"), S("3")}));
    BookReader book(f_.bookFile());
    QCOMPARE(book.value(S("SELECT items_json FROM work_orders WHERE id=?"), {id}).toString(),
             S("[{\"model_name\":\"ZP-35\",\"packing\":\"\",\"quantity\":\"\",\"remark\":\"\",\"seq\":\"1\",\"serial_no\":\"\","
               "\"voltage\":\"\"},{\"model_name\":\"\",\"packing\":\"\",\"quantity\":\"2\",\"remark\":\"\",\"seq\":\"3\","
               "\"serial_no\":\"\",\"voltage\":\"\"},{\"model_name\":\"\",\"packing\":\"\",\"quantity\":\"\",\"remark\":\"\","
               "\"seq\":\"3\",\"serial_no\":\"\",\"voltage\":\"\"}]"));
}

void WorkOrdersPageTest::workOrderEditorDefaultsAndDates()
{
    const qint64 id = f_.generate();
    QVERIFY(execSql(f_.ctx,
                    S("UPDATE work_orders SET feed_mode='',has_prepress='',auxiliary_equip='',keyslot_cut='',"
                      "task_date='2025-03-01 08:00:00',items_json='[{\"seq\":\"4\",\"qty\":2.50,\"model\":\"M\"}]' WHERE id=?"),
                    {id}));
    QStringList shown;
    onModal(S("编辑工作单"), [&shown](QDialog* dialog) {
        for (const char* label : {"加料模式", "预压", "辅机", "键槽切削", "任务日"})
            shown << formField<QLineEdit>(dialog, QString::fromUtf8(label))->text();
        auto* table = dialog->findChild<QTableWidget*>();
        shown << table->item(0, 0)->text() << table->item(0, 1)->text() << table->item(0, 2)->text();
        formField<QLineEdit>(dialog, S("预压"))->clear();
        formField<QPlainTextEdit>(dialog, S("注意事项"))->setPlainText(S("  （1）注意  "));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click("编辑工作单");
    QCOMPARE(shown, (QStringList{S("封闭式强迫加料"), S("无"), S("有"), S("是"), S("2025-03-01"), S("4"), S("M"), S("2.5")}));
    BookReader book(f_.bookFile());
    QCOMPARE(book.value(S("SELECT feed_mode||'|'||has_prepress||'|'||auxiliary_equip||'|'||keyslot_cut||'|'||task_date||'|'||"
                          "notes_text FROM work_orders WHERE id=?"),
                        {id})
                 .toString(),
             S("封闭式强迫加料||有|是|2025-03-01|（1）注意"));
}

void WorkOrdersPageTest::workOrderEditorKeyboard()
{
    const qint64 id = f_.generate();
    // Tab runs down the form; Esc cancels without writing.
    QStringList order;
    onModal(S("编辑工作单"), [&order](QDialog* dialog) {
        for (QWidget* w : tabChain(dialog)) {
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                order << edit->text();
            else if (qobject_cast<QTableWidget*>(w))
                order << S("<table>");
            else if (auto* b = qobject_cast<QPushButton*>(w))
                order << b->text();
        }
        formField<QLineEdit>(dialog, S("工作单号"))->setText(S("X-1"));
        QTest::keyClick(formField<QLineEdit>(dialog, S("工作单号")), Qt::Key_Escape);
    });
    f_.click("编辑工作单");
    const int table = order.indexOf(S("<table>"));
    QVERIFY(table > 0);
    QCOMPARE(order.indexOf(S("HT-001")), 0);
    QCOMPARE(order.indexOf(S("封闭式强迫加料")), 11);
    QCOMPARE(order.mid(table, 3), (QStringList{S("<table>"), S("添加行"), S("删除行")}));
    {
        BookReader book(f_.bookFile());
        QCOMPARE(book.value(S("SELECT sheet_no FROM work_orders WHERE id=?"), {id}).toString(), QString());
    }

    // Return in a line edit is OK.
    onModal(S("编辑工作单"), [](QDialog* dialog) {
        auto* sheet = formField<QLineEdit>(dialog, S("工作单号"));
        sheet->setFocus();
        sheet->setText(S("X-2"));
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
    QVERIFY(execSql(f_.ctx, S("UPDATE mold_orders SET material='',speed_mode='中速',cap_mode='圆帽',brand_name='  ',"
                              "factory_date='2025-02-01 09:00:00' WHERE order_id=?"),
                    {f_.order}));
    QVERIFY(f_.ctx.settings->setString(S("workorder_brand_short_v1"), S("  ")));
    QStringList shown;
    onModal(S("编辑模具单"), [&shown](QDialog* dialog) {
        for (const char* label : {"材料", "品牌", "出厂日", "交期"})
            shown << formField<QLineEdit>(dialog, QString::fromUtf8(label))->text();
        shown << formField<QComboBox>(dialog, S("速度"))->currentText()
              << formField<QComboBox>(dialog, S("帽型"))->currentText();
        childWithText<QCheckBox>(dialog, S("表面镀铬"))->setChecked(true);
        formField<QPlainTextEdit>(dialog, S("备注"))->setPlainText(S(" 加急 "));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    f_.click("编辑模具单");
    QCOMPARE(shown, (QStringList{S("S7/D2"), S("恒岳"), S("2025-02-01"), S("2025-03-08"), S("低速"), QString()}));
    BookReader book(f_.bookFile());
    QCOMPARE(book.value(S("SELECT material||'|'||speed_mode||'|'||cap_mode||'|'||brand_name||'|'||factory_date||'|'||"
                          "chrome_plated||has_tablet_drawing||'|'||remarks FROM mold_orders WHERE order_id=?"),
                        {f_.order})
                 .toString(),
             S("S7/D2|低速||恒岳|2025-02-01|11|加急"));
}

void WorkOrdersPageTest::moldOrderEditorTabOrder()
{
    f_.generate();
    QVERIFY(f_.ctx.settings->setString(S("workorder_brand_short_v1"), S(" 海川 ")));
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

TAVRIN_WIDGET_TEST_MAIN(WorkOrdersPageTest)
#include "tst_workorderspage.moc"
