#pragma once

#include <QString>

namespace tavrin {

// A compute-credit amount as the user reads it: at most four decimals, no trailing zeros,
// never negative, and a tiny positive amount never shown as 0.
QString formatPower(double amount);

} // namespace tavrin
