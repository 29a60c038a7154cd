#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin::test {

// The texts of the popup menu that `open` shows, which is then closed; a separator reads as
// `separator`.
QStringList nextMenuTexts(const std::function<void()>& open, const QString& separator = QString());

} // namespace tavrin::test
