#pragma once

#include <QString>

namespace tavrin {

// The usage guide of the help page as HTML: the maker's website (link target and text),
// the developer and the support chat group, filled in one pass and HTML-escaped, so a
// value holding "%2" or "<" stays as it is.
QString helpGuideHtml(const QString& website, const QString& developer, const QString& supportGroup);

} // namespace tavrin
