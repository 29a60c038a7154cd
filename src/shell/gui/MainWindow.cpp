/*
 * Builds the main window, a sidebar beside a stack of pages, and ties the pages together. Sidebar
 * and page signals come back to this class, and navigateTo is the path for changing pages: it
 * records the page id, refreshes the header, reloads the page and then shows it. currentPageId_ is
 * the state that the header, the reloads and the return to a reopened book rely on. Most code here
 * needs an open book, so bindToReopenedBook stops the timers when there are no settings.
 */
#include "shell/gui/MainWindow.h"

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "bookmarks/gui/BookmarksPage.h"
#include "customers/gui/CustomersPage.h"
#include "followups/gui/DuePage.h"
#include "followups/gui/FollowupEditor.h"
#include "followups/gui/FollowupsPage.h"
#include "orders/gui/AnnualPage.h"
#include "orders/gui/OrderEditor.h"
#include "orders/gui/OrdersPage.h"
#include "reports/gui/DailyPage.h"
#include "reports/gui/DashboardPage.h"
#include "reports/gui/StatsPage.h"
#include "common/Http.h"
#include "settings/gui/AvatarPicture.h"
#include "settings/gui/BackupPage.h"
#include "settings/gui/BooksDialog.h"
#include "settings/gui/SettingsPage.h"
#include "shell/AppIdentity.h"
#include "shell/SidebarLayout.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/ScreenFit.h"
#include "shell/gui/Sidebar.h"
#include "shell/gui/SidebarCustomizeDialog.h"
#include "shell/gui/UndoToast.h"
#include "storage/CloudDbSyncService.h"
#include "update/gui/HelpPage.h"
#include "update/gui/UpgradeCheck.h"
#include "workorders/gui/EquipmentPage.h"
#include "workorders/gui/WorkOrdersPage.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kDefaultCrumb = QStringLiteral("今日概览");
const QString kAmberReminderStyle = QStringLiteral(
    "QPushButton{background:#FFF0DF;color:#A45E18;border:1px solid #F5DFC4;padding:6px 11px;border-radius:7px;"
    "font-weight:700;}");
constexpr int kDueCheckMs = 60000;
constexpr int kCornerReminderMs = 60000;
// The repeating timer starts at the same time with 60 s, so the first two corner reminders are
// tried 15 s apart, at 45 s and 60 s.
constexpr int kFirstCornerReminderMs = 45000;
constexpr int kTextAdMs = 8000;
constexpr int kStartupTipMs = 900;
constexpr int kStartupRefreshMs = 1500;
constexpr int kAccountNameWidth = 120; // pixels of the user name on the account button

} // namespace

MainWindow::MainWindow(AppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , context_(context)
{
    setWindowTitle(appTitle());
    // The theme goes on before the pages are made: set on a built window it would polish every
    // widget of every page again, shown or not.
    darkScheme_ = ThemeEngine::systemPrefersDark();
    const ThemeTokens tokens = ThemeEngine::loadTokens(*context_.settings);
    ThemeEngine::applyGlobally(tokens);
    // The wanted size comes first, then the minimum. The first show repeats the fit with the sizes
    // the window has by then.
    screen_fit::fitMainWindow(this, QSize(1360, 860), QSize(880, 560));
    const QIcon icon = AppIdentity::appIcon();
    if (!icon.isNull())
        setWindowIcon(icon);

    auto* central = new QWidget(this);
    auto* centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    sidebar_ = new Sidebar(central);
    sidebar_->setLayoutModel(context_.settings.get());

    auto* contentHost = new QWidget(central);
    contentHost->setObjectName(QStringLiteral("contentHost"));
    auto* contentLayout = new QVBoxLayout(contentHost);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    buildTopBar(contentHost);

    // The stack has to exist before buildPages, which makes each page its child.
    stack_ = new QStackedWidget(contentHost);
    buildPages();
    bottomBar_ = new QFrame(contentHost);
    bottomBar_->setObjectName(QStringLiteral("bottomBar"));
    bottomBar_->setFixedHeight(40);
    bottomLayout_ = new QHBoxLayout(bottomBar_);
    bottomLayout_->setContentsMargins(16, 4, 16, 4);
    bottomLayout_->setSpacing(8);
    bottomLayout_->addStretch(1);
    contentLayout->addWidget(stack_, 1);
    contentLayout->addWidget(bottomBar_);
    centralLayout->addWidget(sidebar_, 0);
    centralLayout->addWidget(contentHost, 1);
    setCentralWidget(central);

    undoToast_ = new UndoToast(this);
    // Asking a QMainWindow for its status bar creates one, so it is hidden at once; the strip at
    // the bottom is bottomBar_.
    statusBar()->clearMessage();
    statusBar()->hide();

    buildTray();
    // Cloud keeping is switched on per book; the service starts watching only when it is.
    if (context_.cloudSync)
        context_.cloudSync->setActive(isCloudDbSyncEnabled(*context_.settings));
    buildTimers();
    buildCornerAdPopup();
    // Comes after buildPages, since the connections need the page pointers, and before the first
    // navigation.
    connectSignals();
    connectTopBarButtons();
    installWindowEventFilters();

    styleThemedWidgets(tokens);
    refreshAccountButton();
    rebuildToolbarButtons();
    // Loads and shows the first page, and fills the header, the due count and the sidebar
    // selection on the way.
    navigateTo(QStringLiteral("dashboard"));

    remindOnStart_ = context_.settings->getBool(QStringLiteral("remind_on_start_v1"), true);
    singleShot(kStartupTipMs, [this] { showDailyKnowledge(); });
    // Runs from the event loop 1.5 s later, so that neither the constructor nor the first painting
    // waits for it.
    singleShot(kStartupRefreshMs, [this] {
        refreshAccountButton();
        refreshSponsorAd();
        checkForUpgrade(this, true);
        showDueReminderPopup(remindOnStart_);
    });
}

void MainWindow::buildPages()
{
    // Created once, in stack order; the stack owns them.
    dashboardPage_ = new DashboardPage(context_, stack_, PageFirstLoad::OnNavigation);
    statsPage_ = new StatsPage(context_, stack_);
    customersPage_ = new CustomersPage(context_, stack_);
    duePage_ = new DuePage(context_, stack_);
    ordersPage_ = new OrdersPage(context_, stack_);
    annualPage_ = new AnnualPage(context_, stack_, AnnualPage::FirstSync::InBackground);
    workOrdersPage_ = new WorkOrdersPage(context_, stack_);
    equipmentPage_ = new EquipmentPage(context_, stack_);
    followupsPage_ = new FollowupsPage(context_, stack_);
    dailyPage_ = new DailyPage(context_, stack_);
    bookmarksPage_ = new BookmarksPage(context_, stack_);
    backupPage_ = new BackupPage(context_, stack_);
    helpPage_ = new HelpPage(stack_);
    settingsPage_ = new SettingsPage(context_, stack_, PageFirstLoad::OnNavigation);
    // navigateTo finds pages by pointer, not by index, so the order here does not affect
    // navigation. A new page needs an entry here and a branch there.
    const QList<QWidget*> pages{dashboardPage_, statsPage_,    customersPage_, duePage_,     ordersPage_,
                                annualPage_,    workOrdersPage_, equipmentPage_, followupsPage_, dailyPage_,
                                bookmarksPage_, backupPage_,   helpPage_,      settingsPage_};
    for (QWidget* page : pages)
        stack_->addWidget(page);
}

void MainWindow::buildTray()
{
    // Without a system tray tray_ is not set, so code that uses it has to allow for that.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(this);
    tray_->setToolTip(appTitle());
    const QIcon icon = AppIdentity::appIcon();
    // A tray icon with no picture would not be visible, hence the style's stock icon as a
    // fallback.
    tray_->setIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : icon);
    // The window is made the parent because setContextMenu does not take ownership of the menu.
    auto* menu = new QMenu(this);
    QAction* open = menu->addAction(QStringLiteral("打开主窗口"));
    QAction* userCenter = menu->addAction(QStringLiteral("用户中心"));
    QAction* quit = menu->addAction(QStringLiteral("退出"));
    tray_->setContextMenu(menu);
    tray_->show();
    connectTray(open, userCenter, quit);
}

void MainWindow::buildTimers()
{
    dueCheckTimer_ = new QTimer(this);
    dueCheckTimer_->setInterval(kDueCheckMs);
    // A tick that finds a request waiting is dropped, not postponed.
    connect(dueCheckTimer_, &QTimer::timeout, this, [this] {
        if (!isNetworkBusy())
            showDueReminderPopup(false);
    });
    dueCheckTimer_->start();

    cornerReminderTimer_ = new QTimer(this);
    cornerReminderTimer_->setInterval(kCornerReminderMs);
    connect(cornerReminderTimer_, &QTimer::timeout, this, [this] {
        if (!isNetworkBusy())
            tickCornerReminder();
    });
    cornerReminderTimer_->start();
    singleShot(kFirstCornerReminderMs, [this] {
        if (!isNetworkBusy())
            tickCornerReminder();
    });

    // Only set up here; unlike the two timers above it is not started in this method.
    textAdTimer_ = new QTimer(this);
    textAdTimer_->setInterval(kTextAdMs);
    connect(textAdTimer_, &QTimer::timeout, this, &MainWindow::rotateTopTextAd);
}

// Every connection has the window as its receiver or context, so none of them outlives it.
void MainWindow::connectSignals()
{
    connect(sidebar_, &Sidebar::pageRequested, this, &MainWindow::navigateTo);
    connect(sidebar_, &Sidebar::booksRequested, this, &MainWindow::openBooksDialog);
    connect(sidebar_, &Sidebar::customizeSectionRequested, this, &MainWindow::customizeSidebarSection);
    connect(reminderButton_, &QPushButton::clicked, this, &MainWindow::openDueList);
    connect(dashboardPage_, &DashboardPage::navigateRequested, this, &MainWindow::navigateTo);
    connect(ordersPage_, &OrdersPage::navigateRequested, this, &MainWindow::navigateTo);
    connect(customersPage_, &CustomersPage::ordersForCustomerRequested, this, &MainWindow::showCustomerOrders);
    connect(dashboardPage_, &DashboardPage::followupRequested, this, &MainWindow::addFollowupFromDashboard);
    connect(duePage_, &DuePage::followupSaved, this, &MainWindow::refreshHeader);
    connect(followupsPage_, &FollowupsPage::followupSaved, this, &MainWindow::refreshHeader);
    connect(dashboardPage_, &DashboardPage::orderOpenRequested, this, &MainWindow::openOrderWithPassword);
    connect(settingsPage_, &SettingsPage::profileChanged, this, &MainWindow::refreshAccountButton);
    connect(settingsPage_, &SettingsPage::configTabChanged, this, &MainWindow::onConfigTabChanged);
    connect(settingsPage_, &SettingsPage::themeApplied, this, &MainWindow::applyTheme);
    connect(settingsPage_, &SettingsPage::brandChanged, this,
            [this] { sidebar_->refreshBrandMark(context_.settings.get()); });
    // The new layout is read again from the settings, so the settings page must have stored it
    // before it emits this.
    connect(settingsPage_, &SettingsPage::sidebarNavChanged, this,
            [this] { sidebar_->setLayoutModel(context_.settings.get()); });
    connect(settingsPage_, &SettingsPage::adsVisibilityChanged, this, &MainWindow::refreshSponsorAd);
    connect(settingsPage_, &SettingsPage::openEquipmentRequested, this,
            [this] { navigateTo(QStringLiteral("equipment")); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // From Qt 6.5 on the style hints report a light or dark switch themselves. Older versions take
    // the way through event() and onSystemThemeMaybeChanged.
    if (QStyleHints* hints = QGuiApplication::styleHints())
        connect(hints, &QStyleHints::colorSchemeChanged, this, &MainWindow::applyTheme);
#endif
}

void MainWindow::singleShot(int ms, std::function<void()> action)
{
    // A timer of the window rather than QTimer::singleShot, so stopTimers reaches it too.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, std::move(action));
    // A timer that has fired stays in the list. The window owns it, so the pointer holds, and
    // stopping it again does nothing.
    singleShots_.append(timer);
    timer->start(ms);
}

void MainWindow::stopTimers()
{
    // The null test lets this run even when a timer was not created. Nothing in here starts the
    // timers again.
    for (QTimer* timer : {dueCheckTimer_, cornerReminderTimer_, textAdTimer_})
        if (timer)
            timer->stop();
    for (QTimer* timer : std::as_const(singleShots_))
        timer->stop();
}

void MainWindow::bindToReopenedBook()
{
    // No settings means no book is open. The timers stop first, because their actions read the
    // settings and would otherwise run without them.
    if (!context_.settings) {
        stopTimers();
        hide();
        return;
    }
    // The sidebar keeps its settings between rebuilds; cloud keeping starts as for a new window.
    sidebar_->setLayoutModel(context_.settings.get());
    if (context_.cloudSync)
        context_.cloudSync->setActive(isCloudDbSyncEnabled(*context_.settings));
    applyTheme(); // also refreshes the settings page, cloud status included
    rebuildToolbarButtons();
    if (currentPageId_ == QLatin1String("settings") || currentPageId_ == QLatin1String("user_center"))
        refreshHeader(); // the page itself was refreshed with the theme; its tab stays
    else
        navigateTo(currentPageId_);
}

// ---- navigation and header ----

void MainWindow::navigateTo(const QString& pageId)
{
    QString id = canonicalNavId(pageId);
    // An action rather than a page: it opens the customer page and then starts the adding there.
    // The inner call has already set currentPageId_ to "customers", so this id is never stored.
    if (id == QLatin1String("add_customer")) {
        navigateTo(QStringLiteral("customers"));
        if (customersPage_)
            customersPage_->addCustomer();
        return;
    }
    // "orders_unreceived" is the orders page with a filter. The id becomes "orders", so the
    // breadcrumb and the sidebar show that page, and the flag picks showUnreceived over a plain
    // reload.
    bool unreceived = false;
    if (id == QLatin1String("orders_unreceived")) {
        unreceived = true;
        id = QStringLiteral("orders");
    }
    // Set before refreshHeader, which takes the breadcrumb from it.
    currentPageId_ = id;
    refreshHeader();

    QWidget* page = nullptr;
    if (id == QLatin1String("dashboard")) {
        dashboardPage_->refresh();
        page = dashboardPage_;
    } else if (id == QLatin1String("stats")) {
        statsPage_->reloadInBackground();
        page = statsPage_;
    } else if (id == QLatin1String("due")) {
        duePage_->reload();
        page = duePage_;
    } else if (id == QLatin1String("orders")) {
        if (unreceived)
            ordersPage_->showUnreceived();
        else
            ordersPage_->reload();
        page = ordersPage_;
    } else if (id == QLatin1String("annual")) {
        annualPage_->reload();
        page = annualPage_;
    } else if (id == QLatin1String("workorders")) {
        workOrdersPage_->reload();
        page = workOrdersPage_;
    } else if (id == QLatin1String("equipment")) {
        equipmentPage_->reload();
        page = equipmentPage_;
    } else if (id == QLatin1String("followups")) {
        followupsPage_->reload();
        page = followupsPage_;
    } else if (id == QLatin1String("daily")) {
        dailyPage_->refresh();
        page = dailyPage_;
    } else if (id == QLatin1String("bookmarks")) {
        bookmarksPage_->reload();
        page = bookmarksPage_;
    } else if (id == QLatin1String("backup")) {
        backupPage_->refreshPathLabel();
        page = backupPage_;
    } else if (id == QLatin1String("help")) {
        page = helpPage_;
    } else if (id == QLatin1String("user_center") || id == QLatin1String("settings")) {
        // Both ids share one page, and the id itself names the tab to open.
        settingsPage_->refresh();
        settingsPage_->selectTab(id);
        page = settingsPage_;
    } else {
        // "customers" has no branch of its own. An id that no branch knows ends here too, so page
        // is never null below.
        customersPage_->reload();
        page = customersPage_;
    }
    // The switch comes after the reload call, so a page that loads at once does not first appear
    // with its old content.
    stack_->setCurrentWidget(page);
    sidebar_->selectPage(id);
}

void MainWindow::refreshHeader()
{
    // ISO dates sort as text in the order of time. Without a follow-up store the count is 0.
    const int due = context_.followups
                        ? context_.followups->countDue(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                        : 0;
    if (sidebar_)
        sidebar_->setDueCount(due);

    // The label comes from the user's sidebar layout, so a renamed entry shows its new name. An id
    // found neither there nor in the fixed names below keeps the default.
    QString crumb = kDefaultCrumb;
    const QList<SidebarNavItem> layout = loadSidebarLayout(context_.settings.get());
    for (const SidebarNavItem& item : layout) {
        if (item.id == currentPageId_) {
            crumb = item.label;
            break;
        }
    }
    // These three names win over whatever label the sidebar layout has for the same id.
    if (currentPageId_ == QLatin1String("user_center"))
        crumb = QStringLiteral("配置中心 · 用户中心");
    else if (currentPageId_ == QLatin1String("settings"))
        crumb = QStringLiteral("配置中心");
    else if (currentPageId_ == QLatin1String("help"))
        crumb = QStringLiteral("使用说明");
    if (crumbPage_)
        crumbPage_->setFullText(crumb);

    if (reminderButton_) {
        reminderButton_->setText(QStringLiteral("提醒 %1").arg(due));
        if (due <= 0) {
            // With its own style cleared, the button is styled through its object name. Qt does
            // not look at a changed name again by itself, hence the unpolish and polish.
            reminderButton_->setStyleSheet(QString());
            reminderButton_->setObjectName(QStringLiteral("secondary"));
            reminderButton_->style()->unpolish(reminderButton_);
            reminderButton_->style()->polish(reminderButton_);
        } else {
            // A sheet on the widget itself takes precedence over the one it inherits, and setting
            // it restyles the button without further calls.
            reminderButton_->setStyleSheet(kAmberReminderStyle);
        }
    }
    dueCount_ = due;
    refreshAccountButton();
}

// For callers that changed orders: reloads the pages named here whether they are on show or not,
// then the header.
void MainWindow::notifyOrdersChanged()
{
    if (dashboardPage_)
        dashboardPage_->refresh();
    if (ordersPage_)
        ordersPage_->reload();
    if (customersPage_)
        customersPage_->reload();
    if (dailyPage_)
        dailyPage_->refresh();
    if (statsPage_)
        statsPage_->reloadInBackground();
    // Reloaded only while on show; otherwise navigateTo does it at the next visit.
    if (annualPage_ && currentPageId_ == QLatin1String("annual"))
        annualPage_->reload();
    refreshHeader();
}

// Follows a tab change made inside the settings page. It only updates the id, the sidebar and the
// header: navigateTo would refresh the page and select its tab once more. Each tab other than
// "user_center" counts as "settings".
void MainWindow::onConfigTabChanged(const QString& tabId)
{
    currentPageId_ = tabId == QLatin1String("user_center") ? QStringLiteral("user_center") : QStringLiteral("settings");
    sidebar_->selectPage(currentPageId_);
    refreshHeader();
}

void MainWindow::openOrderWithPassword(qint64 customerId, qint64 orderId)
{
    // The password comes before the editor is built, so a refusal reads no order data here.
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("查看订单信息需要验证")))
        return;
    OrderEditor editor(context_, customerId, orderId, this);
    editor.exec();
}

void MainWindow::showCustomerOrders(qint64 customerId)
{
    // navigateTo reloads the orders page without regard to a customer, so the narrowing to one has
    // to follow it.
    navigateTo(QStringLiteral("orders"));
    ordersPage_->showForCustomer(customerId);
}

void MainWindow::addFollowupFromDashboard(qint64 customerId)
{
    FollowupEditor editor(context_, customerId, std::nullopt, this);
    if (editor.exec() == QDialog::Accepted) {
        // A saved follow-up can change the due count, so the header is refreshed as well; a
        // cancelled editor changes neither.
        dashboardPage_->refresh();
        refreshHeader();
    }
}

void MainWindow::openDueList()
{
    navigateTo(QStringLiteral("due"));
}

void MainWindow::showToast(const QString& text, int ms)
{
    if (undoToast_)
        undoToast_->showMessage(text, ms);
}

void MainWindow::showUndoToast(const QString& text, std::function<void()> undo, int ms,
                               std::function<void()> onShown)
{
    if (undoToast_)
        undoToast_->showUndo(text, std::move(undo), ms, std::move(onShown));
}

// ---- theme, account and books ----

void MainWindow::applyTheme()
{
    const ThemeTokens tokens = ThemeEngine::loadTokens(*context_.settings);
    ThemeEngine::applyGlobally(tokens);
    // A sheet set on the window would take precedence over an application-wide one, so it is
    // cleared.
    setStyleSheet(QString());
    styleThemedWidgets(tokens);
    if (settingsPage_)
        settingsPage_->refresh();
    if (bookmarksPage_)
        bookmarksPage_->reload();
}

// Sets the token colours that are given to widgets directly. They do not follow a new theme by
// themselves, so the constructor and applyTheme both call this after loading the tokens.
void MainWindow::styleThemedWidgets(const ThemeTokens& tokens)
{
    if (newsLabel_) {
        newsLabel_->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;color:%1;background:transparent;")
                                      .arg(tokens.topbarText));
    }
    if (sidebar_) {
        sidebar_->refreshBrandMark(context_.settings.get());
        sidebar_->setMutedColor(tokens.sidebarMuted);
    }
}

void MainWindow::customizeSidebarSection(const QString& sectionId, const QString& sectionTitle)
{
    SidebarCustomizeDialog dialog(context_.settings.get(), sectionId, sectionTitle, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.wasSaved())
        return;
    // The sidebar still holds the settings given to setLayoutModel, so rebuilding its items is
    // enough here.
    sidebar_->rebuildItems();
    if (settingsPage_)
        settingsPage_->refresh();
}

bool MainWindow::event(QEvent* event)
{
    // Qt 6.4 reports a switch of the desktop between light and dark only as a theme change
    // with a new platform palette. Palette changes alone are mostly our own, so they are not
    // looked at. One check after the burst of events a change brings.
    if (event->type() == QEvent::ThemeChange && !themeCheckPending_) {
        themeCheckPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the check, so a theme change that arrives during it gets a check of
            // its own. That one ends at the comparison with darkScheme_ unless the scheme has
            // really switched.
            themeCheckPending_ = false;
            onSystemThemeMaybeChanged();
        });
    }
    return QMainWindow::event(event);
}

void MainWindow::onSystemThemeMaybeChanged()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // stopTimers does not reach the zero-delay timer of event(), so a book closed in the meantime
    // has to be caught here.
    if (!context_.settings)
        return;
    ThemeEngine::rereadPlatformPalette();
    const bool dark = ThemeEngine::systemPrefersDark();
    // Theme changes also come without a switch between light and dark; those stop here and spare
    // every widget a restyling.
    if (dark == darkScheme_)
        return;
    darkScheme_ = dark;
    applyTheme();
#endif
}

void MainWindow::refreshBookName()
{
    const QString trimmed = context_.paths.activeBookName.trimmed();
    const QString name = trimmed.isEmpty() ? QStringLiteral("默认账本") : trimmed;
    if (sidebar_)
        sidebar_->setBookName(name);
    // Writes the whole tooltip anew. refreshAccountButton relies on this when it puts a long name
    // in front.
    if (accountButton_)
        accountButton_->setToolTip(QStringLiteral("用户中心 · 设置 · 使用说明 · 当前账本：%1").arg(name));
}

void MainWindow::refreshAvatar()
{
    if (!avatarButton_)
        return;
    const QString path = ThemeEngine::userAvatarPath(context_.settings.get());
    // No path and a file that cannot be read as a picture both give a null pixmap, and the button
    // then shows its text instead.
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    if (!picture.isNull()) {
        avatarButton_->setIcon(QIcon(roundAvatarPixmap(picture, 28)));
        avatarButton_->setIconSize(QSize(28, 28));
        avatarButton_->setText(QString());
    } else {
        avatarButton_->setIcon(QIcon());
        avatarButton_->setText(QStringLiteral("头"));
    }
}

void MainWindow::refreshAccountButton()
{
    // Has to run before the name is set: it resets the tooltip that the last line below extends.
    // Without the reset each refresh would add the long name once more.
    refreshBookName();
    refreshAvatar();
    if (accountButton_ && context_.settings) {
        // A long name is cut so the top bar never squeezes the sidebar; the tooltip keeps it whole.
        const QString name = reportUserName(*context_.settings);
        // The style sheet may change the font, and the cut to 120 pixels must be measured with the
        // font that is drawn.
        accountButton_->ensurePolished();
        const QString shown = accountButton_->fontMetrics().elidedText(name, Qt::ElideRight, kAccountNameWidth);
        accountButton_->setText(QStringLiteral("账户 · %1 ▾").arg(shown));
        // Only a name that was cut needs its full form in the tooltip, on a line above the usual
        // text.
        if (shown != name)
            accountButton_->setToolTip(QStringLiteral("账户 · %1\n%2").arg(name, accountButton_->toolTip()));
    }
}

void MainWindow::openBooksDialog()
{
    BooksDialog dialog(context_, this);
    if (dialog.exec() == QDialog::Accepted && dialog.switchRequested()) {
        // Returns right after the signal, because a directly connected receiver may already have
        // changed the book. For a reopened book bindToReopenedBook refreshes the names.
        emit bookSwitchRequested();
        return;
    }
    refreshAccountButton(); // the book name, in the sidebar and the account button
}

// ---- show, resize and layout upkeep ----

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    AppIdentity::applyNativeWindowIcon(this);
    AppIdentity::applyWindowClass(this);
    layoutUpkeep();
    // A window gets a show event each time it is shown again, for instance from the tray, but the
    // steps below belong to the first show only.
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    // A delay of 0 runs this once the event loop is back, after the show has been handled and the
    // window has its real size.
    singleShot(0, [this] {
        // Resizing a maximised or full-screen window would work against that state.
        if (!isMaximized() && !isFullScreen())
            screen_fit::fitMainWindow(this, size(), minimumSize());
        layoutUpkeep();
    });
    singleShot(300, [this] {
        // The setup can change the user name, so the account button is refreshed after it.
        runFirstUseSetup(*context_.settings, *context_.customers, this);
        refreshAccountButton();
        AppIdentity::applyNativeWindowIcon(this);
    });
    singleShot(700, [this] { promptOldVersionsCleanup(this); });
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutUpkeep();
}

// Runs on each show and resize. The sidebar goes first, because its compact or full form decides
// how much width is left for the shortcut bar and the customer detail panel.
void MainWindow::layoutUpkeep()
{
    if (sidebar_)
        sidebar_->setCompact(screen_fit::isCompactWidth(width()));
    if (topShortcutBar_)
        topShortcutBar_->relayout();
    if (customersPage_)
        customersPage_->layoutDetailPanel();
}

} // namespace tavrin
