#pragma once

#include <QString>

namespace tavrin {

// Base address of the maker's web service: TAVRIN_SERVICE_URL when set, else the
// build-time default. Empty when neither is set; no trailing slash.
QString serviceBaseUrl();

// Host of the service address, used as the organisation domain; empty without an address.
QString serviceDomain();

} // namespace tavrin
