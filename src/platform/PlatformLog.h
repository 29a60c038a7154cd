#pragma once

#include <QLoggingCategory>

namespace tavrin {

// Failures of the platform layer that the program deliberately goes on without.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace tavrin
