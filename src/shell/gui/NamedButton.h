#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace tavrin {

// A push button whose look comes from the style sheet's object name ("secondary", "ghost",
// "danger", ...); an empty name keeps the default look.
QPushButton* makeNamedButton(const QString& text, const QString& objectName, QWidget* parent);

} // namespace tavrin
