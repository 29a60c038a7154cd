#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// The code this machine is known by at the maker's web service (the upload's "deviceId",
// the AI client, the user centre): the SHA-256 hex of the machine id when the system has
// one, else a UUID made once and kept in the per-user folder. The same on every call.
QString deviceCode();

// The rule behind deviceCode(), with its inputs given: machineId may be empty; the fallback
// UUID lives in the file "device_id" in storeDir. Empty only when no UUID can be kept.
QString deviceCodeFrom(const QByteArray& machineId, const QString& storeDir);

} // namespace tavrin
