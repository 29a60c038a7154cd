/*
 * Works the customer list's context menu, its dialogs and the toolbar settings in a real window,
 * then checks the database, the model, the settings and the recorded prompts. Popups and modal
 * dialogs run their own event loop inside the call that opens them, so a test first arms a polling
 * timer that will act on the widget, and then starts the action. Message boxes do not appear: a
 * handler records them and answers questions with a value the test can change. Tables and settings
 * are reset before each test, which adds its customers and stored settings before it builds the
 * window.
 */
#include "app/AppContext.h"
#include "customers/CustomerListModel.h"
#include "customers/gui/CustomersPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UndoToast.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BarItems.h"
#include "support/gui/ChildWithText.h"
#include "support/OtherConnection.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

const QString kPassword = QStringLiteral("6688");

// Runs `act` on the first widget `find` returns, from inside whatever loop is then running.
void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
{
    // On the heap, because the caller returns before the widget shows. The lambda holds copies of
    // both functions for the same reason; what the functions themselves capture by reference must
    // outlive the wait.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, find, act] {
        QWidget* widget = find();
        if (!widget || !widget->isVisible())
            return;
        // Stopped before acting: act may run an event loop of its own, in which a running timer
        // would fire again and act twice. deleteLater, since this is still the timer's own slot.
        poll->stop();
        poll->deleteLater();
        act(widget);
    });
    poll->start();
}

// The action gets a null pointer if the modal widget is not a QDialog.
void whenModal(std::function<void(QDialog*)> act)
{
    whenShown([] { return QApplication::activeModalWidget(); },
              [act](QWidget* w) { act(qobject_cast<QDialog*>(w)); });
}

void whenPopup(std::function<void(QWidget*)> act)
{
    whenShown([] { return QApplication::activePopupWidget(); }, act);
}

// Must be called before the action that asks for the password. The text is captured by value, as
// the dialog opens after this function has returned.
void answerPasswordDialog(const QString& text)
{
    whenModal([text](QDialog* dialog) {
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>()->setText(text);
        dialog->accept();
    });
}

// Texts in the order findChildren gives, which the tests compare and index by position.
QStringList buttonTexts(QWidget* popup)
{
    QStringList texts;
    for (QPushButton* b : popup->findChildren<QPushButton*>())
        texts << b->text();
    return texts;
}

} // namespace

// The context and its database stay open for the whole run, while the window lives for one test.
class CustomersActionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void popupOffersFourteenEntriesAndClosesEveryWay();
    void popupOnAnUnselectedRowReplacesTheSelection();
    void blacklistAndBack();
    void deleteAsksPasswordAndUndoRestoresTheSameRows();
    void deleteNotConfirmedKeepsEverything();
    void pinAndMoveRules();
    void rowColourAndFontSize();
    void fontSizeWithoutSelectionAndReset();
    void toolbarCustomisationKeepsItsOwnBox();
    void singleCustomerActionsNeedASelection();
    void failedPinOrStatusIsShown();

private:
    qint64 addCustomer(const QString& name, int sortIndex, const QString& status = QStringLiteral("unconverted"));
    CustomersPage* page() const { return window_->findChild<CustomersPage*>(); }
    QTableView* table() const { return page()->findChild<QTableView*>(); }
    // Centre of the cell in column 1, in viewport coordinates. It is worked out anew at each call,
    // so it still fits after rows have moved.
    QPoint rowPoint(int row) const { return table()->visualRect(table()->model()->index(row, 1)).center(); }
    void rightClick(int row);
    // Right-clicks the row and clicks the popup entry; returns once the popup is gone.
    void choose(int row, const QString& entry);
    // Gives -1 for a customer not in the list. Pinning and moving change row numbers, so tests ask
    // again by id before each action.
    int rowOf(qint64 id) const { return page()->listModel()->rowOfCustomer(id); }
    void ctrlClick(int row);
    void showCustomers();

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    QList<PromptRecord> prompts_;
    // What the handler returns for a question; other prompts get Ok whatever this holds.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void CustomersActionsTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    QVERIFY(storeAccessPassword(*ctx_.settings, kPassword));
    setPromptHandler([this](const PromptRecord& record) {
        prompts_ << record;
        return record.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
}

void CustomersActionsTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // Rows that refer to others go first: attachments before follow-ups, orders and follow-ups
    // before customers. The settings go too, or a font size or toolbar stored by one test would
    // show in the next.
    for (const char* sql : {"DELETE FROM followup_attachments", "DELETE FROM orders", "DELETE FROM followups",
                            "DELETE FROM customers", "DELETE FROM app_settings WHERE key LIKE 'home_%'",
                            "DELETE FROM app_settings WHERE key='customers_action_bar_v1'"})
        QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
    // Only the delete test walks through the password dialog.
    QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
    prompts_.clear();
    // One test answers No; this puts the usual answer back.
    answer_ = QMessageBox::Yes;
}

void CustomersActionsTest::cleanup()
{
    window_.reset();
}

// Call it after the customers and settings of the test are stored. The window is exposed before
// the page is opened, so the table has real geometry for the mouse positions.
void CustomersActionsTest::showCustomers()
{
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->resize(1500, 900);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->navigateTo(QStringLiteral("customers"));
}

// Returns 0 if the insert fails, so the result can go straight into QVERIFY. A larger sort index
// puts the customer higher in the list.
qint64 CustomersActionsTest::addCustomer(const QString& name, int sortIndex, const QString& status)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name, sort_index, status) VALUES(?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(sortIndex);
    q.addBindValue(status);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// sendEvent delivers at once, and the popup's loop runs inside it. Whatever closes the popup must
// already be armed, or this call would not come back.
void CustomersActionsTest::rightClick(int row)
{
    const QPoint pos = rowPoint(row);
    // The event needs the same point twice: relative to the viewport for finding the row, and on
    // the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(table()->viewport(), &event);
}

void CustomersActionsTest::choose(int row, const QString& entry)
{
    bool clicked = false;
    // Holding clicked by reference works because rightClick below returns only once the popup is
    // gone, with this frame still alive.
    whenPopup([&clicked, entry](QWidget* popup) {
        if (QPushButton* b = childWithText<QPushButton>(popup, entry)) {
            clicked = true;
            b->click();
        } else {
            // Without the entry the popup is closed all the same, so the test fails on the check
            // below instead of waiting in the popup's loop.
            popup->close();
        }
    });
    rightClick(row);
    QVERIFY2(clicked, qPrintable(entry));
}

void CustomersActionsTest::ctrlClick(int row)
{
    // Ctrl adds the row to the selection; a plain click would replace it.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(row));
}

void CustomersActionsTest::popupOffersFourteenEntriesAndClosesEveryWay()
{
    for (int i = 1; i <= 4; ++i)
        QVERIFY(addCustomer(QStringLiteral("客户%1").arg(i), i));
    showCustomers();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    ctrlClick(1);
    // Rows 0, 1 and 3 are now selected, with a gap at row 2. The right-clicks below hit rows 1 and
    // 3, which belong to the selection and so must leave it as it is.
    ctrlClick(3);
    const QList<qint64> selected = page()->selectedCustomerIds();
    QCOMPARE(selected.size(), 3);

    // Esc.
    QStringList texts;
    QString dangerText;
    int minimumWidth = 0;
    whenPopup([&](QWidget* popup) {
        texts = buttonTexts(popup);
        for (QPushButton* b : popup->findChildren<QPushButton*>())
            if (b->objectName() == QLatin1String("danger"))
                dangerText = b->text();
        minimumWidth = popup->minimumWidth();
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    rightClick(1);
    // The last entry counts the selected customers; with one customer it has another text, as the
    // next test shows.
    QCOMPARE(texts, (QStringList{QStringLiteral("编辑"), QStringLiteral("录跟进"), QStringLiteral("录订单"),
                                 QStringLiteral("订单/收款"), QStringLiteral("上移"), QStringLiteral("下移"),
                                 QStringLiteral("置顶"), QStringLiteral("置底"), QStringLiteral("取消置顶/置底"),
                                 QStringLiteral("拉黑"), QStringLiteral("设置行颜色…"), QStringLiteral("清除行颜色"),
                                 QStringLiteral("字号设置…"), QStringLiteral("删除选中的 3 位客户…")}));
    QCOMPARE(dangerText, QStringLiteral("删除选中的 3 位客户…"));
    QCOMPARE(minimumWidth, 260); // two columns
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(page()->selectedCustomerIds(), selected);

    // A click outside.
    bool opened = false;
    whenPopup([&](QWidget* popup) {
        opened = true;
        // A popup's geometry is in screen coordinates. The point 30 px above and left of its
        // corner becomes (-30, -30) in its own, and the click is sent to the popup because an open
        // popup receives the mouse even outside itself.
        const QPoint outside = popup->mapFromGlobal(popup->geometry().topLeft() - QPoint(30, 30));
        QTest::mouseClick(popup, Qt::LeftButton, {}, outside);
    });
    rightClick(1);
    // Needed because a popup that never opened would pass the next check too.
    QVERIFY(opened);
    QVERIFY(!QApplication::activePopupWidget());

    // An entry: it closes the popup first, then acts on the first selected customer only.
    choose(3, QStringLiteral("置顶"));
    QVERIFY(!QApplication::activePopupWidget());
    QSqlQuery q(ctx_.db->handle());
    // Three are selected and one is pinned. The next check shows it is the first of the selection,
    // although the right-click was on row 3.
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM customers WHERE pin_group=1")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(ctx_.customers->get(selected.first())->pinGroup, 1);
}

void CustomersActionsTest::popupOnAnUnselectedRowReplacesTheSelection()
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(addCustomer(QStringLiteral("客户%1").arg(i), i));
    showCustomers();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    ctrlClick(1);
    QString last;
    whenPopup([&](QWidget* popup) {
        // Index 13 is the fourteenth entry, the one that deletes. With fewer entries value() gives
        // an empty string, so the comparison fails without reading past the end.
        last = buttonTexts(popup).value(13);
        popup->close();
    });
    rightClick(2);
    // The text for a single customer: the popup was filled after row 2 had replaced the two
    // selected rows.
    QCOMPARE(last, QStringLiteral("删除客户…"));
    QCOMPARE(page()->selectedCustomerIds(), QList<qint64>{page()->listModel()->customerIdAt(2)});
}

void CustomersActionsTest::blacklistAndBack()
{
    // Starts as converted, so that going back to unconverted below cannot be mistaken for
    // restoring the earlier status.
    const qint64 id = addCustomer(QStringLiteral("成交后拉黑"), 1, QStringLiteral("converted"));
    showCustomers();
    choose(rowOf(id), QStringLiteral("拉黑"));
    QCOMPARE(ctx_.customers->get(id)->status, QStringLiteral("blacklisted"));
    // Coming back from the blacklist is always 未成交, whatever it was before.
    choose(rowOf(id), QStringLiteral("取消拉黑"));
    QCOMPARE(ctx_.customers->get(id)->status, QStringLiteral("unconverted"));
    QVERIFY(prompts_.isEmpty()); // no password, no question
}

void CustomersActionsTest::deleteAsksPasswordAndUndoRestoresTheSameRows()
{
    // init has stored today as a day without a password check; emptying the date makes the
    // deletion ask again.
    QVERIFY(ctx_.settings->setString(QStringLiteral("access_password_skip_verification_date_v1"), QStringLiteral("")));
    // Must outlast the deletion of the other customer.
    const qint64 keep = addCustomer(QStringLiteral("留下的客户"), 1);
    const qint64 id = addCustomer(QStringLiteral("远东机械"), 2);
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?, '报价', '2026-05-01 10:00')"));
    q.addBindValue(id);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // Kept because undo has to bring the follow-up back under this very id, to which the
    // attachment refers.
    const qint64 followup = q.lastInsertId().toLongLong();
    q.prepare(QStringLiteral("INSERT INTO followup_attachments(followup_id, stored_name, original_name, created_at) "
                             "VALUES(?, 'a.pdf', '报价单.pdf', '2026-05-01 10:00:00')"));
    q.addBindValue(followup);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    q.prepare(QStringLiteral("INSERT INTO orders(customer_id, contract_no) VALUES(?, 'HT-9')"));
    q.addBindValue(id);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    showCustomers();

    // Armed before the popup is. The two timers do not disturb each other: one looks for a modal
    // dialog, the other for a popup.
    answerPasswordDialog(kPassword);
    choose(rowOf(id), QStringLiteral("删除客户…"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("删除确认"));
    QCOMPARE(prompts_.first().text,
             QStringLiteral("确定删除客户「远东机械」及其跟进、订单、工作单吗？\n删除后数秒内可点「撤销」恢复。"));
    // No is the default, so pressing Enter out of habit deletes nothing.
    QCOMPARE(prompts_.first().defaultButton, QMessageBox::No);

    // A second connection sees only what has been committed, so these counts show the deletion in
    // the database and not just within the page's own connection.
    const test::OtherConnection reader(ctx_.paths.databasePath);
    QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id=?"), {id}).toInt(), 0);
    QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {id}).toInt(), 0);
    // Counted over the whole table, which init emptied: the one attachment added above hangs on
    // the follow-up, not directly on the customer.
    QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM followup_attachments")).toInt(), 0);
    QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE customer_id=?"), {id}).toInt(), 0);
    QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id=?"), {keep}).toInt(), 1);
    QCOMPARE(rowOf(id), -1);

    auto* toast = window_->findChild<UndoToast*>();
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->findChild<QLabel*>()->text(), QStringLiteral("已删除客户「远东机械」"));
    QPushButton* undo = childWithText<QPushButton>(toast, QStringLiteral("撤销"));
    QVERIFY(undo && undo->isVisible());
    undo->click();

    // Looked up by the ids from before the deletion: customer, follow-up, attachment and order
    // must all hang together as they did.
    QCOMPARE(reader.scalar(QStringLiteral("SELECT company_name FROM customers WHERE id=?"), {id}).toString(),
             QStringLiteral("远东机械"));
    QCOMPARE(reader.scalar(QStringLiteral("SELECT id FROM followups WHERE customer_id=?"), {id}).toLongLong(), followup);
    QCOMPARE(reader.scalar(QStringLiteral("SELECT original_name FROM followup_attachments WHERE followup_id=?"), {followup})
                 .toString(),
             QStringLiteral("报价单.pdf"));
    QCOMPARE(reader.scalar(QStringLiteral("SELECT contract_no FROM orders WHERE customer_id=?"), {id}).toString(),
             QStringLiteral("HT-9"));
    QVERIFY(rowOf(id) >= 0);
    QCOMPARE(toast->findChild<QLabel*>()->text(), QStringLiteral("已撤销删除"));
    // The button still exists but is hidden, so the same deletion cannot be undone a second time.
    QVERIFY(!childWithText<QPushButton>(toast, QStringLiteral("撤销"))->isVisible());
}

void CustomersActionsTest::deleteNotConfirmedKeepsEverything()
{
    const qint64 a = addCustomer(QStringLiteral("甲"), 1);
    const qint64 b = addCustomer(QStringLiteral("乙"), 2);
    showCustomers();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    ctrlClick(1);
    // The question is declined. No password dialog is armed here, because init lets today's check
    // be skipped.
    answer_ = QMessageBox::No;
    choose(0, QStringLiteral("删除选中的 2 位客户…"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().text,
             QStringLiteral("确定删除选中的 2 位客户及其跟进、订单、工作单吗？\n删除后数秒内可点「撤销」整批恢复。"));
    QVERIFY(ctx_.customers->get(a) && ctx_.customers->get(b));
    // The toast exists before it is needed, so being hidden is what shows that nothing was
    // deleted.
    QVERIFY(!window_->findChild<UndoToast*>()->isVisible());

    // Confirmed, both go in one deletion.
    answer_ = QMessageBox::Yes;
    // Called directly this time, without the popup; the question it asks now gets Yes.
    page()->deleteSelected({a, b}, ctx_.customers->get(a), a);
    QVERIFY(!ctx_.customers->get(a) && !ctx_.customers->get(b));
    QVERIFY(window_->findChild<UndoToast*>()->findChild<QLabel*>()->text().startsWith(QStringLiteral("已删除 2 位客户")));
}

void CustomersActionsTest::pinAndMoveRules()
{
    // Sort indexes 3, 2, 1 list them as 甲, 乙, 丙.
    const qint64 a = addCustomer(QStringLiteral("甲"), 3); // listed first: larger sort index
    const qint64 b = addCustomer(QStringLiteral("乙"), 2);
    const qint64 c = addCustomer(QStringLiteral("丙"), 1);
    showCustomers();
    QCOMPARE(rowOf(a), 0);

    choose(rowOf(a), QStringLiteral("置底"));
    QCOMPARE(ctx_.customers->get(a)->pinGroup, -1);
    // The pin group outranks the sort index: 甲 has the largest index, 3, but with group -1 it
    // falls below 乙 and 丙 to row 2.
    QCOMPARE(rowOf(a), 2);
    choose(rowOf(c), QStringLiteral("置顶"));
    QCOMPARE(ctx_.customers->get(c)->pinGroup, 1);
    QCOMPARE(rowOf(c), 0);

    // Pinned customers do not move; the service's text is shown as it is.
    choose(rowOf(c), QStringLiteral("上移"));
    QCOMPARE(prompts_.last().title, QStringLiteral("提示"));
    QCOMPARE(prompts_.last().text, QStringLiteral("置顶/置底客户请先取消固定后再上下移"));

    // Back in group 0, 丙 is placed by its sort index again: 乙 with 2 is at row 0, 丙 with 1 at row
    // 1, and 甲 stays pinned at the bottom.
    choose(rowOf(c), QStringLiteral("取消置顶/置底"));
    QCOMPARE(ctx_.customers->get(c)->pinGroup, 0);
    QCOMPARE(rowOf(b), 0);
    QCOMPARE(rowOf(c), 1);
    choose(rowOf(c), QStringLiteral("上移"));
    QCOMPARE(rowOf(c), 0);
    QCOMPARE(rowOf(b), 1);
    // A move swaps the sort indexes of two neighbours: 丙 takes 2 and 乙 takes 1.
    QCOMPARE(ctx_.customers->get(c)->sortIndex, 2);
    QCOMPARE(ctx_.customers->get(b)->sortIndex, 1);
    // The refusal has to add exactly one prompt; comparing only the last text could match an older
    // one.
    const int before = prompts_.size();
    choose(rowOf(c), QStringLiteral("上移"));
    QCOMPARE(prompts_.size(), before + 1);
    QCOMPARE(prompts_.last().text, QStringLiteral("已经无法再上移"));
    // 甲 is still below 乙, but pinned to the bottom. Moves stay within the unpinned customers, so 乙
    // is already the last.
    choose(rowOf(b), QStringLiteral("下移"));
    QCOMPARE(prompts_.last().text, QStringLiteral("已经无法再下移"));
}

void CustomersActionsTest::rowColourAndFontSize()
{
    const qint64 id = addCustomer(QStringLiteral("彩色客户"), 1);
    addCustomer(QStringLiteral("普通客户"), 0);
    showCustomers();

    whenModal([](QDialog* dialog) {
        auto* colours = qobject_cast<QColorDialog*>(dialog);
        QVERIFY(colours);
        // Given in lower case, stored in upper case.
        colours->setCurrentColor(QColor(QStringLiteral("#ffe4b5")));
        colours->accept();
    });
    choose(rowOf(id), QStringLiteral("设置行颜色…"));
    QCOMPARE(ctx_.customers->get(id)->rowColor, QStringLiteral("#FFE4B5"));
    const QModelIndex cell = page()->listModel()->index(rowOf(id), 1);
    // QColor::name() gives lower case, hence toUpper() before comparing with the stored form.
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color().name().toUpper(), QStringLiteral("#FFE4B5"));
    choose(rowOf(id), QStringLiteral("清除行颜色"));
    QVERIFY(ctx_.customers->get(id)->rowColor.isEmpty());

    // 字号设置… on the selected row only.
    whenModal([](QDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("字号设置"));
        auto* sizes = dialog->findChild<QComboBox*>();
        // Neither the row nor the list has a stored size yet, so the dialog opens at the default,
        // 11.
        QCOMPARE(sizes->currentData().toInt(), 11);
        sizes->setCurrentIndex(sizes->findData(16));
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("仅选中行"))
                radio->setChecked(true);
        dialog->accept();
    });
    choose(rowOf(id), QStringLiteral("字号设置…"));
    QCOMPARE(ctx_.customers->get(id)->rowFontSize, 16);
    QCOMPARE(page()->listModel()->index(rowOf(id), 1).data(Qt::FontRole).value<QFont>().pixelSize(), 16);

    // The row's own size opens the combo; the whole list goes to 14.
    whenModal([](QDialog* dialog) {
        auto* sizes = dialog->findChild<QComboBox*>();
        // The row's 16 goes before the list's size when the dialog opens.
        QCOMPARE(sizes->currentData().toInt(), 16);
        // The radio buttons are left alone here, so the choice applies to the whole list, which is
        // what the dialog starts with.
        sizes->setCurrentIndex(sizes->findData(14));
        dialog->accept();
    });
    choose(rowOf(id), QStringLiteral("字号设置…"));
    QCOMPARE(ctx_.settings->getString(QStringLiteral("home_customer_list_font_size_v1")).value_or(QString()),
             QStringLiteral("14"));
    QVERIFY(ctx_.settings->getBool(QStringLiteral("home_customer_list_font_qt_px_v1"), false));
    QVERIFY(table()->styleSheet().contains(QStringLiteral("font-size:14px")));
    // Changing the list's size leaves a row's own size in place.
    QCOMPARE(ctx_.customers->get(id)->rowFontSize, 16);
}

void CustomersActionsTest::fontSizeWithoutSelectionAndReset()
{
    const qint64 id = addCustomer(QStringLiteral("客户"), 1);
    // This key and the next are stored together, as the page itself leaves them after the dialog
    // sets a size for the list.
    QVERIFY(ctx_.settings->setString(QStringLiteral("home_customer_list_font_size_v1"), QStringLiteral("18")));
    QVERIFY(ctx_.settings->setBool(QStringLiteral("home_customer_list_font_qt_px_v1"), true));
    showCustomers();

    table()->clearSelection();
    QCOMPARE(page()->currentCustomerId(), qint64(0));
    QString rowRadio;
    // Starts at the opposite of what is expected, as shown does with 0, so a dialog that was never
    // reached fails the checks.
    bool rowRadioEnabled = true;
    int shown = 0;
    whenModal([&](QDialog* dialog) {
        shown = dialog->findChild<QComboBox*>()->currentData().toInt();
        // Matched by its beginning, because the label gets a note in brackets when no row is
        // selected.
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text().startsWith(QStringLiteral("仅选中行"))) {
                rowRadio = radio->text();
                rowRadioEnabled = radio->isEnabled();
            }
        dialog->reject();
    });
    // Called directly: opening the dialog through the context menu would select the row under the
    // mouse.
    page()->fontSizeDialog();
    QCOMPARE(shown, 18);
    QCOMPARE(rowRadio, QStringLiteral("仅选中行（请先选中）"));
    QVERIFY(!rowRadioEnabled);
    QCOMPARE(ctx_.settings->getString(QStringLiteral("home_customer_list_font_size_v1")).value_or(QString()),
             QStringLiteral("18"));

    // 恢复默认全体字号 with 仅选中行: 11 for the list and for the row.
    QVERIFY(page()->selectCustomer(id));
    // The dialog is not accepted here; the reset button has to close it by itself for
    // fontSizeDialog to return.
    whenModal([](QDialog* dialog) {
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
            if (radio->text() == QStringLiteral("仅选中行"))
                radio->setChecked(true);
        childWithText<QPushButton>(dialog, QStringLiteral("恢复默认全体字号"))->click();
    });
    page()->fontSizeDialog();
    QCOMPARE(ctx_.settings->getString(QStringLiteral("home_customer_list_font_size_v1")).value_or(QString()),
             QStringLiteral("11"));
    // The row had no size of its own before; resetting with its option chosen stores 11 for it as
    // well.
    QCOMPARE(ctx_.customers->get(id)->rowFontSize, 11);
}

void CustomersActionsTest::toolbarCustomisationKeepsItsOwnBox()
{
    // A stored list with the toolbar entry off: saving switches it back on.
    QList<BarItem> stored = defaultCustomersActionBar();
    for (BarItem& item : stored)
        if (item.id == QLatin1String("toolbar"))
            item.enabled = false;
    // Stored before the window is built, so that the page starts from this list.
    saveCustomersActionBar(*ctx_.settings, stored);
    showCustomers();

    // The menu is never shown. The test owns it and deletes it when it ends.
    std::unique_ptr<QMenu> menu(page()->buildMoreMenu());
    QAction* customize = menu->findChild<QAction*>(QStringLiteral("customizeToolbarAction"));
    QVERIFY(customize);
    QCOMPARE(customize->text(), QStringLiteral("自定义工具条"));

    bool toolbarBoxLocked = false;
    whenModal([&](QDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("客户页工具条"));
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (box->property("itemId").toString() == QLatin1String("toolbar")) {
                // Checked although it was stored as off, and disabled so that the user cannot
                // change it.
                toolbarBoxLocked = box->isChecked() && !box->isEnabled();
                box->click(); // does nothing
            }
            // On by default, so one click switches it off.
            if (box->property("itemId").toString() == QLatin1String("order"))
                box->click();
        }
        dialog->accept();
    });
    customize->trigger();
    QVERIFY(toolbarBoxLocked);
    const QString json = ctx_.settings->getString(QStringLiteral("customers_action_bar_v1")).value_or(QString());
    // The fragments expect "enabled" written before "id" and no spaces between them.
    QVERIFY2(json.contains(QStringLiteral("{\"enabled\":false,\"id\":\"order\",")), qPrintable(json));
    QVERIFY2(json.contains(QStringLiteral("{\"enabled\":true,\"id\":\"toolbar\",")), qPrintable(json));
    QPushButton* order = childWithText<QPushButton>(page(), QStringLiteral("录订单"));
    // An entry that is off keeps its button on the page, hidden and marked with a property; the
    // button of an entry left on lacks the mark.
    QVERIFY(order && !order->isVisible());
    QVERIFY(order->property("tvToolbarOff").toBool());
    QVERIFY(!childWithText<QPushButton>(page(), QStringLiteral("录跟进"))->property("tvToolbarOff").toBool());

    // Cancel writes nothing.
    whenModal([](QDialog* dialog) {
        // setChecked also works on the disabled box, so each entry is off when the dialog is
        // cancelled; the stored text must nevertheless stay the same to the letter.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            box->setChecked(false);
        dialog->reject();
    });
    page()->customizeToolbar();
    QCOMPARE(ctx_.settings->getString(QStringLiteral("customers_action_bar_v1")).value_or(QString()), json);
}

void CustomersActionsTest::singleCustomerActionsNeedASelection()
{
    // There is a customer to choose, so the missing selection is the sole reason for the refusals.
    addCustomer(QStringLiteral("客户"), 1);
    showCustomers();
    table()->clearSelection();
    // Editing without a selection does nothing and says nothing, unlike the three calls after it,
    // which add one prompt each.
    page()->editSelected();
    QVERIFY(prompts_.isEmpty());
    page()->addFollowup();
    page()->addOrder();
    page()->showOrdersPayments();
    QCOMPARE(prompts_.size(), 3);
    for (const PromptRecord& record : std::as_const(prompts_)) {
        QCOMPARE(record.title, QStringLiteral("提示"));
        QCOMPARE(record.text, QStringLiteral("请先选中客户。"));
    }
}

void CustomersActionsTest::failedPinOrStatusIsShown()
{
    const qint64 id = addCustomer(QStringLiteral("客户"), 1);
    showCustomers();
    QSqlQuery q(ctx_.db->handle());
    // Makes updates of pin_group or status fail with a known text. A temporary trigger exists only
    // for the connection that created it, so it has to be made on the context's own.
    QVERIFY(q.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_pin BEFORE UPDATE OF pin_group, status ON customers "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    choose(rowOf(id), QStringLiteral("置顶"));
    choose(rowOf(id), QStringLiteral("拉黑"));
    // Dropped before the checks: a failed QCOMPARE leaves the test at once, and the trigger would
    // go on refusing updates in later tests.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse_pin")));
    QCOMPARE(prompts_.size(), 2);
    for (const PromptRecord& record : std::as_const(prompts_)) {
        QCOMPARE(record.kind, PromptKind::Warning);
        QCOMPARE(record.title, QStringLiteral("失败"));
        QVERIFY2(record.text.contains(QStringLiteral("disk full")), qPrintable(record.text));
    }
    // The refused updates left both columns at the values the customer was inserted with.
    QCOMPARE(ctx_.customers->get(id)->pinGroup, 0);
    QCOMPARE(ctx_.customers->get(id)->status, QStringLiteral("unconverted"));
}

// The test class with its Q_OBJECT stands in this .cpp, so the moc file has to be included at the
// end, after the class is complete.
TAVRIN_WIDGET_TEST_MAIN(CustomersActionsTest)
#include "tst_customersactions.moc"
