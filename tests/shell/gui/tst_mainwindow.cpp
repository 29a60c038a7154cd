/*
 * Checks that the main window's parts move together: the page shown, the current page id, the
 * breadcrumb, the sidebar mark and the count of due visits in the header. One database context is
 * opened for the whole run; before each test the follow-ups, the customers and a sidebar setting
 * are deleted and a new window is built on what remains. The tests then act through the window's
 * methods, direct SQL, emitted signals or sent events, and read the outcome from the widgets.
 * Those are found by object name, class, tooltip or text, so changing one of these in the shell
 * can break tests that have nothing else to do with it.
 */
#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "shell/AccessGuard.h"
#include "shell/SidebarLayout.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/Sidebar.h"
#include "shell/gui/UndoToast.h"
#include "settings/gui/SettingsPage.h"
#include "support/gui/ModalCloser.h"
#include "support/gui/WidgetTestMain.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

using namespace tavrin;

namespace {

// The same year-first text form as the visit dates written by the tests.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Needs a label named crumbPage in the window, since the result is used without a null check.
QString crumbOf(const MainWindow& window)
{
    return window.findChild<QLabel*>(QStringLiteral("crumbPage"))->text();
}

// Found by its tooltip because its text changes with the count. Returns null when no button
// carries that tooltip, which callers have to allow for.
QPushButton* reminderButtonOf(const MainWindow& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->toolTip() == QStringLiteral("待回访提醒"))
            return b;
    return nullptr;
}

// The class name comes from the meta-object and includes the namespace, as in "tavrin::DuePage".
// The page stack has to be the first stacked widget that findChild meets.
QString shownPageClass(const MainWindow& window)
{
    return QString::fromLatin1(window.findChild<QStackedWidget*>()->currentWidget()->metaObject()->className());
}

// The page id the sidebar marks, or an empty text when nothing is marked.
QString sidebarMark(const MainWindow& window)
{
    // Reads the current row, not the selection. A page without a shown entry must leave the list
    // with no current row rather than on the entry of the page before.
    const QListWidgetItem* item = window.findChild<QListWidget*>(QStringLiteral("navList"))->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsOnTheDashboard();
    void navigation_data();
    void navigation();
    void renamedSidebarEntryNamesTheCrumb();
    void dueCountFollowsTheFollowups();
    void ordersChangedByNameRefreshesTheHeader();
    void settingsTabsRouteTheHeader();
    void toastsGoThroughTheWindowsToast();
    void compactSidebarFollowsTheWidth_data();
    void compactSidebarFollowsTheWidth();
    void stopTimersStopsEveryTimer();
    void systemSchemeChangeReappliesTheTheme();

private:
    // Returns the new row's id, or 0 when the insert fails.
    qint64 addCustomer(const QString& name);
    void addFollowup(qint64 customerId, const QString& nextVisit);

    AppContext ctx_;
    // Declared after the context, so it is destroyed first even if cleanup has not run.
    std::unique_ptr<MainWindow> window_;
};

void MainWindowTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    // A named user: the first-use setup stays away from the tests.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

// Follow-ups are deleted before customers because they carry a customer_id; in this order no row
// is left pointing at a missing customer. The window comes last, so it starts from the emptied
// tables.
void MainWindowTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM followups")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM customers")));
    // Keeps a layout saved by one test, such as the renamed orders entry, out of the next window.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key='admin_sidebar_items_v1'")));
    // Not shown here: tests that depend on size, visibility or the timers started on first show do
    // that themselves.
    window_ = std::make_unique<MainWindow>(ctx_);
}

void MainWindowTest::cleanup()
{
    window_.reset();
}

// Fills only the company name and leaves the other columns to the database. Failure is reported as
// 0 because QVERIFY returns without a value and so cannot be used in a function that returns an
// id.
qint64 MainWindowTest::addCustomer(const QString& name)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name) VALUES(?)"));
    q.addBindValue(name);
    if (!q.exec())
        return 0;
    return q.lastInsertId().toLongLong();
}

// The next visit is stored as given, with a time or as a bare date; the tests use both forms. A
// failed insert marks the test as failed but returns only from this helper.
void MainWindowTest::addFollowup(qint64 customerId, const QString& nextVisit)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) "
                             "VALUES(?, ?, ?, ?)"));
    q.addBindValue(customerId);
    q.addBindValue(QStringLiteral("电话沟通"));
    q.addBindValue(today() + QStringLiteral(" 09:00:00"));
    q.addBindValue(nextVisit);
    QVERIFY(q.exec());
}

void MainWindowTest::startsOnTheDashboard()
{
    MainWindow& w = *window_;
    QCOMPARE(w.windowTitle(), appTitle());
    QCOMPARE(w.currentPageId(), QStringLiteral("dashboard"));
    QCOMPARE(shownPageClass(w), QStringLiteral("tavrin::DashboardPage"));
    QCOMPARE(crumbOf(w), QStringLiteral("今日概览"));
    QCOMPARE(sidebarMark(w), QStringLiteral("dashboard"));
    // One page for each distinct class in navigation_data. Ids can share a page, as orders and
    // orders_unreceived do, so there are fewer pages than ids; a new page class changes this
    // number.
    QCOMPARE(w.findChild<QStackedWidget*>()->count(), 14);
    // The name doubles as the failure message, so a missing widget is named.
    for (const char* name : {"topbar", "contentHost", "bottomBar", "crumbRoot", "crumbSep", "newsLabel", "userAvatarBtn"})
        QVERIFY2(w.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(w.findChild<QWidget*>(QStringLiteral("topbar"))->height(), 58);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("crumbRoot"))->text(), QStringLiteral("沐衡AI工作台"));
    QVERIFY(w.findChild<Sidebar*>());
    QVERIFY(w.findChild<UndoToast*>());
    // init has emptied the follow-ups, so nothing can be due.
    QCOMPARE(w.dueCount(), 0);
}

void MainWindowTest::navigation_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("crumb");
    QTest::addColumn<QString>("mark"); // empty: the page has no shown sidebar entry

    // Puts the namespace in front of the class name and reads the texts as UTF-8, which the
    // Chinese labels need.
    auto row = [](const char* name, const char* id, const char* cls, const char* current, const char* crumb,
                  const char* mark) {
        QTest::newRow(name) << QString::fromUtf8(id) << QStringLiteral("tavrin::") + QLatin1String(cls)
                            << QString::fromUtf8(current) << QString::fromUtf8(crumb) << QString::fromUtf8(mark);
    };
    row("dashboard", "dashboard", "DashboardPage", "dashboard", "今日概览", "dashboard");
    row("stats", "stats", "StatsPage", "stats", "统计分析", "stats");
    row("customers", "customers", "CustomersPage", "customers", "客户列表", "customers");
    row("due", "due", "DuePage", "due", "待回访", "due");
    row("orders", "orders", "OrdersPage", "orders", "订单总览", "orders");
    // A variant of the orders page: the id is not kept, so the current page, crumb and mark are
    // those of orders.
    row("orders_unreceived", "orders_unreceived", "OrdersPage", "orders", "订单总览", "orders");
    row("annual", "annual", "AnnualPage", "annual", "全年回款表", "annual");
    row("workorders", "workorders", "WorkOrdersPage", "workorders", "工作单 / 模具单", "workorders");
    // Hidden entries still name their page in the crumb, but the sidebar marks nothing.
    row("equipment", "equipment", "EquipmentPage", "equipment", "设备库", "");
    row("followups", "followups", "FollowupsPage", "followups", "跟进记录", "followups");
    row("daily", "daily", "DailyPage", "daily", "编辑日报", "daily");
    row("bookmarks", "bookmarks", "BookmarksPage", "bookmarks", "网址收藏", "bookmarks");
    row("backup", "backup", "BackupPage", "backup", "备份 / 恢复", "backup");
    row("help", "help", "HelpPage", "help", "使用说明", "");
    // Shares its page with settings but, unlike orders_unreceived, keeps an id and a crumb of its
    // own.
    row("user_center", "user_center", "SettingsPage", "user_center", "配置中心 · 用户中心", "");
    row("settings", "settings", "SettingsPage", "settings", "配置中心", "");
    // An alias is resolved before the id is recorded, so the window reports bookmarks and not the
    // name it was called with.
    row("alias url_bookmarks", "url_bookmarks", "BookmarksPage", "bookmarks", "网址收藏", "bookmarks");
    row("alias help_readme", "help_readme", "HelpPage", "help", "使用说明", "");
    row("alias settings_center", "settings_center", "SettingsPage", "settings", "配置中心", "");
    // An action rather than a page: it ends on the customer list and is never the current id.
    row("add_customer", "add_customer", "CustomersPage", "customers", "客户列表", "customers");
    // Each part falls back in its own way: the stack shows the customer list, the id stays as
    // given, the crumb takes the dashboard's label and the sidebar marks nothing.
    row("unknown id", "no_such_page", "CustomersPage", "no_such_page", "今日概览", "");
    // Differs from a known alias only in its capitals, and so ends like the unknown id above.
    row("aliases are case-sensitive", "Settings_Center", "CustomersPage", "Settings_Center", "今日概览", "");
}

void MainWindowTest::navigation()
{
    QFETCH(QString, id);
    QFETCH(QString, pageClass);
    QFETCH(QString, current);
    QFETCH(QString, crumb);
    QFETCH(QString, mark);
    MainWindow& w = *window_;
    // Start elsewhere, so the switch is real.
    w.navigateTo(pageClass == QStringLiteral("tavrin::StatsPage") ? QStringLiteral("daily") : QStringLiteral("stats"));
    // Without this, a navigateTo that did nothing could pass for a page that was already showing.
    QVERIFY(shownPageClass(w) != pageClass);

    // "add_customer" opens the customer editor over the page.
    test::ModalCloser closer;
    // A modal editor can hold this call until it is closed, so the closer has to be in place
    // beforehand.
    w.navigateTo(id);
    QCOMPARE(shownPageClass(w), pageClass);
    QCOMPARE(w.currentPageId(), current);
    QCOMPARE(crumbOf(w), crumb);
    QCOMPARE(sidebarMark(w), mark);
}

void MainWindowTest::renamedSidebarEntryNamesTheCrumb()
{
    // The layout changes after the window was built, so a label copied at construction would show
    // the old name here.
    QList<SidebarNavItem> layout = loadSidebarLayout(ctx_.settings.get());
    for (SidebarNavItem& item : layout)
        if (item.id == QStringLiteral("orders"))
            item.label = QStringLiteral("销售订单");
    saveSidebarLayout(ctx_.settings.get(), layout);
    // Goes by the variant id to show that the label is looked up under orders, the page it
    // resolves to.
    window_->navigateTo(QStringLiteral("orders_unreceived"));
    QCOMPARE(crumbOf(*window_), QStringLiteral("销售订单"));
}

void MainWindowTest::dueCountFollowsTheFollowups()
{
    MainWindow& w = *window_;
    // The pointer is used to the end of the test, so a refresh has to update this button and not
    // replace it.
    QPushButton* button = reminderButtonOf(w);
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("提醒 0"));
    QVERIFY(button->styleSheet().isEmpty());

    const qint64 a = addCustomer(QStringLiteral("华东机械"));
    const qint64 b = addCustomer(QStringLiteral("远东贸易"));
    // One visit later today with a time and one three days overdue as a bare date: both count,
    // which makes 2.
    addFollowup(a, today() + QStringLiteral(" 10:00"));
    addFollowup(b, QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd")));
    // The rows were written by direct SQL, past the program's own stores, so the window is asked
    // to look again.
    w.refreshHeader();
    QCOMPARE(w.dueCount(), 2);
    QCOMPARE(button->text(), QStringLiteral("提醒 2"));
    // With visits due the button gets a sheet of its own; an empty sheet stands for the plain
    // look.
    QVERIFY(button->styleSheet().contains(QStringLiteral("#FFF0DF")));
    QCOMPARE(button->objectName(), QStringLiteral("secondary"));

    // Visits planned for later are not due; back to 0 restores the plain look.
    QSqlQuery q(ctx_.db->handle());
    // Has no WHERE clause, so it moves both visits five days ahead and the count drops from 2 to
    // 0.
    q.prepare(QStringLiteral("UPDATE followups SET next_visit_time=?"));
    q.addBindValue(QDate::currentDate().addDays(5).toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(q.exec());
    w.navigateTo(QStringLiteral("due")); // every navigation refreshes the header
    QCOMPARE(w.dueCount(), 0);
    QCOMPARE(button->text(), QStringLiteral("提醒 0"));
    QVERIFY(button->styleSheet().isEmpty());
    QCOMPARE(button->objectName(), QStringLiteral("secondary"));

    // The reminder button opens the due list.
    w.navigateTo(QStringLiteral("stats"));
    button->click();
    QCOMPARE(w.currentPageId(), QStringLiteral("due"));
}

void MainWindowTest::ordersChangedByNameRefreshesTheHeader()
{
    addFollowup(addCustomer(QStringLiteral("北方重工")), today());
    window_->navigateTo(QStringLiteral("annual"));
    // Called by name, so the compiler would not notice a renamed method; invokeMethod returns
    // false instead. The direct connection runs it before the call returns, and the header can be
    // read at once.
    QVERIFY(QMetaObject::invokeMethod(window_.get(), "notifyOrdersChanged", Qt::DirectConnection));
    QCOMPARE(reminderButtonOf(*window_)->text(), QStringLiteral("提醒 1"));
    // The refresh must leave the user on the page they were on.
    QCOMPARE(window_->currentPageId(), QStringLiteral("annual"));
}

void MainWindowTest::settingsTabsRouteTheHeader()
{
    MainWindow& w = *window_;
    w.navigateTo(QStringLiteral("settings"));
    auto* settingsPage = w.findChild<SettingsPage*>();
    // The test emits the page's signal itself, which checks the window's response without
    // depending on how the tabs are laid out or clicked.
    emit settingsPage->configTabChanged(QStringLiteral("user_center"));
    QCOMPARE(w.currentPageId(), QStringLiteral("user_center"));
    QCOMPARE(crumbOf(w), QStringLiteral("配置中心 · 用户中心"));
    // Only the user_center tab has a page id of its own; the theme tab comes back to plain
    // settings.
    emit settingsPage->configTabChanged(QStringLiteral("theme"));
    QCOMPARE(w.currentPageId(), QStringLiteral("settings"));
    QCOMPARE(crumbOf(w), QStringLiteral("配置中心"));
    QCOMPARE(shownPageClass(w), QStringLiteral("tavrin::SettingsPage"));

    // The settings page's request for the equipment page is a navigation.
    emit settingsPage->openEquipmentRequested();
    QCOMPARE(shownPageClass(w), QStringLiteral("tavrin::EquipmentPage"));
}

void MainWindowTest::toastsGoThroughTheWindowsToast()
{
    MainWindow& w = *window_;
    // The toast's place is worked out from the window's size, so the window gets a known size and
    // is shown first.
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* toast = w.findChild<UndoToast*>();
    int undone = 0;
    int shown = 0;
    // Both callbacks count in local variables: the last one must have run once by the time the
    // toast is visible, the first only when undo is clicked.
    w.showUndoToast(QStringLiteral("已删除 1 位客户"), [&undone] { ++undone; }, 8000, [&shown] { ++shown; });
    QVERIFY(toast->isVisible());
    QCOMPARE(shown, 1);
    QCOMPARE(toast->parentWidget(), &w);
    // At a window width of 1200 the smaller value is 520, as 1200 - 40 is 1160; the toast then
    // starts at x = (1200 - 520) / 2 = 340.
    QCOMPARE(toast->width(), std::min(w.width() - 40, 520));
    QCOMPARE(toast->x(), (w.width() - toast->width()) / 2);
    // QRect::bottom() is y + height - 1, hence the + 1. In a window 800 high the toast's lower
    // edge lies at 776.
    QCOMPARE(toast->geometry().bottom() + 1, w.height() - 24);
    QPushButton* undo = nullptr;
    for (QPushButton* b : toast->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("撤销"))
            undo = b;
    QVERIFY(undo && undo->isVisible());
    // The click has to do two things, run the undo callback once and take the toast away.
    undo->click();
    QCOMPARE(undone, 1);
    QVERIFY(!toast->isVisible());

    // A plain message reuses the same toast, so the undo button left from the message before must
    // be hidden.
    w.showToast(QStringLiteral("已撤销删除"), 4000);
    QVERIFY(toast->isVisible());
    QVERIFY(!undo->isVisible());
    QCOMPARE(toast->findChild<QLabel*>()->text(), QStringLiteral("已撤销删除"));
}

void MainWindowTest::compactSidebarFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("version");
    // The two rows stand on either side of the limit: at 1179 the version label is short, at 1180
    // it carries its full text.
    QTest::newRow("1179 is compact") << 1179 << QStringLiteral("v1.0.0");
    QTest::newRow("1180 is not") << 1180 << QStringLiteral("v1.0.0 · 林泉居");
}

void MainWindowTest::compactSidebarFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(QString, version);
    MainWindow& w = *window_;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Starts on the other side of the limit, at 1300 for the compact case and 1000 for the wide
    // one, so the second resize has to switch the sidebar over.
    w.resize(width == 1179 ? 1300 : 1000, 700);
    w.resize(width, 700);
    // The window system may apply a resize late, so the width is waited for before the label is
    // read.
    QTRY_COMPARE(w.width(), width);
    bool found = false;
    // The label is recognised by its prefix and then compared whole, because the two forms differ
    // only in what follows the version.
    for (QLabel* label : w.findChild<Sidebar*>()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("v1.0.0")))
            found = label->text() == version;
    QVERIFY(found);
}

void MainWindowTest::stopTimersStopsEveryTimer()
{
    MainWindow& w = *window_;
    // Some of the timers are started by the first show, so without it the count below would fall
    // short.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QTimer*> timers = w.findChildren<QTimer*>();
    int active = 0;
    for (QTimer* t : timers)
        active += t->isActive() ? 1 : 0;
    // due check, corner reminder, its first shot, the tip, the start-up refresh and the
    // first-show shots
    QVERIFY2(active >= 6, qPrintable(QString::number(active)));
    w.stopTimers();
    // Searches again instead of reusing the earlier list, which could miss a timer created since
    // or point to one already deleted.
    for (QTimer* t : w.findChildren<QTimer*>())
        QVERIFY(!t->isActive());
}

void MainWindowTest::systemSchemeChangeReappliesTheTheme()
{
    // The reported scheme is fixed before a new window replaces the one from init, so this window
    // starts out light whatever the desktop uses.
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Light);
    window_ = std::make_unique<MainWindow>(ctx_);
    MainWindow& w = *window_;
    // applyTheme clears the window's own sheet: a marker shows whether it ran.
    const QString marker = QStringLiteral("QWidget{}");
    w.setStyleSheet(marker);
    // Both kinds of event are sent, since either may reach the window when the desktop's colours
    // change.
    QEvent palette(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(&w, &palette);
    QEvent theme(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&w, &theme);
    QTest::qWait(50); // the window looks once the burst of events is over
    QCOMPARE(w.styleSheet(), marker); // same scheme: our own palette change starts no loop
    QVERIFY(ThemeEngine::currentTokens().bg != QStringLiteral("#0B1220"));

    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Dark);
    QCoreApplication::sendEvent(&w, &theme);
    // The window answers after a delay, so the check retries; the marker disappears only once the
    // theme has been applied again.
    QTRY_VERIFY(w.styleSheet().isEmpty());
    QCOMPARE(ThemeEngine::currentTokens().bg, QStringLiteral("#0B1220"));
    // The reported scheme is set on ThemeEngine, not on this window, so it would outlive the test
    // unless withdrawn.
    ThemeEngine::setReportedSchemeForTesting(std::nullopt);
}

TAVRIN_WIDGET_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
