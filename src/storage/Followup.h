#pragma once

#include <QString>

#include <optional>

namespace tavrin {

// One row of followups. nextVisitTime starts with the planned day "yyyy-MM-dd", or is blank.
struct Followup
{
    std::optional<qint64> id;
    qint64 customerId = 0;
    QString content;
    QString followupTime;
    QString nextVisitTime;
    QString method;
    QString createdAt;
    QString updatedAt;
};

// A due customer's latest follow-up with the customer's own texts.
// The due list does not read createdAt and updatedAt: they stay empty.
struct DueFollowup : Followup
{
    QString companyName;
    QString contactName;
    QString phone;
};

} // namespace tavrin
