#pragma once

#include <QString>

namespace tavrin {

// Base address of the maker's web service: TAVRIN_SERVICE_URL when set, else the
// build-time default. Empty when neither is set; no trailing slash.
QString serviceBaseUrl();

// Host of the service address, used as the organisation domain; empty without an address.
QString serviceDomain();

// The base address followed by pathAndQuery ("/?r=/db-sync/upload"). Without a base
// address: empty, and error gets serviceUrlMissingText(), so no request is ever started
// on a half address.
QString serviceUrl(const QString& pathAndQuery, QString* error = nullptr);
QString serviceUrlMissingText();

// The product identifier the service knows this program by (build setting, default "ZQWTX").
QString serviceSoftwareId();

} // namespace tavrin
