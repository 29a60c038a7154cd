#pragma once

#include <QString>

namespace tavrin {

// Errors travel back through an optional out-parameter; writes it only when the caller asked.
inline void setErrorText(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace tavrin
