/*
 * Loads the stored theme's tokens and renders them as a sheet.
 */
#include "shell/DialogStyle.h"

#include "shell/ThemeEngine.h"

namespace tavrin {

QString dialogStyleSheet(SettingsService& settings)
{
    return ThemeEngine::appStyleSheet(ThemeEngine::loadTokens(settings));
}

} // namespace tavrin
