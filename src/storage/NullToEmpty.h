#pragma once

#include <QString>

namespace tavrin {

// Text columns are NOT NULL: a null QString must reach SQLite as '' rather than NULL.
inline QString nullToEmpty(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace tavrin
