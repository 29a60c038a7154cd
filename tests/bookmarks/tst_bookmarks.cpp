/*
 * Runs BookmarksService against real SQLite files in a temporary folder and checks the outcome
 * with plain SQL as well as through the service's own lists. init() opens a new book for each test
 * function and data row, and cleanup() closes it, so no rows pass from one test to the next.
 * category() and bookmark() add rows through the service and record a failure when it refuses.
 * exec() builds states by SQL, such as lost parents or cycles, and installs triggers that make one
 * chosen statement fail, which is how the rollback of reordering, removal and seeding is provoked.
 */
#include "bookmarks/BookmarksService.h"
#include "storage/AppPaths.h"
#include "storage/Database.h"
#include "support/BookFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

using namespace tavrin;
using namespace tavrin::test;

namespace {

using Ids = QList<qint64>;

// Keeps the order of the list, so the result serves to check sorting as well as filtering.
QStringList titles(const QList<Bookmark>& list)
{
    QStringList out;
    for (const Bookmark& b : list)
        out << b.title;
    return out;
}

} // namespace

// Test methods and helpers share the book in db_ through service_. Tests that need another book
// open it with openBook() and build a second service on it.
class BookmarksTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void normalizeUrl_data();
    void normalizeUrl();
    void addBookmarkDefaultsAndRefusals();
    void storedLengths_data();
    void storedLengths();
    void sortOrders();
    void setSortOrderRenumbers();
    void updateKeepsOrderAndCreation();
    void categoryNames();
    void treeAndDescendants();
    void removeCategoryKeepsBookmarks();
    void removeCategoryIsAllOrNothing();
    void removeCategoryReportsAFailedDescendant_data();
    void removeCategoryReportsAFailedDescendant();
    void setSortOrderIsAllOrNothing();
    void filters_data();
    void filters();
    void categoryPaths();
    void checkpointFailure();
    void iconPath_data();
    void iconPath();
    void seedsOncePerBook();
    void seedSkipsLinksAlreadyStored();
    void seedSetFailingHalfWayIsRolledBack();

private:
    qint64 category(const QString& name, std::optional<qint64> parent = std::nullopt);
    // A sortOrder of 0 leaves the number to the service, which appends the bookmark; a positive
    // one is stored as given.
    qint64 bookmark(const QString& title, std::optional<qint64> categoryId, int sortOrder = 0,
                    const QString& url = QStringLiteral("example.com"), const QString& description = {});
    std::unique_ptr<Database> openBook(const QString& name);
    QVariant column(const QString& sql, qint64 id);
    QVariant scalar(const QString& sql);
    int count(const QString& table);
    void exec(const QString& sql);

    // Declared before the database, so it is destroyed after it: the folder is deleted when the
    // file in it has been closed.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<BookmarksService> service_;
};

std::unique_ptr<Database> BookmarksTest::openBook(const QString& name)
{
    AppPaths p;
    // A different name means a different file, and so a book with tables and seed flags of its
    // own.
    p.databasePath = dir_.filePath(name + QStringLiteral(".sqlite3"));
    auto db = std::make_unique<Database>(p);
    // Answers null on failure without an error text; callers check the pointer before they use it.
    if (!db->open(nullptr))
        return nullptr;
    return db;
}

void BookmarksTest::init()
{
    // A test without data rows has no tag and Qt returns null for it, so an empty string takes its
    // place.
    const QString tag = QString::fromUtf8(QTest::currentDataTag() ? QTest::currentDataTag() : "");
    // Function and tag together name the file: the row "sub only" of filters() gets
    // "filters-sub_only". Without the tag, the rows of one test would share a book.
    db_ = openBook(QStringLiteral("%1-%2").arg(QString::fromLatin1(QTest::currentTestFunction()), tag)
                       .replace(QLatin1Char(' '), QLatin1Char('_')));
    // Ends init() before a service is built on a missing database.
    QVERIFY(db_);
    service_ = std::make_unique<BookmarksService>(db_->handle());
}

void BookmarksTest::cleanup()
{
    // The service works on the database's handle and therefore goes first.
    service_.reset();
    db_.reset();
}

qint64 BookmarksTest::category(const QString& name, std::optional<qint64> parent)
{
    QString error;
    const qint64 id = service_->addCategory(name, parent, &error);
    // QVERIFY2 contains a bare return, which a function with a result cannot hold; the lambda
    // gives it a place. On failure the test is marked as failed, but this function goes on and
    // returns 0.
    [&] { QVERIFY2(id > 0, qPrintable(error)); }();
    return id;
}

qint64 BookmarksTest::bookmark(const QString& title, std::optional<qint64> categoryId, int sortOrder,
                               const QString& url, const QString& description)
{
    // No icon and no id are set, so those keep the defaults of Bookmark.
    Bookmark b;
    b.title = title;
    b.categoryId = categoryId;
    b.sortOrder = sortOrder;
    b.url = url;
    b.description = description;
    QString error;
    const qint64 id = service_->addBookmark(b, &error);
    // Wrapped in a lambda for the same reason as in category().
    [&] { QVERIFY2(id > 0, qPrintable(error)); }();
    return id;
}

// The statement must have one placeholder, which takes the id, and the first column of the first
// row is returned.
QVariant BookmarksTest::column(const QString& sql, qint64 id)
{
    QSqlQuery q(db_->handle());
    q.prepare(sql);
    q.addBindValue(id);
    // The marker text keeps a missing row apart from a stored NULL, so isNull() holds only if the
    // row exists and its value is NULL.
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0);
}

QVariant BookmarksTest::scalar(const QString& sql)
{
    QSqlQuery q(db_->handle());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0);
}

// A table name cannot be bound as a value, so it is put into the statement text. -1 stands for a
// failed query, as no real count can equal it.
int BookmarksTest::count(const QString& table)
{
    QSqlQuery q(db_->handle());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void BookmarksTest::exec(const QString& sql)
{
    QSqlQuery q(db_->handle());
    // A failure shows the statement itself, but returns from this helper alone.
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

void BookmarksTest::normalizeUrl_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare host, trimmed") << QStringLiteral("  example.com/a  ") << QStringLiteral("https://example.com/a");
    // The scheme is recognised whatever its case, and the text is handed back without changing it.
    QTest::newRow("scheme in capitals stays") << QStringLiteral("HTTP://Example.com") << QStringLiteral("HTTP://Example.com");
    // Plus, dot and hyphen are allowed in a scheme after its first letter.
    QTest::newRow("other scheme stays") << QStringLiteral("ftp+x.y-z://host") << QStringLiteral("ftp+x.y-z://host");
    QTest::newRow("blank") << QStringLiteral(" \t ") << QString();
    // A scheme has to begin with a letter, so this counts as a bare address.
    QTest::newRow("digit first is no scheme") << QStringLiteral("1abc://host") << QStringLiteral("https://1abc://host");
    QTest::newRow("scheme not at the start") << QStringLiteral("see http://x") << QStringLiteral("https://see http://x");
    // It takes "://" to make a scheme; a colon alone is not enough.
    QTest::newRow("colon without slashes") << QStringLiteral("mailto:a@b.c") << QStringLiteral("https://mailto:a@b.c");
}

void BookmarksTest::normalizeUrl()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The prefix is needed because the test method has the same name and would hide the function.
    QCOMPARE(tavrin::normalizeUrl(input), expected);
}

void BookmarksTest::addBookmarkDefaultsAndRefusals()
{
    // Covers three defaults in one row: a blank title, an address without a scheme and no
    // category.
    const qint64 id = bookmark(QStringLiteral("   "), std::nullopt, 0, QStringLiteral(" www.example.com "));
    QCOMPARE(column(QStringLiteral("SELECT title FROM url_bookmarks WHERE id=?"), id).toString(), QStringLiteral("未命名网址"));
    QCOMPARE(column(QStringLiteral("SELECT url FROM url_bookmarks WHERE id=?"), id).toString(),
             QStringLiteral("https://www.example.com"));
    // "No category" is stored as NULL, not as 0.
    QVERIFY(column(QStringLiteral("SELECT category_id FROM url_bookmarks WHERE id=?"), id).isNull());
    const QString created = column(QStringLiteral("SELECT created_at FROM url_bookmarks WHERE id=?"), id).toString();
    // A stamp such as 2020-01-01 00:00:00 has 10 + 1 + 8 = 19 characters, so there are no
    // fractions of a second and no time zone.
    QCOMPARE(created.size(), 19);
    // Both times come from the same moment, so a new bookmark does not look edited.
    QCOMPARE(column(QStringLiteral("SELECT updated_at FROM url_bookmarks WHERE id=?"), id).toString(), created);

    Bookmark blank;
    blank.title = QStringLiteral("空");
    blank.url = QStringLiteral("  ");
    QString error;
    // A refusal is reported as id 0 along with a text, and the count below shows that no row was
    // left behind.
    QCOMPARE(service_->addBookmark(blank, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("网址不能为空"));
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 1);
}

void BookmarksTest::storedLengths_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // The sample texts are one character longer than their limit, and the expected value is the
    // part that fits.
    const QString t121 = QString(121, QLatin1Char('t'));
    const QString d2001 = QString(2001, QLatin1Char('d'));
    const QString i501 = QString(501, QLatin1Char('i'));
    const QString u2001 = QStringLiteral("https://") + QString(1993, QLatin1Char('u'));
    const QString n81 = QString(81, QChar(0x540D));
    QTest::newRow("title 121") << "title" << t121 << t121.left(120);
    // Exactly at the limit, so nothing is lost.
    QTest::newRow("title 120 stays") << "title" << t121.left(120) << t121.left(120);
    QTest::newRow("url 2001") << "url" << u2001 << u2001.left(2000);
    QTest::newRow("description 2001") << "description" << d2001 << d2001.left(2000);
    // The service stores a description with its outer blanks, although it trims titles and names.
    QTest::newRow("description untrimmed") << "description" << QStringLiteral("  说明  ") << QStringLiteral("  说明  ");
    QTest::newRow("icon 501") << "icon_path" << i501 << i501.left(500);
    QTest::newRow("category name 81") << "name" << n81 << n81.left(80);
    // An emoji across the limit is left out whole instead of being cut in half.
    const QString emojiAt120 = QString(119, QLatin1Char('t')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, so the text has 121 with the limit between the two halves.
    // Cutting at 120 would leave half a character, so 119 are kept.
    QTest::newRow("title, no half character") << "title" << emojiAt120 << emojiAt120.left(119);
}

void BookmarksTest::storedLengths()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // Category names live in another table and have their own add and rename calls, so they leave
    // the test early.
    if (field == QLatin1String("name")) {
        const qint64 id = category(value);
        QCOMPARE(column(QStringLiteral("SELECT name FROM url_bookmark_categories WHERE id=?"), id).toString(), stored);
        // The added blanks show that trimming comes before cutting. The other way round, a blank
        // would use up one of the 80 places and 79 characters would be left.
        QVERIFY(service_->renameCategory(id, QStringLiteral(" ") + value + QStringLiteral(" ")));
        QCOMPARE(column(QStringLiteral("SELECT name FROM url_bookmark_categories WHERE id=?"), id).toString(), stored);
        return;
    }
    Bookmark b;
    b.title = QStringLiteral("t");
    b.url = QStringLiteral("example.com");
    if (field == QLatin1String("title"))
        b.title = value;
    else if (field == QLatin1String("url"))
        b.url = value;
    else if (field == QLatin1String("description"))
        b.description = value;
    else
        b.iconPath = value;
    const qint64 id = service_->addBookmark(b);
    QVERIFY(id > 0);
    // The data row's field name doubles as the column name.
    const QString sql = QStringLiteral("SELECT %1 FROM url_bookmarks WHERE id=?").arg(field);
    QCOMPARE(column(sql, id).toString(), stored);
    // The edit path cuts the same way.
    b.id = id;
    // b still holds the uncut value, so this really goes through the limit again.
    QVERIFY(service_->updateBookmark(b));
    QCOMPARE(column(sql, id).toString(), stored);
}

void BookmarksTest::sortOrders()
{
    // In an empty book the first number handed out is 1.
    const qint64 first = bookmark(QStringLiteral("a"), std::nullopt);
    const qint64 fixed = bookmark(QStringLiteral("b"), category(QStringLiteral("c")), 5);
    // Negative counts as "not given", like 0. The largest number so far is 5, although it belongs
    // to a bookmark in a category, so this one gets 6.
    const qint64 next = bookmark(QStringLiteral("c"), std::nullopt, -3);
    const QString sql = QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=?");
    QCOMPARE(column(sql, first).toInt(), 1);
    QCOMPARE(column(sql, fixed).toInt(), 5);
    QCOMPARE(column(sql, next).toInt(), 6); // the maximum over every category, plus one

    const qint64 c1 = category(QStringLiteral("x"));
    const qint64 c2 = category(QStringLiteral("y"), c1);
    const QString csql = QStringLiteral("SELECT sort_order FROM url_bookmark_categories WHERE id=?");
    // Categories are numbered across levels too: the sub-category follows its parent instead of
    // starting again at 1.
    QCOMPARE(column(csql, c2).toInt(), column(csql, c1).toInt() + 1);
}

void BookmarksTest::setSortOrderRenumbers()
{
    const qint64 a = bookmark(QStringLiteral("a"), std::nullopt);
    const qint64 b = bookmark(QStringLiteral("b"), std::nullopt);
    const qint64 c = bookmark(QStringLiteral("c"), std::nullopt);
    // A marker no real time equals, so rows that were touched afterwards can be told from the
    // rest.
    exec(QStringLiteral("UPDATE url_bookmarks SET updated_at='old'"));

    // An empty list is a success that writes nothing, not even an update time.
    QVERIFY(service_->setSortOrder({}));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM url_bookmarks WHERE updated_at<>'old'")).toInt(), 0);

    QString error;
    // Numbers are handed out by position in the list: c gets 1 and a gets 2.
    QVERIFY(service_->setSortOrder({c, a}, &error));
    QVERIFY(error.isEmpty());
    // a and b now share the number 2. The tie goes to a, which was added first.
    QCOMPARE(titles(service_->listBookmarks({})), (QStringList{"c", "a", "b"}));
    const QString sql = QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=?");
    QCOMPARE(column(sql, c).toInt(), 1);
    QCOMPARE(column(sql, a).toInt(), 2);
    QCOMPARE(column(sql, b).toInt(), 2); // not in the list: keeps its number
    QVERIFY(column(QStringLiteral("SELECT updated_at FROM url_bookmarks WHERE id=?"), c).toString() != QLatin1String("old"));
    // A row outside the list keeps its update time along with its number.
    QCOMPARE(column(QStringLiteral("SELECT updated_at FROM url_bookmarks WHERE id=?"), b).toString(), QStringLiteral("old"));
}

void BookmarksTest::updateKeepsOrderAndCreation()
{
    const qint64 cat = category(QStringLiteral("工具"));
    const qint64 id = bookmark(QStringLiteral("a"), cat, 7);
    // A date well in the past makes the later update visible without waiting for the clock to move
    // on.
    exec(QStringLiteral("UPDATE url_bookmarks SET created_at='2020-01-01 00:00:00', updated_at='2020-01-01 00:00:00'"));

    Bookmark b;
    // Without an id there is no row to change, so the call reports failure.
    QVERIFY(!service_->updateBookmark(b)); // no id

    b.id = id;
    b.url = QStringLiteral(" ");
    QString error;
    // The same refusal as for a new bookmark, with the same text.
    QVERIFY(!service_->updateBookmark(b, &error));
    QCOMPARE(error, QStringLiteral("网址不能为空"));

    b.url = QStringLiteral("new.example.com");
    b.title = QStringLiteral("  ");
    // Must have no effect: an edit cannot move a bookmark, that is what setSortOrder() is for.
    b.sortOrder = 99;
    QVERIFY(service_->updateBookmark(b, &error));
    const QList<Bookmark> all = service_->listBookmarks({});
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().title, QStringLiteral("未命名网址"));
    QCOMPARE(all.first().url, QStringLiteral("https://new.example.com"));
    // An update writes the whole struct: b has no category, so the stored one is cleared. Callers
    // have to fill in the fields they mean to keep.
    QVERIFY(!all.first().categoryId); // written back as NULL
    QCOMPARE(all.first().sortOrder, 7);
    QCOMPARE(all.first().createdAt, QStringLiteral("2020-01-01 00:00:00"));
    // Comparing as text is enough, because this format sorts in order of time.
    QVERIFY(all.first().updatedAt > QStringLiteral("2020-01-01 00:00:00"));

    QVERIFY(service_->removeBookmark(id));
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 0);
}

void BookmarksTest::categoryNames()
{
    QString error;
    QCOMPARE(service_->addCategory(QStringLiteral("  "), std::nullopt, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("分类名不能为空"));
    // The refused name left no row.
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 0);

    const qint64 top = category(QStringLiteral(" 自媒体 "));
    // The same name twice under one parent is allowed, so a name does not identify a category; the
    // id does.
    const qint64 a = category(QStringLiteral("国内"), top);
    const qint64 b = category(QStringLiteral("国内"), top);
    QVERIFY(a != b);
    QCOMPARE(column(QStringLiteral("SELECT name FROM url_bookmark_categories WHERE id=?"), top).toString(), QStringLiteral("自媒体"));
    QCOMPARE(column(QStringLiteral("SELECT parent_id FROM url_bookmark_categories WHERE id=?"), a).toLongLong(), top);

    // Renaming accepts a blank name and stores it as empty, although adding one is refused.
    QVERIFY(service_->renameCategory(b, QStringLiteral("   ")));
    QCOMPARE(column(QStringLiteral("SELECT name FROM url_bookmark_categories WHERE id=?"), b).toString(), QString(""));
    // An unknown id counts as success: the update runs without error and changes no row.
    QVERIFY(service_->renameCategory(424242, QStringLiteral("无此分类")));
}

void BookmarksTest::treeAndDescendants()
{
    // Created in mixed order, so that the tree cannot come out right by following the ids.
    const qint64 a = category(QStringLiteral("A"));
    const qint64 b = category(QStringLiteral("B"));
    const qint64 a1 = category(QStringLiteral("A1"), a);
    const qint64 b1 = category(QStringLiteral("B1"), b);
    const qint64 a2 = category(QStringLiteral("A2"), a);
    const qint64 a11 = category(QStringLiteral("A11"), a1);
    // B comes before A once its sort order is lower; A2 before A1.
    exec(QStringLiteral("UPDATE url_bookmark_categories SET sort_order=0 WHERE id IN (%1,%2)").arg(b).arg(a2));
    // Rows no walk from the top reaches: a missing parent, a self-parent, a two-row cycle.
    exec(QStringLiteral("INSERT INTO url_bookmark_categories(id,name,parent_id) VALUES(100,'orphan',999),(101,'self',101),"
                        "(102,'c1',103),(103,'c2',102)"));

    QStringList tree;
    // Each entry pairs a category with its depth, where 0 is the top level.
    for (const auto& [c, depth] : service_->listCategoriesTree())
        tree << QStringLiteral("%1:%2").arg(c.name).arg(depth);
    // A parent is followed by its whole branch before the next sibling: B with B1, then A with A2,
    // then A1 with its child A11. The four unreachable rows do not appear.
    QCOMPARE(tree, (QStringList{"B:0", "B1:1", "A:0", "A2:1", "A1:1", "A11:2"}));

    // The category itself comes first, so the result can be used directly to find the bookmarks of
    // a branch.
    QCOMPARE(service_->descendantCategoryIds(a), (Ids{a, a2, a1, a11}));
    QCOMPARE(service_->descendantCategoryIds(a11), (Ids{a11}));
    // 102 leads to 103 and 103 back to 102. The walk has to remember where it has been, or it
    // would not end.
    QCOMPARE(service_->descendantCategoryIds(102), (Ids{102, 103}));
    QCOMPARE(service_->descendantCategoryIds(b), (Ids{b, b1}));

    const QList<BookmarkCategory> flat = service_->listCategories();
    // Six from the service and four by SQL. Unlike the tree, the flat list also holds rows without
    // a way to the top.
    QCOMPARE(flat.size(), 10);
    QCOMPARE(flat.first().name, QStringLiteral("B"));
    QVERIFY(!flat.first().parentId);
}

void BookmarksTest::removeCategoryKeepsBookmarks()
{
    const qint64 top = category(QStringLiteral("top"));
    const qint64 s1 = category(QStringLiteral("s1"), top);
    const qint64 s2 = category(QStringLiteral("s2"), top);
    const qint64 other = category(QStringLiteral("other"));
    // One bookmark at each place the removal reaches, and one outside it that has to stay as it
    // is.
    const qint64 inTop = bookmark(QStringLiteral("t"), top);
    const qint64 inS1 = bookmark(QStringLiteral("s1"), s1);
    const qint64 inS2 = bookmark(QStringLiteral("s2"), s2);
    const qint64 inOther = bookmark(QStringLiteral("o"), other);

    QString error;
    QVERIFY2(service_->removeCategory(top, &error), qPrintable(error));
    // top, s1 and s2 are gone; other is left.
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 1);
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 4);
    const QString sql = QStringLiteral("SELECT category_id FROM url_bookmarks WHERE id=?");
    // Set to NULL instead of keeping an id that no category has any more.
    for (qint64 id : {inTop, inS1, inS2})
        QVERIFY(column(sql, id).isNull());
    QCOMPARE(column(sql, inOther).toLongLong(), other);
}

void BookmarksTest::removeCategoryIsAllOrNothing()
{
    const qint64 top = category(QStringLiteral("top"));
    const qint64 sub = category(QStringLiteral("sub"), top);
    const qint64 inSub = bookmark(QStringLiteral("s"), sub);
    // Lets the sub-category go but blocks the parent, so whatever was done for the sub-category by
    // then has to be undone.
    exec(QStringLiteral("CREATE TRIGGER keep_top BEFORE DELETE ON url_bookmark_categories WHEN old.id=%1 "
                        "BEGIN SELECT RAISE(ABORT, 'kept'); END").arg(top));

    QString error;
    QVERIFY(!service_->removeCategory(top, &error));
    // The message given in the trigger must reach the caller.
    QVERIFY2(error.contains(QLatin1String("kept")), qPrintable(error));
    // The failed removal leaves the tree and the bookmark's category as they were.
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 2);
    // The bookmark points to sub again, so the change to its category was taken back together with
    // the deletions.
    QCOMPARE(column(QStringLiteral("SELECT category_id FROM url_bookmarks WHERE id=?"), inSub).toLongLong(), sub);
}

void BookmarksTest::filters_data()
{
    // 0 stands for all bookmarks, 1 for uncategorised ones and 2 for one category with its
    // descendants.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");

    // In the order of the sort numbers 1, 2, 3, 4, 4, 5, 9, which is not the order in which
    // filters() adds them.
    QTest::newRow("all") << 0 << "" << "" << QStringList{"s1", "t2", "o", "none", "zero", "lost", "s3"};
    // "lost" has a category id that does not exist, and that does not make it uncategorised.
    QTest::newRow("uncategorised: NULL and 0") << 1 << "" << "" << QStringList{"none", "zero"};
    // The sort number runs across the branch: s1 with 1, t2 with 2 and s3 with 9. It is not the
    // parent's bookmarks first and then the child's.
    QTest::newRow("top with its sub, interleaved") << 2 << "T" << "" << QStringList{"s1", "t2", "s3"};
    QTest::newRow("sub only") << 2 << "S" << "" << QStringList{"s1", "s3"};
    // "-" matches no name in filters(), so the filter has no category id and nothing is narrowed
    // down.
    QTest::newRow("kind 2 without category: all") << 2 << "-" << ""
                                                  << QStringList{"s1", "t2", "o", "none", "zero", "lost", "s3"};
    // A blank keyword is the same as none.
    QTest::newRow("blank keyword") << 1 << "" << "   " << QStringList{"none", "zero"};
    // The blanks are trimmed off and ZER finds "zero".
    QTest::newRow("keyword in title, any ASCII case") << 0 << "" << " ZER " << QStringList{"zero"};
    QTest::newRow("keyword in url") << 0 << "" << "other.example" << QStringList{"o"};
    // The word is in the description of t2 alone; its title and address do not contain it.
    QTest::newRow("keyword in description") << 2 << "T" << "发票" << QStringList{"t2"};
    // Both conditions must hold. "example" occurs in the addresses of other bookmarks too, but
    // these two are the ones in S.
    QTest::newRow("keyword and category") << 2 << "S" << "example" << QStringList{"s1", "s3"};
    // A percent sign matches a run of characters, as in SQL LIKE, so z%o finds "zero".
    QTest::newRow("wildcards act") << 0 << "" << "z%o" << QStringList{"zero"};
    QTest::newRow("underscore too") << 0 << "" << "n_ne" << QStringList{"none"};
    // The keyword is looked for as text and contained in no bookmark. If the quote ended the
    // string in the statement, the condition would match every row.
    QTest::newRow("quote is plain text") << 0 << "" << "' OR 1=1 --" << QStringList{};
}

void BookmarksTest::filters()
{
    QFETCH(int, kind);
    QFETCH(QString, category);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);

    // The local variable `category` hides the method, so the call needs `this`.
    const qint64 t = this->category(QStringLiteral("T"));
    const qint64 s = this->category(QStringLiteral("S"), t);
    const qint64 o = this->category(QStringLiteral("O"));
    bookmark(QStringLiteral("t2"), t, 2, QStringLiteral("t.example.com"), QStringLiteral("发票合并"));
    bookmark(QStringLiteral("s1"), s, 1);
    bookmark(QStringLiteral("s3"), s, 9);
    bookmark(QStringLiteral("o"), o, 3, QStringLiteral("other.example.com"));
    bookmark(QStringLiteral("none"), std::nullopt, 4);
    const qint64 zero = bookmark(QStringLiteral("zero"), std::nullopt, 4);
    const qint64 lost = bookmark(QStringLiteral("lost"), std::nullopt, 5);
    // 0 and 999 are set by SQL, because a plain bookmark without a category is stored as NULL.
    exec(QStringLiteral("UPDATE url_bookmarks SET category_id=0 WHERE id=%1").arg(zero));
    exec(QStringLiteral("UPDATE url_bookmarks SET category_id=999 WHERE id=%1").arg(lost));

    BookmarkFilter f;
    f.kind = kind;
    if (category == QLatin1String("T"))
        f.categoryId = t;
    else if (category == QLatin1String("S"))
        f.categoryId = s;
    f.keyword = keyword;
    QCOMPARE(titles(service_->listBookmarks(f)), expected);
}

void BookmarksTest::categoryPaths()
{
    const qint64 top = category(QStringLiteral("自媒体"));
    const qint64 sub = category(QStringLiteral("国内"), top);
    bookmark(QStringLiteral("top"), top, 1);
    bookmark(QStringLiteral("sub"), sub, 2);
    bookmark(QStringLiteral("none"), std::nullopt, 3);
    // Created under a real parent first and cut off afterwards by SQL, which leaves a parent id
    // that leads nowhere.
    const qint64 orphanSub = category(QStringLiteral("孤儿"), top);
    bookmark(QStringLiteral("orphan"), orphanSub, 4);
    const qint64 lost = bookmark(QStringLiteral("lost"), std::nullopt, 5);
    exec(QStringLiteral("UPDATE url_bookmark_categories SET parent_id=999 WHERE id=%1").arg(orphanSub));
    exec(QStringLiteral("UPDATE url_bookmarks SET category_id=999 WHERE id=%1").arg(lost));

    const QList<Bookmark> all = service_->listBookmarks({});
    QStringList paths;
    for (const Bookmark& b : all)
        paths << b.categoryPath;
    // Parent and child are joined with " / ". The cut-off category keeps the separator behind an
    // empty parent name, while a missing category gives an empty path.
    QCOMPARE(paths, (QStringList{"自媒体", "自媒体 / 国内", "", " / 孤儿", ""}));
    QCOMPARE(all.at(1).categoryId, std::optional<qint64>(sub));
    QVERIFY(!all.at(2).categoryId);
    // The unknown id is handed out as stored, so an empty path alone does not mean "no category".
    QCOMPARE(all.at(4).categoryId, std::optional<qint64>(999));
    // The orphaned sub-category is left out of the tree.
    for (const auto& entry : service_->listCategoriesTree())
        QVERIFY(entry.first.name != QStringLiteral("孤儿"));
}

void BookmarksTest::checkpointFailure()
{
    const qint64 a = bookmark(QStringLiteral("a"), std::nullopt);
    const qint64 b = bookmark(QStringLiteral("b"), std::nullopt);
    // A checkpoint cannot run inside an open write transaction: that makes it fail for real.
    QSqlDatabase db = db_->handle();
    // From here on the test owns a transaction on the connection the service uses as well.
    QVERIFY(db.transaction());
    // SQLite begins a transaction without a write lock and takes it at the first write; this
    // update makes it a write transaction.
    exec(QStringLiteral("UPDATE url_bookmarks SET description='x'"));

    Bookmark c;
    c.url = QStringLiteral("c.example.com");
    QVERIFY(service_->addBookmark(c) > 0); // without an error out-parameter: success
    QString error;
    QVERIFY(service_->addBookmark(c, &error) > 0); // the write stands, only the text is set
    // A text can therefore accompany a success: the returned id tells whether the row was written,
    // not the error string.
    QVERIFY(!error.isEmpty());

    error.clear();
    // The renumbering is a transaction of its own: inside the caller's it is refused whole.
    QVERIFY(!service_->setSortOrder({b, a}, &error));
    QVERIFY(!error.isEmpty());
    // The numbers from adding the bookmarks, 1 for a and 2 for b, are still there; the refused
    // call would have swapped them.
    QCOMPARE(column(QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=?"), b).toInt(), 2);
    QCOMPARE(column(QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=?"), a).toInt(), 1);
    // Ends the test's own transaction and discards what was written in it, before cleanup() closes
    // the book.
    QVERIFY(db.rollback());
}

void BookmarksTest::setSortOrderIsAllOrNothing()
{
    const qint64 a = bookmark(QStringLiteral("a"), std::nullopt);
    const qint64 b = bookmark(QStringLiteral("b"), std::nullopt);
    const qint64 c = bookmark(QStringLiteral("c"), std::nullopt);
    // Blocks an update of a alone. As a is last in the list below, c and b can be renumbered
    // before the failure.
    exec(QStringLiteral("CREATE TRIGGER hold_a BEFORE UPDATE ON url_bookmarks WHEN old.id=%1 "
                        "BEGIN SELECT RAISE(ABORT, 'held'); END").arg(a));

    QString error;
    QVERIFY(!service_->setSortOrder({c, b, a}, &error));
    QVERIFY2(error.contains(QLatin1String("held")), qPrintable(error));
    QCOMPARE(titles(service_->listBookmarks({})), (QStringList{"a", "b", "c"}));
    // c would have become 1; its old number 3 shows that the earlier steps were undone.
    QCOMPARE(column(QStringLiteral("SELECT sort_order FROM url_bookmarks WHERE id=?"), c).toInt(), 3);
}

void BookmarksTest::removeCategoryReportsAFailedDescendant_data()
{
    QTest::addColumn<QString>("trigger");
    // The removal has to take the bookmark out of the sub-category, and that update is what fails
    // here.
    QTest::newRow("bookmark of the sub-category held")
        << "CREATE TRIGGER hold BEFORE UPDATE ON url_bookmarks WHEN old.category_id=%1 "
           "BEGIN SELECT RAISE(ABORT, 'held'); END";
    // Here the bookmark can be released and the deletion of the sub-category fails.
    QTest::newRow("sub-category held")
        << "CREATE TRIGGER hold BEFORE DELETE ON url_bookmark_categories WHEN old.id=%1 "
           "BEGIN SELECT RAISE(ABORT, 'held'); END";
}

void BookmarksTest::removeCategoryReportsAFailedDescendant()
{
    QFETCH(QString, trigger);
    const qint64 top = category(QStringLiteral("top"));
    const qint64 sub = category(QStringLiteral("sub"), top);
    const qint64 inSub = bookmark(QStringLiteral("s"), sub);
    // The placeholder in the trigger gets the id of the sub-category, which exists only now.
    exec(trigger.arg(sub));

    QString error;
    QVERIFY(!service_->removeCategory(top, &error));
    // A failure below the removed category must come out of the call just like one at the category
    // itself.
    QVERIFY2(error.contains(QLatin1String("held")), qPrintable(error));
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 2);
    QCOMPARE(column(QStringLiteral("SELECT category_id FROM url_bookmarks WHERE id=?"), inSub).toLongLong(), sub);
}

void BookmarksTest::seedSetFailingHalfWayIsRolledBack()
{
    // 在线拼图 is the second link of the second set, so the category and one link can already be in
    // when the insert fails.
    exec(QStringLiteral("CREATE TRIGGER hold BEFORE INSERT ON url_bookmarks WHEN new.title='在线拼图' "
                        "BEGIN SELECT RAISE(ABORT, 'held'); END"));
    QString error;
    // The warning is expected, and Qt Test fails the test if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^built-in links not stored: .*held")));
    QVERIFY(!service_->ensureSeeds(&error));
    QVERIFY2(error.contains(QLatin1String("held")), qPrintable(error));
    // The first set stands; the failed one left no link, no category and no flag.
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM url_bookmark_categories WHERE name='实用工具'")).toInt(), 0);
    // Without the flag the set counts as not given, which is what allows another attempt.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key='url_bookmarks_tools_seed_v1'")).toInt(), 0);

    exec(QStringLiteral("DROP TRIGGER hold"));
    // The first set has its flag and is skipped, while the second is stored: 3 + 4 = 7 links.
    QVERIFY(service_->ensureSeeds());
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 7);
    // 自媒体, 国内, 国外 and 实用工具.
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 4);
}

void BookmarksTest::iconPath_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("withDataFolder");
    QTest::addColumn<QString>("expected"); // relative to the data folder; "" for none

    QTest::newRow("bare name in bookmark_icons") << "in-icons.png" << true << "bookmark_icons/in-icons.png";
    // Blanks around the stored name are ignored, and the folder itself is searched as well as
    // bookmark_icons.
    QTest::newRow("name in the data folder") << " in-data.png " << true << "in-data.png";
    // The file exists in both places, so this row settles which one is taken first.
    QTest::newRow("bookmark_icons wins") << "both.png" << true << "bookmark_icons/both.png";
    // A placeholder, since the path is known only at run time. An absolute path needs no data
    // folder.
    QTest::newRow("absolute path") << "<abs>" << false << "in-data.png";
    QTest::newRow("no file") << "missing.png" << true << "";
    // The name exists but is a folder, so a mere check for existence would not do.
    QTest::newRow("a folder is no icon") << "bookmark_icons" << true << "";
    QTest::newRow("blank") << "  " << true << "";
    // Without a data folder a relative name has nothing to start from, although the file does
    // exist.
    QTest::newRow("no data folder") << "in-icons.png" << false << "";
}

void BookmarksTest::iconPath()
{
    QFETCH(QString, stored);
    QFETCH(bool, withDataFolder);
    QFETCH(QString, expected);

    QTemporaryDir data;
    // The temporary folder starts empty, so writing the first file also has to bring
    // bookmark_icons into being.
    for (const char* f : {"bookmark_icons/in-icons.png", "in-data.png", "bookmark_icons/both.png", "both.png"})
        QVERIFY(writeWholeFile(data.filePath(QLatin1String(f)), "png"));
    if (stored == QLatin1String("<abs>"))
        stored = data.filePath(QStringLiteral("in-data.png"));
    // Called on the class: finding an icon needs no open book.
    const QString got = BookmarksService::iconPath(stored, withDataFolder ? data.path() : QString());
    // Other results are compared as canonical paths, because the temporary folder may be reached
    // through a symbolic link. A missing file would give an empty canonical path, so the empty
    // case is compared directly.
    if (expected.isEmpty())
        QCOMPARE(got, QString());
    else
        QCOMPARE(QFileInfo(got).canonicalFilePath(), QFileInfo(data.filePath(expected)).canonicalFilePath());
}

void BookmarksTest::seedsOncePerBook()
{
    service_->ensureSeeds();
    const QList<Bookmark> seeded = service_->listBookmarks({});
    // The first set's links come before the second's, in the order in which they are shown.
    QCOMPARE(titles(seeded), (QStringList{"视频号助手", "抖音创作者服务中心", "YouTube Studio", "发票合并", "在线拼图",
                                          "PDF 转换工具", "图片压缩到 200K"}));
    QStringList paths;
    QSet<QString> toolHosts;
    for (const Bookmark& b : seeded) {
        paths << b.categoryPath;
        QVERIFY2(b.url.startsWith(QLatin1String("https://")), qPrintable(b.url));
        if (b.categoryPath == QStringLiteral("实用工具"))
            toolHosts << QUrl(b.url).host();
    }
    QCOMPARE(paths, (QStringList{"自媒体 / 国内", "自媒体 / 国内", "自媒体 / 国外", "实用工具", "实用工具", "实用工具", "实用工具"}));
    // The four tools are on one host; the set collapses equal names, so one entry is left.
    QCOMPARE(toolHosts.size(), 1);
    QCOMPARE(seeded.first().description, QStringLiteral("微信官方视频号 PC 运营后台"));
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 4);
    // One flag for each set, which is why a failed set can be tried again without repeating the
    // other.
    QCOMPARE(scalar(QStringLiteral("SELECT value FROM app_settings WHERE key='url_bookmarks_zimeiti_seed_v1'")).toString(), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("SELECT value FROM app_settings WHERE key='url_bookmarks_tools_seed_v1'")).toString(), QStringLiteral("1"));

    // Deleted seeds do not come back, and a second run adds nothing.
    QVERIFY(service_->removeBookmark(*seeded.first().id));
    // Entry 3 is 发票合并, so this removes 实用工具. Its four links stay as uncategorised ones.
    QVERIFY(service_->removeCategory(*seeded.at(3).categoryId));
    service_->ensureSeeds();
    // 7 less the deleted link is 6, and 4 categories less the removed one are 3.
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 6);
    QCOMPARE(count(QStringLiteral("url_bookmark_categories")), 3);

    // A second book gets both sets of its own.
    const std::unique_ptr<Database> second = openBook(QStringLiteral("second-book"));
    QVERIFY(second);
    // A service has no book of its own; it works on the handle it is given.
    BookmarksService other(second->handle());
    other.ensureSeeds();
    QCOMPARE(other.listBookmarks({}).size(), 7);
    // count() reads the test's first book, which seeding the second must not have touched.
    QCOMPARE(count(QStringLiteral("url_bookmarks")), 6);
}

void BookmarksTest::seedSkipsLinksAlreadyStored()
{
    // Learn the seed addresses from a book of their own.
    const std::unique_ptr<Database> reference = openBook(QStringLiteral("reference-book"));
    QVERIFY(reference);
    // Taking the addresses from the service keeps this test valid when a built-in link changes.
    BookmarksService refService(reference->handle());
    refService.ensureSeeds();
    const QList<Bookmark> seeds = refService.listBookmarks({});
    // Makes sure the entry used below exists.
    QCOMPARE(seeds.size(), 7);

    // The user already keeps one of them, written differently, in a category of their own;
    // and a stray "自媒体" sub-category must not be taken for the top-level one.
    const qint64 mine = category(QStringLiteral("我的"));
    const qint64 notTop = category(QStringLiteral("自媒体"), mine);
    // Upper case and two added slashes still have to be recognised as the same link, so case and
    // closing slashes do not count in the comparison.
    bookmark(QStringLiteral("mine"), mine, 0, seeds.at(1).url.toUpper() + QStringLiteral("//"));
    // Has the name of a built-in category and is at the top level, so the seeding should use it.
    const qint64 topExisting = category(QStringLiteral("实用工具"));

    service_->ensureSeeds();
    const QList<Bookmark> all = service_->listBookmarks({});
    // The user's own link and the six built-in ones that were not yet there.
    QCOMPARE(all.size(), 7);
    // The user's bookmark keeps the title "mine", and no second one with the built-in title is
    // added.
    QVERIFY(!titles(all).contains(seeds.at(1).title));
    BookmarkFilter f;
    f.kind = BookmarkFilter::Category;
    f.categoryId = topExisting;
    QCOMPARE(service_->listBookmarks(f).size(), 4); // the existing category was reused
    f.categoryId = notTop;
    // Had the seeding matched by name alone, 国内 and 国外 could have ended up here, and their links
    // would be found through the branch.
    QCOMPARE(service_->listBookmarks(f).size(), 0);
}

// The .moc include that follows is needed because the test class with Q_OBJECT is defined in this
// .cpp.
TAVRIN_TEST_MAIN(BookmarksTest)
#include "tst_bookmarks.moc"
