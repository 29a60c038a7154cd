// The main window's shortcut bars, quick menus, avatar and window-wide event filter.
#include "shell/gui/MainWindow.h"

#include "app/AppContext.h"
#include "customers/gui/CustomersPage.h"
#include "followups/gui/FollowupsPage.h"
#include "orders/gui/OrdersPage.h"
#include "settings/AvatarFiles.h"
#include "settings/gui/AvatarPicture.h"
#include "settings/gui/SettingsPage.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/GiveWayRow.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/WheelGuard.h"
#include "update/gui/UpgradeCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>


namespace tavrin {

// Builds the top bar, fills both shortcut bars from the settings, opens the quick menus, manages
// the avatar and filters events for the whole application. buildTopBar needs a host that already
// has a layout, and it must run before connectTopBarButtons, which uses its buttons untested.
// Shortcut clicks and most menu entries end in navigateTo, after which the new-item entries also
// call the page they opened. The event filter sends clicks on the advert label to its link and
// offers each newly focused field to the autopaste.
void MainWindow::buildTopBar(QWidget* host)
{
    auto* topbar = new QWidget(host);
    topbar->setObjectName(QStringLiteral("topbar"));
    topbar->setAttribute(Qt::WA_StyledBackground);
    topbar->setFixedHeight(58);
    // When the bar is short of room, the advert gives way first, then the shortcuts fold into
    // "更多", then the breadcrumb is cut, its page label last; the other buttons stay whole.
    enum Rank { Whole, Breadcrumb, Shortcuts, Advert };
    // Each widget is added with its rank: Advert is 3 and yields first, Whole is 0 and keeps its
    // size.
    auto* row = new GiveWayRow(topbar);
    row->setContentsMargins(24, 7, 24, 7);
    row->setSpacing(10);

    auto* crumbs = new QWidget(topbar);
    auto* crumbRow = new GiveWayRow(crumbs);
    crumbRow->setContentsMargins(0, 0, 0, 0);
    crumbRow->setSpacing(0);
    auto* root = new ElidedLabel(QStringLiteral("沐衡AI工作台"), crumbs);
    root->setObjectName(QStringLiteral("crumbRoot"));
    auto* separator = new QLabel(QStringLiteral("/"), crumbs);
    separator->setObjectName(QStringLiteral("crumbSep"));
    crumbPage_ = new ElidedLabel(crumbs); // named by every header refresh
    crumbPage_->setObjectName(QStringLiteral("crumbPage"));
    // The page label keeps its text longest: it says where the user is.
    crumbRow->addWidget(root, 1);
    crumbRow->addWidget(separator, 0);
    crumbRow->addWidget(crumbPage_, 0);
    row->addWidget(crumbs, Breadcrumb);

    newsLabel_ = new ElidedLabel(topbar);
    newsLabel_->setObjectName(QStringLiteral("newsLabel"));
    // The label handles no text interaction of its own; its clicks are picked up in eventFilter.
    newsLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    newsLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    newsLabel_->setMaximumWidth(280);
    newsLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    newsLabel_->setToolTipWhenWhole(QStringLiteral("顶部文字广告"));
    row->addWidget(newsLabel_, Advert, GiveWayRow::Room::MayVanish);
    row->addGap();

    topShortcutBar_ = new OverflowBar(topbar);
    topShortcutBar_->setMinimumWidth(80);
    // The shortcuts keep their own widths (rebuildToolbarButtons) and sit beside 提醒: room
    // the bar has to spare while it folds stays on its left.
    QToolButton* more = topShortcutBar_->moreButton();
    more->setSizePolicy(QSizePolicy::Fixed, more->sizePolicy().verticalPolicy());
    topShortcutBar_->layout()->setAlignment(Qt::AlignRight);
    row->addWidget(topShortcutBar_, Shortcuts);

    reminderButton_ = new QPushButton(QStringLiteral("提醒 0"), topbar);
    reminderButton_->setObjectName(QStringLiteral("secondary"));
    reminderButton_->setToolTip(QStringLiteral("待回访提醒"));
    row->addWidget(reminderButton_, Whole);

    newItemButton_ = new QPushButton(QStringLiteral("＋ 新建 ▾"), topbar);
    newItemButton_->setToolTip(QStringLiteral("新增客户 · 录跟进 · 新增订单"));
    row->addWidget(newItemButton_, Whole);

    avatarButton_ = new QToolButton(topbar);
    avatarButton_->setObjectName(QStringLiteral("userAvatarBtn"));
    avatarButton_->setCursor(Qt::PointingHandCursor);
    avatarButton_->setToolTip(QStringLiteral("点击上传/更换用户头像"));
    avatarButton_->setAccessibleName(QStringLiteral("上传/更换用户头像"));
    avatarButton_->setIconSize(QSize(28, 28));
    avatarButton_->setFixedSize(32, 32);
    row->addWidget(avatarButton_, Whole);

    accountButton_ = new QPushButton(QStringLiteral("账户 ▾"), topbar);
    accountButton_->setObjectName(QStringLiteral("secondary"));
    accountButton_->setToolTip(QStringLiteral("用户中心 · 设置 · 使用说明 · 账本"));
    row->addWidget(accountButton_, Whole);

    host->layout()->addWidget(topbar);
}

// byId holds the items not yet placed, and each one leaves it when placed, so no id appears twice
// in the result. With previous a, b, c and rows c checked and a unchecked, the result is c on, a
// off, then b with its old flag. A null list leaves the order and flags of previous as they are.
QList<BarItem> barItemsFromCheckList(const QListWidget* list, const QList<BarItem>& previous)
{
    QHash<QString, BarItem> byId;
    for (const BarItem& item : previous)
        byId.insert(item.id, item);
    QList<BarItem> out;
    if (list) {
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* entry = list->item(row);
            const QString id = entry->data(Qt::UserRole).toString();
            const auto it = byId.find(id);
            // Skips a row whose id is unknown and also a second row with an id already taken.
            if (it == byId.end())
                continue;
            BarItem item = it.value();
            // The item was copied just before, because erasing invalidates the iterator.
            byId.erase(it);
            // Only a full check mark counts as enabled; a partial one counts as off.
            item.enabled = entry->checkState() == Qt::Checked;
            out.append(item);
        }
    }
    for (const BarItem& item : previous) {
        if (byId.contains(item.id)) {
            out.append(item);
            byId.remove(item.id);
        }
    }
    return out;
}

// Needs the buttons from buildTopBar and the settings page, so it can run only after both have
// been built.
void MainWindow::connectTopBarButtons()
{
    connect(newItemButton_, &QPushButton::clicked, this, &MainWindow::showNewItemMenu);
    connect(avatarButton_, &QToolButton::clicked, this, &MainWindow::pickAvatar);
    connect(accountButton_, &QPushButton::clicked, this, &MainWindow::showAccountMenu);
    connect(settingsPage_, &SettingsPage::toolbarChanged, this, &MainWindow::rebuildToolbarButtons);
}

// Empties both bars before refilling them from the settings, so repeated calls do not pile up
// buttons. Without settings the existing buttons stay.
void MainWindow::rebuildToolbarButtons()
{
    if (!context_.settings)
        return;
    if (topShortcutBar_)
        topShortcutBar_->clear();
    if (bottomLayout_) {
        // takeAt hands the layout item to the caller, and deleting that item does not delete its
        // widget, so the two are disposed of separately. deleteLater keeps a button valid until
        // control is back in the event loop, in case the rebuild runs inside that button's own
        // click.
        while (QLayoutItem* item = bottomLayout_->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        // This stretch must stay the last item, as the insertion below counts on it.
        bottomLayout_->addStretch(1);
    }

    if (topShortcutBar_) {
        for (const BarItem& item : loadToolbarItems(*context_.settings, QStringLiteral("top"))) {
            if (!item.enabled)
                continue;
            auto* button = new QPushButton(item.label, topShortcutBar_);
            button->setObjectName(QStringLiteral("ghost"));
            // A fixed width makes the bar fold shortcuts away when room is short, where a flexible
            // one would let them be squeezed.
            button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
            // The handler outlives the loop's item, so it captures its own copy of the id.
            const QString id = item.id;
            connect(button, &QPushButton::clicked, this, [this, id] { runToolbarAction(id); });
            topShortcutBar_->addWidget(button);
        }
        // Runs once after the last button, when the bar can divide its room among all of them.
        topShortcutBar_->relayout();
    }

    int made = 0;
    if (bottomLayout_ && bottomBar_) {
        for (const BarItem& item : loadToolbarItems(*context_.settings, QStringLiteral("bottom"))) {
            if (!item.enabled)
                continue;
            auto* button = new QPushButton(item.label, bottomBar_);
            button->setObjectName(QStringLiteral("secondary"));
            const QString id = item.id;
            connect(button, &QPushButton::clicked, this, [this, id] { runToolbarAction(id); });
            // Inserts in front of the stretch, which keeps the stored order: with two buttons
            // there are three items, and the next button goes in at index 2.
            bottomLayout_->insertWidget(bottomLayout_->count() - 1, button);
            ++made;
        }
    }
    // The bottom bar takes up no room when none of its items is enabled.
    if (bottomBar_)
        bottomBar_->setVisible(made > 0);
}

void MainWindow::runToolbarAction(const QString& actionId)
{
    if (actionId == QLatin1String("upgrade")) {
        checkForUpgrade(this, false);
        return;
    }
    // These action ids are also page ids and are passed on unchanged. An id not named in this
    // method does nothing, so a new shortcut needs its case here.
    if (actionId == QLatin1String("due") || actionId == QLatin1String("stats") || actionId == QLatin1String("annual")
        || actionId == QLatin1String("settings"))
        navigateTo(actionId);
}

// Each entry navigates first and then calls the page, so the entry form opens over the page it
// belongs to. The pages must have been built, as their pointers are not tested.
void MainWindow::showNewItemMenu()
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("新增客户")), &QAction::triggered, this, [this] {
        navigateTo(QStringLiteral("customers"));
        customersPage_->addCustomer();
    });
    connect(menu.addAction(QStringLiteral("录跟进")), &QAction::triggered, this, [this] {
        navigateTo(QStringLiteral("followups"));
        followupsPage_->addFollowup();
    });
    connect(menu.addAction(QStringLiteral("新增订单")), &QAction::triggered, this, [this] {
        navigateTo(QStringLiteral("orders"));
        ordersPage_->addOrder();
    });
    // Opens the menu at the button's lower left corner. exec blocks until the menu closes, which
    // is why the menu can live on the stack.
    menu.exec(newItemButton_->mapToGlobal(QPoint(0, newItemButton_->height())));
}

void MainWindow::showAccountMenu()
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("用户中心")), &QAction::triggered, this,
            [this] { navigateTo(QStringLiteral("user_center")); });
    connect(menu.addAction(QStringLiteral("设置中心")), &QAction::triggered, this,
            [this] { navigateTo(QStringLiteral("settings")); });
    connect(menu.addAction(QStringLiteral("使用说明")), &QAction::triggered, this,
            [this] { navigateTo(QStringLiteral("help")); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("更换头像…")), &QAction::triggered, this, &MainWindow::pickAvatar);
    connect(menu.addAction(QStringLiteral("清除头像")), &QAction::triggered, this, &MainWindow::clearAvatar);
    menu.addSeparator();
    const QString book = context_.paths.activeBookName.trimmed();
    // A long name is cut so the menu stays on screen; the tooltip keeps it whole.
    constexpr int kMenuBookNameWidth = 240;
    // A name wider than 240 pixels ends in an ellipsis and so differs from the full one, which
    // switches the tooltip on below. An empty name stays equal and gets the general word instead,
    // without a tooltip.
    const QString shown = menu.fontMetrics().elidedText(book, Qt::ElideRight, kMenuBookNameWidth);
    QAction* books = menu.addAction(QStringLiteral("账本管理 · %1").arg(book.isEmpty() ? QStringLiteral("账本") : shown));
    if (shown != book) {
        books->setToolTip(QStringLiteral("账本管理 · %1").arg(book));
        // QMenu does not show the tooltips of its actions unless told to.
        menu.setToolTipsVisible(true);
    }
    connect(books, &QAction::triggered, this, &MainWindow::openBooksDialog);
    menu.exec(accountButton_->mapToGlobal(QPoint(0, accountButton_->height())));
}

void MainWindow::pickAvatar()
{
    if (!context_.settings)
        return;
    const QString path =
        pickAndCropAvatar(this, avatarFolder(context_.paths), avatarFileName(context_.paths.activeBookId));
    // An empty path means no picture was chosen, and the stored avatar stays as it was.
    if (path.isEmpty())
        return;
    // Written before refreshAvatar, so that a refresh reading this setting finds the new path.
    context_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), path);
    refreshAvatar();
}

void MainWindow::clearAvatar()
{
    if (!context_.settings)
        return;
    // The picture file stays on disk.
    context_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), QString());
    refreshAvatar();
}

// ---- the window-wide event filter ----

void MainWindow::installWindowEventFilters()
{
    // Must run once per window, since each call would add another WheelGuard. Qt asks the filter
    // installed last first, so the guard sees an event before the window does.
    qApp->installEventFilter(this);
    qApp->installEventFilter(new WheelGuard(this));
    // The application-wide filter already consumes the label's mouse release, so this second
    // registration does not open the link twice.
    if (newsLabel_)
        newsLabel_->installEventFilter(this);
}

// Runs for events of every object in the application, so the tests at the top must stay cheap.
// Everything except the label's mouse release goes on to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == newsLabel_) {
        openTopTextAdLink();
        return true;
    }
    // The focus event is not consumed: the field is filled first and then handles the focus as
    // usual.
    if (event->type() == QEvent::FocusIn)
        autopasteOnFocus(watched);
    return QMainWindow::eventFilter(watched, event);
}

// Fills a field only when it is blank, enabled and writable, and the tests run from the cheapest
// to the clipboard read.
void MainWindow::autopasteOnFocus(QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf holds only within the same window, so fields in separate dialogs are left alone
    // even when this window is their parent.
    if (!widget || !isAncestorOf(widget) || !context_.settings)
        return;
    if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget)
        && !qobject_cast<QTextEdit*>(widget))
        return;
    // Read at every focus, so a change of the switch applies at once.
    if (!context_.settings->getBool(QStringLiteral("clipboard_autopaste_enabled_v1"), false))
        return;
    // Trimmed before the test, so a clipboard holding only spaces or line breaks pastes nothing.
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Clipboard).trimmed();
    if (clip.isEmpty())
        return;
    // A field with only spaces counts as blank and is overwritten. setText emits textChanged but
    // not textEdited, so code listening for typing alone does not notice the paste.
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // A password never comes from the clipboard unasked.
        if (line->isEnabled() && !line->isReadOnly() && line->echoMode() == QLineEdit::Normal
            && line->text().trimmed().isEmpty())
            line->setText(clip);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        if (plain->isEnabled() && !plain->isReadOnly() && plain->toPlainText().trimmed().isEmpty())
            plain->setPlainText(clip);
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        // Set as plain text, so markup in the clipboard appears as characters and is not
        // interpreted.
        if (rich->isEnabled() && !rich->isReadOnly() && rich->toPlainText().trimmed().isEmpty())
            rich->setPlainText(clip);
    }
}

} // namespace tavrin
