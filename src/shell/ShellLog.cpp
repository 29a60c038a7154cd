/*
 * Defines the logging category once; the header only declares it.
 */
#include "shell/ShellLog.h"

namespace tavrin {

Q_LOGGING_CATEGORY(lcShell, "tavrin.shell")

} // namespace tavrin
