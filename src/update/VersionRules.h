#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// "v1.2.3" -> [1, 2, 3]; "1..3" -> [1, 0, 3]; "1.2-beta3" -> [1, 23]; "" -> [0].
QList<int> parseVersionNumbers(const QString& text);

// 1 when a is newer, -1 when b is newer, 0 when equal (missing parts count as 0).
int compareVersions(const QString& a, const QString& b);

// The version-folder form: "1.2.0" -> "v1.2.0"; "V1.2" and "beta" stay as they are.
QString normalizeVersion(const QString& text);

// "1023 B", "1.5 KB", "1.0 MB", ... up to "GB"; "—" for a negative count.
QString formatByteSize(qint64 bytes);

} // namespace tavrin
