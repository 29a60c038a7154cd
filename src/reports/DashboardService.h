#pragma once

#include "reports/DashboardRecords.h"
#include "storage/DataService.h"

#include <QDate>

namespace tavrin {

// What the dashboard shows, read from the open book. Only reads; a failed query leaves its
// figure at 0 or its list empty.
class DashboardService : public DataService
{
public:
    using DataService::DataService;

    DashboardFigures figures(const QDate& today) const;
    // Payments that arrived in the year, whatever the order's own year; newest first. ok, when
    // given, tells whether the book could be read (the list is empty when not).
    QList<ReceivedRow> receivedRows(int year, bool* ok = nullptr) const;
    // Orders of the year with commission; newest order first.
    QList<CommissionRow> commissionRows(int year) const;
    // The six newest of the five newest follow-ups and three newest orders.
    QList<ActivityEntry> recentActivity() const;
    // The six months up to the current one, oldest first.
    QList<TrendPoint> trend(const QDate& today) const;

    // "公司" or "公司 · 合同号".
    static QString customerLabel(const QString& company, const QString& contractNo);
};

} // namespace tavrin
