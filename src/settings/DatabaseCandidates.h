#pragma once

#include "storage/LegacyData.h"

#include <QList>
#include <QString>

namespace tavrin {

// The customer databases the picker offers: the scan of this machine without the books of
// the data folder's "books_meta.json" (each opens only through the books dialog, with its
// password), except the open database itself.
QList<LegacyDbCandidate> pickerCandidates(const QString& currentPath, const QString& dataDir);

// The two-line row text of one candidate.
QString describeDatabaseCandidate(const LegacyDbCandidate& candidate, const QString& currentPath);

// Cleaned paths equal ignoring letter case; false when `currentPath` is empty.
bool isCurrentDatabase(const QString& candidatePath, const QString& currentPath);

} // namespace tavrin
