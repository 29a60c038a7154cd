/*
 * Keeps the list of books in one JSON file in the data folder and works out where each book's
 * files lie. Nothing is cached: every change loads the list, alters the copy in memory and writes
 * the whole list back. Reading forgives missing or odd entries and loadBooks repairs what is left,
 * so the functions that change a book start from at least one book and an existing active id.
 * Changes must run one after another, because a save replaces whatever was written since its load.
 */
#include "storage/BooksStore.h"

#include "common/ErrorText.h"
#include "common/PasswordDigest.h"
#include "common/Timestamp.h"
#include "storage/AppPaths.h"
#include "storage/StorageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace tavrin {

namespace {

const QString kMainId = QStringLiteral("main");

// An id of "ab12" gives "books/ab12/corvello.sqlite3"; a folder for each further book keeps its
// attachments apart from the others.
QString defaultDbPath(const QString& id)
{
    return id == kMainId ? databaseFileName() : QStringLiteral("books/%1/%2").arg(id, databaseFileName());
}

QString stringField(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// readBooksMeta, and whether a file was there that could not be read as a books list.
BooksConfig readBooksFile(const QString& dataDir, bool* damaged)
{
    *damaged = false;
    BooksConfig config;
    config.activeId = kMainId;
    QFile file(booksMetaPath(dataDir));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *damaged = true;
        } else {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !doc.isObject())
                *damaged = true;
            // After a failed parse this is an empty object, so the lines below find no books; the
            // flag is what tells a damaged file from an empty list.
            const QJsonObject root = doc.object();
            config.activeId = stringField(root, "active_id").trimmed();
            const QJsonArray books = root.value(QLatin1String("books")).toArray();
            for (const QJsonValue& value : books) {
                if (!value.isObject())
                    continue;
                BookInfo book = bookFromJson(value.toObject());
                // The id is the one field here without a substitute: a missing name becomes the
                // id, and a missing path the default one.
                if (book.id.isEmpty())
                    continue;
                if (book.name.isEmpty())
                    book.name = book.id;
                if (book.dbPath.isEmpty())
                    book.dbPath = defaultDbPath(book.id);
                config.books.append(book);
            }
        }
    }
    // Only an empty active id is filled in here. One that names no listed book is left for
    // loadBooks.
    if (config.activeId.isEmpty() && !config.books.isEmpty())
        config.activeId = config.books.first().id;
    return config;
}

// Keeps an unreadable books file beside the folder, so further books can be listed again
// by hand. False when it could not be kept; the file must then not be replaced.
bool keepBrokenCopy(const QString& dataDir)
{
    const QString path = booksMetaPath(dataDir);
    const QString copy = QStringLiteral("%1.broken-%2").arg(path, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (QFileInfo::exists(copy))
        return true; // kept already within this second
    return QFile::copy(path, copy);
}

// exceptId lets a book keep its own name or change its case, such as "Shop" to "SHOP". createBook
// passes an empty id, which no loaded book has.
bool nameTaken(const BooksConfig& config, const QString& name, const QString& exceptId)
{
    for (const BookInfo& b : config.books) {
        if (b.id != exceptId && b.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool BookInfo::checkPassword(const QString& text) const
{
    return passwordHash.isEmpty() || hashAccessPassword(text) == passwordHash;
}

// The pointer leads into the books list, so it must not be kept past a change of that list. With a
// repeated id the first entry is found.
const BookInfo* BooksConfig::findBook(const QString& id) const
{
    for (const BookInfo& b : books) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

BookInfo* BooksConfig::findBook(const QString& id)
{
    return const_cast<BookInfo*>(std::as_const(*this).findBook(id));
}

BookInfo bookFromJson(const QJsonObject& object)
{
    BookInfo b;
    b.id = stringField(object, "id").trimmed();
    b.name = stringField(object, "name").trimmed();
    b.passwordHash = stringField(object, "password_hash");
    b.dbPath = stringField(object, "db_path").trimmed();
    b.createdAt = stringField(object, "created_at");
    return b;
}

// The keys must match those in bookFromJson. A save builds each entry from these five fields, so
// other keys in the file do not survive it.
QJsonObject bookInfoToJson(const BookInfo& book)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), book.id);
    o.insert(QStringLiteral("name"), book.name);
    o.insert(QStringLiteral("password_hash"), book.passwordHash);
    o.insert(QStringLiteral("db_path"), book.dbPath);
    o.insert(QStringLiteral("created_at"), book.createdAt);
    return o;
}

QString booksMetaPath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("books_meta.json"));
}

BooksConfig readBooksMeta(const QString& dataDir)
{
    bool damaged = false;
    return readBooksFile(dataDir, &damaged);
}

BooksConfig loadBooks(const QString& dataDir)
{
    bool damaged = false;
    BooksConfig config = readBooksFile(dataDir, &damaged);
    if (config.books.isEmpty()) {
        BookInfo main;
        main.id = kMainId;
        main.name = QStringLiteral("公司帐套");
        main.dbPath = databaseFileName();
        main.createdAt = nowTimestampString();
        config.books.append(main);
        config.activeId = kMainId;
        // When the broken file could not be copied, nothing is written: the new main book exists
        // only in memory, and the next load tries again.
        if (!damaged || keepBrokenCopy(dataDir))
            saveBooksMeta(dataDir, config);
    } else if (!config.findBook(config.activeId)) {
        // The list was read, but its active id matches no book: with books a and b and active id
        // c, a becomes active.
        config.activeId = config.books.first().id;
        saveBooksMeta(dataDir, config);
    }
    return config;
}

bool saveBooksMeta(const QString& dataDir, const BooksConfig& config, QString* error)
{
    QDir().mkpath(dataDir);
    QJsonArray books;
    for (const BookInfo& b : config.books)
        books.append(bookInfoToJson(b));
    QJsonObject root;
    root.insert(QStringLiteral("active_id"), config.activeId);
    root.insert(QStringLiteral("books"), books);

    bool opened = false;
    if (!writeJsonFileAtomically(booksMetaPath(dataDir), root, &opened)) {
        setErrorText(error, opened ? QStringLiteral("无法保存帐套配置") : QStringLiteral("无法写入帐套配置"));
        return false;
    }
    return true;
}

QString bookDatabasePath(const QString& dataDir, const BookInfo& book)
{
    if (QDir::isAbsolutePath(book.dbPath))
        return QDir::cleanPath(book.dbPath);
    return QDir::cleanPath(QDir(dataDir).absoluteFilePath(book.dbPath));
}

QString bookAttachmentsDir(const QString& dataDir, const BookInfo& book)
{
    // The main book's attachments stay in the data folder even if its database lies elsewhere; a
    // further book's sit beside its database.
    if (book.id == kMainId)
        return QDir(dataDir).filePath(QStringLiteral("attachments"));
    return QFileInfo(bookDatabasePath(dataDir, book)).dir().filePath(QStringLiteral("attachments"));
}

std::optional<BookInfo> createBook(const QString& dataDir, const QString& name, const QString& password, QString* error)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        setErrorText(error, QStringLiteral("帐套名称不能为空"));
        return std::nullopt;
    }
    BooksConfig config = loadBooks(dataDir);
    if (nameTaken(config, trimmed, QString())) {
        setErrorText(error, QStringLiteral("已存在同名帐套"));
        return std::nullopt;
    }
    BookInfo book;
    // A random id, not the name, forms the folder, so a rename moves no files and a name may hold
    // characters that a path could not.
    book.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    book.name = trimmed;
    book.createdAt = nowTimestampString();
    book.dbPath = defaultDbPath(book.id);
    if (!password.isEmpty())
        book.passwordHash = hashAccessPassword(password);

    const QString dbFile = bookDatabasePath(dataDir, book);
    QDir().mkpath(QFileInfo(dbFile).absolutePath());
    QDir().mkpath(bookAttachmentsDir(dataDir, book));
    // A zero-length file is an empty database to SQLite. A file already there is left as it is.
    if (!QFileInfo::exists(dbFile)) {
        QFile f(dbFile);
        if (!f.open(QIODevice::WriteOnly)) {
            setErrorText(error, QStringLiteral("无法创建帐套数据库文件"));
            return std::nullopt;
        }
        f.close();
    }
    // Listed last, so that a book whose file could not be created never gets an entry.
    config.books.append(book);
    if (!saveBooksMeta(dataDir, config, error))
        return std::nullopt;
    return book;
}

bool renameBook(const QString& dataDir, const QString& id, const QString& newName, QString* error)
{
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty()) {
        setErrorText(error, QStringLiteral("帐套名称不能为空"));
        return false;
    }
    BooksConfig config = loadBooks(dataDir);
    // Points into config, so the name set through it is part of what is saved. The id and the
    // paths do not change.
    BookInfo* book = config.findBook(id);
    if (!book) {
        setErrorText(error, QStringLiteral("帐套不存在"));
        return false;
    }
    if (nameTaken(config, trimmed, id)) {
        setErrorText(error, QStringLiteral("已存在同名帐套"));
        return false;
    }
    book->name = trimmed;
    return saveBooksMeta(dataDir, config, error);
}

bool setActiveBook(const QString& dataDir, const QString& id, QString* error)
{
    BooksConfig config = loadBooks(dataDir);
    if (!config.findBook(id)) {
        setErrorText(error, QStringLiteral("帐套不存在"));
        return false;
    }
    // Only the stored choice changes; paths already resolved stay as they are until
    // resolveAppPaths runs again.
    config.activeId = id;
    return saveBooksMeta(dataDir, config, error);
}

bool setBookPassword(const QString& dataDir, const QString& id, const QString& password, QString* error)
{
    BooksConfig config = loadBooks(dataDir);
    BookInfo* book = config.findBook(id);
    if (!book) {
        setErrorText(error, QStringLiteral("帐套不存在"));
        return false;
    }
    // An empty password removes the stored hash, and checkPassword then accepts any text.
    book->passwordHash = password.isEmpty() ? QString() : hashAccessPassword(password);
    return saveBooksMeta(dataDir, config, error);
}

} // namespace tavrin
