#pragma once

#include "storage/SettingsService.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tavrin::test {

// A fresh book database with the full schema in its own temporary folder, on a connection
// of its own name. Check ok() after construction; the connection is removed on destruction.
class TemporaryBook
{
public:
    explicit TemporaryBook(const QString& connectionName);
    ~TemporaryBook();
    TemporaryBook(const TemporaryBook&) = delete;
    TemporaryBook& operator=(const TemporaryBook&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QSqlDatabase db() const { return db_; }
    SettingsService& settings() { return *settings_; }

private:
    QTemporaryDir dir_;
    QString connectionName_;
    QSqlDatabase db_;
    std::unique_ptr<SettingsService> settings_;
    QString error_;
};

} // namespace tavrin::test
