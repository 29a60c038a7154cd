/*
 * Drives the orders page and the customer orders dialog through their real widgets and compares
 * cell texts, prompts and row counts in the database. Each test inserts its orders, opens the page
 * through the main window or builds the dialog directly, and acts on buttons, filters or
 * selections. Dialogs and message boxes block the caller, so their answers are set up before the
 * action that opens them. One database context serves the whole run, while the order data and the
 * main window are set up anew for each test.
 */
#include "OrderGuiTestSupport.h"

#include "common/PrivacyMask.h"
#include "orders/gui/CustomerOrdersDialog.h"
#include "orders/gui/OrdersPage.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UndoToast.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Stored by initTestCase() and typed by answerPassword(); both must use the same value for the
// password dialog to accept it.
const QString kPassword = QStringLiteral("pass-1234");

QPushButton* button(QWidget* host, const char* text)
{
    return childWithText<QPushButton>(host, QString::fromUtf8(text));
}

// Answers the access password dialog with the right password (or cancels it).
void answerPassword(bool give)
{
    // Call this before the action that asks for the password: the modal dialog holds up the test,
    // so nothing after that action could answer it.
    onModal(QStringLiteral("访问验证"), [give](QDialog* dialog) {
        if (!give) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit*>()->setText(kPassword);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and each
// data row. A new test can therefore count on one customer and a shown window, but must insert its
// own orders.
class OrdersPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unreceivedIdOpensThePageFiltered();
    void commissionCells();
    void commissionRateKeepsItsDecimals_data();
    void commissionRateKeepsItsDecimals();
    void searchRunsOnEnterOnly();
    void addOrderNeedsACustomer();
    void addOrderForTheChosenCustomer();
    void deleteRemovesOnlyTheOrders();
    void deleteFailureIsReported();
    void deleteAsksThePassword();
    void unknownCustomerGetsAnEntry();
    void customerOrdersTotals();
    void customerOrdersNeedASelection();
    void customerOrdersDeleteWithPasswordAndUndo();
    void customerOrdersDeleteStopsWithoutPassword();

private:
    // Looked up at each call rather than kept, because init() replaces the window and a stored
    // pointer would dangle.
    OrdersPage* page() const { return window_->findChild<OrdersPage*>(); }
    QTableView* table() const { return page()->findChild<QTableView*>(); }
    QAbstractItemModel* model() const { return table()->model(); }
    QComboBox* paymentFilter() const;
    QComboBox* customerFilter() const;
    QStringList column(int c) const;
    QString cellOf(const QString& contractNo, int c) const;
    void skipPasswordToday();
    qint64 count(const QString& table, const QString& where = QString());

    AppContext ctx_;
    // Declared after ctx_, so it is destroyed before the context it was built on.
    std::unique_ptr<MainWindow> window_;
    qint64 customer_ = 0;
};

void OrdersPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, S("测试员")));
    // The tests that answer the access dialog depend on this password being stored first.
    QVERIFY(storeAccessPassword(*ctx_.settings, kPassword));
}

void OrdersPageTest::init()
{
    QVERIFY(resetOrderBook(ctx_));
    customer_ = insertCustomer(ctx_, S("苏州精工机械有限公司"));
    // Built after the reset and the insert, so the window starts with the customer already in the
    // database.
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->show();
}

void OrdersPageTest::cleanup()
{
    // The old window goes before the next init() resets the data underneath it.
    window_.reset();
}

QComboBox* OrdersPageTest::paymentFilter() const
{
    // The combo boxes are told apart by content: this one holds an item whose data is
    // "unreceived". The result is null if no combo box matches.
    for (QComboBox* c : page()->findChildren<QComboBox*>())
        if (c->findData(S("unreceived")) >= 0)
            return c;
    return nullptr;
}

QComboBox* OrdersPageTest::customerFilter() const
{
    // Recognised by its first entry, so the "all customers" item has to stay at index 0.
    for (QComboBox* c : page()->findChildren<QComboBox*>())
        if (c->itemText(0) == S("全部客户"))
            return c;
    return nullptr;
}

QStringList OrdersPageTest::column(int c) const
{
    QStringList texts;
    // Reads the display texts from top to bottom, so comparing the list checks the row order as
    // well as the contents.
    for (int r = 0; r < model()->rowCount(); ++r)
        texts << model()->index(r, c).data().toString();
    return texts;
}

QString OrdersPageTest::cellOf(const QString& contractNo, int c) const
{
    // Finds the row by the contract number in column 1, so callers need not know the sort order.
    // The first match wins, so contract numbers should be unique within a test. When none matches,
    // the marker text shows up in the failed comparison.
    for (int r = 0; r < model()->rowCount(); ++r)
        if (model()->index(r, 1).data().toString() == contractNo)
            return model()->index(r, c).data().toString();
    return S("<missing>");
}

void OrdersPageTest::skipPasswordToday()
{
    QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
}

qint64 OrdersPageTest::count(const QString& table, const QString& where)
{
    // The table name and condition are pasted into the SQL as they are; callers pass fixed text or
    // numeric ids.
    return scalar(ctx_, S("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : S(" WHERE ") + where))
        .toLongLong();
}

void OrdersPageTest::unreceivedIdOpensThePageFiltered()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}, {S("amount_unreceived"), 100}}));
    // Boundary case: an outstanding 0.01 must not count as unreceived, so the filter below lists A
    // alone.
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("B")}, {S("amount_unreceived"), 0.01}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("C")}, {S("amount_unreceived"), 0}}));
    window_->navigateTo(S("orders"));
    // Newest first: the order inserted last is in row 0. Other tests rely on this when they pick
    // rows by number.
    QCOMPARE(column(1), (QStringList{S("C"), S("B"), S("A")}));
    QCOMPARE(column(0).first(), S("苏州精工机械有限公司"));
    // The first cell also carries the customer id, under Qt::UserRole + 1.
    QCOMPARE(model()->index(0, 0).data(Qt::UserRole + 1).toLongLong(), customer_);

    // This id leads to the same page with the payment filter preset; the current page id remains
    // "orders".
    window_->navigateTo(S("orders_unreceived"));
    QCOMPARE(window_->currentPageId(), S("orders"));
    QCOMPARE(paymentFilter()->currentText(), S("待收款"));
    QCOMPARE(customerFilter()->currentText(), S("全部客户"));
    QCOMPARE(column(1), QStringList{S("A")});
    QCOMPARE(cellOf(S("A"), 7), S("100.00 元"));

    // The filters stay between navigations; 清空 resets them.
    window_->navigateTo(S("dashboard"));
    window_->navigateTo(S("orders"));
    QCOMPARE(column(1), QStringList{S("A")});
    button(page(), "清空")->click();
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(paymentFilter()->currentText(), S("全部收款状态"));
}

void OrdersPageTest::commissionCells()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("all settled")}, {S("commission_pre_tax"), 1000},
                                          {S("commission_post_tax"), 800}, {S("commission_tax_percent"), 20}}));
    // Any withheld amount moves the whole commission: with 100 withheld out of 800, column 10
    // shows 0.00 and column 11 the full 800.00, not 700 and 100.
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("withheld")}, {S("commission_post_tax"), 800},
                                          {S("commission_withheld_amount"), 100}, {S("commission_tax_percent"), 20}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("wan")}, {S("amount_display_unit"), S("万元")},
                                          {S("amount_total"), 123456}}));
    window_->navigateTo(S("orders"));
    QCOMPARE(cellOf(S("all settled"), 9), S("800.00 元 (20%)"));
    QCOMPARE(cellOf(S("all settled"), 10), S("800.00 元"));
    QCOMPARE(cellOf(S("all settled"), 11), S("0.00 元"));
    QCOMPARE(cellOf(S("all settled"), 12), S("未付"));
    QCOMPARE(cellOf(S("withheld"), 10), S("0.00 元"));
    QCOMPARE(cellOf(S("withheld"), 11), S("800.00 元"));
    // The unit changes only the display: 123456 / 10000 = 12.3456, shown rounded to 12.35.
    QCOMPARE(cellOf(S("wan"), 5), S("12.35 万元"));
    // An order without commission shows "无" here, unlike "未付" for one whose commission is still
    // unpaid.
    QCOMPARE(cellOf(S("wan"), 12), S("无"));
    QCOMPARE(model()->headerData(9, Qt::Horizontal).toString(), S("佣金税后"));
    QCOMPARE(model()->columnCount(), 15);
}

void OrdersPageTest::commissionRateKeepsItsDecimals_data()
{
    // Column names and types must match the QFETCH calls in the test function.
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << 20.0 << S("20");
    QTest::newRow("one decimal") << 12.5 << S("12.5");
    QTest::newRow("two decimals") << 12.25 << S("12.25");
    QTest::newRow("below one") << 0.5 << S("0.5");
    QTest::newRow("none withheld") << 0.0 << S("0");
    QTest::newRow("all withheld") << 100.0 << S("100");
}

// The post-tax cell names the rate as the order editor shows it, on the page and in the
// customer's orders.
void OrdersPageTest::commissionRateKeepsItsDecimals()
{
    QFETCH(double, rate);
    QFETCH(QString, shown);
    // The amounts are the same for every row and only the rate changes. They agree at 12.5 percent
    // (1000 - 125 = 875); in the other rows the stored 875 must still be shown, not recalculated
    // from the rate.
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("HT-R")}, {S("commission_pre_tax"), 1000},
                                          {S("commission_post_tax"), 875}, {S("commission_tax_percent"), rate}}));
    const QString expected = S("875.00 元 (%1%)").arg(shown);
    window_->navigateTo(S("orders"));
    QCOMPARE(cellOf(S("HT-R"), 9), expected);
    // The post-tax cell is column 10 in the dialog but column 9 on the page.
    CustomerOrdersDialog dialog(ctx_, customer_, window_.get());
    auto* table = dialog.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->horizontalHeaderItem(10)->text(), S("佣金税后"));
    QCOMPARE(table->item(0, 10)->text(), expected);
}

void OrdersPageTest::searchRunsOnEnterOnly()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("HT-1")}, {S("subject"), S("压片机")}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("HT-2")}, {S("subject"), S("上料机")}}));
    window_->navigateTo(S("orders"));
    auto* search = page()->findChild<QLineEdit*>();
    search->setText(S("压片"));
    // Typing alone leaves both rows in place; the filter is applied by the Return key below.
    QCOMPARE(model()->rowCount(), 2);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(column(1), QStringList{S("HT-1")});
}

void OrdersPageTest::addOrderNeedsACustomer()
{
    window_->navigateTo(S("orders"));
    // Has to exist before the click, so that it is there to take the message box.
    PromptRecorder prompts;
    button(page(), "＋ 新增订单")->click();
    QCOMPARE(prompts.titles(), QStringList{S("提示")});
    QCOMPARE(prompts.records.first().text, S("请先在下拉框选择具体客户，再新增订单。"));
    QCOMPARE(count(S("orders")), 0);
}

void OrdersPageTest::addOrderForTheChosenCustomer()
{
    skipPasswordToday();
    window_->navigateTo(S("orders"));
    // Sets the customer filter, from which addOrder() takes the customer for the new order.
    page()->showForCustomer(customer_);
    QCOMPARE(customerFilter()->currentText(), S("苏州精工机械有限公司"));
    // Armed before addOrder(), which does not return until the editor closes.
    onModal(S("新增订单"), [](QDialog* editor) {
        formField<QLineEdit>(editor, S("总额"))->setText(S("5000"));
        editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    page()->addOrder();
    QCOMPARE(count(S("orders"), S("customer_id=%1").arg(customer_)), 1);
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(model()->index(0, 5).data().toString(), S("5000.00 元"));
}

void OrdersPageTest::deleteRemovesOnlyTheOrders()
{
    skipPasswordToday();
    const qint64 a = insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}});
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("B")}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("C")}}));
    // Gives A a linked work order and mold order, to show that deleting on the page leaves them
    // alone.
    QVERIFY(execSql(ctx_, S("INSERT INTO work_orders(order_id, customer_id) VALUES(?, ?)"), {a, customer_}));
    QVERIFY(execSql(ctx_, S("INSERT INTO mold_orders(order_id, customer_id) VALUES(?, ?)"), {a, customer_}));
    window_->navigateTo(S("orders"));
    QCOMPARE(column(1), (QStringList{S("C"), S("B"), S("A")}));

    // Three cells of the row of A and one of the row of B: two orders.
    QItemSelectionModel* selection = table()->selectionModel();
    // Row 2 is A and row 1 is B. Four selected cells must count as two orders in the prompt.
    for (int c : {0, 3, 5})
        selection->select(model()->index(2, c), QItemSelectionModel::Select);
    selection->select(model()->index(1, 4), QItemSelectionModel::Select);
    PromptRecorder prompts(QMessageBox::Yes);
    button(page(), "删除选中")->click();
    QCOMPARE(prompts.titles(), QStringList{S("确认删除")});
    QCOMPARE(prompts.records.first().text, S("确定删除选中的 2 条订单吗？"));
    // No is the default, so pressing Enter by reflex deletes nothing.
    QCOMPARE(prompts.records.first().defaultButton, QMessageBox::No);
    QCOMPARE(count(S("orders")), 1);
    // The linked rows outlive their order here, whereas deleting in the customer's dialog removes
    // them too.
    QCOMPARE(count(S("work_orders")), 1);
    QCOMPARE(count(S("mold_orders")), 1);
    QCOMPARE(column(1), QStringList{S("C")});
}

void OrdersPageTest::deleteFailureIsReported()
{
    skipPasswordToday();
    const qint64 locked = insertOrder(ctx_, customer_, {{S("contract_no"), S("L")}});
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("M")}}));
    // The trigger rejects the deletion of L only, which makes one order of the selection fail.
    QVERIFY(execSql(ctx_, S("CREATE TEMP TRIGGER keep_order BEFORE DELETE ON orders WHEN old.id=%1 "
                            "BEGIN SELECT RAISE(ABORT, 'order is locked'); END")
                              .arg(locked)));
    window_->navigateTo(S("orders"));
    table()->selectAll();
    PromptRecorder prompts(QMessageBox::Yes);
    page()->deleteSelected();
    // Dropped before the comparisons, because a failed one leaves the function and the trigger
    // would stay on the shared connection.
    QVERIFY(execSql(ctx_, S("DROP TRIGGER keep_order")));
    QCOMPARE(prompts.titles(), (QStringList{S("确认删除"), S("删除失败")}));
    QVERIFY2(prompts.records.last().text.contains(S("order is locked")), qPrintable(prompts.records.last().text));
    // All or nothing: M is not locked, yet it must remain because L could not be deleted.
    QCOMPARE(count(S("orders")), 2);
}

void OrdersPageTest::deleteAsksThePassword()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}}));
    window_->navigateTo(S("orders"));
    table()->selectRow(0);
    PromptRecorder prompts(QMessageBox::Yes);
    // Cancelling the password dialog keeps the order, even though the confirmation was answered
    // with Yes.
    answerPassword(false);
    page()->deleteSelected();
    QCOMPARE(count(S("orders")), 1);
    answerPassword(true);
    // The row is not selected again: the selection must survive the cancelled attempt.
    page()->deleteSelected();
    QCOMPARE(count(S("orders")), 0);
}

void OrdersPageTest::unknownCustomerGetsAnEntry()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}}));
    window_->navigateTo(S("orders"));
    // Id 0 stands for no particular customer, so the order is listed.
    page()->showForCustomer(0);
    QCOMPARE(model()->rowCount(), 1);
    // An id missing from the list gets an entry of its own, so the filter shows what was asked for
    // and the table is empty instead of listing all orders.
    page()->showForCustomer(999999);
    QCOMPARE(customerFilter()->currentText(), S("客户 #999999"));
    QCOMPARE(model()->rowCount(), 0);
}

void OrdersPageTest::customerOrdersTotals()
{
    // The global unit applies to the totals line. The rows keep their own unit, which is why the
    // first order still reads 10000.00 元.
    QVERIFY(ctx_.settings->setString(S("global_money_unit_v1"), S("万元")));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("CNY")}, {S("currency"), S("")},
                                          {S("amount_total"), 10000}, {S("amount_unreceived"), 10000}}));
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("USD")}, {S("currency"), S("USD")},
                                          {S("amount_display_unit"), S("万元")}, {S("amount_total"), 2000},
                                          {S("amount_received"), 500}, {S("amount_unreceived"), 1500}}));
    CustomerOrdersDialog dialog(ctx_, customer_, window_.get());
    // Built with the same masking function, so the check holds whatever form the masked name
    // takes.
    QCOMPARE(dialog.windowTitle(), S("订单/收款 - ") + PrivacyMask::maskName(S("苏州精工机械有限公司")));
    auto* table = dialog.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), S("1"));
    QCOMPARE(table->item(0, 1)->text(), S("USD"));
    QCOMPARE(table->item(0, 6)->text(), S("0.20 万元"));
    QCOMPARE(table->item(1, 5)->text(), S("CNY"));
    QCOMPARE(table->item(1, 6)->text(), S("10000.00 元"));
    QCOMPARE(table->item(1, 13)->text(), S("无"));
    QLabel* totals = nullptr;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text().startsWith(S("订单数")))
            totals = l;
    QVERIFY(totals);
    // Keyboard focus passes through the four buttons and then reaches the table.
    QCOMPARE(tabChain(&dialog), (QList<QWidget*>{button(&dialog, "查看全称"), button(&dialog, "新增订单"),
                                                  button(&dialog, "编辑选中"), button(&dialog, "删除选中"), table}));
    // Total 10000 + 2000 = 12000, received 0 + 500 = 500 and unreceived 10000 + 1500 = 11500, each
    // divided by 10000.
    QCOMPARE(totals->text(), S("订单数：2\u3000总额：1.20 万元\u3000已收：0.05 万元\u3000未收：1.15 万元"));
}

void OrdersPageTest::customerOrdersNeedASelection()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}}));
    CustomerOrdersDialog dialog(ctx_, customer_, window_.get());
    // Answers Yes, so a deletion that went ahead without a selection would show up in the count.
    PromptRecorder prompts(QMessageBox::Yes);
    dialog.editSelected();
    dialog.deleteSelected();
    QCOMPARE(prompts.titles(), (QStringList{S("提示"), S("提示")}));
    QCOMPARE(prompts.records.first().text, S("请先选中一条订单。"));
    QCOMPARE(count(S("orders")), 1);
}

void OrdersPageTest::customerOrdersDeleteWithPasswordAndUndo()
{
    const qint64 id = insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}});
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("B")}}));
    QVERIFY(execSql(ctx_, S("INSERT INTO work_orders(order_id, customer_id) VALUES(?, ?)"), {id, customer_}));
    QVERIFY(execSql(ctx_, S("INSERT INTO mold_orders(order_id, customer_id) VALUES(?, ?)"), {id, customer_}));
    // Opens the page behind the dialog, so the reloads after the deletion and the undo can be
    // observed.
    window_->navigateTo(S("orders"));
    QCOMPARE(model()->rowCount(), 2);

    CustomerOrdersDialog dialog(ctx_, customer_, window_.get());
    // A child widget is visible only when its parents are shown, so the toast checks below need
    // this.
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>();
    table->selectRow(1); // newest first: A is the second row
    QCOMPARE(dialog.selectedOrderId(), id);
    PromptRecorder prompts(QMessageBox::Yes);
    // Two answers are needed: the recorder confirms the message box and this handler fills in the
    // password dialog.
    answerPassword(true);
    dialog.deleteSelected();
    QCOMPARE(prompts.titles(), QStringList{S("删除确认")});
    QCOMPARE(prompts.records.first().text, S("确定删除选中订单及其工作单/模具单吗？"));
    QCOMPARE(count(S("orders"), S("id=%1").arg(id)), 0);
    QCOMPARE(count(S("work_orders")), 0);
    QCOMPARE(count(S("mold_orders")), 0);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(model()->rowCount(), 1); // the main window reloaded the orders page

    auto* toast = dialog.findChild<UndoToast*>();
    QVERIFY(toast && toast->isVisible());
    QPushButton* undo = button(toast, "撤销");
    QVERIFY(undo && undo->isVisible());
    undo->click();
    // Undo brings the order back under its old id, and the linked rows return with it.
    QCOMPARE(count(S("orders"), S("id=%1").arg(id)), 1);
    QCOMPARE(count(S("work_orders")), 1);
    QCOMPARE(count(S("mold_orders")), 1);
    QCOMPARE(table->rowCount(), 2);
    // The page behind the dialog must follow the undo as well as the deletion.
    QCOMPARE(model()->rowCount(), 2);
}

void OrdersPageTest::customerOrdersDeleteStopsWithoutPassword()
{
    QVERIFY(insertOrder(ctx_, customer_, {{S("contract_no"), S("A")}}));
    CustomerOrdersDialog dialog(ctx_, customer_, window_.get());
    dialog.findChild<QTableWidget*>()->selectRow(0);
    {
        // No password answer is armed here, since No has to end the deletion before the password
        // is asked. The block removes this recorder before the one answering Yes takes over.
        PromptRecorder no(QMessageBox::No);
        dialog.deleteSelected();
    }
    PromptRecorder yes(QMessageBox::Yes);
    answerPassword(false);
    dialog.deleteSelected();
    QCOMPARE(count(S("orders")), 1);
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included below, after the
// definition.
TAVRIN_WIDGET_TEST_MAIN(OrdersPageTest)
#include "tst_orderspage.moc"
