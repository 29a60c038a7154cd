/*
 * Shows the bookmarks as a grid of cards beside a category list and a search field, and lets the
 * user edit, delete and reorder them. Data takes one path: filterState reads the widgets, reload
 * queries the service into bookmarks_, and renderCards builds new cards from that list. After a
 * successful change the handlers refresh the category list where needed, set the selection with
 * signals blocked, and then call reload themselves, so the query sees the final selection. The
 * drag state lives in the page because cards are thrown away at each render.
 */
#include "bookmarks/gui/BookmarksPage.h"

#include "app/AppContext.h"
#include "bookmarks/gui/BookmarkCard.h"
#include "common/KeptValue.h"
#include "platform/ExternalOpener.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/FormScrollArea.h"
#include "shell/gui/UserPrompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Each list row carries its filter kind; category rows also carry their id under IdRole.
constexpr int KindRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;
// Wider than the 240-pixel card, to leave room for the 10-pixel gap. A viewport of 800 pixels
// gives 800 / 260 = 3 columns.
constexpr int ColumnWidth = 260;
// A press turns into a drag beyond this many pixels on either axis; exactly 8 is still a click.
constexpr int DragThreshold = 8;
const QString PressColor = QStringLiteral("#1F3567");
const QString DraggedColor = QStringLiteral("#90CAF9");

// The ids that occur as somebody's parent, so membership tells whether a category has
// sub-categories.
QSet<qint64> parentIds(const QList<BookmarkCategory>& categories)
{
    QSet<qint64> ids;
    for (const BookmarkCategory& c : categories)
        if (c.parentId)
            ids.insert(*c.parentId);
    return ids;
}

// The result points into the given list, so the caller must keep that list alive and unchanged
// while using it; null when the id is not there.
const BookmarkCategory* categoryById(const QList<BookmarkCategory>& categories, qint64 id)
{
    for (const BookmarkCategory& c : categories)
        if (c.id && *c.id == id)
            return &c;
    return nullptr;
}

void openBookmarkLink(const QString& url)
{
    // Only web links leave the program; a stored "file:" or custom scheme opens nothing.
    openWebLink(normalizeUrl(url));
}

} // namespace

BookmarksPage::BookmarksPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    // Seeding comes before the list is built, so that the first list already has the seeded
    // categories.
    if (context_.bookmarks)
        context_.bookmarks->ensureSeeds();
    buildUi();
    reloadCategoryList();
    {
        // Without the blocker, setting the row would trigger a reload through currentRowChanged,
        // on top of the one below.
        const QSignalBlocker blocker(categoryList_);
        int row = categoryList_->count() > 0 ? 0 : -1;
        for (int i = 0; i < categoryList_->count(); ++i) {
            if (categoryList_->item(i)->data(KindRole).toInt() == BookmarkFilter::All) {
                row = i;
                break;
            }
        }
        categoryList_->setCurrentRow(row);
    }
    reload();
}

BookmarksPage::~BookmarksPage() = default;

// Creates the widgets without any data. The connections come last, so nothing done while building
// can call a slot that needs a widget not yet made.
void BookmarksPage::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("网址收藏夹"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    auto* subtitle = new QLabel(QStringLiteral("按分类整理常用网址；可拖动排序，图标会自动补齐。"), this);
    subtitle->setObjectName(QStringLiteral("pageSub"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* newCategory = new QPushButton(QStringLiteral("新建分类"), this);
    newCategory->setObjectName(QStringLiteral("secondary"));
    auto* newBookmark = new QPushButton(QStringLiteral("添加网址"), this);
    header->addWidget(newCategory);
    header->addWidget(newBookmark);
    root->addLayout(header);

    auto* searchBar = new QFrame(this);
    searchBar->setObjectName(QStringLiteral("pageCard"));
    auto* searchLayout = new QHBoxLayout(searchBar);
    searchLayout->setContentsMargins(14, 8, 14, 8);
    searchLayout->addWidget(new QLabel(QStringLiteral("搜索"), searchBar));
    searchEdit_ = new QLineEdit(searchBar);
    searchEdit_->setPlaceholderText(QStringLiteral("标题 / 网址 / 介绍"));
    searchEdit_->setMaximumWidth(280);
    searchLayout->addWidget(searchEdit_);
    searchLayout->addStretch();
    root->addWidget(searchBar);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("pageCard"));
    left->setFixedWidth(180);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(8, 10, 8, 10);
    leftLayout->setSpacing(6);
    auto* listCaption = new QLabel(QStringLiteral("分类（可拖动排序）"), left);
    listCaption->setObjectName(QStringLiteral("pageSub"));
    leftLayout->addWidget(listCaption);
    categoryList_ = new QListWidget(left);
    categoryList_->setObjectName(QStringLiteral("bookmarkCatList"));
    categoryList_->setFrameShape(QFrame::NoFrame);
    categoryList_->setSpacing(1);
    categoryList_->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(categoryList_, 1);
    body->addWidget(left);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("pageCard"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new FormScrollArea(right);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget hands it to the scroll area. The cards become its
    // children later.
    gridHost_ = new QWidget;
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(10, 10, 10, 10);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(10);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This label stays for the life of the page; renderCards only hides or shows it and never
    // deletes it with the cards.
    emptyLabel_ = new QLabel(QStringLiteral("暂无网址，点击「添加网址」开始收藏"), gridHost_);
    emptyLabel_->setObjectName(QStringLiteral("pageSub"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    grid_->addWidget(emptyLabel_, 0, 0);
    scrollArea_->setWidget(gridHost_);
    rightLayout->addWidget(scrollArea_);
    body->addWidget(right, 1);
    root->addLayout(body, 1);

    connect(newBookmark, &QPushButton::clicked, this, &BookmarksPage::addBookmark);
    connect(newCategory, &QPushButton::clicked, this, &BookmarksPage::addCategory);
    // Any change of row reloads, so code that sets the row itself blocks the signal and calls
    // reload when it is ready.
    connect(categoryList_, &QListWidget::currentRowChanged, this, [this] { reload(); });
    connect(categoryList_, &QListWidget::customContextMenuRequested, this, &BookmarksPage::showCategoryMenu);
    connect(searchEdit_, &QLineEdit::textChanged, this, [this] { reload(); });
    // The viewport can change width while the page does not, for example when a vertical scroll
    // bar appears, so its own resizes are watched too.
    scrollArea_->viewport()->installEventFilter(this);
}

// Queries again with the current filter and rebuilds the cards. It leaves the category rows alone
// except for the count on the uncategorised one; added, renamed or removed categories need
// reloadCategoryList first.
void BookmarksPage::reload()
{
    if (!context_.bookmarks)
        return;
    BookmarksService& service = *context_.bookmarks;
    // Repeated at each reload because a seed set that was rolled back is to be tried again.
    service.ensureSeeds();
    // Row 1 is the uncategorised row by the order in which reloadCategoryList adds items. Its
    // count ignores the search keyword.
    if (categoryList_ && categoryList_->count() > 1) {
        BookmarkFilter uncategorised;
        uncategorised.kind = BookmarkFilter::Uncategorised;
        categoryList_->item(1)->setText(
            QStringLiteral("未分类（%1）").arg(service.listBookmarks(uncategorised).size()));
    }
    bookmarks_ = service.listBookmarks(filterState());
    // Stays set until renderCards has run, so that relayoutColumns would otherwise catch up on the
    // render.
    renderPending_ = true;
    if (scrollArea_ && grid_) {
        const int width = viewportWidth();
        // The width is at least 400, so the division gives at least 1; 1300 / 260 = 5 is cut to 4.
        columns_ = qMin(4, width / ColumnWidth);
        lastWidth_ = width;
        renderCards();
    }
}

// Rebuilds the rows and puts the selection back, without reloading the cards; the callers do that
// afterwards.
void BookmarksPage::reloadCategoryList()
{
    if (!context_.bookmarks)
        return;
    BookmarksService& service = *context_.bookmarks;
    // Read before clear() drops the items. Kind and id are remembered rather than the row number,
    // since rows shift when categories come or go.
    const BookmarkFilter remembered = filterState();
    {
        const QSignalBlocker blocker(categoryList_);
        categoryList_->clear();
        auto* all = new QListWidgetItem(QStringLiteral("全部分类"));
        all->setData(KindRole, int(BookmarkFilter::All));
        categoryList_->addItem(all);
        BookmarkFilter uncategorisedFilter;
        uncategorisedFilter.kind = BookmarkFilter::Uncategorised;
        auto* uncategorised = new QListWidgetItem(
            QStringLiteral("未分类（%1）").arg(service.listBookmarks(uncategorisedFilter).size()));
        uncategorised->setData(KindRole, int(BookmarkFilter::Uncategorised));
        categoryList_->addItem(uncategorised);

        const QSet<qint64> parents = parentIds(service.listCategories());
        for (const auto& [category, depth] : service.listCategoriesTree()) {
            if (!category.id)
                continue;
            // One full-width space per level: depth 2 gives two of them, then the arrow and the
            // name. Depth 0 has neither.
            QString text = QString(depth, QChar(0x3000));
            if (depth > 0)
                text += QStringLiteral("▸ ");
            text += category.name;
            auto* item = new QListWidgetItem(text);
            item->setData(KindRole, int(BookmarkFilter::Category));
            item->setData(IdRole, *category.id);
            // Bold marks a top-level category that has sub-categories.
            if (depth == 0 && parents.contains(*category.id)) {
                QFont font = item->font();
                font.setWeight(QFont::Bold);
                item->setFont(font);
            }
            categoryList_->addItem(item);
        }
    }
    // A category that no longer exists is not found here, and the selection falls back to the
    // first row.
    selectFilterItem(remembered.kind, remembered.categoryId);
}

// Turns the current widgets into a query. The keyword is passed on untrimmed and applies whatever
// row is selected.
BookmarkFilter BookmarksPage::filterState() const
{
    BookmarkFilter filter;
    if (searchEdit_)
        filter.keyword = searchEdit_->text();
    const QListWidgetItem* item = categoryList_ ? categoryList_->currentItem() : nullptr;
    // Without a current row, as before the first fill, the kind stays All.
    if (!item)
        return filter;
    const int kind = item->data(KindRole).toInt();
    if (kind == BookmarkFilter::Uncategorised) {
        filter.kind = BookmarkFilter::Uncategorised;
    } else if (kind == BookmarkFilter::Category) {
        filter.kind = BookmarkFilter::Category;
        filter.categoryId = item->data(IdRole).toLongLong();
    }
    return filter;
}

// Selects the matching row silently, so the cards do not follow until the caller reloads.
void BookmarksPage::selectFilterItem(int kind, std::optional<qint64> categoryId)
{
    const QSignalBlocker blocker(categoryList_);
    for (int i = 0; i < categoryList_->count(); ++i) {
        const QListWidgetItem* item = categoryList_->item(i);
        if (item->data(KindRole).toInt() != kind)
            continue;
        // The other kinds have one row each, but category rows share their kind and need the id to
        // match as well.
        if (kind == BookmarkFilter::Category && (!categoryId || item->data(IdRole).toLongLong() != *categoryId))
            continue;
        categoryList_->setCurrentRow(i);
        return;
    }
    // Nothing matched: the first row, which stands for all bookmarks, is taken.
    if (categoryList_->count() > 0)
        categoryList_->setCurrentRow(0);
}

// Moves the view to where a saved bookmark is filed, so that it does not vanish from sight after
// changing category. The category row must exist by then, hence the call after reloadCategoryList.
void BookmarksPage::selectCategoryOf(const Bookmark& bookmark)
{
    if (bookmark.categoryId) {
        selectFilterItem(BookmarkFilter::Category, bookmark.categoryId);
        return;
    }
    selectFilterItem(BookmarkFilter::Uncategorised, std::nullopt);
}

// Reads the whole book afresh instead of bookmarks_, which holds just the filtered rows of the
// last reload. A bookmark that is gone comes back without an id, and callers test for that.
Bookmark BookmarksPage::bookmarkById(qint64 id) const
{
    if (context_.bookmarks) {
        for (const Bookmark& b : context_.bookmarks->listBookmarks(BookmarkFilter{}))
            if (b.id && *b.id == id)
                return b;
    }
    return Bookmark{};
}

// Runs the modal form for a new or stored bookmark. The record is untouched on cancel, but after
// Save it is filled in even when a blank address makes the result false, so callers pass a copy
// and drop it on false.
bool BookmarksPage::editBookmark(Bookmark& record, const QList<BookmarkCategory>& categories,
                                 std::optional<qint64> defaultCategoryId, SettingsService* settings)
{
    QDialog dialog(this);
    dialog.setWindowTitle(record.id ? QStringLiteral("编辑网址") : QStringLiteral("添加网址"));
    dialog.resize(480, 320);
    dialog.setStyleSheet(settings ? ThemeEngine::appStyleSheet(ThemeEngine::loadTokens(*settings))
                                  : ThemeEngine::currentStyleSheet());

    // Created in this order on purpose: the focus starts in the name although the address
    // row is shown first.
    auto* nameEdit = new QLineEdit(record.title, &dialog);
    nameEdit->setObjectName(QStringLiteral("bookmarkNameEdit"));
    auto* urlEdit = new QLineEdit(record.url, &dialog);
    urlEdit->setObjectName(QStringLiteral("bookmarkUrlEdit"));
    urlEdit->setPlaceholderText(QStringLiteral("https://..."));
    auto* categoryBox = new QComboBox(&dialog);
    categoryBox->setObjectName(QStringLiteral("bookmarkCategoryBox"));
    auto* descriptionEdit = new QPlainTextEdit(record.description, &dialog);
    descriptionEdit->setObjectName(QStringLiteral("bookmarkDescriptionEdit"));

    const QSet<qint64> parents = parentIds(categories);
    // The invalid value marks "no category" and is read back as an absent id after Save.
    categoryBox->addItem(QStringLiteral("未分类"), QVariant());
    for (const BookmarkCategory& c : categories) {
        if (!c.id)
            continue;
        // Offered are sub-categories and those top-level ones that have none; a parent category
        // serves as a heading for its children.
        const bool offered = c.parentId || !parents.contains(*c.id)
            // A bookmark already filed under a top-level category with sub-categories keeps
            // that category when saved untouched.
            || (record.categoryId && *record.categoryId == *c.id);
        if (!offered)
            continue;
        QString text = c.name;
        if (c.parentId) {
            // If the parent is not in the list, the entry shows the bare name.
            if (const BookmarkCategory* parent = categoryById(categories, *c.parentId))
                text = parent->name + QStringLiteral(" / ") + c.name;
        }
        categoryBox->addItem(text, *c.id);
    }

    std::optional<qint64> preselect = record.categoryId ? record.categoryId : defaultCategoryId;
    const bool fromDefault = !record.categoryId;
    // The category selected on the page may be a parent that the box does not offer. The box then
    // stays on its first entry, uncategorised.
    if (preselect && !(fromDefault && parents.contains(*preselect))) {
        const int index = categoryBox->findData(*preselect);
        if (index >= 0)
            categoryBox->setCurrentIndex(index);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("网址"), urlEdit);
    form->addRow(QStringLiteral("名称"), nameEdit);
    form->addRow(QStringLiteral("分类"), categoryBox);
    form->addRow(QStringLiteral("介绍"), descriptionEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    nameEdit->setFocus();

    // A stored bookmark keeps every field the user did not change exactly as stored (an
    // address without scheme, blanks around the title, a category the box cannot offer).
    const bool stored = record.id.has_value();
    // The baselines are the widgets' own texts, taken after filling and before the dialog runs.
    // Comparing with the record would not do: a plain text edit can return other line breaks than
    // it was given, and an untouched field would look edited.
    const KeptValue<QString> title(record.title, nameEdit->text());
    const KeptValue<QString> url(record.url, urlEdit->text());
    const KeptValue<QString> description(record.description, descriptionEdit->toPlainText());
    // The index is written as text so that the category can go through the same helper as the text
    // fields.
    const KeptValue<std::optional<qint64>> category(record.categoryId, QString::number(categoryBox->currentIndex()));

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A new bookmark has nothing to keep, so each of its fields is parsed, even one left as it
    // was.
    const auto value = [stored](const auto& kept, const QString& current, const auto& parse) {
        return stored ? kept.valueFor(current, parse) : parse(current);
    };
    record.title = value(title, nameEdit->text(), [](const QString& text) {
        const QString t = text.trimmed();
        return t.isEmpty() ? QStringLiteral("未命名网址") : t;
    });
    record.url = value(url, urlEdit->text(), [](const QString& text) { return normalizeUrl(text); });
    record.description =
        value(description, descriptionEdit->toPlainText(), [](const QString& text) { return text.trimmed(); });
    // The text argument is just the index used for comparison; the id itself comes from the box's
    // current entry.
    record.categoryId = value(category, QString::number(categoryBox->currentIndex()), [categoryBox](const QString&) {
        const QVariant data = categoryBox->currentData();
        return data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
    });
    // Normalised once more because a kept address skipped the parser and may be blank. An address
    // kept without a scheme passes and stays as it is in the record.
    return !normalizeUrl(record.url).isEmpty();
}

void BookmarksPage::addBookmark()
{
    if (!context_.bookmarks)
        return;
    const BookmarkFilter filter = filterState();
    // A new bookmark starts in the category being viewed; the other two kinds give no default.
    const std::optional<qint64> defaultCategory =
        filter.kind == BookmarkFilter::Category ? filter.categoryId : std::nullopt;
    Bookmark record;
    if (!editBookmark(record, context_.bookmarks->listCategories(), defaultCategory, context_.settings.get()))
        return;
    QString error;
    const qint64 id = context_.bookmarks->addBookmark(record, &error);
    if (id > 0) {
        record.id = id;
        // The order matters: the rows are rebuilt, the bookmark's category is selected among them,
        // and only then does reload query with that selection.
        reloadCategoryList();
        selectCategoryOf(record);
        reload();
        return;
    }
    // The service may leave the error text empty, so a general message stands in.
    showWarning(this, QStringLiteral("保存失败"), error.isEmpty() ? QStringLiteral("无法写入数据库") : error);
}

void BookmarksPage::updateBookmark(qint64 id)
{
    if (!context_.bookmarks)
        return;
    Bookmark record = bookmarkById(id);
    // The bookmark may have been removed since the card was drawn; then nothing happens.
    if (!record.id)
        return;
    if (!editBookmark(record, context_.bookmarks->listCategories(), record.categoryId, context_.settings.get()))
        return;
    QString error;
    if (context_.bookmarks->updateBookmark(record, &error)) {
        reloadCategoryList();
        selectCategoryOf(record);
        reload();
        return;
    }
    showWarning(this, QStringLiteral("保存失败"), error);
}

void BookmarksPage::deleteBookmark(qint64 id)
{
    if (id == 0 || !context_.bookmarks)
        return;
    if (!askYesNo(this, QStringLiteral("确认"), QStringLiteral("确定删除该网址？")))
        return;
    QString error;
    // The categories are unchanged, so reload is enough; it also refreshes the uncategorised
    // count.
    if (context_.bookmarks->removeBookmark(id, &error))
        reload();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

void BookmarksPage::addCategory()
{
    if (!context_.bookmarks)
        return;
    const BookmarkFilter filter = filterState();
    std::optional<qint64> parent;
    if (filter.kind == BookmarkFilter::Category && filter.categoryId) {
        const QList<BookmarkCategory> categories = context_.bookmarks->listCategories();
        const BookmarkCategory* current = categoryById(categories, *filter.categoryId);
        // The sub-category question comes up only for a selected top-level category, so nothing
        // made here lies deeper than two levels. With a sub-category selected, the new one goes to
        // the top level.
        if (current && !current->parentId
            && askYesNo(this, QStringLiteral("新建分类"),
                        QStringLiteral("在当前大类下新建小类？\n选「否」则新建顶级大类。"))) {
            parent = *filter.categoryId;
        }
    }
    QString name;
    if (!askText(this, QStringLiteral("新建分类"), QStringLiteral("分类名称"), QString(), &name)
        || name.trimmed().isEmpty())
        return;
    QString error;
    // Zero means failure. On success the selection stays where it was and does not jump to the new
    // category.
    if (context_.bookmarks->addCategory(name, parent, &error) != 0) {
        reloadCategoryList();
        reload();
        return;
    }
    showWarning(this, QStringLiteral("失败"), error);
}

void BookmarksPage::renameCategory()
{
    if (!context_.bookmarks)
        return;
    const BookmarkFilter filter = filterState();
    if (filter.kind != BookmarkFilter::Category || !filter.categoryId)
        return;
    // The id is taken before the prompt opens and used to the end, so the rename hits the category
    // that was selected when it began.
    const qint64 id = *filter.categoryId;
    const QList<BookmarkCategory> categories = context_.bookmarks->listCategories();
    const BookmarkCategory* current = categoryById(categories, id);
    QString name;
    if (!askText(this, QStringLiteral("重命名分类"), QStringLiteral("新名称"), current ? current->name : QString(),
                 &name)
        || name.trimmed().isEmpty())
        return;
    QString error;
    if (context_.bookmarks->renameCategory(id, name, &error)) {
        reloadCategoryList();
        selectFilterItem(BookmarkFilter::Category, id);
        reload();
        return;
    }
    showWarning(this, QStringLiteral("失败"), error);
}

void BookmarksPage::deleteCategory()
{
    if (!context_.bookmarks)
        return;
    const BookmarkFilter filter = filterState();
    if (filter.kind != BookmarkFilter::Category || !filter.categoryId) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择要删除的分类。"));
        return;
    }
    if (!askYesNo(this, QStringLiteral("确认"), QStringLiteral("删除后该分类下的网址将变为「未分类」，确定删除？")))
        return;
    QString error;
    if (context_.bookmarks->removeCategory(*filter.categoryId, &error)) {
        reloadCategoryList();
        // The removed category has no row to return to. All bookmarks are shown instead, including
        // those that have just become uncategorised.
        selectFilterItem(BookmarkFilter::All, std::nullopt);
        reload();
        return;
    }
    showWarning(this, QStringLiteral("失败"), error);
}

// Works with the id rather than the card, because the menu runs its own event loop and the card
// could be replaced meanwhile. Dismissing the menu gives null, which matches none of the actions.
void BookmarksPage::showCardMenu(qint64 id, const QPoint& globalPoint)
{
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("打开"));
    QAction* edit = menu.addAction(QStringLiteral("编辑"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    QAction* chosen = menu.exec(globalPoint);
    if (chosen == open) {
        // Read again so that the current address is opened, and none if the bookmark is gone.
        const Bookmark bookmark = bookmarkById(id);
        if (bookmark.id)
            openBookmarkLink(bookmark.url);
    } else if (chosen == edit) {
        updateBookmark(id);
    } else if (chosen == remove) {
        deleteBookmark(id);
    }
}

void BookmarksPage::showCategoryMenu(const QPoint& point)
{
    QListWidgetItem* item = categoryList_->itemAt(point);
    if (!item || item->data(KindRole).toInt() != BookmarkFilter::Category)
        return;
    // The rename and delete handlers take their category from the current row, so the clicked row
    // must become current first. This is done with signals on, so the cards switch to that
    // category too.
    categoryList_->setCurrentItem(item);
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("重命名"));
    QAction* remove = menu.addAction(QStringLiteral("删除分类"));
    QAction* chosen = menu.exec(categoryList_->viewport()->mapToGlobal(point));
    if (chosen == rename)
        renameCategory();
    else if (chosen == remove)
        deleteCategory();
}

int BookmarksPage::viewportWidth() const
{
    // The floor covers a viewport not yet laid out or very narrow: 400 / 260 still gives one
    // column.
    return qMax(400, scrollArea_->viewport()->width());
}

// Replaces all cards with new ones for bookmarks_, using the column count already in columns_.
// Callers set that count first.
void BookmarksPage::renderCards()
{
    const QList<BookmarkCard*> old = cards_.values();
    cards_.clear();
    shownIds_.clear();
    for (BookmarkCard* card : old) {
        grid_->removeWidget(card);
        // Deletion waits for the event loop, so without hiding, the old cards would still show
        // over the new ones.
        card->hide();
        // The render may run inside an old card's release handler.
        card->deleteLater();
    }

    // Dropping a card saves the order of shownIds_, which during a search would be the matches
    // only, so dragging is off then.
    const bool draggable = !searchEdit_ || searchEdit_->text().trimmed().isEmpty();
    const int columns = qMax(1, columns_);
    if (!bookmarks_.isEmpty()) {
        emptyLabel_->hide();
        const QString dataFolder = context_.paths.dataDir;
        for (int i = 0; i < bookmarks_.size(); ++i) {
            const Bookmark& bookmark = bookmarks_.at(i);
            if (!bookmark.id)
                continue;
            const QString iconFile = BookmarksService::iconPath(bookmark.iconPath, dataFolder);
            auto* card = new BookmarkCard(bookmark, iconFile, draggable, gridHost_);
            card->setFixedSize(240, 148);
            card->onPress = [this](qint64 id, QPoint point) { onCardPressed(id, point); };
            card->onMove = [this](QPoint point) { onCardDragMove(point); };
            card->onRelease = [this](qint64 id, QString url, QPoint point) { onCardReleased(id, url, point); };
            card->onContextMenu = [this](qint64 id, QPoint point) { showCardMenu(id, point); };
            // Cells fill row by row: with 3 columns, index 5 goes to row 1, column 2.
            grid_->addWidget(card, i / columns, i % columns);
            card->show();
            cards_.insert(*bookmark.id, card);
            // Keeps the display order for the drop code, while cards_ serves for lookup by id.
            shownIds_.append(*bookmark.id);
        }
        for (int c = 0; c < columns; ++c)
            grid_->setColumnStretch(c, 1);
    } else {
        emptyLabel_->show();
        grid_->addWidget(emptyLabel_, 0, 0);
    }
    renderPending_ = false;
}

// Decides after a resize whether the cards must be rebuilt and in how many columns.
void BookmarksPage::relayoutColumns(bool force)
{
    if (!scrollArea_ || !grid_)
        return;
    const int width = viewportWidth();
    const int target = qBound(1, width / ColumnWidth, 4);
    if (force || columns_ <= 0 || renderPending_) {
        columns_ = target;
        lastWidth_ = width;
        renderCards();
        return;
    }
    const int current = columns_;
    // More columns are taken at once, fewer only with some delay, so that the grid does not flip
    // back and forth near a limit. Going from 3 to 2 needs a width of at most 2 * 260 + 130 = 650;
    // at 700 the target is 2 but the grid stays at 3.
    if (target > current || (target < current && width <= target * ColumnWidth + ColumnWidth / 2)) {
        columns_ = target;
        lastWidth_ = width;
        renderCards();
        return;
    }
    // A change of up to 2 pixels with a full set of cards needs no work. This also stops repeated
    // resize events from rebuilding the grid each time.
    if (qAbs(width - lastWidth_) <= 2 && cards_.size() == bookmarks_.size() && !cards_.isEmpty())
        return;
    lastWidth_ = width;
    renderCards();
}

// Compares in global coordinates, which is what the cards report. A point in a gap between cards
// belongs to none.
std::optional<qint64> BookmarksPage::cardAt(const QPoint& globalPoint) const
{
    for (auto it = cards_.cbegin(); it != cards_.cend(); ++it) {
        const BookmarkCard* card = it.value();
        const QRect rect(card->mapToGlobal(QPoint(0, 0)), card->size());
        if (rect.contains(globalPoint))
            return it.key();
    }
    return std::nullopt;
}

void BookmarksPage::onCardPressed(qint64 id, const QPoint& globalPoint)
{
    pressedId_ = id;
    pressPoint_ = globalPoint;
    dragging_ = false;
    // Starting with the card itself makes a release before any other target was reached leave the
    // order alone.
    dropTargetId_ = id;
    setCardBorder(id, PressColor, 2);
}

void BookmarksPage::onCardDragMove(const QPoint& globalPoint)
{
    if (!pressedId_)
        return;
    // Once set, this lasts until the release, so moving back to the start does not make it a click
    // again. It is set before the draggable check below, so a drag during a search does not open
    // the link.
    if (qAbs(globalPoint.x() - pressPoint_.x()) > DragThreshold
        || qAbs(globalPoint.y() - pressPoint_.y()) > DragThreshold)
        dragging_ = true;
    const BookmarkCard* pressed = cards_.value(*pressedId_, nullptr);
    if (pressed && !pressed->isDraggable())
        return;
    const std::optional<qint64> target = cardAt(globalPoint);
    // Over a gap the last target is kept, and a drop there still goes to that card.
    if (!target)
        return;
    dropTargetId_ = target;
    // The old highlights are cleared first. The target is coloured last, so its colour wins when
    // it is the pressed card itself.
    restyleCards();
    setCardBorder(*pressedId_, DraggedColor, 2);
    setCardBorder(*target, PressColor, 2);
}

void BookmarksPage::onCardReleased(qint64 id, const QString& url, const QPoint& globalPoint)
{
    // The drag state is copied and cleared before anything else, because the steps below may
    // rebuild the cards or open a message window, and a new press must then start afresh.
    const bool wasDragging = dragging_;
    const std::optional<qint64> target = dropTargetId_;
    pressedId_.reset();
    dragging_ = false;
    dropTargetId_.reset();
    restyleCards();

    if (!wasDragging) {
        openBookmarkLink(url);
        return;
    }
    if (!target || *target == id)
        return;
    QList<qint64> order = shownIds_;
    if (!order.contains(id) || !order.contains(*target))
        return;
    // Removing the card first makes the index refer to the remaining ones. With 1 2 3 4 and card 1
    // dropped on 3, the rest is 2 3 4 and the index 1: the left half of 3 gives 2 1 3 4, the right
    // half 2 3 1 4.
    order.removeAll(id);
    int index = order.indexOf(*target);
    if (const BookmarkCard* targetCard = cards_.value(*target, nullptr)) {
        const QPoint centre = QRect(targetCard->mapToGlobal(QPoint(0, 0)), targetCard->size()).center();
        // Right of the centre means after the target. Within 12 pixels of the centre line the
        // height decides as well: 5 pixels to the left but below the middle still counts as after.
        if (globalPoint.x() > centre.x() || (qAbs(globalPoint.x() - centre.x()) <= 12 && globalPoint.y() > centre.y()))
            ++index;
    }
    order.insert(qMax(0, index), id);
    QString error;
    // The new order is saved before it is shown. If saving fails, the cards stay as they were,
    // since only the local copy was changed.
    if (context_.bookmarks && context_.bookmarks->setSortOrder(order, &error))
        reload();
    else
        showWarning(this, QStringLiteral("排序失败"), error);
}

void BookmarksPage::restyleCards()
{
    for (BookmarkCard* card : std::as_const(cards_))
        card->applyNormalStyle();
}

void BookmarksPage::setCardBorder(qint64 id, const QString& color, int width)
{
    // An id without a card is ignored, as the grid may have been rebuilt since the press.
    if (BookmarkCard* card = cards_.value(id, nullptr))
        card->applyHighlight(color, width);
}

bool BookmarksPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event is still passed on, so the viewport handles its own resize as usual.
    if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize)
        relayoutColumns(false);
    return QWidget::eventFilter(watched, event);
}

void BookmarksPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page and the viewport can both report one resize; the width check in relayoutColumns
    // ends the second call early when cards are shown and the width has settled.
    relayoutColumns(false);
}

} // namespace tavrin
