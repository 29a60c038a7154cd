#pragma once

#include "reports/StatsRecords.h"
#include "storage/ConnectionStamp.h"

#include <QDate>

#include <optional>

namespace tavrin {

// The statistics of one range as last read, kept while the book is unchanged: a return to the
// page shows them again instead of counting every follow-up of the range anew.
class StatsReportCache
{
public:
    // The kept report when it was read at `stamp` for the same range; else null.
    const StatsReport* find(const std::optional<ConnectionStamp>& stamp, const QDate& from, const QDate& to) const;
    // Keeps `report` as read at `stamp`; without a stamp (a transaction open) nothing is kept.
    void store(const std::optional<ConnectionStamp>& stamp, const QDate& from, const QDate& to, StatsReport report);

private:
    std::optional<ConnectionStamp> stamp_;
    QDate from_;
    QDate to_;
    StatsReport report_;
};

} // namespace tavrin
