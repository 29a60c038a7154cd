#include "shell/gui/Sidebar.h"

#include "shell/ThemeEngine.h"

#include "common/AppInfo.h"
#include "shell/SidebarLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kPageIdRole = Qt::UserRole;
constexpr int kHeaderRole = Qt::UserRole + 1;
constexpr int kSectionIdRole = Qt::UserRole + 2;

const QString kBrandMarkText = QStringLiteral("衡");
const QString kDefaultBookName = QStringLiteral("默认账本");
const QString kVersionStyle = QStringLiteral("color:%1;font-size:11px;padding:6px 8px;");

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

    navList_ = new QListWidget(this);
    navList_->setObjectName(QStringLiteral("navList"));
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
    bookRow->addWidget(switchButton_, 0, Qt::AlignRight | Qt::AlignVCenter);
    footLayout->addLayout(bookRow);
    auto* hint = new QLabel(QStringLiteral("多账本互不影响业务数据"), footer_);
    hint->setObjectName(QStringLiteral("navFootHint"));
    footLayout->addWidget(hint);
    outer->addWidget(footer_);

    versionLabel_ = new QLabel(versionText(), this);
    versionLabel_->setStyleSheet(kVersionStyle.arg(QStringLiteral("#7A8798")));
    outer->addWidget(versionLabel_);

    setFixedWidth(232);
    setMinimumWidth(72);

    connect(navList_, &QListWidget::itemClicked, this, &Sidebar::onItemClicked);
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

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(sectionTitle, row);
    title->setObjectName(QStringLiteral("sectionLabel"));
    layout->addWidget(title, 1, Qt::AlignVCenter);
    auto* menu = new QPushButton(QStringLiteral("≡"), row);
    menu->setObjectName(QStringLiteral("navSectionMenu"));
    menu->setFlat(true);
    menu->setFixedSize(22, 20);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setToolTip(QStringLiteral("自定义本栏显示的功能"));
    layout->addWidget(menu, 0, Qt::AlignVCenter);
    connect(menu, &QPushButton::clicked, this,
            [this, sectionId, sectionTitle] { emit customizeSectionRequested(sectionId, sectionTitle); });
    navList_->setItemWidget(item, row);
}

void Sidebar::rebuildItems()
{
    QString current = QStringLiteral("customers");
    if (QListWidgetItem* item = navList_->currentItem())
        current = item->data(kPageIdRole).toString();

    updating_ = true;
    navList_->clear();
    const QList<SidebarNavItem> layout = settings_ ? loadSidebarLayout(settings_) : navItemCatalog();
    for (const SidebarSection& section : sidebarSections()) {
        addSectionHeader(section.id, section.title);
        for (const SidebarNavItem& entry : layout) {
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
    updating_ = false;
    selectPage(current.isEmpty() ? QStringLiteral("customers") : current);
}

void Sidebar::selectPage(const QString& pageId)
{
    updating_ = true;
    QListWidgetItem* found = nullptr;
    for (int i = 0; i < navList_->count(); ++i) {
        QListWidgetItem* item = navList_->item(i);
        if (!item->data(kHeaderRole).toBool() && item->data(kPageIdRole).toString() == pageId) {
            found = item;
            break;
        }
    }
    if (found) {
        navList_->setCurrentItem(found);
    } else {
        navList_->clearSelection();
        navList_->setCurrentItem(nullptr);
    }
    updating_ = false;
}

void Sidebar::onItemClicked(QListWidgetItem* item)
{
    if (updating_ || !item || item->data(kHeaderRole).toBool())
        return;
    const QString pageId = item->data(kPageIdRole).toString();
    if (!pageId.isEmpty())
        emit pageRequested(pageId);
}

void Sidebar::setBookName(const QString& name)
{
    if (bookLabel_) {
        const QString trimmed = name.trimmed();
        bookLabel_->setText(trimmed.isEmpty() ? kDefaultBookName : trimmed);
    }
    switchButton_->setVisible(!compact_);
    footer_->setVisible(true);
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
    setFixedWidth(compact ? 148 : 232);
    brandSlogan_->setVisible(!compact);
    switchButton_->setVisible(!compact);
    versionLabel_->setText(versionText());
}

void Sidebar::refreshBrandMark(SettingsService* settings)
{
    const QString path = ThemeEngine::brandLogoPath(settings ? settings : settings_);
    QPixmap logo;
    if (!path.isEmpty() && logo.load(path)) {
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
    versionLabel_->setStyleSheet(kVersionStyle.arg(color));
}

} // namespace tavrin
