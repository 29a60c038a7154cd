#pragma once

#include <QLoggingCategory>

namespace tavrin {

// Failures of the follow-up helpers that the program deliberately goes on without.
Q_DECLARE_LOGGING_CATEGORY(lcFollowups)

} // namespace tavrin
