#pragma once

#include <QString>

namespace tavrin {

// The text stored in place of a password (access password, book passwords): lower-case
// SHA-256 hex of the UTF-8 bytes, exactly as entered. Stored files rely on this form.
QString hashAccessPassword(const QString& password);

} // namespace tavrin
