/*
 * Drives the follow-ups page inside a whole MainWindow and checks its customer combo, table and
 * editor against rows in a test database. The book is opened once and wiped before each test.
 * Customers have to be in the book before openWindow(), because coming back to the page later
 * rereads the table but does not refill the combo. Editor dialogs are answered by a callback that
 * is set up ahead of the click, and results are read back through the widgets or by SQL on the
 * book.
 */
#include "FollowupGuiTestBook.h"
#include "FollowupPageTestSupport.h"

#include "followups/gui/FollowupsPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTableView>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

class FollowupsPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void comboHoldsTheFirst500InListOrder();
    void tableShowsTheChosenCustomersFollowups();
    void withoutCustomersAddAsksForOne();
    void addRecordsANewFollowup();
    void doubleClickEditsTheFollowup();
    void editWithoutSelectionDoesNothing();

private:
    void openWindow();
    // Looked up by type on each call, so it needs openWindow() first: window_ is empty between
    // tests.
    FollowupsPage* page() const { return window_->findChild<FollowupsPage*>(); }
    QComboBox* combo() const { return page()->findChild<QComboBox*>(); }
    QTableView* table() const { return page()->findChild<QTableView*>(); }
    QStringList rowTexts() const;

    FollowupGuiTestBook book_;
    // Declared after book_, so it is destroyed before the book whose context it was built from.
    std::unique_ptr<MainWindow> window_;
};

void FollowupsPageTest::initTestCase()
{
    QString error;
    QVERIFY2(book_.open(&error), qPrintable(error));
    // Replaces a service address inherited from the environment, for the whole process and before
    // the first window is built.
    qputenv("TAVRIN_SERVICE_URL", QByteArray());
}

void FollowupsPageTest::init()
{
    book_.wipe();
    QVERIFY(storeReportUserName(*book_.ctx.settings, S("测试员")));
}

void FollowupsPageTest::cleanup()
{
    // The window goes before the next init() wipes the tables it shows.
    window_.reset();
}

void FollowupsPageTest::openWindow()
{
    window_ = std::make_unique<MainWindow>(book_.ctx);
    // Stopped right after construction, so that timed work does not run in the middle of a test.
    window_->stopTimers();
    window_->navigateTo(S("followups"));
}

// Gives one string per row with the cells joined by a bar. An empty cell leaves two bars side by
// side, as in "2024-06-01 10:00:00|电话||第一次", where no next visit is set.
QStringList FollowupsPageTest::rowTexts() const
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

void FollowupsPageTest::comboHoldsTheFirst500InListOrder()
{
    QSqlDatabase db = book_.ctx.db->handle();
    // One transaction holds the 504 inserts and both updates. It is committed before the window
    // opens and reads the customers.
    QVERIFY(db.transaction());
    for (int i = 0; i < 503; ++i)
        book_.addCustomer(S("客户%1").arg(i, 3, 10, QLatin1Char('0')));
    const qint64 pinned = book_.addCustomer(S("置顶客户"), S("blacklisted"));
    QSqlQuery q(db);
    QVERIFY(q.exec(S("UPDATE customers SET pin_group=1 WHERE id=%1").arg(pinned)));
    QVERIFY(q.exec(S("UPDATE customers SET sort_index=id")));
    QVERIFY(db.commit());
    book_.addFollowup(pinned, S("2024-06-01 10:00:00"), QString(), S("置顶的跟进"));

    openWindow();
    // 503 numbered customers and the pinned one make 504, so four of them must be left out.
    QCOMPARE(combo()->count(), 500);
    QCOMPARE(combo()->currentIndex(), 0);
    QCOMPARE(combo()->itemText(0), S("置顶客户"));
    QCOMPARE(combo()->itemData(0).toLongLong(), pinned);
    QCOMPARE(combo()->itemText(1), S("客户502")); // then by sort index descending
    // The first customer is already chosen on opening, so the table is filled without a click. The
    // 电话 comes from addFollowup(), which was given no contact method here.
    QCOMPARE(rowTexts(), QStringList{S("2024-06-01 10:00:00|电话||置顶的跟进")});
}

void FollowupsPageTest::tableShowsTheChosenCustomersFollowups()
{
    const qint64 a = book_.addCustomer(S("甲"));
    const qint64 b = book_.addCustomer(S("乙"));
    const qint64 older = book_.addFollowup(b, S("2024-06-01 10:00:00"), QString(), S("第一次"), S("电话"));
    const qint64 newer = book_.addFollowup(b, S("2024-06-03 10:00:00"), S("2024-06-10 10:00:00"), S("第二次"), S("微信"));
    book_.addFollowup(a, S("2024-06-02 10:00:00"), QString(), S("甲的"));
    openWindow();
    // findData() returns -1 for an id that is not listed, which would leave the combo with no
    // customer and the row check below would fail.
    combo()->setCurrentIndex(combo()->findData(QVariant::fromValue<qint64>(b)));
    QCOMPARE(rowTexts(), QStringList({S("2024-06-03 10:00:00|微信|2024-06-10 10:00:00|第二次"),
                                      S("2024-06-01 10:00:00|电话||第一次")}));
    // The first column carries the follow-up's id under Qt::UserRole. The newer one was inserted
    // second but must be in row 0.
    QCOMPARE(table()->model()->index(0, 0).data(Qt::UserRole).toLongLong(), newer);
    QCOMPARE(table()->model()->index(1, 0).data(Qt::UserRole).toLongLong(), older);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << table()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({S("跟进时间"), S("方式"), S("下次回访"), S("内容")}));

    // Navigation reads the table again, without refilling the combo.
    book_.addFollowup(b, S("2024-06-04 10:00:00"), QString(), S("第三次"));
    window_->navigateTo(S("due"));
    window_->navigateTo(S("followups"));
    QCOMPARE(combo()->currentData().toLongLong(), b);
    QCOMPARE(table()->model()->rowCount(), 3);
}

void FollowupsPageTest::withoutCustomersAddAsksForOne()
{
    openWindow();
    QCOMPARE(combo()->count(), 0);
    QCOMPARE(table()->model()->rowCount(), 0);
    // Has to exist before addFollowup() is called, so that it catches the prompt. It records title
    // and text joined by a bar.
    PromptRecorder prompts;
    page()->addFollowup();
    QCOMPARE(prompts.texts(), QStringList{S("提示|请先选择客户。")});
}

void FollowupsPageTest::addRecordsANewFollowup()
{
    const qint64 a = book_.addCustomer(S("甲"));
    openWindow();
    QCOMPARE(window_->dueCount(), 0);
    // Set up before the click, since the editor opens during it. The checks after the click rely
    // on the callback having filled in the fields and saved.
    EditorAnswer answer([](FollowupEditor* editor) {
        contentEditor(editor)->setPlainText(S("新的跟进"));
        byAccessibleName<QLineEdit>(editor, S("下次回访"))
            ->setText(QDate::currentDate().toString(S("yyyy-MM-dd")) + S(" 08:00:00"));
        byAccessibleName<QLineEdit>(editor, S("跟进时间"))->setText(S("2024-06-01 08:00:00"));
        pressSave(editor);
    });
    buttonByText(page(), S("＋ 新增跟进"))->click();
    QCOMPARE(answer.title, S("新增跟进（自动草稿）"));
    QCOMPARE(book_.probe(S("SELECT content FROM followups WHERE customer_id=?"), {a}).toString(), S("新的跟进"));
    QCOMPARE(table()->model()->rowCount(), 1);
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so below 6 means a working day. On a
    // Saturday the visit falls on a later day and the due count stays 0.
    const bool dueToday = QDate::currentDate().dayOfWeek() < 6; // a weekend day moves to Monday
    QCOMPARE(window_->dueCount(), dueToday ? 1 : 0);
}

void FollowupsPageTest::doubleClickEditsTheFollowup()
{
    const qint64 a = book_.addCustomer(S("甲"));
    book_.addFollowup(a, S("2024-06-01 10:00:00"), QString(), S("较早"));
    const qint64 edited = book_.addFollowup(a, S("2024-06-02 10:00:00"), QString(), S("要改的"));
    openWindow();
    QString shown;
    EditorAnswer answer([&shown](FollowupEditor* editor) {
        shown = contentEditor(editor)->toPlainText();
        contentEditor(editor)->setPlainText(S("改好了"));
        byAccessibleName<QLineEdit>(editor, S("跟进时间"))->setText(S("2024-05-01 10:00:00"));
        pressSave(editor);
    });
    // Row 0 is the newer follow-up, the one to be edited. visualRect() gives viewport coordinates,
    // which is why the clicks go to the viewport and not to the table itself.
    const QRect cell = table()->visualRect(table()->model()->index(0, 3));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(answer.title, S("编辑跟进（自动草稿）"));
    QCOMPARE(shown, S("要改的"));
    QCOMPARE(book_.probe(S("SELECT content FROM followups WHERE id=?"), {edited}).toString(), S("改好了"));
    // Shown in its place by follow-up time: now the older one.
    QCOMPARE(rowTexts().last(), S("2024-05-01 10:00:00|电话||改好了"));
}

void FollowupsPageTest::editWithoutSelectionDoesNothing()
{
    const qint64 a = book_.addCustomer(S("甲"));
    book_.addFollowup(a, S("2024-06-01 10:00:00"), QString(), S("x"));
    openWindow();
    table()->clearSelection();
    // Rejects the editor should one open after all, so that the test fails on the count below and
    // does not hang in a dialog.
    EditorAnswer answer([](FollowupEditor* editor) { editor->reject(); });
    buttonByText(page(), S("编辑选中"))->click();
    // Keeps the event loop running for a moment, so that an editor opened with a delay would be
    // counted too.
    QTest::qWait(100);
    QCOMPARE(answer.seen, 0);
}

TAVRIN_WIDGET_TEST_MAIN(FollowupsPageTest)
#include "tst_followupspage.moc"
