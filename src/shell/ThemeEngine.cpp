/*
 * Turns a theme id and an eight-colour palette into a full set of colour tokens, and works out
 * whether the desktop is dark. On the main path the stored settings pick a preset or the custom
 * palette, further colours are derived from its few base colours, and the result is adapted to a
 * dark desktop. Colours travel as text and are parsed again for each computation. The platform's
 * window colour, the applied palette and the current theme are process-wide state in
 * function-local statics. The platform's colour has to be read before the program's own palette
 * covers it, so setting a theme captures it first.
 */
#include "shell/ThemeEngine.h"

#include "storage/SettingsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace tavrin::ThemeEngine {

namespace {

const char* const kThemeIdKey = "ui_theme_id_v1";
const char* const kCustomColorsKey = "ui_custom_theme_colors_v1";
const char* const kBrandLogoKey = "ui_brand_logo_path_v1";
const char* const kAvatarKey = "ui_user_avatar_path_v1";

// Text that does not parse counts as opaque black in every computation.
QColor parseColor(const QString& text)
{
    const QColor c(text.trimmed());
    return c.isValid() ? c : QColor(0, 0, 0);
}

// Rounds to the nearest integer and clamps, so a mix or scale can never hand QColor a channel
// outside 0 to 255.
int channel(double value)
{
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

QString hexFromChannels(double r, double g, double b)
{
    return hexColor(QColor(channel(r), channel(g), channel(b)));
}

bool isHexDigit(QChar c)
{
    if (c.isDigit())
        return true;
    const char16_t u = c.toLower().unicode();
    return u >= u'a' && u <= u'f';
}

// The palette's fields, for the loops over all eight of them.
struct PaletteField
{
    const char* key;
    QString ThemePalette::*member;
};

// The keys are the names in the stored JSON; a changed key makes the colour saved under the old
// one fall back to its default.
const PaletteField kPaletteFields[] = {
    {"topbar", &ThemePalette::topbar}, {"sidebar", &ThemePalette::sidebar}, {"primary", &ThemePalette::primary},
    {"accent", &ThemePalette::accent}, {"bg", &ThemePalette::bg},           {"orange", &ThemePalette::orange},
    {"danger", &ThemePalette::danger}, {"success", &ThemePalette::success},
};

// Empty means Qt is asked; a value set by a test wins over the platform.
std::optional<SystemScheme>& reportedSchemeOverride()
{
    static std::optional<SystemScheme> value;
    return value;
}

SystemScheme reportedScheme()
{
    if (reportedSchemeOverride())
        return *reportedSchemeOverride();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Under a plain QCoreApplication the style hints are not consulted and the answer stays
    // Unknown.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QStyleHints* hints = QGuiApplication::styleHints()) {
            switch (hints->colorScheme()) {
            case Qt::ColorScheme::Dark:
                return SystemScheme::Dark;
            case Qt::ColorScheme::Light:
                return SystemScheme::Light;
            default:
                break;
            }
        }
    }
#endif
    return SystemScheme::Unknown;
}

} // namespace

// The Window colour of the palette the platform gives, as last read. Once our palette is
// applied the application palette says nothing about the system, so it is read before that
// and again whenever the platform reports a change of its theme (rereadPlatformPalette).
namespace {
// An invalid colour means nothing was read yet; capturePlatformPalette relies on that.
QColor& platformWindowColor()
{
    static QColor color;
    return color;
}

std::optional<QColor>& platformWindowOverride()
{
    static std::optional<QColor> color;
    return color;
}

// Set by setCurrentTheme and not cleared again. From then on the application palette is ours, and
// reading the platform's takes the detour in readPlatformPalette.
bool& ownPaletteApplied()
{
    static bool applied = false;
    return applied;
}

// The tokens of the palette last applied, kept so that readPlatformPalette can put the same
// palette back.
ThemeTokens& appliedPaletteTokens()
{
    static ThemeTokens tokens;
    return tokens;
}

void readPlatformPalette()
{
    if (platformWindowOverride()) {
        platformWindowColor() = *platformWindowOverride();
        return;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (!ownPaletteApplied()) {
        platformWindowColor() = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
        return;
    }
    // Our palette hides the platform's: an empty palette puts the platform's back for the
    // moment of reading, then ours returns. Nothing is painted in between.
    static bool reading = false;
    // Setting a palette can notify handlers that call rereadPlatformPalette. Without this guard
    // such a call would start another swap in the middle of this one.
    if (reading)
        return;
    reading = true;
    QGuiApplication::setPalette(QPalette());
    platformWindowColor() = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    // Must come after the reading and before the guard is released, or the program would be left
    // with the platform's colours.
    QGuiApplication::setPalette(toQPalette(appliedPaletteTokens()));
    reading = false;
}

// Reads only while no valid colour is held, so later calls are cheap and a change of the desktop
// theme goes unnoticed until rereadPlatformPalette is called.
void capturePlatformPalette()
{
    if (!platformWindowColor().isValid())
        readPlatformPalette();
}
} // namespace

void rereadPlatformPalette()
{
    readPlatformPalette();
}

// Sets only the override. A colour that was already captured stays in use until
// rereadPlatformPalette copies the new one.
void setPlatformWindowColorForTesting(std::optional<QColor> color)
{
    platformWindowOverride() = std::move(color);
}

ThemePalette defaultPalette()
{
    return ThemePalette();
}

// Two digits per channel with leading zeros, in upper case: (0, 10, 255) gives "#000AFF". Alpha is
// dropped.
QString hexColor(const QColor& color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Weighted brightness from 0 for black to 1 for white; green counts most. Text that does not parse
// gives 0.
double luminance(const QString& color)
{
    const QColor c = parseColor(color);
    return (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()) / 255.0;
}

// This limit is higher than the 0.55 of contrastTextColor. The grey "#969696" has 150 / 255 =
// 0.588, so it is not light here and still gets dark text there.
bool isLightColor(const QString& color)
{
    return luminance(color) > 0.62;
}

QString mixColor(const QString& a, const QString& b, double t)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0 and the
    // result is plain a.
    if (!(t > 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    const QColor ca = parseColor(a);
    const QColor cb = parseColor(b);
    return hexFromChannels(ca.red() + (cb.red() - ca.red()) * t, ca.green() + (cb.green() - ca.green()) * t,
                           ca.blue() + (cb.blue() - ca.blue()) * t);
}

QString scaleColor(const QString& color, double factor)
{
    const QColor c = parseColor(color);
    // From 1 upwards the factor moves each channel towards white instead of multiplying it. With
    // 1.12 "#0F172A" goes 12 % of the way: 15 + 240 * 0.12 = 43.8, and in full "#2C3344". Plain
    // multiplication would leave a black channel black.
    if (factor >= 1.0) {
        const double up = factor - 1.0;
        return hexFromChannels(c.red() + (255 - c.red()) * up, c.green() + (255 - c.green()) * up,
                               c.blue() + (255 - c.blue()) * up);
    }
    return hexFromChannels(c.red() * factor, c.green() * factor, c.blue() * factor);
}

QString contrastTextColor(const QString& background)
{
    return luminance(background) < 0.55 ? QStringLiteral("#F8FAFC") : QStringLiteral("#111827");
}

// The sidebar's brightness chooses the whole set. A light sidebar is darkened slightly for hover
// and border and takes a darker primary for the active text; a dark one is lightened and takes
// white text.
ThemeSidebarColors sidebarColors(const QString& sidebar, const QString& primary)
{
    ThemeSidebarColors c;
    c.light = isLightColor(sidebar);
    if (c.light) {
        c.text = QStringLiteral("#334155");
        c.muted = QStringLiteral("#94A3B8");
        c.hover = mixColor(sidebar, QStringLiteral("#0F172A"), 0.05);
        c.border = mixColor(sidebar, QStringLiteral("#0F172A"), 0.08);
        c.activeText = scaleColor(primary, 0.82);
    } else {
        c.text = QStringLiteral("#E5E7EB");
        c.muted = QStringLiteral("#9CA3AF");
        c.hover = scaleColor(sidebar, 1.12);
        c.border = mixColor(sidebar, QStringLiteral("#FFFFFF"), 0.14);
        c.activeText = QStringLiteral("#FFFFFF");
    }
    return c;
}

namespace {
// A pale tint of the primary on a light sidebar, nearly the full primary on a dark one, to suit
// the active text that sidebarColors picks for each.
QString activeBackground(const ThemeSidebarColors& colors, const QString& primary)
{
    return colors.light ? mixColor(primary, QStringLiteral("#FFFFFF"), 0.88) : scaleColor(primary, 0.9);
}
} // namespace

// Base colours are stored as given, without normalising, so callers pass valid text; customTokens
// cleans its palette first.
ThemeTokens buildTokens(const QString& id, const QString& name, const QString& summary, const QString& primary,
                        const QString& sidebar, const QString& accent, const QString& danger, const QString& success,
                        const QString& bg, const QString& orange, const QString& topbarFallback,
                        const QString& topbar, const QString& topbarText)
{
    const ThemeSidebarColors sc = sidebarColors(sidebar, primary);
    ThemeTokens t;
    t.id = id;
    t.name = name;
    t.summary = summary;
    t.sidebar = sidebar;
    t.sidebarText = sc.text;
    t.sidebarMuted = sc.muted;
    t.sidebarActiveBg = activeBackground(sc, primary);
    t.sidebarActiveText = sc.activeText;
    t.sidebarHover = sc.hover;
    t.sidebarBorder = sc.border;
    // The first non-empty one of topbar, topbarFallback and sidebar wins. "palette_blue" passes no
    // topbar and gets "#102A43"; its luminance is about 0.15, so the text derived in the next step
    // is "#F8FAFC".
    t.topbar = !topbar.isEmpty() ? topbar : (!topbarFallback.isEmpty() ? topbarFallback : sidebar);
    t.topbarText = !topbarText.isEmpty() ? topbarText : contrastTextColor(t.topbar);
    t.topbarMuted = QStringLiteral("#667386");
    // Beside a dark sidebar the border takes the topbar's own colour, so no line shows.
    t.topbarBorder = sc.light ? QStringLiteral("#E5E9F0") : t.topbar;
    t.bg = bg;
    t.card = QStringLiteral("#FFFFFF");
    t.primary = primary;
    t.primaryHover = scaleColor(primary, 0.86);
    t.accent = accent;
    t.danger = danger;
    t.success = success;
    t.orange = orange;
    t.text = QStringLiteral("#182230");
    t.muted = QStringLiteral("#667386");
    t.border = QStringLiteral("#E5E9F0");
    // Nine tenths of the way to white: "#3568D4" gives "#EBF0FB".
    t.primarySoft = mixColor(primary, QStringLiteral("#FFFFFF"), 0.9);
    t.lightSidebar = sc.light;
    // These fixed values replace the derived ones for a light sidebar, whatever the primary is.
    // They hold until adaptTokens, which derives the sidebar colours again.
    if (t.lightSidebar) {
        t.sidebarActiveBg = QStringLiteral("#EAF0FF");
        t.sidebarActiveText = QStringLiteral("#2F60C8");
        t.sidebarHover = QStringLiteral("#F0F4FB");
        t.sidebarText = QStringLiteral("#526174");
        t.sidebarMuted = QStringLiteral("#8793A3");
        t.sidebarBorder = QStringLiteral("#E5E9F0");
    }
    return t;
}

// The first entry is the fallback of tokensForId. A new preset's id must also join the list in
// normalizeThemeId, which otherwise turns it into "modern_light" before the lookup.
QList<ThemeTokens> presets()
{
    const QString none;
    return {
        buildTokens(QStringLiteral("modern_light"), QStringLiteral("现代办公浅色（默认）"),
                    QStringLiteral("浅色侧栏 · 办公蓝主色 · 紧凑表格"), QStringLiteral("#3568D4"),
                    QStringLiteral("#FBFCFE"), QStringLiteral("#6B8FDE"), QStringLiteral("#C2413B"),
                    QStringLiteral("#2F855A"), QStringLiteral("#F5F7FA"), QStringLiteral("#C77B20"),
                    QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#182230")),
        buildTokens(QStringLiteral("modern_dark_sidebar"), QStringLiteral("现代深侧栏"),
                    QStringLiteral("深色侧栏 · 浅色内容 · 青绿主色"), QStringLiteral("#0D9488"),
                    QStringLiteral("#0F172A"), QStringLiteral("#14B8A6"), QStringLiteral("#DC2626"),
                    QStringLiteral("#16A34A"), QStringLiteral("#F5F7FA"), QStringLiteral("#D97706"),
                    QStringLiteral("#0F172A"), QStringLiteral("#FFFFFF"), QStringLiteral("#0F172A")),
        buildTokens(QStringLiteral("palette_blue"), QStringLiteral("方案一 · 晴空蓝"),
                    QStringLiteral("主色 #165DFF · 辅助青 · 强助橙"), QStringLiteral("#165DFF"),
                    QStringLiteral("#102A43"), QStringLiteral("#00C2FF"), QStringLiteral("#F04438"),
                    QStringLiteral("#12B76A"), QStringLiteral("#F5F8FF"), QStringLiteral("#FF7D00"),
                    QStringLiteral("#102A43"), none, none),
        buildTokens(QStringLiteral("palette_rose"), QStringLiteral("方案二 · 蜜桃粉"),
                    QStringLiteral("主色 #FF7AAA · 淡紫辅 · 琥珀强调"), QStringLiteral("#FF7AAA"),
                    QStringLiteral("#9D174D"), QStringLiteral("#C4B5FB"), QStringLiteral("#F87171"),
                    QStringLiteral("#34D399"), QStringLiteral("#FFFFF5"), QStringLiteral("#FBBF24"),
                    QStringLiteral("#BE185D"), none, none),
        buildTokens(QStringLiteral("palette_teal"), QStringLiteral("方案三 · 青石绿（旧版）"),
                    QStringLiteral("旧版默认：深灰侧栏 · 品牌青绿"), QStringLiteral("#0D9488"),
                    QStringLiteral("#1F2937"), QStringLiteral("#0D9488"), QStringLiteral("#EF4444"),
                    QStringLiteral("#22C55E"), QStringLiteral("#F8FFFC"), QStringLiteral("#EAB308"),
                    QStringLiteral("#1F2937"), none, none),
    };
}

ThemeTokens customTokens(const ThemePalette& palette)
{
    const ThemePalette p = normalizePalette(palette);
    // The empty last argument makes buildTokens choose a readable topbar text for whatever topbar
    // colour the user picked.
    return buildTokens(QStringLiteral("custom"), QStringLiteral("自定义"),
                       QStringLiteral("调色板自定义：侧栏 / 主色 / 背景可独立"), p.primary, p.sidebar, p.accent,
                       p.danger, p.success, p.bg, p.orange, p.topbar, p.topbar, QString());
}

// The palette matters only for "custom"; presets ignore it.
ThemeTokens tokensForId(const QString& id, const ThemePalette& palette)
{
    const QString normalized = normalizeThemeId(id);
    if (normalized == QLatin1String("custom"))
        return customTokens(palette);
    const QList<ThemeTokens> all = presets();
    for (const ThemeTokens& t : all) {
        if (t.id == normalized)
            return t;
    }
    return all.first();
}

ThemeTokens adaptTokens(const ThemeTokens& tokens, bool dark)
{
    ThemeTokens t = tokens;
    // Only a light background is exchanged. A custom theme whose background is already dark keeps
    // its content and topbar colours.
    if (dark && isLightColor(t.bg)) {
        t.bg = QStringLiteral("#0B1220");
        t.card = QStringLiteral("#1E293B");
        t.text = QStringLiteral("#F8FAFC");
        t.muted = QStringLiteral("#94A3B8");
        t.border = QStringLiteral("#334155");
        // Mixed towards the dark background instead of white, so the tint stays subdued: "#3568D4"
        // gives "#172A52".
        t.primarySoft = mixColor(t.primary, QStringLiteral("#0B1220"), 0.72);
        if (isLightColor(t.topbar)) {
            t.topbar = QStringLiteral("#111827");
            t.topbarText = QStringLiteral("#F8FAFC");
            t.topbarMuted = QStringLiteral("#94A3B8");
            t.topbarBorder = QStringLiteral("#1F2937");
        } else {
            // A topbar that is already dark keeps its colour; the text is derived again because a
            // theme may have brought its own.
            t.topbarText = contrastTextColor(t.topbar);
            t.topbarMuted = QStringLiteral("#94A3B8");
        }
    }
    // Runs in light mode as well, so tokens from here carry derived sidebar colours. For
    // "modern_light" the active background becomes "#E7EDFA" in place of the fixed "#EAF0FF".
    const ThemeSidebarColors sc = sidebarColors(t.sidebar, t.primary);
    t.sidebarText = sc.text;
    t.sidebarMuted = sc.muted;
    t.sidebarHover = sc.hover;
    t.sidebarBorder = sc.border;
    t.sidebarActiveText = sc.activeText;
    t.lightSidebar = sc.light;
    t.sidebarActiveBg = activeBackground(sc, t.primary);
    return t;
}

// A definite report decides alone. The window colour is consulted only for Unknown, and an invalid
// one counts as light.
bool schemeIsDark(SystemScheme reported, const QColor& platformWindow)
{
    switch (reported) {
    case SystemScheme::Dark:
        return true;
    case SystemScheme::Light:
        return false;
    case SystemScheme::Unknown:
        break;
    }
    if (!platformWindow.isValid())
        return false;
    return luminance(hexColor(platformWindow)) < 0.45;
}

void setReportedSchemeForTesting(std::optional<SystemScheme> scheme)
{
    reportedSchemeOverride() = scheme;
}

bool systemPrefersDark()
{
    capturePlatformPalette();
    return schemeIsDark(reportedScheme(), platformWindowColor());
}

// Returns the theme as chosen, not yet adapted to a dark desktop. It can write to the settings,
// when no theme id is stored.
ThemeTokens tokensFromSettings(SettingsService& settings)
{
    ThemePalette palette = defaultPalette();
    if (const std::optional<QString> stored = settings.getString(QLatin1String(kCustomColorsKey)))
        palette = paletteFromJson(*stored);
    if (const std::optional<QString> id = settings.getString(QLatin1String(kThemeIdKey)))
        return tokensForId(normalizeThemeId(*id), palette);
    // First start, or a book from before theme ids: decide once and keep the answer.
    const QString id = paletteDiffersFromDefault(palette) ? QStringLiteral("custom") : QStringLiteral("modern_light");
    // Once stored, the id is used on later calls, so a palette changed afterwards does not switch
    // the theme to "custom" by itself.
    settings.setString(QLatin1String(kThemeIdKey), id);
    return tokensForId(id, palette);
}

ThemeTokens loadTokens(SettingsService& settings)
{
    return adaptTokens(tokensFromSettings(settings), systemPrefersDark());
}

// Accepts three or six hex digits with or without "#": "0af" becomes "#00AAFF". Empty text and
// other lengths give the fallback, which is returned exactly as passed.
QString normalizeColor(const QString& text, const QString& fallback)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return fallback;
    if (!s.startsWith(QLatin1Char('#')))
        s.prepend(QLatin1Char('#'));
    QString digits = s.mid(1);
    if (digits.size() == 3) {
        QString expanded;
        for (QChar c : digits)
            expanded.append(c).append(c);
        digits = expanded;
    }
    if (digits.size() != 6 || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        return fallback;
    const QColor c(QLatin1Char('#') + digits);
    // QChar::isDigit also accepts decimal digits of other scripts. Such text passes the check
    // above but QColor refuses it, and it becomes black instead of the fallback.
    return c.isValid() ? hexColor(c) : QStringLiteral("#000000");
}

ThemePalette normalizePalette(const ThemePalette& palette)
{
    const ThemePalette defaults;
    ThemePalette p;
    for (const PaletteField& f : kPaletteFields)
        p.*f.member = normalizeColor(palette.*f.member, defaults.*f.member);
    return p;
}

// An unknown id, perhaps from another version's book, becomes the default theme instead of an
// error. Ids are compared case-sensitively.
QString normalizeThemeId(const QString& text)
{
    const QString id = text.trimmed();
    if (id == QLatin1String("custom"))
        return id;
    for (const char* known : {"modern_light", "modern_dark_sidebar", "palette_blue", "palette_rose", "palette_teal"}) {
        if (id == QLatin1String(known))
            return id;
    }
    return QStringLiteral("modern_light");
}

QString paletteToJson(const ThemePalette& palette)
{
    const ThemePalette p = normalizePalette(palette);
    QJsonObject object;
    for (const PaletteField& f : kPaletteFields)
        object.insert(QLatin1String(f.key), p.*f.member);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Starts from the defaults, so a missing or non-string field keeps its default, and unreadable
// JSON gives the default palette as a whole.
ThemePalette paletteFromJson(const QString& text)
{
    ThemePalette p = defaultPalette();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return p;
    const QJsonObject object = doc.object();
    for (const PaletteField& f : kPaletteFields) {
        const QJsonValue v = object.value(QLatin1String(f.key));
        if (v.isString())
            p.*f.member = v.toString();
    }
    return normalizePalette(p);
}

// Looks at five of the eight colours. A palette that differs only in orange, danger or success
// counts as the default, so on a first start it leads to "modern_light".
bool paletteDiffersFromDefault(const ThemePalette& palette)
{
    const ThemePalette p = normalizePalette(palette);
    const ThemePalette d = defaultPalette();
    for (QString ThemePalette::*m : {&ThemePalette::primary, &ThemePalette::sidebar, &ThemePalette::accent,
                                      &ThemePalette::topbar, &ThemePalette::bg}) {
        if (QString::compare(p.*m, d.*m, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

// A tint of the success colour: 82 % of the way to white on a light card, so "#2F855A" gives
// "#DAE9E1". On a dark card it is mixed towards the card, as a pale row would glare there.
QString convertedRowColor(const ThemeTokens& tokens)
{
    const QString base = isLightColor(tokens.card) ? QStringLiteral("#FFFFFF") : tokens.card;
    return mixColor(tokens.success, base, 0.82);
}

namespace {
const char* const kLogoAssets[] = {"assets/app_icon.png", "assets/app_icon-512.png", "../assets/app_icon.png",
                                   "../../assets/app_icon.png"};

// An empty result means no such path, which lets callers test and convert in one step.
QString existingNative(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return QDir::toNativeSeparators(path);
}
} // namespace

QStringList logoAssetPaths(const QString& programFolder)
{
    QStringList paths;
    for (const char* relative : kLogoAssets)
        paths << programFolder + QLatin1Char('/') + QLatin1String(relative);
    return paths;
}

// Lists places without checking that they exist; a configured path comes first.
QStringList brandLogoCandidates(SettingsService* settings)
{
    QStringList list;
    if (settings) {
        const std::optional<QString> configured = settings->getString(QLatin1String(kBrandLogoKey));
        if (configured && !configured->trimmed().isEmpty())
            list << configured->trimmed();
    }
    list << logoAssetPaths(QCoreApplication::applicationDirPath());
    return list;
}

// The first existing asset beside the program wins; the path stored in the settings plays no part
// here.
QString brandLogoPath(SettingsService* settings)
{
    Q_UNUSED(settings);
    for (const QString& path : logoAssetPaths(QCoreApplication::applicationDirPath())) {
        const QString found = existingNative(path);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString userAvatarPath(SettingsService* settings)
{
    if (!settings)
        return QString();
    // A missing setting, a blank one and a path that no longer exists all give an empty string.
    return existingNative(settings->getString(QLatin1String(kAvatarKey)).value_or(QString()).trimmed());
}

namespace {
struct CurrentTheme
{
    ThemeTokens tokens;
    bool applied = false;
};

CurrentTheme& currentTheme()
{
    static CurrentTheme theme;
    return theme;
}
} // namespace

void setCurrentTheme(const ThemeTokens& tokens)
{
    // Before our palette replaces it, remember what the platform said.
    capturePlatformPalette();
    currentTheme().tokens = tokens;
    currentTheme().applied = true;
    // Without a GUI application there is no palette to set, but the tokens are still kept for
    // currentTokens.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setPalette(toQPalette(tokens));
        appliedPaletteTokens() = tokens;
        ownPaletteApplied() = true;
    }
}

// Before setCurrentTheme has run this gives the default theme adapted to the desktop. It is worked
// out anew on each such call and not stored, and the user's saved choice is not consulted.
ThemeTokens currentTokens()
{
    if (currentTheme().applied)
        return currentTheme().tokens;
    return adaptTokens(tokensForId(QStringLiteral("modern_light"), defaultPalette()), systemPrefersDark());
}

QString currentStyleSheet()
{
    return appStyleSheet(currentTokens());
}

} // namespace tavrin::ThemeEngine
