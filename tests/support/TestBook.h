#pragma once

#include "storage/AppPaths.h"
#include "storage/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace tavrin::test {

// A fresh book (one SQLite file with the full schema) in its own temporary folder,
// opened the way the program opens it.
class TestBook
{
public:
    TestBook();

    bool isOpen() const { return open_; }
    QSqlDatabase db() const { return database_->handle(); }
    // Closes and opens the same file again, as a new start of the program would.
    bool reopen();
    QString folder() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.filePath(relative); }

    // Runs one statement with positional values; a failure is logged and returned.
    bool exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;

private:
    QTemporaryDir dir_;
    AppPaths paths_;
    std::unique_ptr<Database> database_;
    bool open_ = false;
};

} // namespace tavrin::test
