#pragma once

#include "reports/StatsRecords.h"
#include "storage/DataService.h"

#include <QDate>

namespace tavrin {

// The statistics page's figures over an inclusive range of days. Only reads; a failed
// query leaves its figure at 0 or its list empty.
class StatsService : public DataService
{
public:
    using DataService::DataService;

    // The figures, the per-day rows (every day for ranges up to 62 days, else only the days
    // with activity; ascending) and at most 50 active customers (most follow-ups first, ties
    // by company name).
    StatsReport report(const QDate& from, const QDate& to) const;
    // The first day of "全部": the earliest order day, or an earlier customer creation day.
    QDate allTimeStart() const;

    // The note under the page title.
    static QString rangeNote(const QDate& from, const QDate& to, const StatsFigures& figures, const QString& unit);
};

// The report read on a read-only connection of the calling thread to the book file at
// `bookPath`, closed before it returns, so that it can run beside the book's own connection.
// False in `ok` when the file could not be opened.
StatsReport statsReportFromFile(const QString& bookPath, const QDate& from, const QDate& to, bool* ok);

// The per-day table as CSV (UTF-8 with BOM, LF line ends) through a safe save.
bool writeStatsCsv(const QString& path, const QList<QStringList>& rows, QString* error);

} // namespace tavrin
