#pragma once

#include <QLoggingCategory>

namespace tavrin {

// Failures of the shell's helpers that the program deliberately goes on without.
Q_DECLARE_LOGGING_CATEGORY(lcShell)

} // namespace tavrin
