#pragma once

#include "storage/DataService.h"
#include "storage/Followup.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavrin {

// Follow-up records and due visits of the open book. A customer is due when its latest
// follow-up (by follow-up time, then id) plans a visit on or before the given day.
class FollowupsService : public DataService
{
public:
    using DataService::DataService;

    QList<Followup> listForCustomer(qint64 customerId) const;
    QList<DueFollowup> listDue(const QString& day, int limit) const;
    int countDue(const QString& day) const;

    // Inserts or updates; on success no other follow-up of the customer keeps a next visit,
    // on failure nothing changed.
    bool save(Followup& followup, QString* error = nullptr);
    bool clearNextVisit(qint64 customerId, std::optional<qint64> keepFollowupId = std::nullopt,
                        QString* error = nullptr);

private:
    // The last due count, kept while the day and the book's rows stay as they were: the main
    // window asks for it on every minute tick. Shared by copies.
    struct DueCount;
    mutable std::shared_ptr<DueCount> dueCount_;
};

} // namespace tavrin
