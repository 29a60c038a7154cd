#pragma once

#include <QString>

#include <functional>

namespace tavrin {

// Bytes received so far and the total (0 or negative when the server gave no size).
using DownloadProgressFn = std::function<void(qint64 received, qint64 total)>;

inline constexpr char kFallbackPackageName[] = "Corvello-Portable-Setup-%1-linux.zip";

// The file name of the package: the last component of the address's decoded path. An
// empty name, "." or "..", a leading ".", a control character or a path separator gives
// the fallback name with the version.
QString upgradePackageFileName(const QString& url, const QString& version);

// That name inside downloadDir; empty when the result would not lie directly in it.
QString upgradePackageTargetPath(const QString& downloadDir, const QString& url, const QString& version);

// Downloads url into targetPath + ".part" and renames it to targetPath. Blocks the calling
// thread (a worker thread in the program) in an event loop of its own; timeoutMs limits
// the whole download. Returns targetPath, or "" with error set.
QString downloadUpgradePackage(const QString& url, const QString& targetPath, QString* error = nullptr,
                               const DownloadProgressFn& progress = {}, int timeoutMs = 600000);

// Lower-case hex SHA-256 of a file; "" when it cannot be read.
QString fileSha256(const QString& path);

} // namespace tavrin
