#pragma once

#include <QString>

namespace tavrin {

// One update announcement of the maker's service. All texts empty, force false and
// enabled true is the empty announcement that a failed query gives.
struct UpgradeInfo
{
    QString softwareId;
    QString version; // without a leading "v"; only a plain version text (see parseUpgradeInfo)
    QString changelog;
    QString downloadUrl; // https, or loopback
    QString title;
    QString publishedAt;
    QString updatedAt;
    bool force = false;
    bool enabled = true;
    QString sha256; // lower-case hex of the package when the service names it, else empty

    // An installable version newer than current.
    bool isNewerThan(const QString& current) const;
};

} // namespace tavrin
