#pragma once

#include "shell/ThemeTokens.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

class SettingsService;

// Builds, stores and applies the look of the program. Free functions without state of
// their own, except the theme applied last and the platform palette seen before it.
namespace ThemeEngine {

// Tokens and palettes.
ThemePalette defaultPalette();
QList<ThemeTokens> presets();
ThemeTokens customTokens(const ThemePalette& palette);
ThemeTokens tokensForId(const QString& id, const ThemePalette& palette);
ThemeTokens buildTokens(const QString& id, const QString& name, const QString& summary, const QString& primary,
                        const QString& sidebar, const QString& accent, const QString& danger, const QString& success,
                        const QString& bg, const QString& orange, const QString& topbarFallback,
                        const QString& topbar, const QString& topbarText);
ThemeTokens adaptTokens(const ThemeTokens& tokens, bool dark);
ThemeTokens tokensFromSettings(SettingsService& settings);
ThemeTokens loadTokens(SettingsService& settings);

// The system colour scheme.
enum class SystemScheme { Unknown, Light, Dark };
bool systemPrefersDark();
// The decision itself: the reported scheme when there is one, else the Window colour of
// the palette the platform gave.
bool schemeIsDark(SystemScheme reported, const QColor& platformWindow);
// Tests stand in for the platform's report; std::nullopt asks the platform again.
void setReportedSchemeForTesting(std::optional<SystemScheme> scheme);
// Reads the platform's palette again, also while our own palette hides it (Qt 6.4 tells a
// switch of the desktop between light and dark only through the platform's palette and a
// theme-change event). systemPrefersDark then answers from what was read.
void rereadPlatformPalette();
// Tests stand in for the Window colour a read of the platform's palette finds, as the
// offscreen platform's palette cannot change; std::nullopt reads the platform again.
void setPlatformWindowColorForTesting(std::optional<QColor> color);

// Normalisation and the stored form of the palette.
QString normalizeColor(const QString& text, const QString& fallback);
ThemePalette normalizePalette(const ThemePalette& palette);
QString normalizeThemeId(const QString& text);
QString paletteToJson(const ThemePalette& palette);
ThemePalette paletteFromJson(const QString& text);
bool paletteDiffersFromDefault(const ThemePalette& palette);

// Colour maths.
double luminance(const QString& color);
bool isLightColor(const QString& color);
QString hexColor(const QColor& color);
QString mixColor(const QString& a, const QString& b, double t);
QString scaleColor(const QString& color, double factor);
QString contrastTextColor(const QString& background);
ThemeSidebarColors sidebarColors(const QString& sidebar, const QString& primary);
QString convertedRowColor(const ThemeTokens& tokens);

// Files of the brand and the user.
// The fixed logo files beside a program folder, joined as they stand (".." kept).
QStringList logoAssetPaths(const QString& programFolder);
QStringList brandLogoCandidates(SettingsService* settings = nullptr);
QString brandLogoPath(SettingsService* settings = nullptr); // the setting is not consulted
QString userAvatarPath(SettingsService* settings = nullptr);

// The application style sheet and palette.
// Makes the tokens the current theme and sets the application palette from them.
void setCurrentTheme(const ThemeTokens& tokens);
// setCurrentTheme, then the application style sheet. Lives with the widget code
// (shell/gui), as only the widget application has a style sheet.
void applyGlobally(const ThemeTokens& tokens);
ThemeTokens currentTokens();
QString currentStyleSheet();
QString appStyleSheet(const ThemeTokens& tokens);
QString tableStyleSheet(const ThemeTokens& tokens, int fontSizePx, bool borderless);
QPalette toQPalette(const ThemeTokens& tokens);
QString softSurfaceColor(const ThemeTokens& tokens);
QString highlightTextColor(const ThemeTokens& tokens);
// A text colour picked for the light look reads on light cards only: on dark ones (a dark
// desktop) the theme's colour for the same role takes its place.
QString lightOnlyColor(const ThemeTokens& tokens, const QString& fixed, const QString& themed);
// A coloured text (a warning, a success) as it reads on the cards: the colour itself on
// light ones, lifted toward the text colour on dark ones, where it would be too dark.
QString readableTone(const ThemeTokens& tokens, const QString& color);

// Replaces every %1..%9 of a template by values[N - 1] in one pass, so a value that
// itself holds "%N" stays as it is. Numbers without a value are left untouched.
QString fillTemplate(const QString& pattern, const QStringList& values);

} // namespace ThemeEngine

} // namespace tavrin
