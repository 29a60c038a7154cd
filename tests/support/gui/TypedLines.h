#pragma once

#include <QList>

class QLineEdit;
class QWidget;

namespace tavrin::test {

// The line edits of a dialog that a user types in, in the order they were made, wherever its
// layout placed them: the ones inside spin and combo boxes are left out.
QList<QLineEdit*> typedLines(const QWidget* dialog);

} // namespace tavrin::test
