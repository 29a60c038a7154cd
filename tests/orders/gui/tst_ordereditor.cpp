#include "OrderGuiTestSupport.h"

#include "common/PaymentEntries.h"
#include "orders/gui/OrderEditor.h"
#include "storage/EquipmentLines.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Stands in for the main window: counts the by-name order notices.
class NoticeProbe : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void notifyOrdersChanged() { ++notices; }
    int notices = 0;
};

QLineEdit* edit(QWidget* editor, const char* label)
{
    return formField<QLineEdit>(editor, QString::fromUtf8(label));
}

QCheckBox* box(QWidget* editor, const char* text)
{
    return childWithText<QCheckBox>(editor, QString::fromUtf8(text));
}

void pressOk(QDialog* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

QPushButton* button(QWidget* host, const char* text)
{
    return childWithText<QPushButton>(host, QString::fromUtf8(text));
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

private:
    std::unique_ptr<OrderEditor> newEditor(std::optional<qint64> orderId = std::nullopt);
    QVariant orderValue(qint64 id, const char* column);
    qint64 onlyOrderId();

    AppContext ctx_;
    std::unique_ptr<NoticeProbe> probe_;
    qint64 customer_ = 0;
};

void OrderEditorTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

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

std::unique_ptr<OrderEditor> OrderEditorTest::newEditor(std::optional<qint64> orderId)
{
    auto editor = std::make_unique<OrderEditor>(ctx_, customer_, orderId, probe_.get());
    editor->show();
    return editor;
}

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

void OrderEditorTest::newOrderProposesAndTeachesTheNumber()
{
    auto editor = newEditor();
    QCOMPARE(editor->windowTitle(), S("新增订单"));
    const QString proposed = todayText("yyyyMMdd") + S("-001");
    QCOMPARE(edit(editor.get(), "内部合同号/订单号")->text(), proposed);
    // Changing the order time afterwards leaves the proposal alone.
    edit(editor.get(), "订单时间")->setText(S("2024-03-07"));
    QCOMPARE(edit(editor.get(), "内部合同号/订单号")->text(), proposed);

    pressOk(editor.get());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(editor->wasSaved());
    QCOMPARE(probe_->notices, 1);
    const qint64 id = onlyOrderId();
    QVERIFY(id > 0);
    QCOMPARE(orderValue(id, "contract_no").toString(), proposed);
    QCOMPARE(orderValue(id, "customer_id").toLongLong(), customer_);
    QCOMPARE(ctx_.settings->getString(S("contract_seq_next")).value_or(QString()), S("2"));
    QCOMPARE(ctx_.settings->getString(S("order_contract_pattern_v1")).value_or(QString()),
             S("{\"date_strftime\":\"%Y%m%d\",\"date_token\":\"YYYYMMDD\",\"middle\":\"-\",\"prefix\":\"\","
               "\"seq_width\":3,\"template\":\"YYYYMMDD-XXX\"}"));
}

void OrderEditorTest::perDateProposalCountsTheDay()
{
    QVERIFY(ctx_.settings->setString(S("contract_seq_mode"), S("per_date")));
    const QString day = todayText("yyyyMMdd");
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), day + S("-001")}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), day + S("-002")}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("20000101-009")}}));
    auto editor = newEditor();
    QCOMPARE(edit(editor.get(), "内部合同号/订单号")->text(), day + S("-003"));
    pressOk(editor.get());
    QVERIFY(editor->wasSaved());
    // The per-date mode keeps no running number.
    QVERIFY(!ctx_.settings->getString(S("contract_seq_next")).has_value());
}

void OrderEditorTest::newOrderStartsWithoutCommission()
{
    const qint64 other = insertCustomer(ctx_, S("无锡客户"), 8);
    OrderEditor editor(ctx_, other, std::nullopt, probe_.get());
    editor.show();
    QVERIFY(!box(&editor, "有佣金")->isChecked());
    QVERIFY(!edit(&editor, "税前佣金")->isVisible());
    QCOMPARE(edit(&editor, "佣金扣点(%)")->text(), S("8"));
    QVERIFY(edit(&editor, "总额")->isVisible());
    // A rate that is no number saves the customer's default while there is no commission.
    edit(&editor, "佣金扣点(%)")->setText(S("abc"));
    pressOk(&editor);
    QCOMPARE(orderValue(onlyOrderId(), "commission_tax_percent").toDouble(), 8.0);
}

void OrderEditorTest::unitChange_data()
{
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    QTest::newRow("yes converts") << true << S("12.00") << 120000.0;
    QTest::newRow("no keeps the digits") << false << S("120000") << 1200000000.0;
}

void OrderEditorTest::unitChange()
{
    QFETCH(bool, convert);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    auto editor = newEditor();
    QCOMPARE(formField<QComboBox>(editor.get(), S("金额单位"))->currentText(), S("元"));
    edit(editor.get(), "总额")->setText(S("120000"));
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
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), stored);
}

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

void OrderEditorTest::commissionIsStoredPostTax()
{
    QFETCH(QString, preTax);
    QFETCH(QString, rate);
    QFETCH(QString, postTaxShown);
    QFETCH(double, postTax);
    QFETCH(double, rateStored);
    auto editor = newEditor();
    box(editor.get(), "有佣金")->setChecked(true);
    QVERIFY(edit(editor.get(), "税前佣金")->isVisible());
    edit(editor.get(), "税前佣金")->setText(preTax);
    edit(editor.get(), "佣金扣点(%)")->setText(rate);
    QCOMPARE(edit(editor.get(), "佣金税后金额(自动)")->text(), postTaxShown);
    QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), postTaxShown);
    QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("0.00"));
    QVERIFY(edit(editor.get(), "佣金税后金额(自动)")->isReadOnly());

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "commission_post_tax").toDouble(), postTax);
    QCOMPARE(orderValue(id, "commission_settled_amount").toDouble(), postTax);
    QCOMPARE(orderValue(id, "commission_withheld_amount").toDouble(), 0.0);
    QCOMPARE(orderValue(id, "commission_tax_percent").toDouble(), rateStored);
}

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
        edit(editor.get(), "税前佣金")->setText(S("2000"));
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("1600.00"));
        QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("0.00"));
    }
    {
        auto editor = newEditor(typed);
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("500.00"));
        QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("300.00"));
        edit(editor.get(), "税前佣金")->setText(S("2000"));
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("500.00"));
        QCOMPARE(edit(editor.get(), "扣留金额(自动)")->text(), S("1100.00"));
        // Off clears the block and the paid box.
        box(editor.get(), "佣金已支付")->setChecked(true);
        box(editor.get(), "有佣金")->setChecked(false);
        QCOMPARE(edit(editor.get(), "税前佣金")->text(), S("0"));
        QCOMPARE(edit(editor.get(), "实际结给用户(税后)")->text(), S("0"));
        QVERIFY(!box(editor.get(), "佣金已支付")->isChecked());
        pressOk(editor.get());
        QCOMPARE(orderValue(typed, "commission_post_tax").toDouble(), 0.0);
        QCOMPARE(orderValue(typed, "commission_settled_amount").toDouble(), 0.0);
    }
}

void OrderEditorTest::paymentEntriesInWan()
{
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
        table->item(1, 0)->setText(S("0"));
        pressOk(dialog);
    });
    button(editor.get(), "明细")->click();
    QCOMPARE(header, S("金额（万元）"));
    QLineEdit* received = edit(editor.get(), "已收");
    QCOMPARE(received->text(), S("2.50"));
    QVERIFY(received->isReadOnly());

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 25000.0);
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), 75000.0);
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(), 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().amount, 25000.0);
    QCOMPARE(entries.first().date, todayText());
    QCOMPARE(entries.first().note, S("收款"));
}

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
        for (int c = 0; c < 3; ++c)
            shown << table->item(0, c)->text();
        shown << QString::number(table->rowCount());
        dialog->reject();
    });
    button(editor.get(), "明细")->click();
    QCOMPARE(shown, (QStringList{S("5000.00"), S(""), S("已收款"), S("1")}));
    pressOk(editor.get());
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(), 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().amount, 5000.0);
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 5000.0);
}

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
    QCOMPARE(received->text(), S("300.00"));
    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "amount_received").toDouble(), 300.0);
    QCOMPARE(orderValue(id, "amount_unreceived").toDouble(), 700.0);
    const QList<PaymentEntry> entries = PaymentEntries::fromJson(orderValue(id, "payment_entries_json").toString(), 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().note, S("已收款"));
}

void OrderEditorTest::equipmentLinesGiveSubject()
{
    QVERIFY(execSql(ctx_, S("INSERT INTO equipment_catalog(name, model, unit) VALUES('压片机', 'ZP-35', '台')")));
    const qint64 catalogueId = scalar(ctx_, S("SELECT id FROM equipment_catalog")).toLongLong();
    auto editor = newEditor();
    edit(editor.get(), "标的")->setText(S("手写标的"));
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
    QCOMPARE(edit(editor.get(), "标的")->text(), S("压片机 ZP-35、上料机"));

    pressOk(editor.get());
    const qint64 id = onlyOrderId();
    QCOMPARE(orderValue(id, "subject").toString(), S("压片机 ZP-35、上料机"));
    const QList<OrderEquipmentLine> lines = equipmentLinesFromJson(orderValue(id, "equipment_items_json").toString());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).name, S("压片机"));
    QCOMPARE(lines.at(0).model, S("ZP-35"));
    QCOMPARE(lines.at(0).quantity, S("2"));
    QCOMPARE(lines.at(0).equipmentId, std::optional<qint64>(catalogueId));
    QCOMPARE(lines.at(1).name, S("上料机"));
    QCOMPARE(lines.at(1).quantity, S("1"));
    QCOMPARE(lines.at(1).unit, S("台"));
    QVERIFY(!lines.at(1).equipmentId.has_value());
}

void OrderEditorTest::deletedOrderIsNotSaved()
{
    const qint64 id = insertOrder(ctx_, customer_, {{S("contract_no"), S("")}, {S("amount_total"), 100}});
    auto editor = newEditor(id);
    QVERIFY(execSql(ctx_, S("DELETE FROM orders WHERE id=?"), {id}));
    edit(editor.get(), "内部合同号/订单号")->setText(S("HT-20240307-050"));
    PromptRecorder prompts;
    pressOk(editor.get());
    QCOMPARE(prompts.titles(), QStringList{S("保存失败")});
    QCOMPARE(prompts.records.first().text, S("订单不存在或已被删除"));
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->wasSaved());
    QCOMPARE(probe_->notices, 0);
    QCOMPARE(scalar(ctx_, S("SELECT COUNT(*) FROM orders")).toInt(), 0);
    QVERIFY(!ctx_.settings->getString(S("order_contract_pattern_v1")).has_value());
    QVERIFY(!ctx_.settings->getString(S("contract_seq_next")).has_value());
}

void OrderEditorTest::datesKeepOnlyTheDay()
{
    const qint64 id = insertOrder(ctx_, customer_, {{S("order_time"), S("2024-03-07 15:20:00")},
                                                    {S("delivery_due_date"), S("2024-04-01 08:00:00")},
                                                    {S("currency"), S("")}});
    auto editor = newEditor(id);
    QCOMPARE(edit(editor.get(), "订单时间")->text(), S("2024-03-07"));
    QCOMPARE(formField<QComboBox>(editor.get(), S("币种"))->currentText(), S("CNY"));
    pressOk(editor.get());
    QCOMPARE(orderValue(id, "order_time").toString(), S("2024-03-07"));
    QCOMPARE(orderValue(id, "delivery_due_date").toString(), S("2024-04-01"));
    QCOMPARE(orderValue(id, "currency").toString(), S("CNY"));
    QCOMPARE(orderValue(id, "payment_entries_json").toString(), S(""));
}

void OrderEditorTest::keysFollowTheForm()
{
    auto editor = newEditor();
    QWidget* e = editor.get();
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
    QVERIFY(!expected.contains(nullptr));
    QCOMPARE(tabChain(e), expected);

    // Return in a field is OK; Escape cancels without saving.
    QTest::keyClick(edit(e, "客户合同号"), Qt::Key_Return);
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(onlyOrderId() > 0);
    auto second = newEditor();
    QTest::keyClick(edit(second.get(), "总额"), Qt::Key_Escape);
    QCOMPARE(second->result(), int(QDialog::Rejected));
    QVERIFY(!second->isVisible());
    QCOMPARE(scalar(ctx_, S("SELECT COUNT(*) FROM orders")).toInt(), 1);
}

TAVRIN_WIDGET_TEST_MAIN(OrderEditorTest)
#include "tst_ordereditor.moc"
