/*
 * Defines the logging category that the storage code reports under.
 */
#include "storage/StorageLog.h"

namespace tavrin {

Q_LOGGING_CATEGORY(lcStorage, "tavrin.storage")

} // namespace tavrin
