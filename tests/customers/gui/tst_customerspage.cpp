/*
 * Drives the customers page inside a real main window and checks what a user would see: pager
 * text, table cells, the detail panel, stored settings and the dialogs opened from the page. One
 * database context serves the whole run, while each test gets emptied tables and a newly built
 * window, so rows are normally inserted before the sidebar click that shows the page. Lookup
 * helpers find widgets by their text or item data. Password prompts and popups block in their own
 * event loops, so a timer-driven answerer has to be running before the action that opens them.
 */
#include "app/AppContext.h"
#include "customers/CustomerListModel.h"
#include "customers/gui/CustomerDetailPanel.h"
#include "customers/gui/CustomersPage.h"
#include "shell/AccessGuard.h"
#include "shell/ThemeEngine.h"
#include "common/PrivacyMask.h"
#include "orders/gui/CustomerOrdersDialog.h"
#include "shell/gui/MainWindow.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/NavEntry.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::test::clickNavEntry;

namespace {

const QString kPassword = QStringLiteral("6688");

// Answers the next access-password dialog with the given text, from inside its own loop.
void answerPasswordDialog(const QString& text)
{
    // The timer has no parent and lives until it has answered one dialog, when it schedules its
    // own deletion. Start it before the click that opens the dialog, because that click does not
    // return until the dialog closes.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Nothing modal is open yet, so the next tick looks again.
        if (!dialog)
            return;
        if (auto* edit = dialog->findChild<QLineEdit*>())
            edit->setText(text);
        dialog->accept();
        poll->deleteLater();
    });
    poll->start();
}

// Answers the access-password dialog with the given text; false for any other modal widget.
bool answerPassword(QWidget* w, const QString& text)
{
    auto* dialog = qobject_cast<QDialog*>(w);
    // The title check lets a script tell the password prompt from a message box, which is a
    // QDialog too. Returning false leaves the step pending.
    if (!dialog || dialog->windowTitle() != QStringLiteral("访问验证"))
        return false;
    dialog->findChild<QLineEdit*>()->setText(text);
    dialog->accept();
    return true;
}

// Answers the modal widgets an action opens, one step per widget and in order, from inside
// their own loops; a popup step, when given, runs first on the active popup. Stops polling
// when it goes out of scope, so a step that never comes cannot outlive the test.
class StepScript : public QObject
{
public:
    using Step = std::function<bool(QWidget*)>;
    StepScript(QList<Step> steps, Step popupStep)
        : steps_(std::move(steps))
        , popupStep_(std::move(popupStep))
    {
        // While a popup step is pending the modal steps wait, even if a modal widget is already
        // active. A step that returns false stays at the front and is tried again on the next
        // tick, so one that does not recognise the current widget simply waits for the next one.
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (busy_)
                return;
            // A step may spin an event loop in which this timer fires again. The flag makes such
            // nested ticks do nothing, so the running step is neither started twice nor removed
            // from the list while it executes.
            busy_ = true;
            if (popupStep_) {
                if (QWidget* popup = QApplication::activePopupWidget(); popup && popup->isVisible() && popupStep_(popup))
                    popupStep_ = {};
            } else if (QWidget* w = QApplication::activeModalWidget(); w && !steps_.isEmpty() && steps_.first()(w)) {
                steps_.removeFirst();
            }
            busy_ = false;
        });
        timer_.start(15);
    }
    // True only when the popup step and all modal steps have been consumed. Checked after the
    // action returns, it shows that the expected widgets really appeared, and in order.
    bool done() const { return steps_.isEmpty() && !popupStep_; }

private:
    QList<Step> steps_;
    Step popupStep_;
    QTimer timer_;
    bool busy_ = false;
};

// Reads the display text from the model, so it does not depend on scrolling or painting. Rows
// count within the current page, not the whole list.
QString cell(const QTableView* table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

} // namespace

// Qt Test calls init() and cleanup() around every test function, and once more for each data row.
// The helpers look widgets up afresh on each call, so they follow window_ when a test replaces it
// with a second window.
class CustomersPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshBookShowsTheDefaultHeaderAndAnEmptyPager();
    void pagesThroughNinetyFiveCustomers();
    void filterSelectAndReadThePanel();
    void convertedCustomerShowsOrderLinesAndTint();
    void pageSizeIsStoredAndStartsAtTheFirstPage();
    void storedPageSizeOutsideTheChoicesGivesThirty();
    void columnWidthIsStoredWhenTheDragEnds();
    void shrunkFilterShowsTheNewLastPage();
    void selectCustomerFindsItsPageAndResetsFilters();
    void reloadKeepsOnlyTheFirstSelectedCustomer();
    void ordersOpenOverThePage_data();
    void ordersOpenOverThePage();
    void panelTakesItsPlaceAtTheFirstShow();

private:
    void navigateToCustomers();
    void addCustomers(int n);
    qint64 addCustomer(const QString& name, const QString& phone, const QString& status);
    CustomersPage* page() const { return window_->findChild<CustomersPage*>(); }
    QTableView* table() const { return page()->findChild<QTableView*>(); }
    CustomerDetailPanel* panel() const { return page()->findChild<CustomerDetailPanel*>(); }
    QString pager() const;
    QPushButton* button(const QString& text) const;
    QComboBox* statusFilter() const;
    QComboBox* pageSizeBox() const;
    QString overviewText() const;
    void clickRow(int row);

    // Declared before window_ so that it is destroyed after it: the window is built on this
    // context.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

void CustomersPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void CustomersPageTest::init()
{
    // The rows go before the window is built, because the page reads its stored settings at
    // construction. Orders carry a customer_id, so they are deleted ahead of the customers. The
    // home_ keys include the page size and column widths that other tests store, which would
    // otherwise change the defaults expected here.
    QSqlQuery q(ctx_.db->handle());
    for (const char* sql : {"DELETE FROM orders", "DELETE FROM followups", "DELETE FROM customers",
                            "DELETE FROM app_settings WHERE key LIKE 'home_%'"})
        QVERIFY(q.exec(QString::fromLatin1(sql)));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->resize(1500, 900);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void CustomersPageTest::cleanup()
{
    // Destroys the window between tests, while the shared context stays open for the next one.
    window_.reset();
}

void CustomersPageTest::navigateToCustomers()
{
    // As the user does it: the sidebar entry.
    QVERIFY(clickNavEntry(window_.get(), QStringLiteral("customers")));
    // A failed check in a void helper returns from the helper only. The calling test carries on,
    // though it is already marked as failed.
    QCOMPARE(window_->findChild<QStackedWidget*>()->currentWidget(), page());
}

void CustomersPageTest::addCustomers(int n)
{
    QSqlDatabase db = ctx_.db->handle();
    // One transaction covers all the inserts, so the rows appear together at the commit.
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO customers(company_name, sort_index) VALUES(?, ?)"));
    for (int i = 1; i <= n; ++i) {
        q.addBindValue(QStringLiteral("客户%1").arg(i));
        // The sort index equals the number in the name, and the list shows the highest index
        // first. With n = 95 the top row is 客户95, and the customer with index s stands at
        // zero-based position 95 - s.
        q.addBindValue(i);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

qint64 CustomersPageTest::addCustomer(const QString& name, const QString& phone, const QString& status)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name, phone, status, contact_name) VALUES(?, ?, ?, ?)"));
    q.addBindValue(name);
    // A null QString would be bound as SQL NULL, so callers that pass QString() get an empty text
    // instead.
    q.addBindValue(phone.isNull() ? QStringLiteral("") : phone);
    q.addBindValue(status);
    q.addBindValue(QStringLiteral("王经理"));
    // The check macros return without a value and cannot be used in a function that returns an id,
    // so failure is reported as 0.
    if (!q.exec())
        return 0;
    return q.lastInsertId().toLongLong();
}

QString CustomersPageTest::pager() const
{
    // Several labels may share this object name, so the pager is recognised by how its text
    // begins. The result is a null string when no label matches.
    for (QLabel* label : page()->findChildren<QLabel*>(QStringLiteral("pageSub")))
        if (label->text().startsWith(QStringLiteral("共 ")))
            return label->text();
    return QString();
}

QPushButton* CustomersPageTest::button(const QString& text) const
{
    // The text must match exactly, including spaces: the panel's button reads "订单 / 收款" while the
    // popup's entry reads "订单/收款". Buttons inside the detail panel are found too, since the panel
    // is a descendant of the page.
    for (QPushButton* b : page()->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QComboBox* CustomersPageTest::statusFilter() const
{
    // The combo boxes are told apart by the data of their items, here the "converted" status, and
    // in pageSizeBox() by the choice 100. Dropping either item would make its lookup return
    // nullptr.
    for (QComboBox* box : page()->findChildren<QComboBox*>())
        if (box->findData(QStringLiteral("converted")) >= 0)
            return box;
    return nullptr;
}

QComboBox* CustomersPageTest::pageSizeBox() const
{
    for (QComboBox* box : page()->findChildren<QComboBox*>())
        if (box->findData(100) >= 0)
            return box;
    return nullptr;
}

QString CustomersPageTest::overviewText() const
{
    // The overview is expected to be the first tab and a plain text edit itself, not a container
    // around one.
    return qobject_cast<QPlainTextEdit*>(panel()->findChild<QTabWidget*>()->widget(0))->toPlainText();
}

void CustomersPageTest::clickRow(int row)
{
    QTableView* view = table();
    // visualRect() gives viewport coordinates, so the click below goes to the viewport and not to
    // the view. An invalid rectangle means the row does not exist or is hidden.
    const QRect rect = view->visualRect(view->model()->index(row, 1));
    QVERIFY(rect.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void CustomersPageTest::freshBookShowsTheDefaultHeaderAndAnEmptyPager()
{
    navigateToCustomers();
    QStringList header;
    for (int i = 0; i < table()->model()->columnCount(); ++i)
        header << table()->model()->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(header, (QStringList{QStringLiteral("序号"), QStringLiteral("地区"), QStringLiteral("行业"),
                                  QStringLiteral("公司"), QStringLiteral("联系人"), QStringLiteral("成交与进度"),
                                  QStringLiteral("跟进进度"), QStringLiteral("最后跟进"), QStringLiteral("跟进内容"),
                                  QStringLiteral("更新时间")}));
    // An empty list counts zero pages and shows 0/0, while pageIndex() stays at 0. Neither paging
    // button may move it.
    QCOMPARE(pager(), QStringLiteral("共 0 位 · 第 0/0 页 · 本页 0 条"));
    QVERIFY(!panel()->isVisible());
    button(QStringLiteral("下一页"))->click();
    button(QStringLiteral("上一页"))->click();
    QCOMPARE(page()->pageIndex(), 0);
    QCOMPARE(pager(), QStringLiteral("共 0 位 · 第 0/0 页 · 本页 0 条"));
}

void CustomersPageTest::pagesThroughNinetyFiveCustomers()
{
    addCustomers(95);
    navigateToCustomers();
    // 95 customers at 30 a page make three full pages and a fourth with 5. The pager counts from
    // 1, while pageIndex() counts from 0.
    QCOMPARE(pager(), QStringLiteral("共 95 位 · 第 1/4 页 · 本页 30 条"));
    QCOMPARE(cell(table(), 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(table(), 0, 3), QStringLiteral("客户95"));
    QTest::mouseClick(button(QStringLiteral("下一页")), Qt::LeftButton);
    // The number column runs on across pages: the second page starts at 30 + 1 = 31, and its first
    // name is 95 - 30 = 65.
    QCOMPARE(cell(table(), 0, 0), QStringLiteral("31"));
    QCOMPARE(cell(table(), 0, 3), QStringLiteral("客户65"));
    button(QStringLiteral("下一页"))->click();
    button(QStringLiteral("下一页"))->click();
    QCOMPARE(pager(), QStringLiteral("共 95 位 · 第 4/4 页 · 本页 5 条"));
    // Already on the last page, so another step forward must change nothing.
    button(QStringLiteral("下一页"))->click();
    QCOMPARE(pager(), QStringLiteral("共 95 位 · 第 4/4 页 · 本页 5 条"));
    // Fifth row of the fourth page: 3 × 30 + 5 = 95.
    QCOMPARE(cell(table(), 4, 0), QStringLiteral("95"));
    button(QStringLiteral("上一页"))->click();
    QCOMPARE(pager(), QStringLiteral("共 95 位 · 第 3/4 页 · 本页 30 条"));
}

void CustomersPageTest::filterSelectAndReadThePanel()
{
    QVERIFY(storeAccessPassword(*ctx_.settings, kPassword));
    const qint64 first = addCustomer(QStringLiteral("远东机械制造有限公司"), QStringLiteral("13812345678"),
                                     QStringLiteral("converted"));
    addCustomer(QStringLiteral("华南包装"), QStringLiteral("13900001111"), QStringLiteral("converted"));
    addCustomer(QStringLiteral("北方制药"), QStringLiteral("13700002222"), QStringLiteral("unconverted"));
    navigateToCustomers();
    QCOMPARE(pager(), QStringLiteral("共 3 位 · 第 1/1 页 · 本页 3 条"));

    // Changing the combo box filters at once, whereas the search text below is applied with the
    // Return key.
    statusFilter()->setCurrentIndex(statusFilter()->findData(QStringLiteral("converted")));
    QCOMPARE(pager(), QStringLiteral("共 2 位 · 第 1/1 页 · 本页 2 条"));

    auto* search = page()->findChild<QLineEdit*>();
    search->setFocus();
    search->insert(QStringLiteral("远东")); // QTest types Latin keys only
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(pager(), QStringLiteral("共 1 位 · 第 1/1 页 · 本页 1 条"));
    QCOMPARE(page()->currentCustomerId(), first);

    // A reload selects the first row; the panel shows it masked.
    QVERIFY(panel()->isVisible());
    // The mask keeps the first three and last four digits, so 13812345678 reads 138****5678.
    QVERIFY2(overviewText().contains(QStringLiteral("电话\n138****5678")), qPrintable(overviewText()));
    QVERIFY(!overviewText().contains(QStringLiteral("13812345678")));
    QVERIFY(overviewText().contains(QStringLiteral("联系人\n王经理")));

    // Must come before the click, which stays inside the password dialog until this timer answers
    // it.
    answerPasswordDialog(kPassword);
    button(QStringLiteral("验证后查看完整联系方式"))->click();
    QVERIFY(panel()->contactsRevealed());
    QVERIFY(overviewText().contains(QStringLiteral("电话\n13812345678")));
    QVERIFY(panel()->findChild<QLabel*>(QStringLiteral("cardTitle"))->text() == QStringLiteral("远东机械制造有限公司"));

    // A reload of the same customer keeps the reveal; another customer masks again.
    page()->reload();
    QVERIFY(panel()->contactsRevealed());
    button(QStringLiteral("清空"))->click();
    QCOMPARE(pager(), QStringLiteral("共 3 位 · 第 1/1 页 · 本页 3 条"));
    // The order of the three customers is not assumed: this takes row 1 if the first customer is
    // on row 0, and row 0 otherwise.
    const int other = page()->listModel()->rowOfCustomer(first) == 0 ? 1 : 0;
    clickRow(other);
    QVERIFY(page()->currentCustomerId() != first);
    QVERIFY(!panel()->contactsRevealed());
    // Either of the other two customers may be selected, so both numbers are checked. The
    // six-digit prefixes can only show up unmasked, as the mask hides everything after the third
    // digit.
    QVERIFY(!overviewText().contains(QStringLiteral("139000")) && !overviewText().contains(QStringLiteral("137000")));
    // Coming back to the customer revealed earlier shows the masked number again, so a reveal does
    // not outlast a change of customer.
    clickRow(page()->listModel()->rowOfCustomer(first));
    QVERIFY(overviewText().contains(QStringLiteral("电话\n138****5678")));

    // The panel sits at the host's right edge.
    const QWidget* host = panel()->parentWidget();
    QCOMPARE(panel()->geometry(), CustomerDetailPanel::placementIn(host->size()));
}

void CustomersPageTest::convertedCustomerShowsOrderLinesAndTint()
{
    const qint64 id = addCustomer(QStringLiteral("成交客户"), QString(), QStringLiteral("converted"));
    addCustomer(QStringLiteral("普通客户"), QString(), QStringLiteral("unconverted"));
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO orders(id, customer_id, contract_no, amount_total, amount_unreceived, "
                             "commission_pre_tax, commission_paid, invoice_issued, invoice_exempt, dispatch_scheduled) "
                             "VALUES(?, ?, ?, ?, ?, ?, 0, 0, 0, ?)"));
    // Each row fills the seven placeholders in order; the three literal zeros in the statement are
    // commission_paid, invoice_issued and invoice_exempt. Order 3 therefore has 200 outstanding,
    // an unpaid commission and no invoice, while order 7 has neither a contract number nor
    // amounts.
    for (const QVariantList& row : {QVariantList{3, id, QStringLiteral("A-1"), 1000.0, 200.0, 50.0, 1},
                                    QVariantList{7, id, QString(""), 0.0, 0.0, 0.0, 0}}) {
        for (const QVariant& v : row)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    navigateToCustomers();
    auto* model = page()->listModel();
    const int row = model->rowOfCustomer(id);
    const int status = model->columnKeys().indexOf(QStringLiteral("deal_status"));
    // The higher order id comes first. An order without a contract number is shown as # and its
    // id, and one without amounts has a dash for its state.
    QCOMPARE(cell(table(), row, status), QStringLiteral("#7：—\nA-1：款待清、佣金未付、未开票"));
    const QColor tint = model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    // The tint is checked against a fixed colour and then against the theme's own answer, so a
    // change to either the default tokens or the model's brush shows up.
    QCOMPARE(tint.name().toUpper(), QStringLiteral("#DAE9E1"));
    QCOMPARE(tint.name().toUpper(), ThemeEngine::convertedRowColor(ThemeEngine::loadTokens(*ctx_.settings)));
    // Only two customers exist, so the other one is on row 1 - row.
    QCOMPARE(cell(table(), 1 - row, status), QStringLiteral("未成交"));

    // Order changes reach the page through the window's notice.
    QVERIFY(q.exec(QStringLiteral("UPDATE orders SET amount_unreceived=0, commission_paid=1, invoice_issued=1 WHERE id=3")));
    // The update went straight to the database, so the page still shows the old text until this
    // call. The call runs directly in the same thread, and the cell can be read right after it.
    QMetaObject::invokeMethod(window_.get(), "notifyOrdersChanged");
    // The row is looked up again because a refresh may reorder the list. With the balance,
    // commission and invoice settled, order 3 counts as finished.
    QCOMPARE(cell(table(), model->rowOfCustomer(id), status), QStringLiteral("#7：—\nA-1：已完结"));
}

void CustomersPageTest::pageSizeIsStoredAndStartsAtTheFirstPage()
{
    addCustomers(120);
    navigateToCustomers();
    button(QStringLiteral("下一页"))->click();
    QCOMPARE(page()->pageIndex(), 1);
    pageSizeBox()->setCurrentIndex(pageSizeBox()->findData(50));
    // The page was at index 1. Staying there would show rows 51 to 100 under the new size, so a
    // change of size goes back to the start: 120 customers make pages of 50, 50 and 20.
    QCOMPARE(page()->pageIndex(), 0);
    QCOMPARE(pager(), QStringLiteral("共 120 位 · 第 1/3 页 · 本页 50 条"));
    QCOMPARE(ctx_.settings->getString(QStringLiteral("home_list_page_size_v1")).value_or(QString()), QStringLiteral("50"));
}

void CustomersPageTest::storedPageSizeOutsideTheChoicesGivesThirty()
{
    QVERIFY(ctx_.settings->setString(QStringLiteral("home_list_page_size_v1"), QStringLiteral("25")));
    addCustomers(40);
    // init() built its window before the setting was written, so a second one is needed to read
    // it. The new window is complete before the assignment destroys the old one.
    window_ = std::make_unique<MainWindow>(ctx_);
    navigateToCustomers();
    QCOMPARE(pageSizeBox()->currentData().toInt(), 30);
    QCOMPARE(pager(), QStringLiteral("共 40 位 · 第 1/2 页 · 本页 30 条"));
    // Choosing the stored size at construction stores nothing.
    QCOMPARE(ctx_.settings->getString(QStringLiteral("home_list_page_size_v1")).value_or(QString()), QStringLiteral("25"));
}

void CustomersPageTest::columnWidthIsStoredWhenTheDragEnds()
{
    navigateToCustomers();
    const int company = 3;
    // Seven resizes in a row stand for one drag; the last width, 260, is the one that must end up
    // in the settings.
    for (int w = 200; w <= 260; w += 10)
        table()->horizontalHeader()->resizeSection(company, w);
    // The width is written some time after the last resize, so the check polls instead of reading
    // once.
    QTRY_VERIFY(ctx_.settings->getString(QStringLiteral("home_tree_column_widths_v1"))
                    .value_or(QString())
                    .contains(QStringLiteral("\"company\":260")));

    // A new page applies the stored width.
    window_ = std::make_unique<MainWindow>(ctx_);
    // The new window was neither shown nor navigated, so the width must already be applied when
    // the page is constructed.
    QCOMPARE(table()->columnWidth(company), 260);
}

void CustomersPageTest::shrunkFilterShowsTheNewLastPage()
{
    addCustomers(95);
    navigateToCustomers();
    for (int i = 0; i < 3; ++i)
        button(QStringLiteral("下一页"))->click();
    QCOMPARE(page()->pageIndex(), 3);
    QSqlQuery q(ctx_.db->handle());
    // Takes 40 of the 95 customers away while the page is at index 3, leaving 55, which fill only
    // two pages.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM customers WHERE sort_index <= 40")));
    page()->reload();
    // Index 3 no longer exists, so the reload falls back to the last page that does: 55 - 30 = 25
    // rows, numbered from 31.
    QCOMPARE(pager(), QStringLiteral("共 55 位 · 第 2/2 页 · 本页 25 条"));
    QCOMPARE(cell(table(), 0, 0), QStringLiteral("31"));
}

void CustomersPageTest::selectCustomerFindsItsPageAndResetsFilters()
{
    addCustomers(95);
    navigateToCustomers();
    auto* search = page()->findChild<QLineEdit*>();
    search->setText(QStringLiteral("客户1"));
    statusFilter()->setCurrentIndex(statusFilter()->findData(QStringLiteral("blacklisted")));
    // Position 65 of the unfiltered list: the customer with sort index 95 - 65 = 30.
    QSqlQuery q(ctx_.db->handle());
    // next() has to step onto the first result row before value() can be read.
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM customers WHERE sort_index=30")) && q.next());
    const qint64 target = q.value(0).toLongLong();
    QVERIFY(page()->selectCustomer(target));
    QVERIFY(search->text().isEmpty());
    QCOMPARE(statusFilter()->currentText(), QStringLiteral("全部状态"));
    // Position 65 at 30 a page: 65 / 30 gives page index 2, and the remainder 5 is the row checked
    // next.
    QCOMPARE(page()->pageIndex(), 2);
    QCOMPARE(table()->selectionModel()->selectedRows().value(0).row(), 5);
    QCOMPARE(page()->currentCustomerId(), target);
    QCOMPARE(panel()->currentCustomer().value_or(0), target);
    // An id that is not in the list and the id 0 are both refused.
    QVERIFY(!page()->selectCustomer(987654));
    QVERIFY(!page()->selectCustomer(0));
}

void CustomersPageTest::reloadKeepsOnlyTheFirstSelectedCustomer()
{
    addCustomers(5);
    navigateToCustomers();
    clickRow(1);
    QTableView* view = table();
    // The Control key adds row 3 to the selection instead of replacing row 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(view->model()->index(3, 1)).center());
    QCOMPARE(page()->selectedCustomerIds().size(), 2);
    // Takes whichever id the page lists first, so the test does not depend on the order in which
    // rows were clicked.
    const qint64 first = page()->selectedCustomerIds().first();
    page()->reload();
    QCOMPARE(page()->selectedCustomerIds(), QList<qint64>{first});
}

void CustomersPageTest::ordersOpenOverThePage_data()
{
    QTest::addColumn<bool>("fromPanel");
    QTest::newRow("detail panel") << true;
    QTest::newRow("row popup") << false;
}

void CustomersPageTest::ordersOpenOverThePage()
{
    QFETCH(bool, fromPanel);
    QVERIFY(storeAccessPassword(*ctx_.settings, kPassword));
    addCustomer(QStringLiteral("苏州订单客户有限公司"), QString(), QStringLiteral("unconverted"));
    navigateToCustomers();
    auto* stack = window_->findChild<QStackedWidget*>();
    // Both ways in block until every dialog they open has closed, so a StepScript must exist
    // before ask() is called, and its result can be checked as soon as ask() returns.
    const auto ask = [&] {
        if (fromPanel) {
            QTest::mouseClick(button(QStringLiteral("订单 / 收款")), Qt::LeftButton);
            return;
        }
        const QPoint pos = table()->visualRect(table()->model()->index(0, 1)).center();
        // The event carries the position twice, once relative to the viewport that receives it and
        // once in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(table()->viewport(), &event);
    };
    QStringList popupEntries; // the popup's entry, clicked as the user does
    const auto clickPopupEntry = [&popupEntries](QWidget* popup) {
        QPushButton* entry = test::childWithText<QPushButton>(popup, QStringLiteral("订单/收款"));
        popupEntries << (entry ? entry->text() : QString());
        // A direct click would open the password dialog while the popup step is still running.
        // busy_ would then stay set, no modal step could run, and the dialog would never be
        // answered.
        if (entry) // queued: the action's own dialogs must not run inside this step
            QMetaObject::invokeMethod(entry, "click", Qt::QueuedConnection);
        else
            popup->close();
        // Returns true even when the entry is missing: the popup is closed so the action can end,
        // and the null string in popupEntries makes the later comparison fail.
        return true;
    };

    // A wrong password opens nothing.
    {
        // Declared before the script, whose step writes to it, so that it outlives the script. The
        // block ends the first script and its timer before the second begins.
        QStringList shown;
        StepScript script({[](QWidget* w) { return answerPassword(w, QStringLiteral("wrong")); },
                           [&shown](QWidget* w) {
                               auto* box = qobject_cast<QMessageBox*>(w);
                               // The password dialog may still be the active modal widget on this
                               // tick; false keeps the step waiting for the message box.
                               if (!box)
                                   return false;
                               shown << box->text();
                               box->close();
                               return true;
                           }},
                          fromPanel ? StepScript::Step() : clickPopupEntry);
        ask();
        QVERIFY(script.done());
        QCOMPARE(shown, QStringList{QStringLiteral("访问密码错误。")});
        QVERIFY(!window_->findChild<CustomerOrdersDialog*>());
    }

    // The steps only record what they see, and the checks follow once ask() has returned. A step
    // has to return a bool and must close its dialog in any case, or the action would never
    // finish.
    QStringList reasons;
    QString title;
    QWidget* dialogParent = nullptr;
    QWidget* pageUnderDialog = nullptr;
    StepScript script({[&reasons](QWidget* w) {
                           // The prompt text is read before the dialog is accepted, and the title
                           // check keeps labels of other dialogs out of the list.
                           if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == QStringLiteral("访问验证"))
                               reasons << d->findChild<QLabel*>()->text();
                           return answerPassword(w, kPassword);
                       },
                       [&](QWidget* w) {
                           auto* dialog = dynamic_cast<CustomerOrdersDialog*>(w);
                           if (!dialog)
                               return false;
                           title = dialog->windowTitle();
                           dialogParent = dialog->parentWidget();
                           // Taken while the orders dialog is open, to show that the customers
                           // page stays current beneath it and is not swapped for another page.
                           pageUnderDialog = stack->currentWidget();
                           dialog->reject();
                           return true;
                       }},
                      fromPanel ? StepScript::Step() : clickPopupEntry);
    ask();
    QVERIFY(script.done());
    QCOMPARE(reasons, QStringList{QStringLiteral("查看订单信息需要验证\n请输入访问密码：")});
    QCOMPARE(title, QStringLiteral("订单/收款 - ") + PrivacyMask::maskName(QStringLiteral("苏州订单客户有限公司")));
    QCOMPARE(dialogParent, page());
    QCOMPARE(pageUnderDialog, page());
    QCOMPARE(stack->currentWidget(), page());
    // One entry from each of the two ask() calls: the refused attempt and the accepted one.
    if (!fromPanel)
        QCOMPARE(popupEntries, (QStringList{QStringLiteral("订单/收款"), QStringLiteral("订单/收款")}));
}

void CustomersPageTest::panelTakesItsPlaceAtTheFirstShow()
{
    addCustomers(3);
    navigateToCustomers(); // the page's first show: row 1 is selected at once
    CustomerDetailPanel* card = panel();
    QWidget* host = card->parentWidget();
    QVERIFY(card->isVisible());
    QCOMPARE(card->currentCustomer().value_or(0), page()->currentCustomerId());
    // The page is laid out from the event loop; the panel must follow at once, not wait for
    // the next click on a row.
    QTRY_VERIFY2(host->width() >= 400 && host->height() >= 400,
                 qPrintable(QStringLiteral("%1×%2").arg(host->width()).arg(host->height())));
    QCOMPARE(card->geometry(), CustomerDetailPanel::placementIn(host->size()));
    QVERIFY(host->rect().contains(card->geometry()));
    QVERIFY(card->width() >= 300 && card->height() > 400);

    // The old size is kept so the test can wait until the host has really been resized. Otherwise
    // the comparison could pass at once on the old size and the old geometry.
    const QSize before = host->size();
    window_->resize(window_->width() - 60, window_->height() - 40);
    QTRY_VERIFY(host->size() != before);
    QTRY_COMPARE(card->geometry(), CustomerDetailPanel::placementIn(host->size()));

    // Resized while another page is shown, then shown again.
    window_->navigateTo(QStringLiteral("dashboard"));
    // Taken while the customers page is hidden, as the size the host must move away from once the
    // page is shown again at the larger window size.
    const QSize hidden = host->size();
    window_->resize(window_->width() + 40, window_->height() + 30);
    navigateToCustomers();
    QTRY_VERIFY(host->size() != hidden);
    // Compared once, without retrying: by the time the host has its new size, the panel must
    // already have followed.
    QCOMPARE(card->geometry(), CustomerDetailPanel::placementIn(host->size()));
}

// Supplies the program's entry point for this test class. The class with Q_OBJECT is defined in a
// .cpp file, so its generated moc code is included after it.
TAVRIN_WIDGET_TEST_MAIN(CustomersPageTest)
#include "tst_customerspage.moc"
