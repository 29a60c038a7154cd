#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// The six figures of a statistics range and the totals its note compares them with.
struct StatsFigures
{
    int newCustomers = 0;
    int followups = 0;
    int orderCount = 0;
    double dealTotal = 0;
    double received = 0;
    double unreceived = 0;
    int allOrderCount = 0;
    double allDealTotal = 0;
};

// One line of the per-day table.
struct StatsDayRow
{
    QString day;
    int newCustomers = 0;
    int followups = 0;
    double received = 0;
};

// A customer with follow-ups in the range.
struct ActiveCustomer
{
    QString companyName;
    QString status;
    int followups = 0;
};

// Everything the statistics page shows for one range.
struct StatsReport
{
    StatsFigures figures;
    QList<StatsDayRow> days;
    QList<ActiveCustomer> activeCustomers;
};

} // namespace tavrin
