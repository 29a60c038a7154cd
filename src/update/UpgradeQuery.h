#pragma once

#include "update/UpgradeInfo.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tavrin {

// The three addresses that may announce an update, in the order they are asked.
QStringList upgradeEndpoints();

// One GET; the empty object when the answer is missing, an HTTP error or no JSON object.
QJsonObject fetchJsonObject(const QString& url, int timeoutMs, QString* error = nullptr);

// Reads one answer, plain or inside a {"code","msg","data"} envelope. out (may be null) is
// written only on success. An announced version that is no plain version text, or a
// download address that is not https, refuses the whole answer: both end up in folder
// names, a script and a download.
bool parseUpgradeInfo(const QJsonObject& json, UpgradeInfo* out, QString* error = nullptr);

// Asks all three addresses and merges their answers; the empty announcement on failure,
// with the reason in error ("不一致" in it when the answers contradict each other).
UpgradeInfo queryUpgradeInfo(QString* error = nullptr, int timeoutMs = 12000);

} // namespace tavrin
