/*
 * Holds one report under its stamp and both dates, and each store replaces the one before.
 */
#include "reports/StatsReportCache.h"

namespace tavrin {

// The pointer leads into the cache itself, so the next store changes what it shows.
const StatsReport* StatsReportCache::find(const std::optional<ConnectionStamp>& stamp, const QDate& from,
                                          const QDate& to) const
{
    if (!stamp || stamp_ != stamp || from_ != from || to_ != to)
        return nullptr;
    return &report_;
}

void StatsReportCache::store(const std::optional<ConnectionStamp>& stamp, const QDate& from, const QDate& to,
                             StatsReport report)
{
    stamp_ = stamp;
    from_ = from;
    to_ = to;
    report_ = stamp ? std::move(report) : StatsReport{};
}

} // namespace tavrin
