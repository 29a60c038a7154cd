/*
 * Drives the payment list dialog and the equipment list dialog through their own widgets and then
 * reads back what entries() and lines() return. The recurring theme is that a row nobody edited
 * comes back exactly as it went in, even where the table shows it rounded or shortened, while a
 * typed text is trimmed, converted and given defaults. One application context is opened for the
 * whole run and the order book is reset before each test. A nested modal dialog is served by a
 * handler registered with onModal() before the click that opens it, because the test inspects the
 * result right after that click returns.
 */
#include "OrderGuiTestSupport.h"

#include "orders/gui/OrderEquipmentDialog.h"
#include "orders/gui/PaymentEntriesDialog.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The captions are written as UTF-8 literals, so they are converted with fromUtf8() before the
// search; Latin-1 decoding would garble the Chinese text and find nothing.
QPushButton* button(QWidget* host, const char* text)
{
    return childWithText<QPushButton>(host, QString::fromUtf8(text));
}

// Clicks the real OK button instead of calling accept(), so a dialog that refuses its input stays
// open. Callers therefore check result(), isVisible() or the returned data afterwards.
void pressOk(QDialog* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// Gives one text per column, whatever the row holds: a cell without an item counts as an empty
// string, so the list length still matches the expected list and a missing item compares equal to
// an empty one.
QStringList rowTexts(QTableWidget* table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

} // namespace

// Lets addColumn() and QFETCH carry a whole list of entries as one cell of a test data table,
// which stores its values by meta type.
Q_DECLARE_METATYPE(QList<tavrin::PaymentEntry>)

class OrderDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void paymentAmounts_data();
    void paymentAmounts();
    void paymentRowsKeepTypedTexts();
    void paymentEntriesKeepWhatWasNotEdited_data();
    void paymentEntriesKeepWhatWasNotEdited();
    void returnEndsTheCellThenPressesOk();
    void paymentCancelKeepsTheList();
    void equipmentCatalogueChoice();
    void equipmentLineNeedsNameOrModel();
    void equipmentEditAndRemove();
    void equipmentLostCatalogueItemKeepsTheLink();
    void equipmentLineKeepsWhatWasNotEdited_data();
    void equipmentLineKeepsWhatWasNotEdited();
    void keysFollowTheLayout();

private:
    // Opened once and shared by the tests. The equipment dialog needs it to reach the catalogue;
    // the payment dialog works purely from the list and the unit passed to it.
    AppContext ctx_;
};

// When this check fails, QTest runs none of the test functions, so the tests can count on an open
// context.
void OrderDialogsTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

// QTest calls this before every test function and again before every data row, so catalogue items
// or orders added by one case must not be expected in the next.
void OrderDialogsTest::init()
{
    QVERIFY(resetOrderBook(ctx_));
}

// Entries are held in yuan whatever unit the dialog shows: 2.5 typed in 万元 is 2.5 × 10000 = 25000.
// Blanks around the number and a thousands separator are accepted. Zero, a negative number, an
// empty cell and a text that is no number share one outcome, a dropped row.
void OrderDialogsTest::paymentAmounts_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored"); // 0: the row is dropped
    QTest::newRow("wan") << S("万元") << S("2.5") << 25000.0;
    QTest::newRow("yuan") << S("元") << S(" 300.5 ") << 300.5;
    QTest::newRow("thousands separator") << S("元") << S("1,000") << 1000.0;
    QTest::newRow("zero") << S("元") << S("0") << 0.0;
    QTest::newRow("negative") << S("元") << S("-20") << 0.0;
    QTest::newRow("empty") << S("元") << S("") << 0.0;
    QTest::newRow("not a number") << S("元") << S("abc") << 0.0;
}

// Adds one row to an empty list, types only the amount and accepts. An unusable amount does not
// block OK; it shows in entries() being empty.
void OrderDialogsTest::paymentAmounts()
{
    QFETCH(QString, unit);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    PaymentEntriesDialog dialog({}, unit);
    dialog.show();
    button(&dialog, "添加")->click();
    auto* table = dialog.findChild<QTableWidget*>();
    // A new row starts with 0.00, today's date and the note 收款. The last two are compared again
    // after OK, since they must survive without being touched.
    QCOMPARE(rowTexts(table, 0), (QStringList{S("0.00"), todayText(), S("收款")}));
    table->item(0, 0)->setText(typed);
    pressOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<PaymentEntry> entries = dialog.entries();
    // Leaving here also keeps the checks below from calling first() on an empty list.
    if (stored == 0) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().amount, stored);
    QCOMPARE(entries.first().date, todayText());
    QCOMPARE(entries.first().note, S("收款"));
}

// Follows typed but not yet accepted texts through adding and removing rows, which must not redraw
// the other rows from the stored entries.
void OrderDialogsTest::paymentRowsKeepTypedTexts()
{
    // 50000 yuan appears as 5.00 in 万元, and the first date appears without its time of day. The
    // stored values behind both are richer than the cells.
    PaymentEntriesDialog dialog({{50000, S("2024-03-07 10:00:00"), S("首付")}, {10000, S("2024-04-01"), S("二期")}},
                                S("万元"));
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>();
    QCOMPARE(rowTexts(table, 0), (QStringList{S("5.00"), S("2024-03-07"), S("首付")}));
    // Typed without decimals on purpose: if adding a row refilled the table, the cell would go
    // back to 5.00 or be reformatted as 6.00.
    table->item(0, 0)->setText(S("6"));
    button(&dialog, "添加")->click();
    QCOMPARE(table->item(0, 0)->text(), S("6"));
    // 删除 works on the current row, so row 1, the 二期 entry, goes. Two rows plus one added minus one
    // removed leaves two.
    table->setCurrentCell(1, 0);
    button(&dialog, "删除")->click();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(rowTexts(table, 0), (QStringList{S("6"), S("2024-03-07"), S("首付")}));
    pressOk(&dialog);
    // The added row stayed at 0.00 and is dropped; the date was not typed over and keeps its
    // time of day.
    QCOMPARE(dialog.entries().size(), 1);
    // The typed 6 is read in the dialog's unit: 6 × 10000 = 60000 yuan.
    QCOMPARE(dialog.entries().first().amount, 60000.0);
    QCOMPARE(dialog.entries().first().date, S("2024-03-07 10:00:00"));
}

// Each expected list differs from the input only by what the case changes. The three entries are
// chosen so that writing back the shown text would be noticed at once.
void OrderDialogsTest::paymentEntriesKeepWhatWasNotEdited_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("change"); // none, amount, date, note, remove, add
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<PaymentEntry>>("expected");
    // In 万元 this shows as 1.23, which read back would be 12300 instead of 12345. The time of day
    // and the blanks around the note are also at risk.
    const PaymentEntry first{12345, S("2024-03-07 10:00:00"), S(" 首付 ")};
    // Shows as 0.00 in each of the three units used here. It must still be kept, unlike an added
    // row left at 0.00, so dropping depends on more than the shown text. Its empty date must stay
    // empty.
    const PaymentEntry small{0.004, S(""), S("零头")};
    const PaymentEntry last{123456.78, S("2024-05-01"), S("尾款")};
    const QList<PaymentEntry> all{first, small, last};
    QTest::newRow("unchanged, 万元") << S("万元") << S("none") << QString() << all;
    // In 亿元 the three amounts all show as 0.00, since even 123456.78 is just 0.0012 of that unit.
    // Nothing was edited, so none may be lost.
    QTest::newRow("unchanged, 亿元") << S("亿元") << S("none") << QString() << all;
    QTest::newRow("unchanged, 元") << S("元") << S("none") << QString() << all;
    // 2 × 10000 = 20000 replaces the first amount, while its time of day and the blanks in its
    // note stay.
    QTest::newRow("amount typed") << S("万元") << S("amount") << S("2")
                                  << QList<PaymentEntry>{{20000, first.date, first.note}, small, last};
    // A typed date is trimmed and replaces the stored text whole; the old time of day is not
    // carried over to the new day.
    QTest::newRow("date typed") << S("万元") << S("date") << S(" 2024-03-08 ")
                                << QList<PaymentEntry>{{first.amount, S("2024-03-08"), first.note}, small, last};
    // Trimming applies to what was typed. The untouched note of the same entry keeps its blanks in
    // the other cases.
    QTest::newRow("note typed") << S("万元") << S("note") << S(" 首付款 ")
                                << QList<PaymentEntry>{{first.amount, first.date, S("首付款")}, small, last};
    // The middle entry goes, so the last one moves up a row. Its unrounded amount must move with
    // it; a lookup by the old row number would give it the values of the removed entry.
    QTest::newRow("other row removed") << S("万元") << S("remove") << QString() << QList<PaymentEntry>{first, last};
    // 0.5 in 亿元 is 0.5 × 100000000 = 50000000 yuan. The added row comes last and takes the default
    // date and note.
    QTest::newRow("row added") << S("亿元") << S("add") << S("0.5")
                               << QList<PaymentEntry>{first, small, last, {50000000, todayText(), S("收款")}};
}

// Applies one named change, or none, to a fixed list of three entries and compares the complete
// result, so damage to a row next to the edited one fails as well.
void OrderDialogsTest::paymentEntriesKeepWhatWasNotEdited()
{
    QFETCH(QString, unit);
    QFETCH(QString, change);
    QFETCH(QString, typed);
    QFETCH(QList<PaymentEntry>, expected);
    // These entries repeat first, small and last from the data function; the two places have to be
    // changed together.
    PaymentEntriesDialog dialog({{12345, S("2024-03-07 10:00:00"), S(" 首付 ")}, {0.004, S(""), S("零头")},
                                 {123456.78, S("2024-05-01"), S("尾款")}},
                                unit);
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>();
    if (change == QLatin1String("amount"))
        table->item(0, 0)->setText(typed);
    else if (change == QLatin1String("date"))
        table->item(0, 1)->setText(typed);
    else if (change == QLatin1String("note"))
        table->item(0, 2)->setText(typed);
    if (change == QLatin1String("remove")) {
        // Row 1 is the entry of 0.004 yuan, the one the expected list leaves out.
        table->setCurrentCell(1, 0);
        button(&dialog, "删除")->click();
    } else if (change == QLatin1String("add")) {
        button(&dialog, "添加")->click();
        // The new row is appended after the three existing ones, hence index 3.
        table->item(3, 0)->setText(typed);
    }
    pressOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<PaymentEntry> entries = dialog.entries();
    // QCOMPARE leaves the function on a mismatch, so the loop below can index both lists by the
    // same number.
    QCOMPARE(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        // QCOMPARE on two doubles accepts a tiny relative difference. Seventeen significant digits
        // tell any two doubles apart, so comparing the texts demands the very same value.
        QCOMPARE(QString::number(entries.at(i).amount, 'g', 17), QString::number(expected.at(i).amount, 'g', 17));
        QCOMPARE(entries.at(i).date, expected.at(i).date);
        QCOMPARE(entries.at(i).note, expected.at(i).note);
    }
}

// Return has two meanings here: inside a cell it commits the text, and on the table it triggers
// the default button. One key press must not do both, or a user would close the dialog while still
// typing.
void OrderDialogsTest::returnEndsTheCellThenPressesOk()
{
    PaymentEntriesDialog dialog({}, S("元"));
    dialog.show();
    // Keyboard focus is dependable only in an active window, so the test waits for that before it
    // opens a cell editor.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    button(&dialog, "添加")->click();
    auto* table = dialog.findChild<QTableWidget*>();
    table->setCurrentCell(0, 0);
    table->editItem(table->item(0, 0));
    // While a cell is being edited, the view returns the open editor as the widget of that index.
    // A null result here means editing did not start.
    auto* cellEditor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
    QVERIFY(cellEditor);
    // With everything selected the typed digits replace the 0.00 instead of being inserted into
    // it.
    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, S("880"));
    // The first Return ends the cell's editing, the next one is OK's.
    QTest::keyClick(cellEditor, Qt::Key_Return);
    // The item delegate may commit through the event loop after the key event has returned, so the
    // cell is polled instead of read once.
    QTRY_COMPARE(table->item(0, 0)->text(), S("880"));
    QVERIFY(dialog.isVisible());
    // Sent to the table, not to the closed editor, so that the key travels up to the dialog and
    // its default button.
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.entries().size(), 1);
    QCOMPARE(dialog.entries().first().amount, 880.0);
}

// Row removal touches the table at once, but entries() must follow it only on OK. After reject()
// the original single entry is still returned although the table is empty.
void OrderDialogsTest::paymentCancelKeepsTheList()
{
    PaymentEntriesDialog dialog({{100, S("2024-03-07"), S("a")}}, S("元"));
    dialog.show();
    button(&dialog, "删除")->click(); // no current row: nothing happens
    auto* table = dialog.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    table->setCurrentCell(0, 0);
    button(&dialog, "删除")->click();
    QCOMPARE(table->rowCount(), 0);
    dialog.reject();
    QCOMPARE(dialog.entries().size(), 1);
}

// Covers what choosing a catalogue item overwrites and what it spares: the name is replaced even
// if typed, the quantity stays, and the unit is filled in only when blank.
void OrderDialogsTest::equipmentCatalogueChoice()
{
    QVERIFY(execSql(ctx_, S("INSERT INTO equipment_catalog(name, model, unit) VALUES('混合机', 'HM-2', '套')")));
    OrderEquipmentDialog dialog(ctx_, {});
    dialog.show();
    QStringList seen;
    // The handler collects texts instead of comparing them, because a failing QCOMPARE inside a
    // lambda leaves just the lambda. The comparison happens once the dialogs are done.
    onModal(S("订单设备行"), [&seen](QDialog* line) {
        auto* choice = formField<QComboBox>(line, S("从设备库选"));
        seen << choice->currentText() << formField<QLineEdit>(line, S("数量"))->text()
             << formField<QLineEdit>(line, S("单位"))->text();
        formField<QLineEdit>(line, S("名称*"))->setText(S("手写名"));
        formField<QLineEdit>(line, S("数量"))->setText(S("3"));
        // Index 0 is the manual entry, so index 1 is the item inserted above.
        choice->setCurrentIndex(1);
        // The unit was not blank: it stays.
        seen << formField<QLineEdit>(line, S("名称*"))->text() << formField<QLineEdit>(line, S("单位"))->text();
        // The choice has to go to 0 and back, because a combo box sends no change signal when the
        // index it already has is set again. With the unit now blank, the item's 套 gets in.
        formField<QLineEdit>(line, S("单位"))->clear();
        choice->setCurrentIndex(0);
        choice->setCurrentIndex(1);
        seen << formField<QLineEdit>(line, S("单位"))->text() << formField<QLineEdit>(line, S("数量"))->text();
        pressOk(line);
    });
    button(&dialog, "从设备库添加")->click();
    // The first three texts are the untouched form, the next two follow the first choice with the
    // unit still 台, and the last two follow the second choice with the unit filled and the
    // quantity still 3.
    QCOMPARE(seen, (QStringList{S("（手动填写）"), S("1"), S("台"), S("混合机"), S("台"), S("套"), S("3")}));
    auto* table = dialog.findChild<QTableWidget*>();
    QCOMPARE(rowTexts(table, 0), (QStringList{S("混合机"), S("HM-2"), S("3"), S("套")}));
    QVERIFY(dialog.lines().first().equipmentId.has_value());
}

// A line needs a name or a model, and a refusal must not cost the user what was already typed.
void OrderDialogsTest::equipmentLineNeedsNameOrModel()
{
    OrderEquipmentDialog dialog(ctx_, {});
    dialog.show();
    PromptRecorder prompts;
    QStringList kept;
    onModal(S("订单设备行"), [&kept](QDialog* line) {
        // Two blanks are not a name: the text is judged after trimming.
        formField<QLineEdit>(line, S("名称*"))->setText(S("  "));
        formField<QLineEdit>(line, S("数量"))->setText(S("4"));
        formField<QLineEdit>(line, S("单位"))->setText(S("套"));
        pressOk(line);
        // Refused before closing: the line dialog is still open with what was typed.
        kept << QString::number(line->isVisible()) << formField<QLineEdit>(line, S("数量"))->text()
             << formField<QLineEdit>(line, S("单位"))->text();
        // The refused OK left the line dialog open, so it has to be closed here; otherwise the
        // click on 手填一行 would not return.
        line->reject();
    });
    button(&dialog, "手填一行")->click();
    QCOMPARE(prompts.titles(), QStringList{S("提示")});
    QCOMPARE(prompts.records.first().text, S("请填写设备名称。"));
    QCOMPARE(kept, (QStringList{S("1"), S("4"), S("套")}));
    QVERIFY(dialog.lines().isEmpty());

    // Named after the warning, the same line goes in with everything typed before it.
    onModal(S("订单设备行"), [](QDialog* line) {
        formField<QLineEdit>(line, S("数量"))->setText(S("4"));
        pressOk(line);
        QVERIFY(line->isVisible());
        formField<QLineEdit>(line, S("名称*"))->setText(S("混合机"));
        pressOk(line);
    });
    button(&dialog, "手填一行")->click();
    QCOMPARE(dialog.lines().size(), 1);
    QCOMPARE(dialog.lines().first().name, S("混合机"));
    QCOMPARE(dialog.lines().first().quantity, S("4"));

    // A model alone is enough; blank quantity and unit get their defaults.
    onModal(S("订单设备行"), [](QDialog* line) {
        formField<QLineEdit>(line, S("型号"))->setText(S("X-1"));
        formField<QLineEdit>(line, S("数量"))->clear();
        formField<QLineEdit>(line, S("单位"))->clear();
        pressOk(line);
    });
    button(&dialog, "手填一行")->click();
    QCOMPARE(dialog.lines().size(), 2);
    // The second row shows an empty name and the defaults 1 and 台 for the two cleared fields.
    QCOMPARE(rowTexts(dialog.findChild<QTableWidget*>(), 1), (QStringList{S(""), S("X-1"), S("1"), S("台")}));
}

// Without a selected row, 编辑 asks for one while 删除 does nothing silently. With a selection both
// must act on that row and on no other.
void OrderDialogsTest::equipmentEditAndRemove()
{
    OrderEquipmentLine a;
    a.name = S("甲");
    OrderEquipmentLine b;
    b.name = S("乙");
    OrderEquipmentDialog dialog(ctx_, {a, b});
    dialog.show();
    PromptRecorder prompts;
    button(&dialog, "编辑")->click();
    QCOMPARE(prompts.records.size(), 1);
    QCOMPARE(prompts.records.first().text, S("请先选择一行。"));
    button(&dialog, "删除")->click(); // no selection: nothing, no message
    QCOMPARE(dialog.lines().size(), 2);
    // Still the one message from 编辑, which proves that 删除 added none.
    QCOMPARE(prompts.records.size(), 1);

    auto* table = dialog.findChild<QTableWidget*>();
    table->selectRow(1);
    onModal(S("订单设备行"), [](QDialog* line) {
        formField<QLineEdit>(line, S("名称*"))->setText(S("乙改"));
        pressOk(line);
    });
    button(&dialog, "编辑")->click();
    QCOMPARE(dialog.lines().at(1).name, S("乙改"));
    // Removing the first line must leave the edited second one, which would fail if the edit had
    // gone to the wrong row.
    table->selectRow(0);
    button(&dialog, "删除")->click();
    QCOMPARE(dialog.lines().size(), 1);
    QCOMPARE(dialog.lines().first().name, S("乙改"));
    pressOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// A line may carry the id of an item the catalogue no longer offers. Opening and accepting it must
// not clear that link; picking an existing item must replace it.
void OrderDialogsTest::equipmentLostCatalogueItemKeepsTheLink()
{
    // Gives the list a real item, so the fallback to the manual entry is a decision about the
    // unknown id and not the result of an empty catalogue.
    QVERIFY(execSql(ctx_, S("INSERT INTO equipment_catalog(name, model, unit) VALUES('混合机', 'HM-2', '套')")));
    OrderEquipmentLine linked;
    linked.name = S("旧设备");
    linked.model = S("OLD");
    linked.equipmentId = 987654;
    OrderEquipmentDialog dialog(ctx_, {linked});
    dialog.show();
    dialog.findChild<QTableWidget*>()->selectRow(0);
    QString shown;
    onModal(S("订单设备行"), [&shown](QDialog* line) {
        shown = formField<QComboBox>(line, S("从设备库选"))->currentText();
        pressOk(line);
    });
    button(&dialog, "编辑")->click();
    QCOMPARE(shown, S("（手动填写）"));
    // Nothing was chosen: the line keeps what it holds.
    QCOMPARE(dialog.lines().first().name, S("旧设备"));
    QCOMPARE(dialog.lines().first().equipmentId, std::optional<qint64>(987654));

    // Choosing an item links the line to it.
    dialog.findChild<QTableWidget*>()->selectRow(0);
    // The item is looked up by its shown text, name and model joined by a blank, which keeps the
    // test independent of its position in the list.
    onModal(S("订单设备行"), [](QDialog* line) {
        auto* choice = formField<QComboBox>(line, S("从设备库选"));
        choice->setCurrentIndex(choice->findText(S("混合机 HM-2")));
        pressOk(line);
    });
    button(&dialog, "编辑")->click();
    QCOMPARE(dialog.lines().first().name, S("混合机"));
    QVERIFY(dialog.lines().first().equipmentId.has_value());
    QVERIFY(*dialog.lines().first().equipmentId != 987654);
}

// Compares the treatment of old and typed values. The stored blanks and the empty quantity stay
// when their field is not touched, even though a new line would get 1 as quantity.
void OrderDialogsTest::equipmentLineKeepsWhatWasNotEdited_data()
{
    QTest::addColumn<QString>("field"); // a row label, or empty for no change
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected"); // name, model, quantity, unit, link
    QTest::newRow("unchanged") << QString() << QString()
                               << QStringList{S(" 压片机 "), S("ZP-35 "), S(""), S(" 台"), S("987654")};
    // The typed name loses its blanks, while the model and the unit keep theirs because nobody
    // edited them.
    QTest::newRow("name typed") << S("名称*") << S(" 混合机 ")
                                << QStringList{S("混合机"), S("ZP-35 "), S(""), S(" 台"), S("987654")};
    QTest::newRow("quantity typed") << S("数量") << S("3")
                                    << QStringList{S(" 压片机 "), S("ZP-35 "), S("3"), S(" 台"), S("987654")};
    // Clearing is an edit, so the blank unit gets the default 台. The quantity in the same line is
    // just as blank but was not edited and stays blank.
    QTest::newRow("unit cleared") << S("单位") << S("")
                                  << QStringList{S(" 压片机 "), S("ZP-35 "), S(""), S("台"), S("987654")};
}

void OrderDialogsTest::equipmentLineKeepsWhatWasNotEdited()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    // A line as an older order may hold it: blanks around its texts, no quantity, a lost link.
    OrderEquipmentLine stored;
    stored.name = S(" 压片机 ");
    stored.model = S("ZP-35 ");
    stored.quantity = S("");
    stored.unit = S(" 台");
    stored.equipmentId = 987654;
    OrderEquipmentDialog dialog(ctx_, {stored});
    dialog.show();
    dialog.findChild<QTableWidget*>()->selectRow(0);
    onModal(S("订单设备行"), [field, typed](QDialog* line) {
        if (!field.isEmpty())
            formField<QLineEdit>(line, field)->setText(typed);
        pressOk(line);
    });
    button(&dialog, "编辑")->click();
    pressOk(&dialog);
    const OrderEquipmentLine line = dialog.lines().first();
    // Flattened into one list of texts so that a mismatch in any part is reported in one
    // comparison; a lost link would read as none.
    QCOMPARE((QStringList{line.name, line.model, line.quantity, line.unit,
                          line.equipmentId ? QString::number(*line.equipmentId) : S("none")}),
             expected);
}

// Pins the Tab order and the meaning of Return and Escape in the two list dialogs and in the line
// dialog.
void OrderDialogsTest::keysFollowTheLayout()
{
    PaymentEntriesDialog payments({}, S("元"));
    payments.show();
    auto* box = payments.findChild<QDialogButtonBox*>();
    QVERIFY(box->button(QDialogButtonBox::Ok)->isDefault());
    // Here the row buttons come before the table; in the equipment dialog below the table comes
    // first. Each order is checked as a full list, so a new widget that takes focus has to be
    // added to it.
    QCOMPARE(tabChain(&payments), (QList<QWidget*>{button(&payments, "添加"), button(&payments, "删除"),
                                                   payments.findChild<QTableWidget*>(), box->button(QDialogButtonBox::Ok),
                                                   box->button(QDialogButtonBox::Cancel)}));

    OrderEquipmentDialog equipment(ctx_, {});
    equipment.show();
    box = equipment.findChild<QDialogButtonBox*>();
    QCOMPARE(tabChain(&equipment),
             (QList<QWidget*>{equipment.findChild<QTableWidget*>(), button(&equipment, "从设备库添加"),
                              button(&equipment, "手填一行"), button(&equipment, "编辑"), button(&equipment, "删除"),
                              box->button(QDialogButtonBox::Ok), box->button(QDialogButtonBox::Cancel)}));
    // Escape is sent to the table, the first stop of the chain, and must still reach the dialog
    // and reject it.
    QTest::keyClick(equipment.findChild<QTableWidget*>(), Qt::Key_Escape);
    QCOMPARE(equipment.result(), int(QDialog::Rejected));

    // The line dialog exists only while its handler runs, so class names are gathered instead of
    // pointers, which would dangle by the time of the comparison.
    QStringList lineChain;
    onModal(S("订单设备行"), [&lineChain](QDialog* line) {
        for (QWidget* w : tabChain(line))
            lineChain << QString::fromLatin1(w->metaObject()->className());
        QTest::keyClick(formField<QLineEdit>(line, S("名称*")), Qt::Key_Return); // OK with an empty name
        line->reject(); // refused: the line dialog stayed open
    });
    PromptRecorder prompts;
    // Escape has closed the previous dialog, so the line dialog is opened from a new one.
    OrderEquipmentDialog again(ctx_, {});
    again.show();
    button(&again, "手填一行")->click();
    QCOMPARE(lineChain, (QStringList{S("QComboBox"), S("QLineEdit"), S("QLineEdit"), S("QLineEdit"), S("QLineEdit"),
                                     S("QPushButton"), S("QPushButton")}));
    QCOMPARE(prompts.records.size(), 1); // Return pressed OK: the empty line was refused
}

TAVRIN_WIDGET_TEST_MAIN(OrderDialogsTest)
#include "tst_orderdialogs.moc"
