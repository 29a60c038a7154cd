/*
 * Keeps web links and their nested categories in SQLite and adds two built-in sets of links.
 * Single writes go through execWrite, which follows the statement with a WAL checkpoint; changes
 * to several rows run in one transaction and checkpoint after it. ensureSeeds uses the ordinary
 * add methods inside a transaction per set, while checkpointDeferred_ keeps execWrite from
 * checkpointing there. The list methods return an empty list when their query fails, so a caller
 * cannot tell that from an empty table.
 */
#include "bookmarks/BookmarksService.h"

#include "bookmarks/BookmarksLog.h"
#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "storage/NullToEmpty.h"
#include "storage/SettingsService.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace tavrin {

namespace {

// Settings keys that mark each set as done. Under a changed key the set would run again and bring
// back links the user has deleted since.
const QString kSeedMediaKey = QStringLiteral("url_bookmarks_zimeiti_seed_v1");
const QString kSeedToolsKey = QStringLiteral("url_bookmarks_tools_seed_v1");

// Limits in UTF-16 units, applied by cut() on writing; longer text is shortened without an error.
constexpr int kTitleMax = 120;
constexpr int kUrlMax = 2000;
constexpr int kIconMax = 500;
constexpr int kDescriptionMax = 2000;
constexpr int kCategoryNameMax = 80;

// Cuts to at most max UTF-16 units, never between the two halves of a surrogate pair:
// half a character would be stored as a broken one.
QString cut(const QString& text, int max)
{
    // Qt binds a null QString as SQL NULL, so text that needs no cutting goes through nullToEmpty
    // first.
    if (text.size() <= max)
        return nullToEmpty(text);
    int n = max;
    // With max 120 and an emoji on positions 119 and 120, counted from 0, position 119 holds the
    // high half, so 119 units are kept.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// A null variant is bound as SQL NULL, which is how a category without a parent and a link without
// a category are stored.
QVariant idOrNull(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<qint64>());
}

// The key the seeds compare addresses by: no trailing slashes, any letter case.
QString urlKey(const QString& url)
{
    QString key = normalizeUrl(url);
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key.toLower();
}

QString titleOrDefault(const QString& title)
{
    const QString t = title.trimmed();
    return t.isEmpty() ? QStringLiteral("未命名网址") : t;
}

// Reads by position, so the column order must stay that of the SELECT in listCategories.
BookmarkCategory readCategory(const QSqlQuery& q)
{
    BookmarkCategory c;
    c.id = q.value(0).toLongLong();
    c.name = q.value(1).toString();
    // NULL must stay an empty optional, as that marks a root category; toLongLong() would turn it
    // into parent 0.
    if (!q.value(2).isNull())
        c.parentId = q.value(2).toLongLong();
    c.sortOrder = q.value(3).toInt();
    c.createdAt = q.value(4).toString();
    return c;
}

// The texts are UTF-8 literals, which ensureSeeds converts with fromUtf8.
struct SeedLink
{
    const char* title;
    const char* url;
    const char* description;
};

} // namespace

QString normalizeUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    if (scheme.match(t).hasMatch())
        return t;
    return QStringLiteral("https://") + t;
}

bool BookmarksService::checkpoint(QString* error)
{
    // Inside an open transaction the checkpoint cannot run; the caller runs it after commit.
    if (checkpointDeferred_)
        return true;
    // PASSIVE moves what it can from the WAL into the database file without waiting for other
    // connections. A failure is logged in any case, but gives false only when the caller passed
    // error; with a null error the result is true.
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))) {
        qCWarning(lcBookmarks) << "checkpoint after a bookmark write failed:" << q.lastError().text();
        if (error) {
            *error = databaseErrorText(q.lastError());
            return false;
        }
    }
    return true;
}

// One write and the checkpoint after it; the checkpoint's outcome never turns the
// write into a failure (only its text may land in error).
bool BookmarksService::execWrite(QSqlQuery& q, QString* error)
{
    if (!execStatement(q, error))
        return false;
    checkpoint(error);
    return true;
}

// One above the highest number in use: 1 for an empty table, 8 after a maximum of 7, with gaps
// left unfilled. SQL cannot bind a table name, so it goes into the text and must be a fixed name
// from this code, never user input.
int BookmarksService::nextSortOrder(const QString& table) const
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(sort_order),0) FROM %1").arg(table)) || !q.next())
        return 1;
    return q.value(0).toInt() + 1;
}

// Returns a flat list in which the id decides between equal sort orders. The tree and the
// descendant search below are both built from it.
QList<BookmarkCategory> BookmarksService::listCategories() const
{
    QList<BookmarkCategory> out;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral(
            "SELECT id,name,parent_id,sort_order,created_at FROM url_bookmark_categories "
            "ORDER BY sort_order ASC, id ASC")))
        return out;
    while (q.next())
        out.append(readCategory(q));
    return out;
}

// Lists each category directly before its own subtree, with depth 0 for roots. Siblings keep the
// order of listCategories, since each visit scans that whole list from the start: roots 1 and 2
// with a child 3 under 1 come out as 1 (depth 0), 3 (depth 1), 2 (depth 0).
QList<QPair<BookmarkCategory, int>> BookmarksService::listCategoriesTree() const
{
    const QList<BookmarkCategory> all = listCategories();
    QList<QPair<BookmarkCategory, int>> out;
    // Every row has one parent, so a walk from the roots meets each row at most once;
    // rows on a parent cycle or under a missing parent are never reached.
    std::function<void(std::optional<qint64>, int)> visit = [&](std::optional<qint64> parent, int depth) {
        for (const BookmarkCategory& c : all) {
            if (c.parentId != parent)
                continue;
            out.append({c, depth});
            if (c.id)
                visit(*c.id, depth + 1);
        }
    };
    visit(std::nullopt, 0);
    return out;
}

// Gathers ids in passes until one adds nothing. An id is appended only once its parent is known,
// so parents stand before their descendants, which removeCategory relies on. If the rows come as 3
// (under 2) and 2 (under 1), a search from 1 adds 2 in the first pass and 3 in the second. The
// known set also ends the search on a parent cycle.
QList<qint64> BookmarksService::descendantCategoryIds(qint64 id) const
{
    QList<qint64> out{id};
    QSet<qint64> known{id};
    const QList<BookmarkCategory> all = listCategories();
    bool added = true;
    while (added) {
        added = false;
        for (const BookmarkCategory& c : all) {
            if (c.id && c.parentId && known.contains(*c.parentId) && !known.contains(*c.id)) {
                known.insert(*c.id);
                out.append(*c.id);
                added = true;
            }
        }
    }
    return out;
}

// Returns the new id, or 0 when the name is blank or the insert fails.
qint64 BookmarksService::addCategory(const QString& name, std::optional<qint64> parentId, QString* error)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        setErrorText(error, QStringLiteral("分类名不能为空"));
        return 0;
    }
    // Counted over the whole table and not per parent; siblings are only compared with each other,
    // so gaps between their numbers do no harm.
    const int sortOrder = nextSortOrder(QStringLiteral("url_bookmark_categories"));
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "INSERT INTO url_bookmark_categories(name,parent_id,sort_order,created_at) VALUES(?,?,?,?)"));
    q.addBindValue(cut(trimmed, kCategoryNameMax));
    q.addBindValue(idOrNull(parentId));
    q.addBindValue(sortOrder);
    q.addBindValue(nowTimestampString());
    return execWrite(q, error) ? q.lastInsertId().toLongLong() : 0;
}

bool BookmarksService::renameCategory(qint64 id, const QString& name, QString* error)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE url_bookmark_categories SET name=? WHERE id=?"));
    q.addBindValue(cut(name.trimmed(), kCategoryNameMax));
    q.addBindValue(id);
    return execWrite(q, error);
}

// Deletes the category with its whole subtree. The links in it are kept and become uncategorised.
bool BookmarksService::removeCategory(qint64 id, QString* error)
{
    const QList<qint64> ids = descendantCategoryIds(id);

    // All or nothing: a failure must not leave the sub-categories gone and the top one standing.
    const bool removed = runInTransaction(db_, [&](QString* err) {
        QSqlQuery release(db_);
        release.prepare(QStringLiteral("UPDATE url_bookmarks SET category_id=NULL WHERE category_id=?"));
        QSqlQuery remove(db_);
        remove.prepare(QStringLiteral("DELETE FROM url_bookmark_categories WHERE id=?"));
        // The deepest descendants first, the given category (the list's first) last.
        for (qsizetype i = ids.size() - 1; i >= 0; --i) {
            // For each id the links are released before the row is deleted, so no link is left
            // pointing at a deleted category. For ids 1, 2, 3 the rounds run 3, 2, 1, and both
            // prepared statements take a new value each time.
            for (QSqlQuery* q : {&release, &remove}) {
                q->addBindValue(ids.at(i));
                if (!execStatement(*q, err))
                    return false;
            }
        }
        return true;
    }, error);
    if (!removed)
        return false;
    // The deletion is committed by now, so the checkpoint's result is not returned.
    checkpoint(error);
    return true;
}

// Builds one statement from the filter. Values are bound by position, so binds must grow in the
// same order as the question marks are added to the text.
QList<Bookmark> BookmarksService::listBookmarks(const BookmarkFilter& filter) const
{
    // The last column is the category's display path with one parent level: 国内 under 自媒体 reads
    // "自媒体 / 国内", and a deeper category shows only its direct parent. WHERE 1=1 lets each
    // condition below begin with AND.
    QString sql = QStringLiteral(
        "SELECT b.id,b.category_id,b.title,b.url,b.description,b.icon_path,b.sort_order,b.created_at,b.updated_at,"
        "CASE WHEN c.parent_id IS NOT NULL THEN "
        "IFNULL((SELECT p.name FROM url_bookmark_categories p WHERE p.id=c.parent_id),'') || ' / ' || IFNULL(c.name,'') "
        "ELSE IFNULL(c.name,'') END "
        "FROM url_bookmarks b LEFT JOIN url_bookmark_categories c ON c.id=b.category_id WHERE 1=1");
    QVariantList binds;
    // A category id of 0 counts as none, just like NULL; the reading loop below treats it the same
    // way.
    if (filter.kind == BookmarkFilter::Uncategorised) {
        sql += QStringLiteral(" AND (b.category_id IS NULL OR b.category_id=0)");
    } else if (filter.kind == BookmarkFilter::Category && filter.categoryId) {
        // Links of sub-categories are included: for ids 4 and 9 the condition becomes IN (?,?).
        // The list holds at least the given id, so the brackets are never empty.
        const QList<qint64> ids = descendantCategoryIds(*filter.categoryId);
        QStringList marks;
        for (qint64 id : ids) {
            marks << QStringLiteral("?");
            binds << id;
        }
        sql += QStringLiteral(" AND b.category_id IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    const QString keyword = filter.keyword.trimmed();
    // The keyword may stand anywhere in the title, address or description, so the same pattern is
    // bound three times, after the category ids.
    if (!keyword.isEmpty()) {
        sql += QStringLiteral(" AND (b.title LIKE ? OR b.url LIKE ? OR b.description LIKE ?)");
        const QString pattern = QLatin1Char('%') + keyword + QLatin1Char('%');
        binds << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY b.sort_order ASC, b.id ASC");

    QList<Bookmark> out;
    QSqlQuery q(db_);
    // The rows are read once from front to back, so Qt need not cache them.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return out;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        return out;
    while (q.next()) {
        Bookmark b;
        b.id = q.value(0).toLongLong();
        const qint64 category = q.value(1).toLongLong();
        if (!q.value(1).isNull() && category != 0)
            b.categoryId = category;
        b.title = q.value(2).toString();
        b.url = q.value(3).toString();
        b.description = q.value(4).toString();
        b.iconPath = q.value(5).toString();
        b.sortOrder = q.value(6).toInt();
        b.createdAt = q.value(7).toString();
        b.updatedAt = q.value(8).toString();
        b.categoryPath = q.value(9).toString();
        out.append(b);
    }
    return out;
}

// Returns the new id, or 0 when the address is blank or the insert fails. The bookmark is taken by
// value because its sort order may be filled in here.
qint64 BookmarksService::addBookmark(Bookmark bookmark, QString* error)
{
    const QString title = titleOrDefault(bookmark.title);
    const QString url = normalizeUrl(bookmark.url);
    if (url.isEmpty()) {
        setErrorText(error, QStringLiteral("网址不能为空"));
        return 0;
    }
    // An order below 1 means none was chosen, and the link goes to the end; a positive one is
    // stored as given.
    if (bookmark.sortOrder < 1)
        bookmark.sortOrder = nextSortOrder(QStringLiteral("url_bookmarks"));
    // One timestamp serves both columns, so a new link has equal creation and change times.
    const QString now = nowTimestampString();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "INSERT INTO url_bookmarks(category_id,title,url,icon_path,description,sort_order,created_at,updated_at) "
        "VALUES(?,?,?,?,?,?,?,?)"));
    q.addBindValue(idOrNull(bookmark.categoryId));
    q.addBindValue(cut(title, kTitleMax));
    q.addBindValue(cut(url, kUrlMax));
    q.addBindValue(cut(bookmark.iconPath, kIconMax));
    q.addBindValue(cut(bookmark.description, kDescriptionMax));
    q.addBindValue(bookmark.sortOrder);
    q.addBindValue(now);
    q.addBindValue(now);
    return execWrite(q, error) ? q.lastInsertId().toLongLong() : 0;
}

bool BookmarksService::updateBookmark(const Bookmark& bookmark, QString* error)
{
    if (!bookmark.id)
        return false;
    // A value handed back as it is stored is written back as it is stored: only what the
    // user changed is normalised and cut, so an address without scheme, an over-long title
    // written by an older program or a category id of 0 survive an untouched edit.
    const std::optional<StoredBookmark> stored = storedBookmark(*bookmark.id);
    // Applies treat only to a value that differs from the stored one. A stored title of 150 units
    // handed back unchanged keeps all 150; with one letter changed it is cut to 120. When the row
    // could not be read, each value is treated.
    const auto keep = [&stored](const QString StoredBookmark::*field, const QString& value, auto treat) {
        return stored && (*stored).*field == value ? nullToEmpty((*stored).*field) : treat(value);
    };
    const QString url = keep(&StoredBookmark::url, bookmark.url,
                             [](const QString& v) { return cut(normalizeUrl(v), kUrlMax); });
    // Trimmed for the test because an unchanged address comes back from keep exactly as stored,
    // and that may be blank.
    if (url.trimmed().isEmpty()) {
        setErrorText(error, QStringLiteral("网址不能为空"));
        return false;
    }
    // categoryId() reads both NULL and 0 as none, so when the category is unchanged the raw stored
    // value is bound again and a 0 stays 0.
    const bool sameCategory = stored && stored->categoryId() == bookmark.categoryId;
    QSqlQuery q(db_);
    // The sort order and the creation time are left out on purpose to show they are not changed by
    // an edit; setSortOrder handles the order.
    q.prepare(QStringLiteral(
        "UPDATE url_bookmarks SET category_id=?,title=?,url=?,icon_path=?,description=?,updated_at=? WHERE id=?"));
    q.addBindValue(sameCategory ? stored->category : idOrNull(bookmark.categoryId));
    q.addBindValue(keep(&StoredBookmark::title, bookmark.title,
                        [](const QString& v) { return cut(titleOrDefault(v), kTitleMax); }));
    q.addBindValue(url);
    q.addBindValue(keep(&StoredBookmark::iconPath, bookmark.iconPath, [](const QString& v) { return cut(v, kIconMax); }));
    q.addBindValue(keep(&StoredBookmark::description, bookmark.description,
                        [](const QString& v) { return cut(v, kDescriptionMax); }));
    q.addBindValue(nowTimestampString());
    q.addBindValue(*bookmark.id);
    return execWrite(q, error);
}

// Empty when the query fails or no row has this id; updateBookmark then treats the values as new
// ones.
std::optional<BookmarksService::StoredBookmark> BookmarksService::storedBookmark(qint64 id) const
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT category_id,title,url,icon_path,description FROM url_bookmarks WHERE id=?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    // Filled by position, so the SELECT must list its columns in the order of the struct's fields.
    // The category stays a raw QVariant to keep NULL and 0 apart.
    return StoredBookmark{q.value(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString()};
}

// Reads the category as listBookmarks does, so a bookmark that came from there compares equal
// while its category is unchanged.
std::optional<qint64> BookmarksService::StoredBookmark::categoryId() const
{
    const qint64 id = category.isNull() ? 0 : category.toLongLong();
    return id != 0 ? std::optional<qint64>(id) : std::nullopt;
}

bool BookmarksService::removeBookmark(qint64 id, QString* error)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM url_bookmarks WHERE id=?"));
    q.addBindValue(id);
    return execWrite(q, error);
}

// Numbers the links from 1 in the order given: ids 7, 3, 5 get the orders 1, 2, 3. Links left out
// keep their old number and may then share one with a listed link, in which case listBookmarks
// puts the lower id first.
bool BookmarksService::setSortOrder(const QList<qint64>& ids, QString* error)
{
    if (ids.isEmpty())
        return true;
    const QString now = nowTimestampString();
    const bool renumbered = runInTransaction(db_, [&](QString* err) {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("UPDATE url_bookmarks SET sort_order=?, updated_at=? WHERE id=?"));
        for (int i = 0; i < ids.size(); ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(now);
            q.addBindValue(ids.at(i));
            if (!execStatement(q, err))
                return false;
        }
        return true;
    }, error);
    // The checkpoint is reached only after the transaction has succeeded, since it cannot run
    // inside one.
    return renumbered && checkpoint(error);
}

// Looks for the icon file in three places, and the first existing file wins: the stored text as a
// path of its own, then bookmark_icons in the data folder, then the data folder itself. Empty when
// none of them has it.
QString BookmarksService::iconPath(const QString& stored, const QString& dataFolder)
{
    const QString p = stored.trimmed();
    if (p.isEmpty())
        return {};
    // A relative path is resolved against the current working directory here, before the data
    // folder is tried.
    const QFileInfo direct(p);
    if (direct.isFile())
        return direct.absoluteFilePath();
    if (dataFolder.isEmpty())
        return {};
    const QDir data(dataFolder);
    const QString inIcons = data.filePath(QStringLiteral("bookmark_icons/") + p);
    if (QFileInfo(inIcons).isFile())
        return inIcons;
    const QString inData = data.filePath(p);
    if (QFileInfo(inData).isFile())
        return inData;
    return {};
}

std::optional<qint64> BookmarksService::findCategory(const QString& name, std::optional<qint64> parentId) const
{
    QSqlQuery q(db_);
    // Two statements are needed because "parent_id = NULL" is never true in SQL; roots can only be
    // found with IS NULL.
    if (parentId) {
        q.prepare(QStringLiteral("SELECT id FROM url_bookmark_categories WHERE name=? AND parent_id=? LIMIT 1"));
        q.addBindValue(nullToEmpty(name));
        q.addBindValue(*parentId);
    } else {
        q.prepare(QStringLiteral("SELECT id FROM url_bookmark_categories WHERE name=? AND parent_id IS NULL LIMIT 1"));
        q.addBindValue(nullToEmpty(name));
    }
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// Reuses a category of the same name under the same parent, so a seed set that runs again does not
// add it twice. Returns 0 when adding fails.
qint64 BookmarksService::findOrAddCategory(const QString& name, std::optional<qint64> parentId, QString* error)
{
    if (const std::optional<qint64> found = findCategory(name, parentId))
        return *found;
    return addCategory(name, parentId, error);
}

// Returns comparison keys and not addresses; look them up only with the result of urlKey.
QSet<QString> BookmarksService::allUrls() const
{
    QSet<QString> keys;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT url FROM url_bookmarks")))
        return keys;
    while (q.next())
        keys.insert(urlKey(q.value(0).toString()));
    return keys;
}

// Also true when the link is skipped because its address is already in the book, under whatever
// category; false means the insert failed.
bool BookmarksService::addSeedBookmark(qint64 categoryId, const QString& title, const QString& url,
                                       const QString& description, QSet<QString>& keys, QString* error)
{
    const QString key = urlKey(url);
    if (key.isEmpty() || keys.contains(key))
        return true;
    Bookmark b;
    b.categoryId = categoryId;
    b.title = title;
    b.url = url;
    b.description = description;
    if (addBookmark(b, error) < 1)
        return false;
    // The caller's set grows as well, so a later link with the same key in the same run is
    // skipped.
    keys.insert(key);
    return true;
}

bool BookmarksService::seedFlag(const QString& key) const
{
    const std::optional<QString> value = SettingsService(db_).getString(key);
    // Only "1", with blanks around it allowed, counts as done; a missing or different value lets
    // the set run.
    return value && value->trimmed() == QLatin1String("1");
}

bool BookmarksService::setSeedFlag(const QString& key, QString* error)
{
    if (SettingsService(db_).setString(key, QStringLiteral("1")))
        return true;
    setErrorText(error, QStringLiteral("无法保存设置"));
    return false;
}

// Runs add and then sets the flag, both in one transaction. A set already marked as done returns
// true without touching the links.
bool BookmarksService::seedSet(const QString& flagKey, const std::function<bool(QString*)>& add, QString* error)
{
    if (seedFlag(flagKey))
        return true;
    // The flag is written with the links, so a set that failed half-way is tried whole again.
    checkpointDeferred_ = true;
    const bool seeded = runInTransaction(db_, [&](QString* err) {
        return add(err) && setSeedFlag(flagKey, err);
    }, error);
    // Cleared after success and failure alike; left set, it would keep later writes from being
    // checkpointed.
    checkpointDeferred_ = false;
    return seeded;
}

// The sets do not depend on each other: the tools are tried even if the media links failed, and
// with a flag each, only the set that failed runs again on the next call.
bool BookmarksService::ensureSeeds(QString* error)
{
    QString failure;
    const bool media = seedSet(kSeedMediaKey, [&](QString* err) {
        const qint64 top = findOrAddCategory(QStringLiteral("自媒体"), std::nullopt, err);
        // A 0 from one step is passed down to the next, so the test of abroad covers all three
        // categories.
        const qint64 home = top > 0 ? findOrAddCategory(QStringLiteral("国内"), top, err) : 0;
        const qint64 abroad = home > 0 ? findOrAddCategory(QStringLiteral("国外"), top, err) : 0;
        if (abroad < 1)
            return false;
        QSet<QString> keys = allUrls();
        // The chain stops at the first link that cannot be stored, and the false result fails the
        // whole set.
        return addSeedBookmark(home, QStringLiteral("视频号助手"), QStringLiteral("https://channels.weixin.qq.com/"),
                               QStringLiteral("微信官方视频号 PC 运营后台"), keys, err)
            && addSeedBookmark(home, QStringLiteral("抖音创作者服务中心"), QStringLiteral("https://creator.douyin.com/"),
                               QStringLiteral("抖音官方 PC 创作者后台"), keys, err)
            && addSeedBookmark(abroad, QStringLiteral("YouTube Studio"), QStringLiteral("https://studio.youtube.com/"),
                               QStringLiteral("YouTube 创作者工作室"), keys, err);
    }, &failure);
    const bool tools = seedSet(kSeedToolsKey, [&](QString* err) {
        const qint64 tools = findOrAddCategory(QStringLiteral("实用工具"), std::nullopt, err);
        if (tools < 1)
            return false;
        // Read afresh, so links stored by the first set are known here too.
        QSet<QString> keys = allUrls();
        static const SeedLink links[] = {
            {"发票合并", "https://tools.pdf24.org/zh/merge-pdf", "多张发票合并"},
            {"在线拼图", "https://tools.pdf24.org/zh/photo-collage", "多图拼接"},
            {"PDF 转换工具", "https://tools.pdf24.org/zh/pdf-converter", "PDF 转换与处理"},
            {"图片压缩到 200K", "https://tools.pdf24.org/zh/compress-image", "压缩到约 200KB"},
        };
        for (const SeedLink& link : links) {
            if (!addSeedBookmark(tools, QString::fromUtf8(link.title), QString::fromUtf8(link.url),
                                 QString::fromUtf8(link.description), keys, err))
                return false;
        }
        return true;
    }, &failure);
    // Makes up for the checkpoints held back while the sets were written, now that their
    // transactions are over.
    checkpoint(nullptr); // its failure is traced there and changes no link
    if (media && tools)
        return true;
    qCWarning(lcBookmarks) << "built-in links not stored:" << failure;
    setErrorText(error, failure);
    return false;
}

} // namespace tavrin
