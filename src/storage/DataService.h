#pragma once

#include <QSqlDatabase>

namespace tavrin {

// The shared shape of the book's data services: a value holding its own copy of the
// open book's connection handle. Nothing happens at construction.
class DataService
{
public:
    explicit DataService(QSqlDatabase db) : db_(std::move(db)) {}

    QSqlDatabase handle() const { return db_; }

protected:
    QSqlDatabase db_;
};

} // namespace tavrin
