#pragma once

#include "reports/DashboardRecords.h"
#include "storage/ConnectionStamp.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace tavrin {

// The year's received payments as last read, kept while the book is unchanged: a return to the
// dashboard shows them again instead of reading every order of the book anew. Any row changed
// through the connection, a commit of another one or another year reads them again; nothing
// is kept while a transaction is open.
class ReceivedRowsCache
{
public:
    QList<ReceivedRow> rows(const QSqlDatabase& db, int year);

private:
    std::optional<ConnectionStamp> stamp_;
    int year_ = 0;
    QList<ReceivedRow> rows_;
};

} // namespace tavrin
