#include "storage/FollowupsService.h"

namespace tavrin {

QList<Followup> FollowupsService::listForCustomer(qint64) const { return {}; }
QList<DueFollowup> FollowupsService::listDue(const QString&, int) const { return {}; }
int FollowupsService::countDue(const QString&) const { return 0; }
bool FollowupsService::save(Followup&, QString*) { return false; }
void FollowupsService::clearNextVisit(qint64, std::optional<qint64>) {}

} // namespace tavrin
