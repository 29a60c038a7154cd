#pragma once

#include "reports/DailyReportOptions.h"
#include "storage/DataService.h"

#include <QDate>
#include <QList>
#include <QPair>

namespace tavrin {

// The daily, weekly, monthly and yearly report texts and the report search's candidate
// days, from the open book. Only reads; a failed query contributes no lines.
class DailyReportService : public DataService
{
public:
    using DataService::DataService;

    // The normal report follows the options' switches; the full one (for the search) adds
    // everything and the day's orders, and shortens nothing.
    QString dailyReport(const QDate& date, bool full, const DailyReportOptions& options) const;
    // today decides the month figure.
    QString periodReport(const QString& title, const QDate& first, const QDate& last, const QDate& today,
                         const DailyReportOptions& options) const;

    QStringList workLines(const QDate& date, bool full, const DailyReportOptions& options) const;
    QStringList orderLines(const QDate& date, const DailyReportOptions& options) const;
    QStringList plannedVisitLines(const QDate& date, bool full, const DailyReportOptions& options) const;
    QStringList periodWorkLines(const QDate& first, const QDate& last, const DailyReportOptions& options) const;
    QStringList periodPlanLines(const QDate& first, const QDate& last, const DailyReportOptions& options) const;

    // Days whose full report may hold the keyword, newest first. customText is the page's
    // custom entries: holding the keyword, they make today a candidate.
    QList<QDate> searchDates(const QString& keyword, const QString& customText, const QDate& today) const;

    double monthDealTotal(const QDate& date) const;
    double totalDealAmount() const;

    static QString customerLabel(const QString& company, const QString& contact, const QString& region,
                                 const QString& industry, bool full, const DailyReportOptions& options);
    static QPair<QDate, QDate> weekRange(const QDate& today);
    static QPair<QDate, QDate> monthRange(const QDate& today);
    static QPair<QDate, QDate> yearRange(const QDate& today);
    // The period of the same length that follows [first, last].
    static QPair<QDate, QDate> followingPeriod(const QDate& first, const QDate& last);

private:
    QString figuresLine(const QDate& monthOf, const DailyReportOptions& options) const;
};

} // namespace tavrin
