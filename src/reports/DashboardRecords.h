#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// One month of the trend chart, in yuan.
struct TrendPoint
{
    QString label;
    double deal = 0;
    double received = 0;
};

// One line of the dashboard's recent activity.
struct ActivityEntry
{
    QString when;
    QString title;
    QString detail;
};

// One order's commission in the current year, split as it is paid out.
struct CommissionRow
{
    QString orderDate;
    QString label;
    double preTax = 0;
    double postTax = 0;
    double settled = 0;
    double withheld = 0;
    QString paidText;
    qint64 orderId = 0;
    qint64 customerId = 0;
};

// One payment that arrived in the current year.
struct ReceivedRow
{
    QString receivedDate;
    QString label;
    double amount = 0;
    QString note;
    QString source;
    qint64 orderId = 0;
    qint64 customerId = 0;
};

// The figures of the hero banner and the five stat cards.
struct DashboardFigures
{
    int dueCount = 0;
    int overdueCount = 0;
    int dueTodayCount = 0;
    int newCustomersToday = 0;
    int customersTotal = 0;
    double monthDeal = 0;
    int monthOrderCount = 0;
    double yearDeal = 0;
    int unreceivedCount = 0;
    double unreceivedSum = 0;
    int warrantyDueCount = 0;
};

} // namespace tavrin
