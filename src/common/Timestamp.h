#pragma once

#include <QString>

namespace tavrin {

// The one text form of "now" used for every created_at / updated_at:
// local time, fixed width, so text order equals time order.
QString nowTimestampString();

} // namespace tavrin
