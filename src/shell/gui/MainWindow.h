#pragma once

#include "shell/AdFeed.h"
#include "storage/BarItems.h"

#include <QMainWindow>
#include <QSet>
#include <QString>

#include <functional>

class QAction;
class QCloseEvent;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace tavrin {

class AnnualPage;
class AppContext;
class BackupPage;
class BookmarksPage;
class CornerAdPopup;
class CustomersPage;
class DailyPage;
class DashboardPage;
class DuePage;
class ElidedLabel;
class EquipmentPage;
class FollowupsPage;
class HelpPage;
class OrdersPage;
class OverflowBar;
class SettingsPage;
class Sidebar;
struct ThemeTokens;
class StatsPage;
class UndoToast;
class WorkOrdersPage;

// The settings page's toolbar editor: the list decides order and enabled flags, labels come
// from previous, and previous items the list does not show follow in their own order.
QList<BarItem> barItemsFromCheckList(const QListWidget* list, const QList<BarItem>& previous);

// The program's one top-level window over the open book: sidebar, top bar, page stack,
// bottom bar, toast and the shell's timers. A book switch builds a new window.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);

    // Before a book switch: nothing of this window may touch the book any more.
    void stopTimers();
    // After the context reopened the book in place (a restore): every part of the window
    // takes the reopened book's services; without any it stops reaching for the book.
    void bindToReopenedBook();

    // Maps aliases, refreshes the page, shows it and marks it in the sidebar.
    void navigateTo(const QString& pageId);
    // The due count, the breadcrumb and the reminder button.
    void refreshHeader();
    // Code that saved or deleted orders calls this by name on its top-level window.
    Q_INVOKABLE void notifyOrdersChanged();
    void onConfigTabChanged(const QString& tabId);
    void openOrderWithPassword(qint64 customerId, qint64 orderId);
    void showCustomerOrders(qint64 customerId);
    void addFollowupFromDashboard(qint64 customerId);
    void openDueList();

    void showToast(const QString& text, int ms);
    void showUndoToast(const QString& text, std::function<void()> undo, int ms, std::function<void()> onShown);

    void applyTheme();
    void refreshAccountButton();
    void refreshBookName();
    void openBooksDialog();
    // The sidebar's "≡" of one section.
    void customizeSidebarSection(const QString& sectionId, const QString& sectionTitle);

    QString currentPageId() const { return currentPageId_; }
    int dueCount() const { return dueCount_; }

    // Reminders, tray and closing. The timers call these; tests call them directly.
    void showDueReminderPopup(bool interactive);
    void tickCornerReminder();
    void openCornerReminderTarget(qint64 customerId, const QString& key);
    void showDailyKnowledge();
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QSet<QString> openCornerReminderKeys() const { return openCornerReminderKeys_; }

    // Top bar, shortcut bars and quick menus.
    void rebuildToolbarButtons();
    void runToolbarAction(const QString& actionId);
    void showNewItemMenu();
    void showAccountMenu();
    void pickAvatar();
    void clearAvatar();

    // Sponsor advert and text advert.
    void refreshSponsorAd();
    void rotateTopTextAd();
    bool isSponsorAdDismissedToday() const;
    bool isTopTextAdEnabled() const;
    void dismissSponsorAdToday();
    void dismissSponsorAdForever();
    CornerAdPopup* cornerAdPopup() const { return cornerAdPopup_; }
    QTimer* textAdTimer() const { return textAdTimer_; }
    int textAdIndex() const { return textAdIndex_; }

signals:
    void bookSwitchRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildTopBar(QWidget* host);
    void buildPages();
    // The theme's colours on the window's own labels and sidebar.
    void styleThemedWidgets(const ThemeTokens& tokens);
    void buildTray();
    void buildTimers();
    void connectSignals();
    void layoutUpkeep();
    void singleShot(int ms, std::function<void()> action);
    void refreshAvatar();
    void onSystemThemeMaybeChanged();

    void buildCornerAdPopup();
    void connectTopBarButtons();
    void showFromTray();
    void connectTray(QAction* open, QAction* userCenter, QAction* quit);
    // The window watches the whole application (its wheel guard, autopaste) and the text advert.
    void installWindowEventFilters();
    void autopasteOnFocus(QObject* watched);
    void openTopTextAdLink();
    void showTopTextAd(int index);

    AppContext& context_;
    Sidebar* sidebar_ = nullptr;
    CornerAdPopup* cornerAdPopup_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    OverflowBar* topShortcutBar_ = nullptr;
    ElidedLabel* crumbPage_ = nullptr;
    ElidedLabel* newsLabel_ = nullptr;
    QFrame* bottomBar_ = nullptr;
    QHBoxLayout* bottomLayout_ = nullptr;
    QPushButton* newItemButton_ = nullptr;
    QToolButton* avatarButton_ = nullptr;
    QPushButton* accountButton_ = nullptr;
    QPushButton* reminderButton_ = nullptr;
    DashboardPage* dashboardPage_ = nullptr;
    StatsPage* statsPage_ = nullptr;
    CustomersPage* customersPage_ = nullptr;
    DuePage* duePage_ = nullptr;
    OrdersPage* ordersPage_ = nullptr;
    AnnualPage* annualPage_ = nullptr;
    WorkOrdersPage* workOrdersPage_ = nullptr;
    EquipmentPage* equipmentPage_ = nullptr;
    FollowupsPage* followupsPage_ = nullptr;
    DailyPage* dailyPage_ = nullptr;
    BookmarksPage* bookmarksPage_ = nullptr;
    BackupPage* backupPage_ = nullptr;
    HelpPage* helpPage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    QString currentPageId_ = QStringLiteral("dashboard");
    QTimer* dueCheckTimer_ = nullptr;
    QTimer* textAdTimer_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    SponsorAdConfig adConfig_;
    int textAdIndex_ = 0;
    int dueCount_ = -1;
    bool dueReminderShownThisRun_ = false;
    bool firstShowDone_ = false;
    UndoToast* undoToast_ = nullptr;
    QSet<QString> openCornerReminderKeys_;
    QTimer* cornerReminderTimer_ = nullptr;
    // The start-up and first-show single shots, so stopTimers can stop them too.
    QList<QTimer*> singleShots_;
    bool remindOnStart_ = true;
    bool darkScheme_ = false;
    bool themeCheckPending_ = false;
};

} // namespace tavrin
