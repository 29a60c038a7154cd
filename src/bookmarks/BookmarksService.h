#pragma once

#include "storage/DataService.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavrin {

struct BookmarkCategory
{
    std::optional<qint64> id;
    QString name;
    std::optional<qint64> parentId; // absent for a top-level category
    int sortOrder = 0;
    QString createdAt;
};

struct Bookmark
{
    std::optional<qint64> id;
    std::optional<qint64> categoryId; // absent: uncategorised (NULL or 0 in the table)
    QString title;
    QString url;
    QString description;
    QString iconPath;
    int sortOrder = 0;
    QString createdAt;
    QString updatedAt;
    QString categoryPath; // "大类 / 小类"; filled by listBookmarks only
};

struct BookmarkFilter
{
    enum Kind { All = 0, Uncategorised = 1, Category = 2 };
    int kind = All;
    std::optional<qint64> categoryId; // read with Category: it and all its descendants
    QString keyword;
};

// "https://" in front of a text without a scheme; "" for a blank text.
QString normalizeUrl(const QString& text);

// Web bookmarks and their categories in the open book.
class BookmarksService : public DataService
{
public:
    using DataService::DataService;

    QList<BookmarkCategory> listCategories() const;
    // Depth-first, siblings in sort order; categories whose parent is missing are left out.
    QList<QPair<BookmarkCategory, int>> listCategoriesTree() const;
    // The id itself first, then every descendant; safe against parent cycles.
    QList<qint64> descendantCategoryIds(qint64 id) const;

    qint64 addCategory(const QString& name, std::optional<qint64> parentId, QString* error = nullptr);
    bool renameCategory(qint64 id, const QString& name, QString* error = nullptr);
    // Removes the category and its descendants; their bookmarks stay, uncategorised.
    bool removeCategory(qint64 id, QString* error = nullptr);

    QList<Bookmark> listBookmarks(const BookmarkFilter& filter) const;
    qint64 addBookmark(Bookmark bookmark, QString* error = nullptr);
    bool updateBookmark(const Bookmark& bookmark, QString* error = nullptr);
    bool removeBookmark(qint64 id, QString* error = nullptr);
    // Numbers the given bookmarks 1, 2, ... in list order.
    bool setSortOrder(const QList<qint64>& ids, QString* error = nullptr);

    // The stored icon as an existing file: as given, else under dataFolder/bookmark_icons/,
    // else under dataFolder; "" when there is none.
    static QString iconPath(const QString& stored, const QString& dataFolder);

    // The two built-in link sets, each once per book. A set whose links could not all be
    // stored is rolled back and tried again next time; false then.
    bool ensureSeeds(QString* error = nullptr);

private:
    // A bookmark row's editable columns as the table holds them.
    struct StoredBookmark
    {
        QVariant category; // NULL, 0 or an id, as stored
        QString title;
        QString url;
        QString iconPath;
        QString description;
        // As listBookmarks reads it: absent for NULL and 0.
        std::optional<qint64> categoryId() const;
    };
    std::optional<StoredBookmark> storedBookmark(qint64 id) const;

    bool checkpoint(QString* error);
    bool execWrite(QSqlQuery& q, QString* error);
    std::optional<qint64> findCategory(const QString& name, std::optional<qint64> parentId) const;
    qint64 findOrAddCategory(const QString& name, std::optional<qint64> parentId, QString* error);
    QSet<QString> allUrls() const;
    bool addSeedBookmark(qint64 categoryId, const QString& title, const QString& url,
                         const QString& description, QSet<QString>& keys, QString* error);
    bool seedFlag(const QString& key) const;
    bool setSeedFlag(const QString& key, QString* error);
    bool seedSet(const QString& flagKey, const std::function<bool(QString*)>& add, QString* error);
    int nextSortOrder(const QString& table) const;

    bool checkpointDeferred_ = false;
};

} // namespace tavrin
