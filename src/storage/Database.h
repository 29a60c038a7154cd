#pragma once

#include "storage/AppPaths.h"

#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// Owns the one named SQLite connection of the open book. The connection lives in Qt's
// registry under a name of its own, so two books opened in one run never collide.
class Database
{
public:
    explicit Database(const AppPaths& paths);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(QString* error);
    QSqlDatabase handle() const;
    void close();

    const AppPaths& paths() const { return paths_; }
    QString connectionName() const { return connectionName_; }

private:
    AppPaths paths_;
    QString connectionName_;
};

} // namespace tavrin
