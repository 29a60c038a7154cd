/*
 * Builds the navigation column: brand mark, page list with section headings, book name with its
 * switch button, and version line. rebuildItems refills the list from the saved layout, or from
 * the catalogue without settings, and restores the marked page through selectPage. A click or key
 * on a page row only emits pageRequested; shownPageId_ changes in selectPage alone, so the
 * receiver has to call that for the page it shows. updating_ silences the handlers while code
 * changes the list. The section menu buttons lie over the list as the sidebar's children, so
 * placeSectionMenus must run after whatever moves the rows.
 */
#include "shell/gui/Sidebar.h"

#include "shell/ThemeEngine.h"

#include "common/AppInfo.h"
#include "shell/SidebarLayout.h"
#include "shell/gui/SidebarNavList.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Page rows hold a page id and a false header flag; heading rows hold a true flag and a section
// id, but no page id.
constexpr int kPageIdRole = Qt::UserRole;
constexpr int kHeaderRole = Qt::UserRole + 1;
constexpr int kSectionIdRole = Qt::UserRole + 2;

const QString kBrandMarkText = QStringLiteral("衡");
const QString kDefaultBookName = QStringLiteral("默认账本");
const QString kVersionStyle = QStringLiteral("color:%1;font-size:11px;padding:6px 8px;");
constexpr QSize kSectionMenuSize(22, 20);
constexpr int kSectionRightMargin = 2;

// Entries that open a dialog or an editor instead of a page: they act on a click, Return
// or Space, never on the keyboard merely passing over them.
bool opensDialogOnly(const QString& pageId)
{
    return pageId == QLatin1String("add_customer");
}

} // namespace

Sidebar::Sidebar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("sidebar"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(11, 18, 11, 12);
    outer->setSpacing(4);

    auto* brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(10, 0, 10, 0);
    brandRow->setSpacing(10);
    brandMark_ = new QLabel(kBrandMarkText, this);
    brandMark_->setObjectName(QStringLiteral("brandMark"));
    brandMark_->setFixedSize(35, 35);
    brandMark_->setAlignment(Qt::AlignCenter);
    brandMark_->setScaledContents(false);
    brandRow->addWidget(brandMark_, 0, Qt::AlignTop);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(0);
    brandTitle_ = new QLabel(appName(), this);
    brandTitle_->setObjectName(QStringLiteral("brandTitle"));
    brandSlogan_ = new QLabel(QStringLiteral("客户与销售管理"), this);
    brandSlogan_->setObjectName(QStringLiteral("brandSlogan"));
    nameColumn->addWidget(brandTitle_);
    nameColumn->addWidget(brandSlogan_);
    brandRow->addLayout(nameColumn, 1);
    outer->addLayout(brandRow);
    outer->addSpacing(12);

    auto* navList = new SidebarNavList(this);
    navList_ = navList;
    navList_->setObjectName(QStringLiteral("navList"));
    navList_->setAccessibleName(QStringLiteral("功能导航"));
    navList_->setFrameShape(QFrame::NoFrame);
    navList_->setSpacing(1);
    navList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    outer->addWidget(navList_, 1);

    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("navFoot"));
    auto* footLayout = new QVBoxLayout(footer_);
    footLayout->setContentsMargins(8, 10, 8, 4);
    footLayout->setSpacing(6);
    auto* bookRow = new QHBoxLayout;
    bookRow->setContentsMargins(0, 0, 0, 0);
    bookRow->setSpacing(8);
    bookLabel_ = new QLabel(kDefaultBookName, footer_);
    bookLabel_->setObjectName(QStringLiteral("navFootBook"));
    bookLabel_->setWordWrap(true);
    bookRow->addWidget(bookLabel_, 1);
    switchButton_ = new QPushButton(QStringLiteral("切换"), footer_);
    switchButton_->setObjectName(QStringLiteral("ghost"));
    switchButton_->setCursor(Qt::PointingHandCursor);
    switchButton_->setFixedHeight(28);
    switchButton_->setAccessibleName(QStringLiteral("切换账本"));
    bookRow->addWidget(switchButton_, 0, Qt::AlignRight | Qt::AlignVCenter);
    footLayout->addLayout(bookRow);
    auto* hint = new QLabel(QStringLiteral("多账本互不影响业务数据"), footer_);
    hint->setObjectName(QStringLiteral("navFootHint"));
    footLayout->addWidget(hint);
    outer->addWidget(footer_);

    versionLabel_ = new QLabel(versionText(), this);
    versionLabel_->setStyleSheet(kVersionStyle.arg(QStringLiteral("#7A8798")));
    outer->addWidget(versionLabel_);

    // Fixed: a wide page makes the window wider, it never squeezes the page list.
    setFixedWidth(232);

    // The viewport is watched besides the list because a scroll bar that appears narrows it while
    // the list keeps its size.
    navViewport_ = navList_->viewport();
    navList_->installEventFilter(this);
    navViewport_->installEventFilter(this);
    connect(navList_->verticalScrollBar(), &QScrollBar::valueChanged, this, &Sidebar::placeSectionMenus);
    // A new style sheet or font moves the rows without resizing anything.
    connect(navList, &SidebarNavList::rowsLaidOut, this, &Sidebar::placeSectionMenus);
    connect(navList_, &QListWidget::itemClicked, this, &Sidebar::onItemClicked);
    connect(navList, &SidebarNavList::currentMovedByKey, this, &Sidebar::onMovedByKey);
    connect(navList, &SidebarNavList::currentTriggeredByKey, this, &Sidebar::onItemClicked);
    connect(switchButton_, &QPushButton::clicked, this, &Sidebar::booksRequested);

    rebuildItems();
    selectPage(QStringLiteral("dashboard"));
    refreshBrandMark(nullptr);
}

QString Sidebar::versionText() const
{
    if (compact_)
        return QStringLiteral("v%1").arg(appVersion());
    return QStringLiteral("v%1 · %2").arg(appVersion(), appOrganisation());
}

void Sidebar::setLayoutModel(SettingsService* settings)
{
    // The pointer is kept: later rebuilds read the layout through it, and
    // refreshBrandMark(nullptr) looks up the logo with it.
    settings_ = settings;
    rebuildItems();
}

void Sidebar::addSectionHeader(const QString& sectionId, const QString& sectionTitle)
{
    auto* item = new QListWidgetItem(navList_);
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(QSize(0, 40));
    item->setData(kHeaderRole, true);
    item->setData(kSectionIdRole, sectionId);
    // The item has no text of its own, since the label in the row's widget draws the title, so a
    // screen reader gets it from this role.
    item->setData(Qt::AccessibleTextRole, sectionTitle);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, kSectionRightMargin, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(sectionTitle, row);
    title->setObjectName(QStringLiteral("sectionLabel"));
    layout->addWidget(title, 1, Qt::AlignVCenter);
    layout->addSpacing(kSectionMenuSize.width()); // the menu button lies over this room
    navList_->setItemWidget(item, row);

    // The "≡" button is the sidebar's own child laid over its heading row rather than part of
    // the row's widget: Qt does not show widgets inside list rows to assistive technology, so
    // a screen reader could never reach it there.
    auto* menu = new QPushButton(QStringLiteral("≡"), this);
    menu->setObjectName(QStringLiteral("navSectionMenu"));
    menu->setFlat(true);
    menu->setFixedSize(kSectionMenuSize);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setToolTip(QStringLiteral("自定义本栏显示的功能"));
    menu->setAccessibleName(QStringLiteral("自定义「%1」栏目").arg(sectionTitle));
    connect(menu, &QPushButton::clicked, this,
            [this, sectionId, sectionTitle] { emit customizeSectionRequested(sectionId, sectionTitle); });
    sectionMenus_.append({item, menu});
}

void Sidebar::placeSectionMenus()
{
    QWidget* viewport = navList_->viewport();
    // Row rectangles come in viewport coordinates while the buttons are the sidebar's children, so
    // both are mapped to the sidebar before they are compared.
    const QRect shown(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
    for (const SectionMenu& entry : std::as_const(sectionMenus_)) {
        if (!entry.button)
            continue;
        const QRect row = navList_->visualItemRect(entry.row); // lays out pending rows first
        // In the room the heading's own layout keeps at its right end (the list puts that
        // widget inside the row's padding), centred on the row.
        const QWidget* heading = navList_->itemWidget(entry.row);
        // With a heading whose last pixel is at x 199 the button starts at 199 + 1 - 2 - 22 = 176
        // and ends at 197, which leaves the margin of 2. In a row 40 high it sits 10 below the
        // top.
        const int right = heading ? heading->geometry().right() : row.right();
        const QPoint inRow(right + 1 - kSectionRightMargin - kSectionMenuSize.width(),
                           row.top() + (row.height() - kSectionMenuSize.height()) / 2);
        const QRect place(viewport->mapTo(this, inRow), kSectionMenuSize);
        entry.button->setGeometry(place);
        // A heading scrolled out of the list takes its button with it.
        entry.button->setVisible(row.isValid() && shown.contains(place));
        entry.button->raise();
    }
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)
        && (watched == navList_ || watched == navViewport_))
        placeSectionMenus();
    return QFrame::eventFilter(watched, event);
}

void Sidebar::rebuildItems()
{
    QString current = QStringLiteral("customers");
    if (QListWidgetItem* item = navList_->currentItem()) {
        current = item->data(kPageIdRole).toString();
        // Passed over by the keyboard: the page shown is the one to keep.
        if (opensDialogOnly(current) && !item->isSelected())
            current = shownPageId_;
    }

    // Clearing and filling the list can change the current row; the flag keeps that from being
    // taken for the user's choice.
    updating_ = true;
    // Later: a rebuild may run from a click of one of them.
    for (const SectionMenu& entry : std::as_const(sectionMenus_)) {
        if (entry.button) {
            entry.button->hide();
            entry.button->deleteLater();
        }
    }
    // Dropped before the list is cleared: clear() deletes the rows these entries point to, and a
    // scroll it causes would run placeSectionMenus over them.
    sectionMenus_.clear();
    navList_->clear();
    const QList<SidebarNavItem> layout = settings_ ? loadSidebarLayout(settings_) : navItemCatalog();
    for (const SidebarSection& section : sidebarSections()) {
        addSectionHeader(section.id, section.title);
        for (const SidebarNavItem& entry : layout) {
            // A locked entry shows even when it is switched off. The outer loop sets the order of
            // the sections, the inner one keeps the layout's order within each, and an entry with
            // an unknown section gets no row.
            if (entry.sectionId != section.id || !(entry.enabled || entry.locked))
                continue;
            QString text = entry.label;
            if (entry.id == QLatin1String("due") && dueCount_ > 0)
                text = QStringLiteral("待回访（%1）").arg(dueCount_);
            auto* item = new QListWidgetItem(text, navList_);
            item->setData(kPageIdRole, entry.id);
            item->setData(kHeaderRole, false);
        }
    }
    // Cleared before selectPage, which sets and clears the same flag itself. It is a plain switch,
    // not a counter, so calling selectPage inside the guarded part would end the protection early.
    updating_ = false;
    selectPage(current.isEmpty() ? QStringLiteral("customers") : current);
    // The new buttons have no place yet, and Qt does not show a child added to an already visible
    // parent by itself; this call positions them and shows those in view.
    placeSectionMenus();
}

QListWidgetItem* Sidebar::rowOf(const QString& pageId) const
{
    for (int i = 0; i < navList_->count(); ++i) {
        QListWidgetItem* item = navList_->item(i);
        // Headings are skipped because they have no page id, so an empty pageId would otherwise
        // match the first of them.
        if (!item->data(kHeaderRole).toBool() && item->data(kPageIdRole).toString() == pageId)
            return item;
    }
    return nullptr;
}

// Emits no pageRequested, so the owner can call it while answering that signal. An id without a
// row, such as an entry switched off in the layout, is still remembered as the shown page, and the
// list is left with no mark.
void Sidebar::selectPage(const QString& pageId)
{
    updating_ = true;
    shownPageId_ = pageId;
    if (QListWidgetItem* found = rowOf(pageId)) {
        navList_->setCurrentItem(found);
    } else {
        navList_->clearSelection();
        navList_->setCurrentItem(nullptr);
    }
    updating_ = false;
}

// Both a click and a trigger key end here, and unlike in onMovedByKey an entry that opens a dialog
// is requested too.
void Sidebar::onItemClicked(QListWidgetItem* item)
{
    if (updating_ || !item || item->data(kHeaderRole).toBool())
        return;
    const QString pageId = item->data(kPageIdRole).toString();
    if (!pageId.isEmpty())
        emit pageRequested(pageId);
}

void Sidebar::onMovedByKey(QListWidgetItem* item)
{
    if (updating_ || !item || item->data(kHeaderRole).toBool())
        return;
    const QString pageId = item->data(kPageIdRole).toString();
    if (pageId.isEmpty())
        return;
    if (opensDialogOnly(pageId)) {
        // The focus rests on the entry; the mark stays on the page that is shown.
        markShownPage();
        return;
    }
    emit pageRequested(pageId);
}

void Sidebar::markShownPage()
{
    updating_ = true;
    // Clearing the selection leaves the current row alone, so the keyboard goes on from the entry
    // it reached. Current but not selected is the state by which rebuildItems knows that such an
    // entry was only passed over.
    navList_->clearSelection();
    if (QListWidgetItem* shown = rowOf(shownPageId_))
        shown->setSelected(true);
    updating_ = false;
}

void Sidebar::setBookName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // A blank name becomes the default, so bookName_ is never empty after the first call. Before
    // that, showBookName returns early and leaves the constructor's text in place.
    bookName_ = trimmed.isEmpty() ? kDefaultBookName : trimmed;
    switchButton_->setVisible(!compact_);
    footer_->setVisible(true);
    showBookName();
}

void Sidebar::showBookName()
{
    if (!bookLabel_ || bookName_.isEmpty())
        return;
    // A long name is cut to the line the footer has, so it never pushes the sidebar's
    // width; the whole name stays in the tooltip.
    bookLabel_->ensurePolished();
    const QMargins outer = layout()->contentsMargins();
    const QMargins foot = footer_->layout()->contentsMargins();
    // maximumWidth() is the fixed width set by the constructor or setCompact. Compact leaves 148 -
    // 22 - 16 = 110 for the name; otherwise 232 leaves 194, less the switch button and the 8 of
    // spacing before it.
    int room = maximumWidth() - outer.left() - outer.right() - foot.left() - foot.right();
    if (!compact_)
        room -= switchButton_->sizeHint().width() + 8;
    const QString shown = bookLabel_->fontMetrics().elidedText(bookName_, Qt::ElideRight, std::max(room, 24));
    bookLabel_->setText(shown);
    bookLabel_->setToolTip(shown == bookName_ ? QString() : bookName_);
}

void Sidebar::setDueCount(int count)
{
    if (count == dueCount_)
        return;
    dueCount_ = count;
    rebuildItems();
}

void Sidebar::setCompact(bool compact)
{
    if (compact == compact_)
        return;
    compact_ = compact;
    // The width and compact_ are set before showBookName, which works out the room for the name
    // from both.
    setFixedWidth(compact ? 148 : 232);
    brandSlogan_->setVisible(!compact);
    switchButton_->setVisible(!compact);
    versionLabel_->setText(versionText());
    showBookName();
}

void Sidebar::refreshBrandMark(SettingsService* settings)
{
    // A null argument means the settings given to setLayoutModel. A path that does not load as an
    // image is handled like no logo.
    const QString path = ThemeEngine::brandLogoPath(settings ? settings : settings_);
    QPixmap logo;
    if (!path.isEmpty() && logo.load(path)) {
        // The logo keeps its proportions: one of 200 x 80 becomes 35 x 14.
        brandPixmap_ = logo.scaled(35, 35, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        brandMark_->setText(QString()); // before the image: setText clears a pixmap
        brandMark_->setPixmap(brandPixmap_);
        brandMark_->setStyleSheet(QStringLiteral("background:transparent;border-radius:9px;"));
        return;
    }
    // No logo: the theme's "brandMark" rule styles the character.
    brandPixmap_ = QPixmap();
    brandMark_->setPixmap(QPixmap());
    brandMark_->setText(kBrandMarkText);
    brandMark_->setStyleSheet(QString());
}

void Sidebar::setMutedColor(const QString& color)
{
    // The text goes into the style sheet unchanged, so it must be a colour as style sheets write
    // it, such as "#7A8798".
    versionLabel_->setStyleSheet(kVersionStyle.arg(color));
}

} // namespace tavrin
