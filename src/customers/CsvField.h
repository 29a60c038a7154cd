#pragma once

#include <QString>

namespace tavrin {

// One CSV field as written: quotes doubled, wrapped in quotes when it then holds a comma, a
// quote or a line feed (a carriage return alone does not); an empty field stays empty.
QString quoteCsvField(const QString& text);

} // namespace tavrin
