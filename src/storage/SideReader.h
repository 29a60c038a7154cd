#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace tavrin {

// A read-only connection of its own to the file behind an open book, so that a long read can
// run on another thread beside the book's connection. Invalid for a book that is no file and
// while a transaction is open on the book's connection: another connection sees only what is
// committed. One thread at a time; closed with the object.
class SideReader
{
public:
    explicit SideReader(const QSqlDatabase& db);
    ~SideReader();
    SideReader(const SideReader&) = delete;
    SideReader& operator=(const SideReader&) = delete;

    bool isValid() const { return handle_ != nullptr; }
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};

} // namespace tavrin
