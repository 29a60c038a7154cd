/*
 * Defines the logging category that the follow-up helpers write their warnings to.
 */
#include "followups/FollowupsLog.h"

namespace tavrin {

Q_LOGGING_CATEGORY(lcFollowups, "tavrin.followups")

} // namespace tavrin
