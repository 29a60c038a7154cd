/*
 * Runs the order editor against a real database and checks both what the form shows and what a
 * save writes to the orders table. Most tests create the editor directly, with a probe widget that
 * receives its change notices. The tests on untouched and singly edited orders go through the main
 * window and the orders page, and compare whole rows before and after. What ties them together is
 * that the form shows amounts rounded in a chosen unit while the table holds yuan, so a save must
 * write just the columns the user really changed.
 */
#include "OrderGuiTestSupport.h"

#include "common/PaymentEntries.h"
#include "orders/gui/OrderEditor.h"
#include "orders/gui/OrdersPage.h"
#include "shell/gui/MainWindow.h"
#include "storage/EquipmentLines.h"
#include "support/OtherConnection.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <functional>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Stands in for the main window: counts the by-name order notices.
class NoticeProbe : public QWidget
{
    Q_OBJECT
public:
    // Q_INVOKABLE registers the method with the meta-object system, without which a call by name
    // would not find it.
    Q_INVOKABLE void notifyOrdersChanged() { ++notices; }
    // Compared as an absolute count, 1 after a save and 0 after a refused one, which works because
    // init() makes a new probe for each test.
    int notices = 0;
};

// Finds a text field by its row label, so the labels in these tests must match the form character
// by character, brackets and star signs included.
QLineEdit* edit(QWidget* editor, const char* label)
{
    return formField<QLineEdit>(editor, QString::fromUtf8(label));
}

QCheckBox* box(QWidget* editor, const char* text)
{
    return childWithText<QCheckBox>(editor, QString::fromUtf8(text));
}

// Goes through the button, so a refused save leaves the editor open and wasSaved() false, which
// deletedOrderIsNotSaved() relies on.
void pressOk(QDialog* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

QPushButton* button(QWidget* host, const char* text)
{
    return childWithText<QPushButton>(host, QString::fromUtf8(text));
}

const QString kPassword = QStringLiteral("pass-1234");

// Stored orders that a form shows in a lossy way: amounts in 万元 and 亿元 with more digits
// than the two shown, a rate with decimals, a currency the list does not offer, times of day
// in the dates, blanks around texts, long texts, entries and lines in a JSON the program
// would write differently.
QVariantMap storedOrder(const QString& name)
{
    // The numbers fit together, so recomputing them gives no reason to write. The entries add up
    // to 12345 + 0.004 + 23456.785 = 35801.789 received, which leaves 87654.211 of 123456. The
    // commission of 12345.67 less 12.5 % is 10802.46 after rounding, and of that 9000 is settled
    // and 1802.46 withheld. Keep these sums intact when changing a value, because the expected
    // results of the single-change cases are built on them.
    if (name == QLatin1String("wan"))
        return {{S("contract_no"), S(" HT-20240307-001 ")},
                {S("customer_contract_no"), S("KH-001  ")},
                {S("order_time"), S("2024-03-07 15:20:00")},
                {S("subject"), S("压片机 ZP-35、上料机")},
                {S("order_quantity"), S("压片机 ZP-35×2台；上料机×1套")},
                {S("equipment_items_json"),
                 S("[ {\"name\": \"压片机\", \"model\": \"ZP-35\", \"quantity\": \"2\", \"unit\": \"台\", "
                   "\"equipment_id\": 987654}, {\"name\": \"上料机\", \"model\": \"\", \"quantity\": \"1\", "
                   "\"unit\": \"套\"} ]")},
                {S("currency"), S("HKD")},
                {S("amount_display_unit"), S("万元")},
                {S("amount_total"), 123456.0},
                {S("amount_received"), 35801.789},
                {S("amount_unreceived"), 87654.211},
                {S("warranty_amount"), 12345.67},
                {S("payment_entries_json"),
                 S("[{\"amount\": 12345, \"date\": \"2024-03-07 10:00:00\", \"note\": \" 首付 \"}, "
                   "{\"amount\": 0.004, \"date\": \"\", \"note\": \"零头\"}, "
                   "{\"amount\": 23456.785, \"date\": \"2024-05-01\", \"note\": \"二期\"}]")},
                {S("commission_pre_tax"), 12345.67},
                {S("commission_tax_percent"), 12.5},
                {S("commission_post_tax"), 10802.46},
                {S("commission_settled_amount"), 9000.0},
                {S("commission_withheld_amount"), 1802.46},
                {S("commission_paid"), 1},
                {S("delivery_due_date"), S("2024-04-01 08:00:00")},
                {S("warranty_due_date"), S("")},
                {S("invoice_exempt"), 1}};
    // No settled amount is stored here, so the form has to derive it: 333.33 less 20 % is 266.664,
    // rounded to 266.66. In 亿元 the amounts of this order show as 0.00. A name other than the two
    // tested falls through to the older row at the end, which the tests request as "plain".
    if (name == QLatin1String("yi"))
        return {{S("contract_no"), S("")},
                {S("order_time"), S("")},
                {S("subject"), S("长").repeated(2000)},
                {S("currency"), S("")},
                {S("amount_display_unit"), S("亿元")},
                {S("amount_total"), 123456.78},
                {S("amount_unreceived"), 123456.78},
                {S("commission_pre_tax"), 333.33},
                {S("commission_tax_percent"), 20.0},
                {S("commission_post_tax"), 266.66},
                {S("warranty_due_date"), S("2025-04-01 08:00:00")},
                {S("dispatch_scheduled"), 1}};
    // An older row: no unit or currency, a received amount without entries, a total that is
    // not the sum, a commission below a cent and a rate out of range.
    return {{S("contract_no"), S("旧-").repeated(100)},
            {S("subject"), S(" 手写标的 ")},
            {S("order_quantity"), S("2台")},
            {S("currency"), S("")},
            {S("amount_display_unit"), S("")},
            {S("amount_total"), 99.999},
            {S("amount_received"), 5000.5},
            {S("amount_unreceived"), 7.0},
            {S("payment_entries_json"), S("")},
            {S("commission_pre_tax"), 0.004},
            {S("commission_tax_percent"), 150.0}};
}

// What the form shows, by row label: "label=text".
QStringList shownFields(QWidget* editor, const QStringList& labels)
{
    // Each label is tried as a combo box first and then as a text field, since the lookup gives
    // null for a row of the other kind. A label found as neither yields a marker text, so the
    // comparison names the missing row instead of crashing on a null pointer.
    QStringList shown;
    for (const QString& label : labels) {
        if (auto* combo = formField<QComboBox>(editor, label))
            shown << label + QLatin1Char('=') + combo->currentText();
        else if (auto* line = formField<QLineEdit>(editor, label))
            shown << label + QLatin1Char('=') + line->text();
        else
            shown << label + S("=<missing>");
    }
    return shown;
}

// Types into a field the way a user does: select what it shows and type over it.
void typeInto(QLineEdit* field, const QString& text)
{
    // Key events make a line edit send textEdited and count as modified by the user, which
    // setText() does not. Selecting first makes the new text replace the old one instead of
    // joining it.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

class OrderEditorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newOrderProposesAndTeachesTheNumber();
    void perDateProposalCountsTheDay();
    void newOrderStartsWithoutCommission();
    void unitChange_data();
    void unitChange();
    void commissionIsStoredPostTax_data();
    void commissionIsStoredPostTax();
    void derivedSettledFollowsPostTax();
    void paymentEntriesInWan();
    void receivedWithoutEntriesOpensInEntriesMode();
    void cancelledEntriesStillLockTheReceivedField();
    void equipmentLinesGiveSubject();
    void deletedOrderIsNotSaved();
    void datesKeepOnlyTheDay();
    void keysFollowTheForm();
    void unchangedOrderStaysByteIdentical_data();
    void unchangedOrderStaysByteIdentical();
    void oneChangeTouchesOnlyItsColumns_data();
    void oneChangeTouchesOnlyItsColumns();
    void customerRateKeepsItsDecimals_data();
    void customerRateKeepsItsDecimals();

private:
    // Without an id the editor starts a new order for customer_; with one it loads that order.
    std::unique_ptr<OrderEditor> newEditor(std::optional<qint64> orderId = std::nullopt);
    // Opens the order from the orders page of the real window, runs `inEditor` on the editor
    // and presses its OK.
    void editInWindow(qint64 orderId, const std::function<void(QDialog*)>& inEditor);
    QVariant orderValue(qint64 id, const char* column);
    // Gives 0 unless exactly one order exists, so a test that saved twice or not at all fails on
    // the id instead of reading some other row.
    qint64 onlyOrderId();

    AppContext ctx_;
    // Handed to the editors, which live inside the test functions and are gone before cleanup()
    // releases it.
    std::unique_ptr<NoticeProbe> probe_;
    // Inserted anew by init(), so the id is valid for the current test only.
    qint64 customer_ = 0;
};

// Runs once for the whole class. The user name is stored here and not in init(), so it is set
// before the first test opens an editor or the main window.
void OrderEditorTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, S("测试员")));
}

// The reset also has to bring the settings back: perDateProposalCountsTheDay() requires that no
// running number is stored, although the test before it leaves one behind.
void OrderEditorTest::init()
{
    QVERIFY(resetOrderBook(ctx_));
    customer_ = insertCustomer(ctx_, S("苏州精工机械有限公司"));
    QVERIFY(customer_ > 0);
    probe_ = std::make_unique<NoticeProbe>();
}

void OrderEditorTest::cleanup()
{
    probe_.reset();
}

// Shown at once because the tests ask isVisible() of single fields, which is false for a child of
// a window that is hidden. The caller owns the editor.
std::unique_ptr<OrderEditor> OrderEditorTest::newEditor(std::optional<qint64> orderId)
{
    auto editor = std::make_unique<OrderEditor>(ctx_, customer_, orderId, probe_.get());
    editor->show();
    return editor;
}

// A placeholder can stand for a value but not for a column name, so the column is put into the
// statement as text while the id is bound.
QVariant OrderEditorTest::orderValue(qint64 id, const char* column)
{
    return scalar(ctx_, QStringLiteral("SELECT %1 FROM orders WHERE id=?").arg(QLatin1String(column)), {id});
}

qint64 OrderEditorTest::onlyOrderId()
{
    if (scalar(ctx_, QStringLiteral("SELECT COUNT(*) FROM orders")).toInt() != 1)
        return 0;
    return scalar(ctx_, QStringLiteral("SELECT id FROM orders")).toLongLong();
}

// A new order proposes today's date with the suffix 001. Saving that number also teaches the
// program its pattern and moves the running number on.
void OrderEditorTest::newOrderProposesAndTeachesTheNumber()
{
    auto editor = newEditor();
    QCOMPARE(editor->windowTitle(), S("新增订单"));
    // Ends in 001 because the order book was reset and no running number is stored.
    const QString proposed = todayText("yyyyMMdd") + S("-001");
    QCOMPARE(edit(editor.get(), "内部合同号/订单号")->text(), proposed);
    // Changing the order time afterwards leaves the proposal alone.
    edit(editor.get(), "订单时间")->setText(S("2024-03-07"));
    QCOMPARE(edit(editor.get(), "内部合同号/订单号")->text(), proposed);

    pressOk(editor.get());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(editor->wasSaved());
    // One save sends one notice; a second would make listeners reload twice.
    QCOMPARE(probe_->notices, 1);
    const qint64 id = onlyOrderId();
    QVERIFY(id > 0);
    QCOMPARE(orderValue(id, "contract_no").toString(), proposed);
    QCOMPARE(orderValue(id, "customer_id").toLongLong(), customer_);
    // Number 1 was used up by this save, so the next proposal starts from 2.
    QCOMPARE(ctx_.settings->getString(S("contract_seq_next")).value_or(QString()), S("2"));
    // The pattern is read off the accepted number: eight date digits, then the middle part "-",
    // then three digits of sequence, with no prefix. The text is compared exactly, so the key
    // order and the compact form count too.
    QCOMPARE(ctx_.settings->getString(S("order_contract_pattern_v1")).value_or(QString()),
             S("{\"date_strftime\":\"%Y%m%d\",\"date_token\":\"YYYYMMDD\",\"middle\":\"-\",\"prefix\":\"\","
               "\"seq_width\":3,\"template\":\"YYYYMMDD-XXX\"}"));
}

// In the per-date mode the suffix continues from the numbers of the same day instead of from a
// stored counter.
void OrderEditorTest::perDateProposalCountsTheDay()
{
    QVERIFY(ctx_.settings->setString(S("contract_seq_mode"), S("per_date")));
    const QString day = todayText("yyyyMMdd");
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), day + S("-001")}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), day + S("-002")}}));
    // An order of another day with a higher suffix. If it were counted, the proposal would end in
    // 010 instead of 003.
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("20000101-009")}}));
    auto editor = newEditor();
    QCOMPARE(edit(editor.get(), "内部合同号/订单号")->text(), day + S("-003"));
    pressOk(editor.get());
    QVERIFY(editor->wasSaved());
    // The per-date mode keeps no running number.
    QVERIFY(!ctx_.settings->getString(S("contract_seq_next")).has_value());
}

// Having a commission rate does not switch the commission on: the customer's 8 % fills the rate
// field, but the block stays off and the pre-tax field hidden.
void OrderEditorTest::newOrderStartsWithoutCommission()
{
    const qint64 other = insertCustomer(ctx_, S("无锡客户"), 8);
    // Built directly because newEditor() is tied to customer_, and this case needs the customer
    // with a rate of its own.
    OrderEditor editor(ctx_, other, std::nullopt, probe_.get());
    editor.show();
    QVERIFY(!box(&editor, "有佣金")->isChecked());
    QVERIFY(!edit(&editor, "税前佣金")->isVisible());
    QCOMPARE(edit(&editor, "佣金扣点(%)")->text(), S("8"));
    // Shows that the hidden commission field above is hidden for itself, and not because the whole
    // form is invisible.
    QVERIFY(edit(&editor, "总额")->isVisible());
    // A rate that is no number saves the customer's default while there is no commission.
    edit(&editor, "佣金扣点(%)")->setText(S("abc"));
    pressOk(&editor);
    QCOMPARE(orderValue(onlyOrderId(), "commission_tax_percent").toDouble(), 8.0);
}

// Both cases start from 120000 in 元 and switch to 万元. Converting gives 120000 / 10000 = 12.00 and
// the same 120000 yuan in the table. Keeping the digits makes them 120000 × 10000 = 1200000000
// yuan.
void OrderEditorTest::unitChange_data()
{
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    QTest::newRow("yes converts") << true << S("12.00") << 120000.0;
    QTest::newRow("no keeps the digits") << false << S("120000") << 1200000000.0;
}

// Changing the unit is ambiguous once an amount is there, so the editor asks. The answer decides
// whether the shown number or the stored amount stays the same.
void OrderEditorTest::unitChange()
{
    QFETCH(bool, convert);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    auto editor = newEditor();
    QCOMPARE(formField<QComboBox>(editor.get(), S("金额单位"))->currentText(), S("元"));
    edit(editor.get(), "总额")->setText(S("120000"));
    // Has to exist before the combo box changes, because the question is asked during that call
    // and needs its answer right then.
    PromptRecorder prompts(convert ? QMessageBox::Yes : QMessageBox::No);
    formField<QComboBox>(editor.get(), S("金额单位"))->setCurrentText(S("万元"));
    QCOMPARE(prompts.records.size(), 1);
    QCOMPARE(prompts.records.first().title, S("金额单位"));
    QCOMPARE(prompts.records.first().text,
             S("单位从「元」改为「万元」。\n\n选「是」：换算数值（实际金额不变）\n选「否」：数字不变（纠正选错单位）"));
    QCOMPARE(prompts.records.first().defaultButton, QMessageBox::Yes);
    QCOMPARE(edit(editor.get(), "总额")->text(), shown);

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "amount_total").toDouble(), stored);
    QCOMPARE(orderValue(id, "amount_display_unit").toString(), S("万元"));
    // Nothing was received, so the open amount equals the total and must have followed the same
    // conversion.
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), stored);
}

// A rate outside 0 to 100 is pulled to the nearer end, and a rate that is no number falls back to
// 20. So 150 leaves nothing of 333.33, -5 leaves the full 100, and abc gives 100 × 0.8 = 80. The
// amount after tax is rounded to cents: 333.33 × 0.8 = 266.664 becomes 266.66.
void OrderEditorTest::commissionIsStoredPostTax_data()
{
    QTest::addColumn<QString>("preTax");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("postTaxShown");
    QTest::addColumn<double>("postTax");
    QTest::addColumn<double>("rateStored");
    QTest::newRow("20 percent") << S("333.33") << S("20") << S("266.66") << 266.66 << 20.0;
    QTest::newRow("rate above 100") << S("333.33") << S("150") << S("0.00") << 0.0 << 100.0;
    QTest::newRow("rate below 0") << S("100") << S("-5") << S("100.00") << 100.0 << 0.0;
    QTest::newRow("rate not a number") << S("100") << S("abc") << S("80.00") << 80.0 << 20.0;
    QTest::newRow("thousands separator") << S("1,000") << S("20") << S("800.00") << 800.0 << 20.0;
}

// Types the two inputs of the commission and checks the three amounts derived from them, first in
// the form and then in the table.
void OrderEditorTest::commissionIsStoredPostTax()
{
    QFETCH(QString, preTax);
    QFETCH(QString, rate);
    QFETCH(QString, postTaxShown);
    QFETCH(double, postTax);
    QFETCH(double, rateStored);
    auto editor = newEditor();
    // Ticked first because the block is hidden and not in use until then.
    box(editor.get(), "有佣金")->setChecked(true);
    QVERIFY(edit(editor.get(), "税前佣金")->isVisible());
    edit(editor.get(), "税前佣金")->setText(preTax);
    edit(editor.get(), "佣金扣点(%)")->setText(rate);
    QCOMPARE(edit(editor.get(), "佣金税后金额(自动)")->text(), postTaxShown);
    // With no settled amount typed, it equals the amount after tax, so the withheld rest is zero.
    QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), postTaxShown);
    QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("0.00"));
    QVERIFY(edit(editor.get(), "佣金税后金额(自动)")->isReadOnly());

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "commission_post_tax").toDouble(), postTax);
    QCOMPARE(orderValue(id, "commission_settled_amount").toDouble(), postTax);
    QCOMPARE(orderValue(id, "commission_withheld_amount").toDouble(), 0.0);
    // The corrected rate is stored, not the typed one: 100 for 150 and 0 for -5.
    QCOMPARE(orderValue(id, "commission_tax_percent").toDouble(), rateStored);
}

// A settled amount nobody entered keeps following the amount after tax, while one entered by hand
// stays and the withheld part takes up the difference. The two stored orders differ just in having
// settled and withheld amounts.
void OrderEditorTest::derivedSettledFollowsPostTax()
{
    const qint64 derived = insertOrder(ctx_, customer_, {{S("commission_pre_tax"), 1000}, {S("commission_post_tax"), 800},
                                                         {S("commission_tax_percent"), 20}});
    const qint64 typed = insertOrder(ctx_, customer_, {{S("commission_pre_tax"), 1000}, {S("commission_post_tax"), 800},
                                                       {S("commission_tax_percent"), 20},
                                                       {S("commission_settled_amount"), 500},
                                                       {S("commission_withheld_amount"), 300}});
    {
        auto editor = newEditor(derived);
        QCOMPARE(editor->windowTitle(), S("编辑订单"));
        QVERIFY(box(editor.get(), "有佣金")->isChecked());
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("800.00"));
        // 2000 less 20 % is 1600, and the derived settled amount moves along from 800. This editor
        // is dropped without saving.
        edit(editor.get(), "税前佣金")->setText(S("2000"));
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("1600.00"));
        QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("0.00"));
    }
    {
        auto editor = newEditor(typed);
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("500.00"));
        QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("300.00"));
        // The amount after tax becomes 1600 here too, but the settled 500 is kept, so 1600 - 500 =
        // 1100 is withheld.
        edit(editor.get(), "税前佣金")->setText(S("2000"));
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("500.00"));
        QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("1100.00"));
        // Off clears the block and the paid box.
        box(editor.get(), "佣金已支付")->setChecked(true);
        box(editor.get(), "有佣金")->setChecked(false);
        QCOMPARE(edit(editor.get(), "税前佣金")->text(), S("0"));
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("0"));
        QVERIFY(!box(editor.get(), "佣金已支付")->isChecked());
        // Saving after the switch-off must overwrite the stored 800 and 500 with zeros, not leave
        // the old commission in the row.
        pressOk(editor.get());
        QCOMPARE(orderValue(typed, "commission_post_tax").toDouble(), 0.0);
        QCOMPARE(orderValue(typed, "commission_settled_amount").toDouble(), 0.0);
    }
}

// Takes amounts typed in 万元 through the payment dialog and back into the order, where they must
// arrive in yuan.
void OrderEditorTest::paymentEntriesInWan()
{
    // Set before the editor is created, since a new order takes its unit from this setting.
    QVERIFY(ctx_.settings->setString(S("global_money_unit_v1"), S("万元")));
    auto editor = newEditor();
    QCOMPARE(formField<QComboBox>(editor.get(), S("金额单位"))->currentText(), S("万元"));
    edit(editor.get(), "总额")->setText(S("10"));
    QString header;
    onModal(S("收款明细"), [&header](QDialog* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        header = table->horizontalHeaderItem(0)->text();
        button(dialog, "添加")->click();
        button(dialog, "添加")->click();
        table->item(0, 0)->setText(S("2.5"));
        // A row with amount 0 is dropped on OK, so a single entry is expected in the stored list
        // below.
        table->item(1, 0)->setText(S("0"));
        pressOk(dialog);
    });
    button(editor.get(), "明细")->click();
    QCOMPARE(header, S("金额（万元）"));
    QLineEdit* received = edit(editor.get(), "已收");
    QCOMPARE(received->text(), S("2.50"));
    // Once the amount received comes from the list, typing over it would contradict the entries,
    // so the field is locked.
    QVERIFY(received->isReadOnly());

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 25000.0);
    // The total of 10 is 100000 yuan and 2.5 is 25000, which leaves 75000 open.
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), 75000.0);
    // The second argument is the received amount from which an entry is made when the text holds
    // none. With 0 there is nothing to make one from, so the entry found here must come from the
    // stored text.
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(), 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().amount, 25000.0);
    QCOMPARE(entries.first().date, todayText());
    QCOMPARE(entries.first().note, S("收款"));
}

// An order may hold a received amount but no list of payments. The editor then shows the amount as
// one entry, without writing that entry until the list really changes.
void OrderEditorTest::receivedWithoutEntriesOpensInEntriesMode()
{
    const qint64 id = insertOrder(ctx_, customer_, {{S("amount_total"), 8000}, {S("amount_received"), 5000},
                                                    {S("amount_unreceived"), 3000}});
    auto editor = newEditor(id);
    QLineEdit* received = edit(editor.get(), "已收");
    QCOMPARE(received->text(), S("5000.00"));
    QVERIFY(received->isReadOnly());
    QStringList shown;
    onModal(S("收款明细"), [&shown](QDialog* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        // Collected while the dialog is open and compared afterwards: the amount, an empty date
        // because none is known, and the note 已收款.
        for (int c = 0; c < 3; ++c)
            shown << table->item(0, c)->text();
        shown << QString::number(table->rowCount());
        dialog->reject();
    });
    button(editor.get(), "明细")->click();
    QCOMPARE(shown, (QStringList{S("5000.00"), S(""), S("已收款"), S("1")}));
    pressOk(editor.get());
    // The entry is the received amount seen as a list: nothing changed, nothing is written.
    QCOMPARE(orderValue(id, "payment_entries_json").toString(), S(""));
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 5000.0);
    // Reading the empty text together with the received amount gives the same single entry the
    // dialog showed, so nothing is lost by not storing it.
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(),
                                                                 orderValue(id, "amount_received").toDouble());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().amount, 5000.0);

    // A second entry added: now the list is stored, the first entry as it was shown.
    auto again = newEditor(id);
    // The row added at index 1 joins the made-up entry at index 0, and accepting now stores both.
    onModal(S("收款明细"), [](QDialog* dialog) {
        button(dialog, "添加")->click();
        dialog->findChild<QTableWidget*>()->item(1, 0)->setText(S("1000"));
        pressOk(dialog);
    });
    button(again.get(), "明细")->click();
    pressOk(again.get());
    const QList<PaymentEntry> stored = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(), 0);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.first().amount, 5000.0);
    QCOMPARE(stored.first().note, S("已收款"));
    // 5000 + 1000 = 6000 received, and 8000 - 6000 = 2000 open. Both columns must follow the new
    // list.
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 6000.0);
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), 2000.0);
}

// Opening the payment dialog is enough to turn a typed amount into a list of one entry; cancelling
// the dialog does not turn it back.
void OrderEditorTest::cancelledEntriesStillLockTheReceivedField()
{
    auto editor = newEditor();
    edit(editor.get(), "总额")->setText(S("1000"));
    QLineEdit* received = edit(editor.get(), "已收");
    QVERIFY(!received->isReadOnly());
    received->setText(S("300"));
    onModal(S("收款明细"), [](QDialog* dialog) { dialog->reject(); });
    button(editor.get(), "明细")->click();
    QVERIFY(received->isReadOnly());
    // The typed 300 comes back formatted, because the field now shows the sum of the list.
    QCOMPARE(received->text(), S("300.00"));
    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 300.0);
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), 700.0);
    // Unlike the untouched older order in the previous test, this amount is new, so its entry is
    // written to the table.
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(), 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().note, S("已收款"));
}

// The equipment list rewrites the subject from the names and models of its lines, even over a text
// typed by hand.
void OrderEditorTest::equipmentLinesGiveSubject()
{
    QVERIFY(execSql(ctx_, S("INSERT INTO equipment_catalog(name, model, unit) VALUES('压片机', 'ZP-35', '台')")));
    const qint64 catalogueId = scalar(ctx_, S("SELECT id FROM equipment_catalog")).toLongLong();
    auto editor = newEditor();
    edit(editor.get(), "标的")->setText(S("手写标的"));
    // The handler for the line dialog is registered inside this one, just before the click that
    // opens it. The second is registered after the first click has returned, so each of the two
    // line dialogs gets its own.
    onModal(S("订单设备明细"), [](QDialog* dialog) {
        onModal(S("订单设备行"), [](QDialog* line) {
            auto* choice = formField<QComboBox>(line, S("从设备库选"));
            choice->setCurrentIndex(choice->findText(S("压片机 ZP-35")));
            formField<QLineEdit>(line, S("数量"))->setText(S("2"));
            pressOk(line);
        });
        button(dialog, "从设备库添加")->click();
        onModal(S("订单设备行"), [](QDialog* line) {
            formField<QLineEdit>(line, S("名称*"))->setText(S("上料机"));
            pressOk(line);
        });
        button(dialog, "手填一行")->click();
        pressOk(dialog);
    });
    button(editor.get(), "设备明细")->click();
    // Name and model are joined by a blank, the lines by 、, and the missing model of the second
    // line leaves no trailing blank.
    QCOMPARE(edit(editor.get(), "标的")->text(), S("压片机 ZP-35、上料机"));

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "subject").toString(), S("压片机 ZP-35、上料机"));
    const QList<OrderEquipmentLine> lines = equipmentLinesFromJson(orderValue(id, "equipment_items_json").toString());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).name, S("压片机"));
    QCOMPARE(lines.at(0).model, S("ZP-35"));
    QCOMPARE(lines.at(0).quantity, S("2"));
    // The line taken from the catalogue keeps the item's id, while the handwritten one below has
    // none and carries the defaults 1 and 台.
    QCOMPARE(lines.at(0).equipmentId, std::optional<qint64>(catalogueId));
    QCOMPARE(lines.at(1).name, S("上料机"));
    QCOMPARE(lines.at(1).quantity, S("1"));
    QCOMPARE(lines.at(1).unit, S("台"));
    QVERIFY(!lines.at(1).equipmentId.has_value());
}

// The order disappears after the editor has loaded it. The save must report that, keep the editor
// open with its input and leave no side effects.
void OrderEditorTest::deletedOrderIsNotSaved()
{
    const qint64 id = insertOrder(ctx_, customer_, {{S("contract_no"), S("")}, {S("amount_total"), 100}});
    auto editor = newEditor(id);
    // Deleted behind the editor's back, so the editor still believes it is changing an existing
    // row.
    QVERIFY(execSql(ctx_, S("DELETE FROM orders WHERE id=?"), {id}));
    edit(editor.get(), "内部合同号/订单号")->setText(S("HT-20240307-050"));
    PromptRecorder prompts;
    pressOk(editor.get());
    QCOMPARE(prompts.titles(), QStringList{S("保存失败")});
    QCOMPARE(prompts.records.first().text, S("订单不存在或已被删除"));
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->wasSaved());
    QCOMPARE(probe_->notices, 0);
    // A save of a vanished order must not insert it again.
    QCOMPARE(scalar(ctx_, S("SELECT COUNT(*) FROM orders")).toInt(), 0);
    // The typed number has a readable pattern, but it may be learned only after a save that
    // worked. The same goes for the running number.
    QVERIFY(!ctx_.settings->getString(S("order_contract_pattern_v1")).has_value());
    QVERIFY(!ctx_.settings->getString(S("contract_seq_next")).has_value());
}

// The form shows dates without the time of day and an empty currency as CNY. Neither
// simplification may reach the table unless the user edits that field.
void OrderEditorTest::datesKeepOnlyTheDay()
{
    const qint64 id = insertOrder(ctx_, customer_, {{S("order_time"), S("2024-03-07 15:20:00")},
                                                    {S("delivery_due_date"), S("2024-04-01 08:00:00")},
                                                    {S("warranty_due_date"), S("2025-04-01 08:00:00")},
                                                    {S("currency"), S("")}});
    auto editor = newEditor(id);
    QCOMPARE(edit(editor.get(), "订单时间")->text(), S("2024-03-07"));
    QCOMPARE(edit(editor.get(), "交货日")->text(), S("2024-04-01"));
    QCOMPARE(formField<QComboBox>(editor.get(), S("币种"))->currentText(), S("CNY"));
    // Only the date that was typed over is stored as typed; the others keep their time of day.
    typeInto(edit(editor.get(), "交货日"), S(" 2024-04-02 "));
    pressOk(editor.get());
    QCOMPARE(orderValue(id, "order_time").toString(), S("2024-03-07 15:20:00"));
    QCOMPARE(orderValue(id, "delivery_due_date").toString(), S("2024-04-02"));
    QCOMPARE(orderValue(id, "warranty_due_date").toString(), S("2025-04-01 08:00:00"));
    QCOMPARE(orderValue(id, "currency").toString(), S(""));
    QCOMPARE(orderValue(id, "payment_entries_json").toString(), S(""));
}

// Pins the whole Tab order of the form, read-only fields included, and what Return and Escape do
// inside a field.
void OrderEditorTest::keysFollowTheForm()
{
    auto editor = newEditor();
    QWidget* e = editor.get();
    // The commission fields are hidden while the box is off, so it is ticked to bring them into
    // the chain.
    box(e, "有佣金")->setChecked(true);
    auto* buttons = e->findChild<QDialogButtonBox*>();
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isDefault());
    QList<QWidget*> expected{button(e, "查看全称")};
    for (const char* label : {"内部合同号/订单号", "客户合同号", "订单时间", "标的"})
        expected << edit(e, label);
    expected << button(e, "设备明细") << edit(e, "数量") << edit(e, "总额") << edit(e, "已收") << button(e, "明细")
             << edit(e, "质保金") << box(e, "有佣金");
    for (const char* label : {"税前佣金", "佣金扣点(%)", "佣金税后金额(自动)", "实际结给用户(税后)", "扣留金额(自动)"})
        expected << edit(e, label);
    expected << box(e, "佣金已支付") << formField<QComboBox>(e, S("金额单位")) << formField<QComboBox>(e, S("币种"))
             << edit(e, "交货日") << edit(e, "质保到期") << box(e, "已开票") << box(e, "免开票") << box(e, "已安排发货")
             << ok << buttons->button(QDialogButtonBox::Cancel);
    // A null pointer means that a label or caption was not found. Checking for it first separates
    // a renamed field from a wrong order.
    QVERIFY(!expected.contains(nullptr));
    QCOMPARE(tabChain(e), expected);

    // Return in a field is OK; Escape cancels without saving.
    QTest::keyClick(edit(e, "客户合同号"), Qt::Key_Return);
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(onlyOrderId() > 0);
    // The first editor was closed by its save, so Escape is tried in a second one, and the count
    // must stay at the one order saved before.
    auto second = newEditor();
    QTest::keyClick(edit(second.get(), "总额"), Qt::Key_Escape);
    QCOMPARE(second->result(), int(QDialog::Rejected));
    QVERIFY(!second->isVisible());
    QCOMPARE(scalar(ctx_, S("SELECT COUNT(*) FROM orders")).toInt(), 1);
}

// Uses the route of a real user, so the orders page and the window take part in the save as well.
// The window is gone when this returns, and callers check the database afterwards.
void OrderEditorTest::editInWindow(qint64 orderId, const std::function<void(QDialog*)>& inEditor)
{
    // The context outlives a single data row, so a password may already be there. These settings
    // are written before the window is created.
    if (!hasAccessPassword(*ctx_.settings))
        QVERIFY(storeAccessPassword(*ctx_.settings, kPassword));
    QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
    MainWindow window(ctx_);
    window.show();
    window.navigateTo(S("orders"));
    auto* page = window.findChild<OrdersPage*>();
    QVERIFY(page && page->isVisible());
    auto* table = page->findChild<QTableView*>();
    int row = -1;
    // The row is found by the order id kept in the first column, so the test does not depend on
    // the sorting of the page.
    for (int r = 0; r < table->model()->rowCount(); ++r)
        if (table->model()->index(r, 0).data(Qt::UserRole).toLongLong() == orderId)
            row = r;
    QVERIFY(row >= 0);
    table->selectRow(row);
    bool opened = false;
    // The flag tells an editor that opened and was accepted from one that did not appear; without
    // it, a test expecting no change would pass with nothing done.
    onModal(S("编辑订单"), [&](QDialog* editor) {
        opened = true;
        inEditor(editor);
        pressOk(editor);
    });
    button(page, "编辑选中")->click();
    QVERIFY(opened);
}

// The shown texts document how lossy the form is. In the first order 123456 appears as 12.35 万元
// and 35801.789 as 3.58. Reading them back would store 123500 and 35800, which the comparison of
// the rows would catch.
void OrderEditorTest::unchangedOrderStaysByteIdentical_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("万元, entries, 12.5 %, HKD")
        << S("wan")
        << QStringList{S("总额=12.35"), S("已收=3.58"), S("质保金=1.23"), S("税前佣金=1.23"), S("佣金扣点(%)=12.5"),
                       S("实际结给用户(税后)=0.90"), S("金额单位=万元"), S("币种=HKD"), S("订单时间=2024-03-07"),
                       S("交货日=2024-04-01")};
    QTest::newRow("亿元, derived settled, long text")
        << S("yi")
        << QStringList{S("总额=0.00"), S("税前佣金=0.00"), S("佣金扣点(%)=20"), S("金额单位=亿元"), S("币种=CNY")};
    // 99.999 shows as 100.00. The stored rate of 150 shows as 20, whereas a typed 150 becomes 100.
    // Still, 99.999, 150 and the empty unit and currency must remain in the row.
    QTest::newRow("no unit or currency, received without entries")
        << S("plain") << QStringList{S("总额=100.00"), S("已收=5000.50"), S("佣金扣点(%)=20"), S("金额单位=元"), S("币种=CNY")};
}

// Opens an awkward order, accepts both sub-dialogs and each equipment line as they are, presses
// OK, and requires the row to be the same as before.
void OrderEditorTest::unchangedOrderStaysByteIdentical()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    const qint64 id = insertOrder(ctx_, customer_, storedOrder(stored));
    QVERIFY(id > 0);
    // The snapshots come through a separate connection to the same database file, not through the
    // one the editor saves with.
    const OtherConnection other(ctx_.paths.databasePath);
    // The time of the last change is left out of both snapshots, so the comparison is about the
    // order's own data.
    const QStringList orders = other.rows(S("orders"), {S("updated_at")});
    const QStringList customers = other.rows(S("customers"));
    QStringList settings;
    QStringList seen;
    editInWindow(id, [&](QDialog* editor) {
        // Taken with the editor already open, because editInWindow() writes access settings before
        // that. Only what the save itself does to the settings is compared.
        settings = other.rows(S("app_settings"));
        QStringList labels;
        for (const QString& item : shown)
            labels << item.section(QLatin1Char('='), 0, 0);
        // Read before the sub-dialogs are opened, so this is the form as first loaded.
        seen = shownFields(editor, labels);
        // Both sub-dialogs opened and accepted as they are, every equipment line included.
        onModal(S("收款明细"), [](QDialog* d) { pressOk(d); });
        button(editor, "明细")->click();
        onModal(S("订单设备明细"), [](QDialog* d) {
            auto* lines = d->findChild<QTableWidget*>();
            for (int r = 0; r < lines->rowCount(); ++r) {
                lines->selectRow(r);
                // Registered anew in each round, just before the click that opens the line dialog
                // for the selected row.
                onModal(S("订单设备行"), [](QDialog* line) { pressOk(line); });
                button(d, "编辑")->click();
            }
            pressOk(d);
        });
        button(editor, "设备明细")->click();
    });
    QCOMPARE(seen, shown);
    // An empty result would mean that the order is gone or has lost its time of change, which the
    // comparison below cannot tell because it skips that column.
    QVERIFY(!other.scalar(S("SELECT updated_at FROM orders WHERE id=?"), {id}).toString().isEmpty());
    QCOMPARE(other.rows(S("orders"), {S("updated_at")}), orders);
    QCOMPARE(other.rows(S("customers")), customers);
    // Accepting an untouched order must not teach the program a number pattern or move the running
    // number on, so the settings must match too.
    QCOMPARE(other.rows(S("app_settings")), settings);
}

// Each case names one action and the complete set of columns it may change, derived ones included.
// A column that changes without being listed fails just like a listed one that does not.
void OrderEditorTest::oneChangeTouchesOnlyItsColumns_data()
{
    QTest::addColumn<QString>("stored");
    // edit:<label>, combo:<label> (a question answered 是), combo-no:<label> (answered 否),
    // check:<text>, entry, line
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariantMap>("changed"); // every column that changes, with its new value

    // The sum of the three stored entries, used to work out the open amount: 200000 - 35801.789 =
    // 164198.211 in the first case.
    const double received = 35801.789;
    QTest::newRow("total in 万元") << S("wan") << S("edit:总额") << S("20")
                                 << QVariantMap{{S("amount_total"), 200000.0}, {S("amount_unreceived"), 200000.0 - received}};
    QTest::newRow("warranty") << S("wan") << S("edit:质保金") << S("1.5")
                              << QVariantMap{{S("warranty_amount"), 15000.0}};
    // 2 万元 is 20000, less 12.5 % is 17500. The 9000 settled by hand stay, so 17500 - 9000 = 8500
    // is withheld.
    QTest::newRow("pre-tax, settled by hand") << S("wan") << S("edit:税前佣金") << S("2")
                                              << QVariantMap{{S("commission_pre_tax"), 20000.0},
                                                             {S("commission_post_tax"), 17500.0},
                                                             {S("commission_withheld_amount"), 8500.0}};
    // 12345.67 less 10 % is 11111.103, rounded to 11111.1; less the settled 9000, that leaves
    // 2111.1. The pre-tax amount keeps its digits although the form shows 1.23.
    QTest::newRow("rate") << S("wan") << S("edit:佣金扣点(%)") << S("10")
                          << QVariantMap{{S("commission_tax_percent"), 10.0},
                                         {S("commission_post_tax"), 11111.1},
                                         {S("commission_withheld_amount"), 2111.1}};
    // 0.5 万元 is 5000, and 10802.46 - 5000 = 5802.46 is withheld. The amount after tax does not
    // depend on this field.
    QTest::newRow("settled") << S("wan") << S("edit:实际结给用户(税后)") << S("0.5")
                             << QVariantMap{{S("commission_settled_amount"), 5000.0},
                                            {S("commission_withheld_amount"), 5802.46}};
    QTest::newRow("currency") << S("wan") << S("combo:币种") << S("USD") << QVariantMap{{S("currency"), S("USD")}};
    // With the answer 是 the amounts in yuan stay, so just the unit column changes. The next case
    // answers 否 and divides by 10000, 123456 becoming 12.3456. The received amount belongs to the
    // entries and stays at 35801.789, which is more than the new total, so the open amount is 0
    // and not negative.
    QTest::newRow("unit, amounts kept") << S("wan") << S("combo:金额单位") << S("元")
                                        << QVariantMap{{S("amount_display_unit"), S("元")}};
    // 否: the digits stay and now mean yuan, every digit of the stored amounts included.
    QTest::newRow("unit, digits kept") << S("wan") << S("combo-no:金额单位") << S("元")
                                       << QVariantMap{{S("amount_display_unit"), S("元")},
                                                      {S("amount_total"), 12.3456},
                                                      {S("amount_unreceived"), 0.0},
                                                      {S("warranty_amount"), 1.234567},
                                                      {S("commission_pre_tax"), 1.234567},
                                                      {S("commission_post_tax"), 1.08},
                                                      {S("commission_settled_amount"), 0.9},
                                                      {S("commission_withheld_amount"), 0.18}};
    QTest::newRow("order time") << S("wan") << S("edit:订单时间") << S("2024-03-08")
                                << QVariantMap{{S("order_time"), S("2024-03-08")}};
    QTest::newRow("invoice box") << S("wan") << S("check:已开票") << QString() << QVariantMap{{S("invoice_issued"), 1}};
    // One edited entry means the list is written anew, in the program's own JSON form, but the
    // other two entries keep 0.004 and 23456.785. The received sum becomes 38456.789 and the open
    // amount 84999.211.
    QTest::newRow("one payment entry")
        << S("wan") << S("entry") << S("1.5")
        << QVariantMap{{S("payment_entries_json"),
                        S("[{\"amount\":15000,\"date\":\"2024-03-07 10:00:00\",\"note\":\" 首付 \"},"
                          "{\"amount\":0.004,\"date\":\"\",\"note\":\"零头\"},"
                          "{\"amount\":23456.785,\"date\":\"2024-05-01\",\"note\":\"二期\"}]")},
                       {S("amount_received"), 15000.0 + 0.004 + 23456.785},
                       {S("amount_unreceived"), 123456.0 - (15000.0 + 0.004 + 23456.785)}};
    // The list is rewritten and the quantity text is built again from it with 3 instead of 2. The
    // subject has no quantities in it, so it comes out the same and is not listed.
    QTest::newRow("one equipment line")
        << S("wan") << S("line") << S("3")
        << QVariantMap{{S("equipment_items_json"),
                        S("[{\"equipment_id\":987654,\"model\":\"ZP-35\",\"name\":\"压片机\",\"quantity\":\"3\","
                          "\"unit\":\"台\"},{\"model\":\"\",\"name\":\"上料机\",\"quantity\":\"1\",\"unit\":\"套\"}]")},
                       {S("order_quantity"), S("压片机 ZP-35×3台；上料机×1套")}};
    // 0.000005 亿元 is 500 yuan, less 20 % is 400. This order has no settled amount of its own, so
    // that column follows; nothing is withheld.
    QTest::newRow("pre-tax, derived settled follows") << S("yi") << S("edit:税前佣金") << S("0.000005")
                                                      << QVariantMap{{S("commission_pre_tax"), 500.0},
                                                                     {S("commission_post_tax"), 400.0},
                                                                     {S("commission_settled_amount"), 400.0}};
    QTest::newRow("total in 亿元") << S("yi") << S("edit:总额") << S("0.002")
                                 << QVariantMap{{S("amount_total"), 200000.0}, {S("amount_unreceived"), 200000.0}};
}

// Snapshots the row, performs one action in the real window, and compares both the set of changed
// columns and their new values.
void OrderEditorTest::oneChangeTouchesOnlyItsColumns()
{
    QFETCH(QString, stored);
    QFETCH(QString, action);
    QFETCH(QString, typed);
    QFETCH(QVariantMap, changed);
    const qint64 id = insertOrder(ctx_, customer_, storedOrder(stored));
    QVERIFY(id > 0);
    const OtherConnection other(ctx_.paths.databasePath);
    const QStringList before = other.rows(S("orders"), {S("updated_at")});
    // Answers 是 to the unit question for the cases that do not override it.
    PromptRecorder prompts(QMessageBox::Yes);
    editInWindow(id, [&](QDialog* editor) {
        // The part after the first colon is the label or caption to look up; it is empty for the
        // entry and line actions, which do not use it.
        const QString target = action.section(QLatin1Char(':'), 1);
        if (action.startsWith(S("edit:"))) {
            typeInto(formField<QLineEdit>(editor, target), typed);
        } else if (action.startsWith(S("combo:"))) {
            formField<QComboBox>(editor, target)->setCurrentText(typed);
        } else if (action.startsWith(S("combo-no:"))) {
            // Lives only in this branch, so the answer 否 applies to this one change of the combo
            // box.
            const PromptRecorder no(QMessageBox::No);
            formField<QComboBox>(editor, target)->setCurrentText(typed);
        } else if (action.startsWith(S("check:"))) {
            childWithText<QCheckBox>(editor, target)->click();
        } else if (action == QLatin1String("entry")) {
            onModal(S("收款明细"), [typed](QDialog* d) {
                // Row 0 is the 首付 entry; its date and note are not touched and must be stored with
                // their time of day and blanks.
                d->findChild<QTableWidget*>()->item(0, 0)->setText(typed);
                pressOk(d);
            });
            button(editor, "明细")->click();
        } else if (action == QLatin1String("line")) {
            onModal(S("订单设备明细"), [typed](QDialog* d) {
                d->findChild<QTableWidget*>()->selectRow(0);
                // The line dialog is opened from within the list dialog, so its handler is
                // registered here, before the click on 编辑.
                onModal(S("订单设备行"), [typed](QDialog* line) {
                    typeInto(formField<QLineEdit>(line, S("数量")), typed);
                    pressOk(line);
                });
                button(d, "编辑")->click();
                pressOk(d);
            });
            button(editor, "设备明细")->click();
        }
    });
    QStringList expected = changed.keys();
    expected.sort();
    // Comparing the names of the changed columns first catches an unwanted write even where the
    // value looks plausible.
    QCOMPARE(changedColumns(before, other.rows(S("orders"), {S("updated_at")})), expected);
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const QVariant value = other.scalar(S("SELECT %1 FROM orders WHERE id=?").arg(it.key()), {id});
        // Texts such as the JSON lists must match exactly. Numbers go through double, where
        // QCOMPARE allows for the tiny rounding differences of sums and unit conversions, and the
        // integer flags fit in as well.
        if (it.value().typeId() == QMetaType::QString)
            QCOMPARE(value.toString(), it.value().toString());
        else
            QCOMPARE(value.toDouble(), it.value().toDouble());
    }
}

// 1000 less 12.5 % is 875. Had the rate been cut to 12 or rounded to 13, the result would be 880
// or 870.
void OrderEditorTest::customerRateKeepsItsDecimals_data()
{
    QTest::addColumn<bool>("commission");
    QTest::addColumn<double>("postTax");
    QTest::newRow("with commission") << true << 875.0;
    QTest::newRow("without commission") << false << 0.0;
}

// The customer's rate must reach the field and the table with its decimals, whether or not the
// order has a commission.
void OrderEditorTest::customerRateKeepsItsDecimals()
{
    QFETCH(bool, commission);
    QFETCH(double, postTax);
    const qint64 other = insertCustomer(ctx_, S("常州客户"), 12.5);
    OrderEditor editor(ctx_, other, std::nullopt, probe_.get());
    editor.show();
    QCOMPARE(edit(&editor, "佣金扣点(%)")->text(), S("12.5"));
    if (commission) {
        box(&editor, "有佣金")->setChecked(true);
        typeInto(edit(&editor, "税前佣金"), S("1000"));
        QCOMPARE(edit(&editor, "佣金税后金额(自动)")->text(), S("875.00"));
    }
    pressOk(&editor);
    const qint64 id = onlyOrderId();
    // Stored in both cases: without a commission the amounts are zero, but the rate is still kept
    // for the order.
    QCOMPARE(orderValue(id, "commission_tax_percent").toDouble(), 12.5);
    QCOMPARE(orderValue(id, "commission_post_tax").toDouble(), postTax);
}

TAVRIN_WIDGET_TEST_MAIN(OrderEditorTest)
#include "tst_ordereditor.moc"
