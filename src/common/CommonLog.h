#pragma once

#include <QLoggingCategory>

namespace tavrin {

// Failures of the shared helpers that the caller deliberately goes on without.
Q_DECLARE_LOGGING_CATEGORY(lcCommon)

} // namespace tavrin
