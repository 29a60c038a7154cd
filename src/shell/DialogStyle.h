#pragma once

#include <QString>

namespace tavrin {

class SettingsService;

// The application style sheet of the theme stored in the book, for dialogs that style themselves.
QString dialogStyleSheet(SettingsService& settings);

} // namespace tavrin
