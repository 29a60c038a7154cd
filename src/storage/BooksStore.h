#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

// One book (帐套): its own database file and attachments folder.
struct BookInfo
{
    QString id;
    QString name;
    QString passwordHash; // empty, or hashAccessPassword of the password
    QString dbPath; // relative to the data folder, or absolute
    QString createdAt;

    // True when the book has no password or `text` is its password.
    bool checkPassword(const QString& text) const;
};

// The content of "books_meta.json".
struct BooksConfig
{
    QString activeId;
    QList<BookInfo> books;

    const BookInfo* findBook(const QString& id) const;
    BookInfo* findBook(const QString& id);
};

BookInfo bookFromJson(const QJsonObject& object);
QJsonObject bookInfoToJson(const BookInfo& book);

QString booksMetaPath(const QString& dataDir);
// As stored, not repaired.
BooksConfig readBooksMeta(const QString& dataDir);
// Repaired and saved when needed: at least the main book, and an active id that exists.
BooksConfig loadBooks(const QString& dataDir);
// Replaces the file atomically: on any failure the old file stays as it was.
bool saveBooksMeta(const QString& dataDir, const BooksConfig& config, QString* error = nullptr);

QString bookDatabasePath(const QString& dataDir, const BookInfo& book);
QString bookAttachmentsDir(const QString& dataDir, const BookInfo& book);

std::optional<BookInfo> createBook(const QString& dataDir, const QString& name, const QString& password, QString* error = nullptr);
bool renameBook(const QString& dataDir, const QString& id, const QString& newName, QString* error = nullptr);
bool setActiveBook(const QString& dataDir, const QString& id, QString* error = nullptr);
bool setBookPassword(const QString& dataDir, const QString& id, const QString& password, QString* error = nullptr);

} // namespace tavrin
