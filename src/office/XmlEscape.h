#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tavrin {

// Escapes text for XML element content and attribute values: "&", "<", ">" and the double
// quote become entities; the apostrophe and line breaks stay. Characters that XML 1.0 does
// not allow at all (controls other than tab and line breaks, U+FFFE, U+FFFF, unpaired
// surrogates) are dropped, so that imported data with them still gives a file that opens.
QString xmlEscape(QStringView text);

// The same, appended to a UTF-8 buffer: the writers build their parts this way.
void appendXmlEscapedUtf8(QByteArray& out, QStringView text);
// The same for text that is UTF-8 already (as SQLite gives it), without a turn through
// UTF-16; bytes that are not valid UTF-8 are read as QString::fromUtf8 reads them.
void appendXmlEscapedUtf8(QByteArray& out, QByteArrayView utf8);

} // namespace tavrin
