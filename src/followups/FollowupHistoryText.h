#pragma once

#include "storage/Followup.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

// The earlier follow-ups of a customer as the editor shows them (and tells the AI assistant):
// newest first, one block each, the one being edited left out.
QString followupHistoryText(const QList<Followup>& newestFirst, std::optional<qint64> leaveOutId);

} // namespace tavrin
