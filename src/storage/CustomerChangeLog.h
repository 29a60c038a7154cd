#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

#include <optional>

namespace tavrin {

// Counts the rows changed through one connection, in all and in the customers table, through
// SQLite's update hook. With the connection's own change count it tells a write that left the
// customers alone (a follow-up saved, a setting stored) from one that may have touched them.
// Rows SQLite changes without calling the hook (a DELETE of a whole table, a failed
// statement's rows) make the counts disagree with the change count, which reads as "may have".
class CustomerChangeLog
{
public:
    struct Counts
    {
        quint64 rows = 0;
        quint64 customerRows = 0;
    };

    // The counts of the connection; nullopt when it cannot be watched (not open, or Qt's own
    // notifications use the hook). *started is true when the watch begins with this call:
    // changes before it were not counted.
    static std::optional<Counts> read(const QSqlDatabase& db, bool* started);
};

} // namespace tavrin
