#pragma once

#include <QString>

class QWidget;

namespace tavrin::test {

// Replaces the field's text as a user does: everything selected and deleted, then the new
// text committed the way an input method delivers Chinese.
void typeOver(QWidget* field, const QString& text);

} // namespace tavrin::test
