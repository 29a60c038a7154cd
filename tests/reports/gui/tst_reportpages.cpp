/*
 * Drives the dashboard, the statistics page and the trend chart as real widgets over one test
 * database, and checks what they show, emit and write. The tests share one open context; before
 * each of them the customer, order and follow-up tables are emptied, and the test then inserts its
 * own rows. Widgets are found by object name, text or column count, so those are part of what is
 * tested. Prompts and file dialogs go to handlers, so no modal box blocks a run. The statistics
 * page also reads on a thread, so its tests wait wherever a figure may arrive late.
 */
#include "app/AppContext.h"
#include "reports/gui/DashboardPage.h"
#include "reports/gui/StatsPage.h"
#include "reports/gui/TrendBarsWidget.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/TestSql.h"
#include "support/OtherConnection.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QBrush>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Timestamps are stored as text in this form, so callers append a blank and a time, as in
// "2026-04-28 09:00:00". The rows have to lie around the real current date because the pages count
// from it.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The received summary's table: the one of five columns.
QAbstractItemModel* receivedModel(QWidget* root)
{
    // The first match in child order wins, so another five-column table placed earlier on the page
    // would be taken instead. Each view met on the way must already have a model.
    for (QTableView* t : root->findChildren<QTableView*>())
        if (t->model()->columnCount() == 5)
            return t->model();
    return nullptr;
}

// Looks for the caption inside each card and returns the card around it, since the cards share one
// object name. The caption must match exactly; without a match the result is null.
QWidget* statCard(QWidget* root, const QString& caption)
{
    for (QWidget* card : root->findChildren<QWidget*>(QStringLiteral("statCard")))
        for (QLabel* label : card->findChildren<QLabel*>(QStringLiteral("statCaption")))
            if (label->text() == caption)
                return card;
    return nullptr;
}

// Counts exact matches only: a pixel blended at an antialiased edge has another colour and is left
// out.
int countColour(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

} // namespace

// Qt Test runs init() and cleanup() around each test slot, and around each row of a data-driven
// one, so the rows of statCardsNavigate do not see each other's windows or data.
class ReportPagesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statCardsNavigate_data();
    void statCardsNavigate();
    void dueBadgeFollowsOverdueVisits();
    void summaryPagerWraps();
    void summaryRowOpensItsOrder();
    void receivedSummaryFollowsTheBook();
    void trendDrawsBarsOnlyForValues();
    void statsPresetsAndSwap();
    void statsCsvExport();
    void statsPageOnTheRealWindow();
    void statsReturnReadsBesideTheWindow();
    void statsOlderBackgroundReadIsDropped();

private:
    // Runs on the context's own connection, the one the pages use. The inserts need the returned
    // id to link their rows; the deletes in init() drop it.
    qint64 exec(const QString& sql, const QVariantList& values = {});
    // 远东, added today at 08:00 and called (电话) at 09:00.
    qint64 addCustomerCalledToday();
    void addFollowupToday(qint64 customer, const QString& content, const QString& time);

    // Opened once in initTestCase() and kept for the whole run, so rows left by one test would
    // reach the next without the deletes in init().
    AppContext ctx_;
    // The prompts raised during the current test, oldest first; a test reads the newest with
    // last().
    QList<PromptRecord> prompts_;
};

void ReportPagesTest::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip the test slots, so none of them has to check that the
    // database is open.
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void ReportPagesTest::init()
{
    // Orders and follow-ups name a customer, so they go first and no step leaves a row whose
    // customer is gone.
    exec(QStringLiteral("DELETE FROM orders"));
    exec(QStringLiteral("DELETE FROM followups"));
    exec(QStringLiteral("DELETE FROM customers"));
    prompts_.clear();
    // Records the prompt and answers OK at once, in place of a box that would wait for a user.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return QMessageBox::Ok;
    });
}

void ReportPagesTest::cleanup()
{
    // The file dialog handler of statsCsvExport captures that test's locals by reference, so it
    // must not outlive the test.
    setPromptHandler({});
    setFileDialogHandler({});
}

qint64 ReportPagesTest::exec(const QString& sql, const QVariantList& values)
{
    return test::insertedId(ctx_.db->handle(), sql, values);
}

void ReportPagesTest::statCardsNavigate_data()
{
    // "page" is the id the dashboard emits, which may differ from the page the window ends on.
    // "onValueLabel" aims the click at the number inside the card, to show that a child label does
    // not swallow it.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("onValueLabel");
    QTest::newRow("待回访") << QStringLiteral("待回访") << QStringLiteral("due") << false;
    QTest::newRow("今日新增客户 by its value") << QStringLiteral("今日新增客户") << QStringLiteral("customers") << true;
    QTest::newRow("本月成交") << QStringLiteral("本月成交") << QStringLiteral("orders") << false;
    QTest::newRow("待收款") << QStringLiteral("待收款") << QStringLiteral("orders_unreceived") << true;
    QTest::newRow("质保临期") << QStringLiteral("质保临期") << QStringLiteral("orders") << false;
}

void ReportPagesTest::statCardsNavigate()
{
    QFETCH(QString, caption);
    QFETCH(QString, page);
    QFETCH(bool, onValueLabel);
    MainWindow window(ctx_);
    window.show();
    QWidget* card = statCard(&window, caption);
    QVERIFY(card);
    QWidget* target = onValueLabel ? card->findChild<QLabel*>(QStringLiteral("statValue")) : card;
    // The spy listens on the dashboard inside the window, so one click checks both the signal and
    // the window's answer to it.
    QSignalSpy spy(window.findChild<DashboardPage*>(), &DashboardPage::navigateRequested);
    // A right button release counts too.
    QTest::mouseClick(target, Qt::RightButton);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toString(), page);
    // "orders_unreceived" is a request and not a page of its own: the window lands on "orders".
    // For the other rows the emitted id and the page id are the same.
    QCOMPARE(window.currentPageId(), page == QLatin1String("orders_unreceived") ? QStringLiteral("orders") : page);
}

void ReportPagesTest::dueBadgeFollowsOverdueVisits()
{
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('甲')"));
    // The visit is planned for today at 09:00 and must count as today's at whatever hour the test
    // runs.
    exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) VALUES(?,?,?,?)"),
         {c, QStringLiteral("电话"), today(), today() + QStringLiteral(" 09:00:00")});
    DashboardPage page(ctx_);
    auto* dueCard = statCard(&page, QStringLiteral("待回访"));
    // Searched again at each call, and by prefix, because the rest of the object name carries the
    // colour and changes with the state.
    auto subOf = [dueCard] {
        for (QLabel* l : dueCard->findChildren<QLabel*>())
            if (l->objectName().startsWith(QLatin1String("badge")))
                return l;
        return static_cast<QLabel*>(nullptr);
    };
    QCOMPARE(subOf()->objectName(), QStringLiteral("badgeAmber"));
    QCOMPARE(subOf()->text(), QStringLiteral("今日 1"));

    // The second visit is three days late. Overdue outranks today: the badge turns from amber "今日
    // 1" to red "1 项逾期", although the first visit is still due today.
    const qint64 d = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('乙')"));
    exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) VALUES(?,?,?,?)"),
         {d, QStringLiteral("电话"), today(),
          QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00")});
    // The page was built before this row existed, so the new visit comes in through the refresh.
    page.refresh();
    QCOMPARE(subOf()->objectName(), QStringLiteral("badgeRed"));
    QCOMPARE(subOf()->text(), QStringLiteral("1 项逾期"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("heroTip"))->text(), QStringLiteral("有 1 项回访已逾期。"));

    // The due table is told apart by its four columns.
    auto* dueTable = [&page] {
        for (QTableView* t : page.findChildren<QTableView*>())
            if (t->model()->columnCount() == 4)
                return t;
        return static_cast<QTableView*>(nullptr);
    }();
    const QAbstractItemModel* due = dueTable->model();
    QCOMPARE(due->rowCount(), 2);
    // The longest overdue visit comes first: the row inserted last is row 0 and today's visit is
    // row 1.
    QCOMPARE(due->index(0, 3).data().toString(), QStringLiteral("逾期 3 天"));
    QCOMPARE(due->index(0, 3).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(QStringLiteral("#C2413B")));
    QCOMPARE(due->index(1, 3).data().toString(), QStringLiteral("今日"));

    QSignalSpy followup(&page, &DashboardPage::followupRequested);
    dueTable->selectRow(0);
    // Emitting the view's signal replaces a real double click, so the test depends on no cell
    // geometry. Row 0 is the late visit, hence the id of the second customer is expected.
    emit dueTable->doubleClicked(due->index(0, 1));
    QCOMPARE(followup.size(), 1);
    QCOMPARE(followup.first().first().toLongLong(), d);
}

// The summary has two pages and no end stops: back from 1 leads to 2, and forward from 2 leads to
// 1.
void ReportPagesTest::summaryPagerWraps()
{
    DashboardPage page(ctx_);
    // Other labels may carry the object name "pageSub" too, so the " / " of the page counter picks
    // the right one. The pointer is kept, and its text is read again after each click.
    auto* pager = [&page] {
        for (QLabel* l : page.findChildren<QLabel*>(QStringLiteral("pageSub")))
            if (l->text().contains(QStringLiteral(" / ")))
                return l;
        return static_cast<QLabel*>(nullptr);
    }();
    QVERIFY(pager);
    QCOMPARE(pager->text(), QStringLiteral("回款汇总 · 1 / 2"));
    childWithText<QPushButton>(&page, QStringLiteral("‹"))->click();
    QCOMPARE(pager->text(), QStringLiteral("佣金汇总 · 2 / 2"));
    childWithText<QPushButton>(&page, QStringLiteral("›"))->click();
    QCOMPARE(pager->text(), QStringLiteral("回款汇总 · 1 / 2"));
}

void ReportPagesTest::summaryRowOpensItsOrder()
{
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')"));
    // An order with money received today is enough for one row in the summary.
    const qint64 o = exec(QStringLiteral("INSERT INTO orders(customer_id, order_time, amount_received) VALUES(?,?,?)"),
                          {c, today() + QStringLiteral(" 10:00:00"), 5000});
    DashboardPage page(ctx_);
    QTableView* received = nullptr;
    for (QTableView* t : page.findChildren<QTableView*>())
        if (t->model()->columnCount() == 5)
            received = t;
    QVERIFY(received);
    QAbstractItemModel* model = received->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("已收款"));
    QSignalSpy spy(&page, &DashboardPage::orderOpenRequested);
    // The click lands on the last column, yet the ids belong to the row, so the cell that was hit
    // does not matter.
    emit received->clicked(model->index(0, 4));
    QCOMPARE(spy.size(), 1);
    // The signal carries the customer first and the order second; swapping them would still
    // compile, as both are plain ids.
    QCOMPARE(spy.first().at(0).toLongLong(), c);
    QCOMPARE(spy.first().at(1).toLongLong(), o);

    // With 0 under UserRole in the row's first cell there is no order to open, so the second click
    // emits nothing and the count stays at 1.
    model->setData(model->index(0, 0), 0, Qt::UserRole);
    emit received->clicked(model->index(0, 0));
    QCOMPARE(spy.size(), 1);
}

// The window refreshes the dashboard after an order is saved and on every return to it: the
// year's payments shown must follow the book, whoever changed it.
void ReportPagesTest::receivedSummaryFollowsTheBook()
{
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')"));
    MainWindow window(ctx_);
    window.show();
    // The model is fetched once and read after every refresh below, so the page must refill this
    // model and not put a new one in its place.
    QAbstractItemModel* model = receivedModel(window.findChild<DashboardPage*>());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 0);

    exec(QStringLiteral("INSERT INTO orders(customer_id, order_time, amount_received) VALUES(?,?,?)"),
         {c, today() + QStringLiteral(" 10:00:00"), 5000});
    // The insert went straight to the database and told the window nothing, so the window is
    // notified by hand, as after a saved order.
    window.notifyOrdersChanged();
    QCOMPARE(model->rowCount(), 1);

    window.navigateTo(QStringLiteral("customers"));
    window.navigateTo(QStringLiteral("dashboard"));
    // Coming back must replace the rows and not append to them: one order stays one row.
    QCOMPARE(model->rowCount(), 1);

    // Another program on the same book adds a payment; the next return to the page shows it.
    QVERIFY(test::OtherConnection(ctx_.paths.databasePath)
                .exec(QStringLiteral("INSERT INTO orders(customer_id, order_time, amount_received) VALUES(?,?,?)"),
                      {c, today() + QStringLiteral(" 11:00:00"), 700}));
    // No notification this time, so the count can rise from 1 to 2 only through the navigation.
    window.navigateTo(QStringLiteral("customers"));
    window.navigateTo(QStringLiteral("dashboard"));
    QCOMPARE(model->rowCount(), 2);
}

void ReportPagesTest::trendDrawsBarsOnlyForValues()
{
    TrendBarsWidget widget;
    // The size is fixed because the pixel rows checked below depend on it.
    widget.resize(600, 180);
    // These must equal the colours the widget paints with, as pixels are matched exactly.
    const QColor deal(QStringLiteral("#3568D4"));
    const QColor received(QStringLiteral("#99E6DF"));

    // Six points whose values are all zero also give a peak of zero, the case in which scaling by
    // the peak has nothing to divide by.
    QList<TrendPoint> zeros;
    for (int i = 1; i <= 6; ++i)
        zeros.append({QStringLiteral("%1月").arg(i), 0, 0});
    widget.setPoints(zeros);
    // grab() renders the widget without showing it.
    QImage image = widget.grab().toImage();
    QCOMPARE(countColour(image, deal), 0);

    QList<TrendPoint> one{{QStringLiteral("3月"), 1000, 500}};
    widget.setPoints(one);
    image = widget.grab().toImage();
    QVERIFY(countColour(image, deal) > 0);
    QVERIFY(countColour(image, received) > 0);
    // The deal bar is the peak: it reaches the top grid line, the received bar half way.
    int dealTop = image.height(), receivedTop = image.height();
    // The y axis points down, so the smallest y of a colour is the top of its bar. Starting from
    // the image height leaves that value in place if the colour is missing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == deal)
                dealTop = qMin(dealTop, y);
            if (image.pixelColor(x, y) == received)
                receivedTop = qMin(receivedTop, y);
        }
    QCOMPARE(dealTop, 10 + 18);
    // Half the peak is checked loosely: the received bar must begin more than 40 pixels below the
    // deal bar, so below y = 68.
    QVERIFY(receivedTop > dealTop + 40);
}

void ReportPagesTest::statsPresetsAndSwap()
{
    StatsPage page(ctx_);
    auto edits = page.findChildren<QDateEdit*>();
    // The edits are told apart only by child order, start date first, so a third date edit on the
    // page would upset the lookup.
    QCOMPARE(edits.size(), 2);
    QDateEdit* from = edits.at(0);
    QDateEdit* to = edits.at(1);
    const QDate now = QDate::currentDate();
    // A new page starts with the year to date.
    QCOMPARE(from->date(), QDate(now.year(), 1, 1));
    QCOMPARE(to->date(), now);

    childWithText<QPushButton>(&page, QStringLiteral("近7天"))->click();
    // Today is one of the seven days, so the start lies six days back; on 28 April the range is 22
    // to 28 April, one table row for each day.
    QCOMPARE(from->date(), now.addDays(-6));
    QCOMPARE(to->date(), now);
    QTableWidget* daily = page.findChildren<QTableWidget*>().first();
    QCOMPARE(daily->rowCount(), 7);

    childWithText<QPushButton>(&page, QStringLiteral("本月"))->click();
    QCOMPARE(from->date(), QDate(now.year(), now.month(), 1));

    {
        // Blocked so that this date causes no reload yet. On 28 April the range would be 1 April
        // to 19 March, already reversed, and a reload would swap the two before the start date is
        // set.
        const QSignalBlocker block(to);
        to->setDate(now.addDays(-40));
    }
    from->setDate(now); // the change reloads, and the reload swaps the two
    // After the swap the earlier date stands in the first edit, so the range runs forward again.
    QCOMPARE(from->date(), now.addDays(-40));
    QCOMPARE(to->date(), now);
}

void ReportPagesTest::statsCsvExport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stats.csv"));
    QString askedTitle;
    // Answers the save dialog with a path in the temporary directory and keeps the title for the
    // check below.
    setFileDialogHandler([&](const FileDialogRequest& r) {
        askedTitle = r.title;
        return path;
    });
    StatsPage page(ctx_);
    childWithText<QPushButton>(&page, QStringLiteral("近7天"))->click();
    childWithText<QPushButton>(&page, QStringLiteral("导出 CSV"))->click();
    QCOMPARE(askedTitle, QStringLiteral("导出统计 CSV"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The file starts with the UTF-8 byte order mark, followed at once by the header line.
    QVERIFY(data.startsWith("\xEF\xBB\xBF日期,新增客户,跟进,回款\n"));
    // One header and seven days make eight lines, so the last line ends with a line feed too.
    QCOMPARE(data.count('\n'), 8);
    // Line ends stay bare line feeds on Windows as well, where writing in text mode would add
    // carriage returns.
    QVERIFY(!data.contains('\r'));
    QCOMPARE(prompts_.last().title, QStringLiteral("导出完成"));
    // The prompt counts the days without the header, so 7 against the eight lines of the file.
    QCOMPARE(prompts_.last().text, QStringLiteral("已导出 7 行。"));

    // A directory cannot be opened as a file for writing, which brings about the failure without
    // touching permissions.
    setFileDialogHandler([&](const FileDialogRequest&) { return dir.path(); });
    childWithText<QPushButton>(&page, QStringLiteral("导出 CSV"))->click();
    QCOMPARE(prompts_.last().title, QStringLiteral("导出失败"));
    QCOMPARE(prompts_.last().text, QStringLiteral("无法写入文件。"));
}

qint64 ReportPagesTest::addCustomerCalledToday()
{
    // The creation time is given so that the customer counts as new today, next to the follow-up
    // that counts as a contact.
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name, created_at) VALUES('远东', ?)"),
                          {today() + QStringLiteral(" 08:00:00")});
    addFollowupToday(c, QStringLiteral("电话"), QStringLiteral("09:00:00"));
    return c;
}

void ReportPagesTest::addFollowupToday(qint64 customer, const QString& content, const QString& time)
{
    exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?,?,?)"),
         {customer, content, today() + QLatin1Char(' ') + time});
}

void ReportPagesTest::statsPageOnTheRealWindow()
{
    QVERIFY(addCustomerCalledToday() > 0);
    MainWindow window(ctx_);
    window.show();
    window.navigateTo(QStringLiteral("stats"));
    auto* page = window.findChild<StatsPage*>();
    QVERIFY(page && page->isVisible());
    // The row checks follow with no wait, so a change of range must have filled the table by the
    // time click() returns.
    childWithText<QPushButton>(page, QStringLiteral("近7天"))->click();
    QTableWidget* daily = page->findChildren<QTableWidget*>().first();
    QCOMPARE(daily->rowCount(), 7);
    // Days run oldest first, so row 6 of 0 to 6 is today. Column 1 holds new customers and column
    // 2 follow-ups, in the order of the CSV header.
    QCOMPARE(daily->item(6, 1)->text(), QStringLiteral("1"));
    QCOMPARE(daily->item(6, 2)->text(), QStringLiteral("1"));
}

namespace {

// Gives an empty string while the card or its label is missing, so a waiting comparison goes on
// trying instead of reading through a null pointer.
QString statValue(QWidget* root, const QString& caption)
{
    QWidget* card = statCard(root, caption);
    QLabel* value = card ? card->findChild<QLabel*>(QStringLiteral("statValue")) : nullptr;
    return value ? value->text() : QString();
}

} // namespace

void ReportPagesTest::statsReturnReadsBesideTheWindow()
{
    const qint64 c = addCustomerCalledToday();
    MainWindow window(ctx_);
    window.show();
    auto* page = window.findChild<StatsPage*>();
    QVERIFY(page);
    // The figures of the page built with the window are read on their thread.
    QTRY_COMPARE(statValue(page, QStringLiteral("跟进次数")), QStringLiteral("1"));
    // Opening the page may start a read of its own; waiting for its end keeps it from being
    // mistaken for one started by the next return.
    window.navigateTo(QStringLiteral("stats"));
    QTRY_VERIFY(!page->isReading());

    // A return with the book unchanged shows the kept figures at once.
    window.navigateTo(QStringLiteral("dashboard"));
    window.navigateTo(QStringLiteral("stats"));
    // Checked directly after the navigation, with no wait: a read started by the return would
    // still show here.
    QVERIFY(!page->isReading());
    QCOMPARE(statValue(page, QStringLiteral("跟进次数")), QStringLiteral("1"));

    // Any change of the book (here one through the window's connection) reads them again.
    window.navigateTo(QStringLiteral("dashboard"));
    addFollowupToday(c, QStringLiteral("拜访"), QStringLiteral("10:00:00"));
    window.navigateTo(QStringLiteral("stats"));
    QTRY_COMPARE(statValue(page, QStringLiteral("跟进次数")), QStringLiteral("2"));
    // Read without a further wait, so the cards and this table must be filled in the same step.
    // Both follow-ups belong to one customer, which gives one row with the count 2.
    QTableWidget* active = page->findChildren<QTableWidget*>().last();
    QCOMPARE(active->rowCount(), 1);
    QCOMPARE(active->item(0, 2)->text(), QStringLiteral("2"));

    // So does a commit of another program.
    window.navigateTo(QStringLiteral("dashboard"));
    {
        // The scope closes the second connection before the window goes back to the page.
        test::OtherConnection other(ctx_.paths.databasePath);
        QVERIFY(other.exec(QStringLiteral("INSERT INTO customers(company_name, created_at) VALUES('北方', ?)"),
                           {today() + QStringLiteral(" 11:00:00")}));
    }
    window.navigateTo(QStringLiteral("stats"));
    // The first customer was created today at 08:00 and this one at 11:00, so the card goes from 1
    // to 2.
    QTRY_COMPARE(statValue(page, QStringLiteral("新增客户")), QStringLiteral("2"));
}

void ReportPagesTest::statsOlderBackgroundReadIsDropped()
{
    const qint64 c = addCustomerCalledToday();
    StatsPage page(ctx_);
    // The constructor's read is still out when the range changes: the range chosen last wins,
    // whatever the thread brings back afterwards.
    childWithText<QPushButton>(&page, QStringLiteral("近7天"))->click();
    QTableWidget* daily = page.findChildren<QTableWidget*>().first();
    // The seven rows are there right after the click, while the older read, for the range since 1
    // January, may still be running.
    QCOMPARE(daily->rowCount(), 7);
    QTRY_VERIFY(!page.isReading());
    // Delivers what the thread may have queued for this page, so a late result would have its
    // chance to overwrite the table before the second check.
    QCoreApplication::processEvents();
    QCOMPARE(daily->rowCount(), 7);
    QCOMPARE(daily->item(6, 2)->text(), QStringLiteral("1"));

    // A page destroyed while its thread reads waits for it; nothing reaches the gone page.
    addFollowupToday(c, QStringLiteral("拜访"), QStringLiteral("10:00:00"));
    {
        StatsPage closing(ctx_);
        // Shows that the read is still out when the scope ends, without which the destructor would
        // have nothing to wait for.
        QVERIFY(closing.isReading());
    }
    // Runs events left over from the closed page; one still aimed at it would strike here.
    QCoreApplication::processEvents();
}

TAVRIN_WIDGET_TEST_MAIN(ReportPagesTest)
#include "tst_reportpages.moc"
