#pragma once

#include "storage/Database.h"

#include <QTemporaryDir>
#include <memory>

namespace tavrin::test {

// A fresh book database with the full schema, in a temporary folder of its own.
class TempBook
{
public:
    TempBook();
    bool isOpen() const { return open_; }
    QSqlDatabase handle() const { return db_->handle(); }
    // Closes and opens the same file again, as a new start of the program would.
    bool reopen();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    bool open_ = false;
};

} // namespace tavrin::test
