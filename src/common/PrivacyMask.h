#pragma once

#include <QString>

namespace tavrin::PrivacyMask {

// Display-only masks for views shown before the access password is given; stored data
// is never masked. All work on the trimmed text and count UTF-16 code units.
QString maskName(const QString& text);
QString maskEmail(const QString& text);
QString maskText(const QString& text);
QString maskPhone(const QString& text);

} // namespace tavrin::PrivacyMask
