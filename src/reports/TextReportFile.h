#pragma once

#include <QString>

namespace tavrin {

// A report text as a file: UTF-8 with a byte-order mark, the text unchanged, written whole or
// not at all. The error is the file's own text.
bool writeTextReport(const QString& path, const QString& text, QString* error);

} // namespace tavrin
