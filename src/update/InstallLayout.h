#pragma once

#include <QString>

#include <optional>

namespace tavrin {

// The portable installation: "versions/v<version>/tavrin" per installed version,
// "当前版本.txt" naming the current one, "_updates" for packages, staging and scripts.
inline constexpr char kProgramExecutableName[] = "tavrin";
inline constexpr char kOlderProgramExecutableName[] = "Pellorin";
inline constexpr char kCurrentVersionFileName[] = "当前版本.txt";

// The install root of the running program (explicit: use that folder instead); empty
// when the program does not run from a portable installation, e.g. inside a build folder.
std::optional<QString> portableInstallRoot(const QString& explicitRoot = QString());

// "_updates" in root (root empty: the portable install root), created; falls back to
// "TavrinCRM_Updates" in the system's temporary folder.
QString upgradeDownloadDir(const QString& root = QString());

// The version folder named by the first non-empty line of "当前版本.txt", or "".
QString readCurrentVersionFile(const QString& root);
// Writes "当前版本.txt" through a temporary file and a rename.
bool writeCurrentVersionFile(const QString& root, const QString& versionFolder, QString* error = nullptr);

// "v" + the version without one leading "v"; "" for anything that is not a plain version
// text (it becomes a folder name and a script argument).
QString versionFolderName(const QString& version);

} // namespace tavrin
