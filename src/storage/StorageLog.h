#pragma once

#include <QLoggingCategory>

namespace tavrin {

// Traces of results the storage core ignores on purpose, so a swallowed failure can be found.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)

} // namespace tavrin
