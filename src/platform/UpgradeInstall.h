#pragma once

#include <QString>

namespace tavrin {

// Installs a downloaded package (a ZIP holding "versions/v<version>/tavrin" and the files
// beside it) into the portable installation at root:
//  - with expectedSha256 given, the package's SHA-256 must equal it ("升级包校验失败");
//    with none, the caller has asked the user to install an unverified package;
//  - every member must be a plain file or folder with a relative name below
//    "versions/v<version>/", without ".." parts; symbolic links and devices are refused;
//  - it is unpacked into a staging folder inside "_updates", moved to
//    "versions/v<version>" and named in "当前版本.txt".
// A refused package changes nothing outside "_updates". Returns the new executable's path,
// or "" with error set.
QString installUpgradePackage(const QString& packagePath, const QString& root, const QString& version,
                              const QString& expectedSha256, QString* error = nullptr);

// A member name that stays inside the folder it is unpacked into.
bool isSafeZipMemberName(const QString& name);

} // namespace tavrin
