/*
 * Tests the page of due visits inside a real MainWindow. A case puts its rows in first, then
 * builds the window, stops its timers and navigates to "due", and reads the table's model and the
 * subtitle. Editors opened from the page block in a modal loop, so an EditorAnswer has to be in
 * place before the click that opens one. The window is destroyed after each case, before the next
 * one wipes the book.
 */
#include "FollowupGuiTestBook.h"
#include "FollowupPageTestSupport.h"

#include "followups/gui/DuePage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Dates are relative to the current day because the page measures what is due against it: day(-1)
// is yesterday, day(0) today.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class DuePageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsTheDueCustomers();
    void showsAtMost200();
    void emptyList();
    void doubleClickRecordsANewFollowupAndReloads();
    void cancelledEditorLeavesTheList();
    void recordWithoutSelectionDoesNothing();

private:
    // This and the two accessors below go through window_, so they work only after the case has
    // built it.
    DuePage* page() const { return window_->findChild<DuePage*>(); }
    QTableView* table() const { return page()->findChild<QTableView*>(); }
    QString subtitle() const { return page()->findChild<QLabel*>(S("pageSub"))->text(); }
    QStringList rowTexts() const;

    FollowupGuiTestBook book_;
    // Declared after book_ so that it is destroyed first, while the context it was built with
    // still exists.
    std::unique_ptr<MainWindow> window_;
};

void DuePageTest::initTestCase()
{
    QString error;
    QVERIFY2(book_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*book_.ctx.settings, S("测试员")));
    qputenv("TAVRIN_SERVICE_URL", QByteArray());
}

void DuePageTest::init()
{
    book_.wipe();
    QVERIFY(storeReportUserName(*book_.ctx.settings, S("测试员")));
}

// Qt Test calls this even when a check made the case return early, so a failed case leaves no
// window behind for the next one.
void DuePageTest::cleanup()
{
    window_.reset();
}

// One string per row, with the display texts joined by bars. Empty cells stay visible as
// neighbouring bars, as in "|逾期客户|||" for a customer without contact or phone.
QStringList DuePageTest::rowTexts() const
{
    QStringList rows;
    const QAbstractItemModel* m = table()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void DuePageTest::listsTheDueCustomers()
{
    // Inserted by hand because addCustomer() sets neither contact nor phone, and both have to show
    // up in the row.
    QSqlQuery q(book_.ctx.db->handle());
    QVERIFY(q.exec(S("INSERT INTO customers(company_name, contact_name, phone, status) "
                     "VALUES('苏州精密机械有限公司', '王经理', '13812345678', 'unconverted')")));
    const qint64 today = q.lastInsertId().toLongLong();
    const qint64 tomorrow = book_.addCustomer(S("明天才到"));
    const qint64 ended = book_.addCustomer(S("已结束"), S("blacklisted"));
    const qint64 overdue = book_.addCustomer(S("逾期客户"));
    const qint64 todayRow = book_.addFollowup(today, day(-1) + S(" 10:00:00"), day(0) + S(" 09:00:00"), S("报价"), S("电话"));
    book_.addFollowup(tomorrow, day(-1) + S(" 10:00:00"), day(1) + S(" 09:00:00"));
    // Its visit was due yesterday, so only the blacklisted status can keep this customer off the
    // list.
    book_.addFollowup(ended, day(-1) + S(" 10:00:00"), day(-1) + S(" 09:00:00"));
    book_.addFollowup(overdue, day(-9) + S(" 10:00:00"), day(-8) + S(" 09:00:00"), S("旧的"), S("微信"));
    // The overdue customer has two follow-ups with a past visit, and only this later one may be
    // listed. Its visit time has no seconds and must still be understood.
    book_.addFollowup(overdue, day(-3) + S(" 10:00:00"), day(-2) + S(" 09:00"), S("最新一次"), S("拜访"));

    window_ = std::make_unique<MainWindow>(book_.ctx);
    window_->stopTimers();
    window_->navigateTo(S("due"));
    // Earliest visit first: the one from two days ago comes before today's, although its rows were
    // inserted later.
    QCOMPARE(rowTexts(), QStringList({day(-2) + S("|逾期客户|||拜访|最新一次"),
                                      day(0) + S("|苏州精密机械有限公司|王经理|13812345678|电话|报价")}));
    QCOMPARE(subtitle(), S("截止 %1 · 共 2 条待回访").arg(day(0)));
    // This is the second row, today's customer. Its first cell carries the customer's id in
    // UserRole and the follow-up's id in the role after it.
    const QModelIndex first = table()->model()->index(1, 0);
    QCOMPARE(first.data(Qt::UserRole).toLongLong(), today);
    QCOMPARE(first.data(Qt::UserRole + 1).toLongLong(), todayRow);
    QStringList headers;
    for (int c = 0; c < table()->model()->columnCount(); ++c)
        headers << table()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({S("回访日"), S("公司"), S("联系人"), S("电话"), S("方式"), S("上次内容")}));
    QCOMPARE(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // 公司 takes the room the other columns leave.
    window_->resize(1360, 860);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QHeaderView* header = table()->horizontalHeader();
    // Column widths settle while events are processed, so the check is retried. Equal widths mean
    // neither a gap at the right nor a need to scroll sideways.
    QTRY_COMPARE(header->length(), table()->viewport()->width());
    // sizeHintForColumn() is protected in QTableView but public in QAbstractItemView, hence the
    // base pointer.
    const QAbstractItemView* view = table();
    // Wider than both its header and its contents need, so the column must have been given the
    // spare room.
    QVERIFY(header->sectionSize(1) > std::max(header->sectionSizeHint(1), view->sizeHintForColumn(1)));
}

void DuePageTest::showsAtMost200()
{
    QSqlDatabase db = book_.ctx.db->handle();
    // One transaction spares a commit for each of the 410 inserts. The helpers write through this
    // same connection, so their rows belong to it.
    QVERIFY(db.transaction());
    for (int i = 0; i < 205; ++i) {
        const qint64 c = book_.addCustomer(S("客户%1").arg(i));
        book_.addFollowup(c, day(-1) + S(" 10:00:00"), day(0) + S(" 09:00:00"));
    }
    QVERIFY(db.commit());
    window_ = std::make_unique<MainWindow>(book_.ctx);
    window_->stopTimers();
    window_->navigateTo(S("due"));
    QCOMPARE(table()->model()->rowCount(), 200);
    // The subtitle counts the rows listed, 200, and not the 205 customers that are due.
    QCOMPARE(subtitle(), S("截止 %1 · 共 200 条待回访").arg(day(0)));
}

void DuePageTest::emptyList()
{
    window_ = std::make_unique<MainWindow>(book_.ctx);
    window_->stopTimers();
    window_->navigateTo(S("due"));
    QCOMPARE(table()->model()->rowCount(), 0);
    QCOMPARE(subtitle(), S("截止 %1 · 共 0 条待回访").arg(day(0)));
}

void DuePageTest::doubleClickRecordsANewFollowupAndReloads()
{
    const qint64 a = book_.addCustomer(S("甲"));
    const qint64 b = book_.addCustomer(S("乙"));
    const qint64 due = book_.addFollowup(a, day(-1) + S(" 10:00:00"), day(0) + S(" 09:00:00"));
    book_.addFollowup(b, day(-1) + S(" 10:00:00"), day(0) + S(" 09:00:00"));
    window_ = std::make_unique<MainWindow>(book_.ctx);
    window_->stopTimers();
    window_->navigateTo(S("due"));
    QCOMPARE(window_->dueCount(), 2);
    QCOMPARE(table()->model()->rowCount(), 2);
    // Both visits have the same time, so the test looks up the row of 甲 instead of assuming an
    // order.
    const int rowOfA = table()->model()->index(0, 0).data(Qt::UserRole).toLongLong() == a ? 0 : 1;

    EditorAnswer answer([](FollowupEditor* editor) {
        contentEditor(editor)->setPlainText(S("已回访，下月再联系"));
        // Forty days ahead, so that 甲 is no longer due once the list reloads.
        byAccessibleName<QLineEdit>(editor, S("下次回访"))->setText(day(40) + S(" 10:00:00"));
        pressSave(editor);
    });
    table()->setFocus();
    const QRect cell = table()->visualRect(table()->model()->index(rowOfA, 3));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(answer.seen, 1);
    QCOMPARE(answer.title, S("新增跟进（自动草稿）"));
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {a}).toInt(), 2);
    // Recording a new follow-up empties the next visit of the customer's earlier one, which is why
    // 甲 leaves the list.
    QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE id=?"), {due}).toString(), QString());
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(table()->model()->index(0, 0).data(Qt::UserRole).toLongLong(), b);
    QCOMPARE(subtitle(), S("截止 %1 · 共 1 条待回访").arg(day(0)));
    QCOMPARE(window_->dueCount(), 1); // the header follows
}

void DuePageTest::cancelledEditorLeavesTheList()
{
    const qint64 a = book_.addCustomer(S("甲"));
    book_.addFollowup(a, day(-1) + S(" 10:00:00"), day(0) + S(" 09:00:00"));
    window_ = std::make_unique<MainWindow>(book_.ctx);
    window_->stopTimers();
    window_->navigateTo(S("due"));
    EditorAnswer answer([](FollowupEditor* editor) { editor->reject(); });
    // Opens the editor by the button, the other way in besides the double click.
    table()->selectRow(0);
    buttonByText(page(), S("录跟进"))->click();
    QCOMPARE(answer.seen, 1);
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups")).toInt(), 1);
}

void DuePageTest::recordWithoutSelectionDoesNothing()
{
    const qint64 a = book_.addCustomer(S("甲"));
    book_.addFollowup(a, day(-1) + S(" 10:00:00"), day(0) + S(" 09:00:00"));
    window_ = std::make_unique<MainWindow>(book_.ctx);
    window_->stopTimers();
    window_->navigateTo(S("due"));
    table()->clearSelection();
    // Should an editor open after all, it is rejected, so the case fails at the count below
    // instead of hanging in the modal loop.
    EditorAnswer answer([](FollowupEditor* editor) { editor->reject(); });
    buttonByText(page(), S("录跟进"))->click();
    // The answer's timer looks for an editor every 20 ms, so this leaves it time for several
    // looks.
    QTest::qWait(100);
    QCOMPARE(answer.seen, 0);
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
TAVRIN_WIDGET_TEST_MAIN(DuePageTest)
#include "tst_duepage.moc"
