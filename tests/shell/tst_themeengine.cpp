/*
 * Checks how ThemeEngine turns a theme id, a custom palette and the system's colour scheme into a
 * full set of tokens. The tests climb from colour parsing and arithmetic through presets,
 * adaptation and palette JSON to loading from a settings table, which SettingsBook supplies in a
 * temporary database. fields() flattens tokens into a list whose order the expected lists and one
 * removed index depend on. The reported scheme is shared by the whole process, so tests inject it
 * and cleanup() takes it back after each one.
 */
#include "shell/ThemeEngine.h"
#include "storage/SettingsService.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

using namespace tavrin;

// Lets QVariant hold the tokens. The macro has to stand outside any namespace, hence the qualified
// type name.
Q_DECLARE_METATYPE(tavrin::ThemeTokens)

namespace {

// A real book file with the settings table, one per test.
class SettingsBook
{
public:
    SettingsBook()
        : name_(QStringLiteral("theme_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(dir_.filePath(QStringLiteral("book.sqlite3")));
        db.open();
        // The table must exist before settings() is used. The defaults let a row be inserted with
        // no more than a key.
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL "
                                          "DEFAULT '', updated_at TEXT NOT NULL DEFAULT '')"));
    }
    ~SettingsBook()
    {
        // The temporary handle dies at the end of this statement, so it no longer refers to the
        // connection when that is removed. Both steps run before dir_ is destroyed, so the
        // database file is closed by the time its directory is deleted.
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Looks the connection up by name, so each call works on the same database file.
    SettingsService settings() const { return SettingsService(QSqlDatabase::database(name_)); }
    QString dir() const { return dir_.path(); }

private:
    // Removes the directory and everything in it when the book goes, including files a test puts
    // there through dir().
    QTemporaryDir dir_;
    QString name_;
};

// The default theme's fields as the theme settles after loading in a light scheme.
QStringList fields(const ThemeTokens& t)
{
    // Works for any tokens, not just the default theme. The order is a contract: expected lists
    // are written in it, and customThemeFollowsThePalette() removes index 8, topbarText. The id,
    // name, summary and lightSidebar are not in the list and need checks of their own.
    return {t.sidebar,     t.sidebarText, t.sidebarMuted, t.sidebarActiveBg, t.sidebarActiveText, t.sidebarHover,
            t.sidebarBorder, t.topbar,    t.topbarText,   t.topbarMuted,     t.topbarBorder,      t.bg,
            t.card,        t.primary,     t.primaryHover, t.accent,          t.danger,            t.success,
            t.orange,      t.text,        t.muted,        t.border,          t.primarySoft};
}

} // namespace

class ThemeEngineTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, even a failed one, so an
    // injected scheme cannot reach the next test.
    void cleanup() { ThemeEngine::setReportedSchemeForTesting(std::nullopt); }

    void normalizeColor_data();
    void normalizeColor();
    void colourMaths_data();
    void colourMaths();
    void lightnessAndContrast_data();
    void lightnessAndContrast();
    void presetTokens_data();
    void presetTokens();
    void adaptedTokens_data();
    void adaptedTokens();
    void themeIds_data();
    void themeIds();
    void paletteFromJson_data();
    void paletteFromJson();
    void paletteJsonIsCompactAndSorted();
    void customThemeFollowsThePalette();
    void firstStartDecidesTheThemeOnce_data();
    void firstStartDecidesTheThemeOnce();
    void storedThemeIsUsedAsStored();
    void convertedRowColour();
    void schemeDecision_data();
    void schemeDecision();
    void injectedSchemeDrivesLoading();
    void ownPaletteNeverCountsAsTheSystem();
    void userAvatarPath();
};

void ThemeEngineTest::normalizeColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Must be the same text as the fallback passed in normalizeColor(). No row spells this colour
    // itself, so getting it back proves that the input was rejected.
    const QString fb = QStringLiteral("#123456");
    // Blanks are trimmed, a missing hash is added and each of the three digits is doubled: 35d
    // becomes 33, 55, DD.
    QTest::newRow("short with blanks") << QStringLiteral("  35d ") << QStringLiteral("#3355DD");
    QTest::newRow("lower case") << QStringLiteral("#3568d4") << QStringLiteral("#3568D4");
    QTest::newRow("no hash") << QStringLiteral("3568d4") << QStringLiteral("#3568D4");
    QTest::newRow("five digits") << QStringLiteral("#3568d") << fb;
    QTest::newRow("seven digits") << QStringLiteral("#3568d41") << fb;
    QTest::newRow("letters beyond f") << QStringLiteral("#3568g4") << fb;
    // QColor would accept a colour name; normalizeColor() takes hex digits only.
    QTest::newRow("colour name") << QStringLiteral("red") << fb;
    QTest::newRow("empty") << QString() << fb;
    QTest::newRow("blanks only") << QStringLiteral("   ") << fb;
    QTest::newRow("double hash") << QStringLiteral("##3568d4") << fb;
}

void ThemeEngineTest::normalizeColor()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ThemeEngine::normalizeColor(text, QStringLiteral("#123456")), expected);
}

void ThemeEngineTest::colourMaths_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("expected");
    // Factors outside 0 to 1 are clamped, not extrapolated: 1.7 gives exactly b, and -1 below
    // gives exactly a.
    QTest::newRow("mix above 1 gives b") << "mix" << "#102030" << "#abcdef" << 1.7 << "#ABCDEF";
    QTest::newRow("mix below 0 gives a") << "mix" << "#abcdef" << "#102030" << -1.0 << "#ABCDEF";
    // Each channel moves from a toward b by the factor. Red: 53 + (255 - 53) * 0.9 = 234.8,
    // rounded to 235, which is EB.
    QTest::newRow("mix 0.9 toward white") << "mix" << "#3568D4" << "#FFFFFF" << 0.9 << "#EBF0FB";
    // Half of 3 is 1.5 and has to become 2; cutting off the fraction would give #010101.
    QTest::newRow("mix rounds halves up") << "mix" << "#000000" << "#030303" << 0.5 << "#020202";
    QTest::newRow("mix from unparsable is black") << "mix" << "nonsense" << "#FFFFFF" << 0.5 << "#808080";
    // Below 1 the channels are multiplied: 53 * 0.86 = 45.58, rounded to 46, which is 2E.
    QTest::newRow("darken 0.86") << "scale" << "#3568D4" << "" << 0.86 << "#2E59B6";
    QTest::newRow("darken 0.82") << "scale" << "#3568D4" << "" << 0.82 << "#2B55AE";
    // Above 1 the excess is a blend toward white, not a multiplication: red is 15 + 240 * 0.12 =
    // 43.8, so 44 or 2C, where 15 * 1.12 would barely change it.
    QTest::newRow("lighten 1.12") << "scale" << "#0F172A" << "" << 1.12 << "#2C3344";
    QTest::newRow("factor 1 unchanged") << "scale" << "#3568D4" << "" << 1.0 << "#3568D4";
    QTest::newRow("hex pads and upper-cases") << "hex" << "#0a0b0c" << "" << 0.0 << "#0A0B0C";
}

void ThemeEngineTest::colourMaths()
{
    QFETCH(QString, op);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, factor);
    QFETCH(QString, expected);
    QString got;
    if (op == QLatin1String("mix"))
        got = ThemeEngine::mixColor(a, b, factor);
    else if (op == QLatin1String("scale"))
        got = ThemeEngine::scaleColor(a, factor);
    else
        got = ThemeEngine::hexColor(QColor(a));
    QCOMPARE(got, expected);
}

void ThemeEngineTest::lightnessAndContrast_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("light");
    QTest::addColumn<QString>("contrast");
    QTest::newRow("white") << "#FFFFFF" << true << "#111827";
    QTest::newRow("dark slate") << "#0F172A" << false << "#F8FAFC";
    // The two functions draw their line at different places. This grey, at 0.6 of full brightness,
    // is not light enough for isLightColor() but still gets dark text, so neither result can be
    // derived from the other.
    QTest::newRow("mid grey: not light, still dark text") << "#999999" << false << "#111827";
    QTest::newRow("trimmed before parsing") << "  #FBFCFE  " << true << "#111827";
    QTest::newRow("unparsable counts as black") << "blue-ish" << false << "#F8FAFC";
}

void ThemeEngineTest::lightnessAndContrast()
{
    QFETCH(QString, color);
    QFETCH(bool, light);
    QFETCH(QString, contrast);
    QCOMPARE(ThemeEngine::isLightColor(color), light);
    QCOMPARE(ThemeEngine::contrastTextColor(color), contrast);
}

void ThemeEngineTest::presetTokens_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lightSidebar");
    QTest::addColumn<QStringList>("expected");
    // sidebar, sidebarText, sidebarMuted, sidebarActiveBg, sidebarActiveText, sidebarHover, sidebarBorder,
    // topbar, topbarText, topbarMuted, topbarBorder, bg, card, primary, primaryHover, accent, danger,
    // success, orange, text, muted, border, primarySoft
    QTest::newRow("modern_light") << "modern_light" << QStringLiteral("现代办公浅色（默认）") << true
                                  << QStringList{"#FBFCFE", "#526174", "#8793A3", "#EAF0FF", "#2F60C8", "#F0F4FB",
                                                 "#E5E9F0", "#FFFFFF", "#182230", "#667386", "#E5E9F0", "#F5F7FA",
                                                 "#FFFFFF", "#3568D4", "#2E59B6", "#6B8FDE", "#C2413B", "#2F855A",
                                                 "#C77B20", "#182230", "#667386", "#E5E9F0", "#EBF0FB"};
    QTest::newRow("modern_dark_sidebar")
        << "modern_dark_sidebar" << QStringLiteral("现代深侧栏") << false
        << QStringList{"#0F172A", "#E5E7EB", "#9CA3AF", "#0C857A", "#FFFFFF", "#2C3344", "#313748", "#FFFFFF",
                       "#0F172A", "#667386", "#FFFFFF", "#F5F7FA", "#FFFFFF", "#0D9488", "#0B7F75", "#14B8A6",
                       "#DC2626", "#16A34A", "#D97706", "#182230", "#667386", "#E5E9F0", "#E7F4F3"};
    QTest::newRow("palette_blue") << "palette_blue" << QStringLiteral("方案一 · 晴空蓝") << false
                                  << QStringList{"#102A43", "#E5E7EB", "#9CA3AF", "#1454E6", "#FFFFFF", "#2D445A",
                                                 "#31485D", "#102A43", "#F8FAFC", "#667386", "#102A43", "#F5F8FF",
                                                 "#FFFFFF", "#165DFF", "#1350DB", "#00C2FF", "#F04438", "#12B76A",
                                                 "#FF7D00", "#182230", "#667386", "#E5E9F0", "#E8EFFF"};
    QTest::newRow("palette_rose") << "palette_rose" << QStringLiteral("方案二 · 蜜桃粉") << false
                                  << QStringList{"#9D174D", "#E5E7EB", "#9CA3AF", "#E66E99", "#FFFFFF", "#A93362",
                                                 "#AB3766", "#BE185D", "#F8FAFC", "#667386", "#BE185D", "#FFFFF5",
                                                 "#FFFFFF", "#FF7AAA", "#DB6992", "#C4B5FB", "#F87171", "#34D399",
                                                 "#FBBF24", "#182230", "#667386", "#E5E9F0", "#FFF2F7"};
    QTest::newRow("palette_teal") << "palette_teal" << QStringLiteral("方案三 · 青石绿（旧版）") << false
                                  << QStringList{"#1F2937", "#E5E7EB", "#9CA3AF", "#0C857A", "#FFFFFF", "#3A434F",
                                                 "#3E4753", "#1F2937", "#F8FAFC", "#667386", "#1F2937", "#F8FFFC",
                                                 "#FFFFFF", "#0D9488", "#0B7F75", "#0D9488", "#EF4444", "#22C55E",
                                                 "#EAB308", "#182230", "#667386", "#E5E9F0", "#E7F4F3"};
}

void ThemeEngineTest::presetTokens()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, lightSidebar);
    QFETCH(QStringList, expected);
    const QList<ThemeTokens> all = ThemeEngine::presets();
    // One data row per preset. A new preset needs a row and a higher count here.
    QCOMPARE(all.size(), 5);
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const ThemeTokens& t) { return t.id == id; });
    // Must come before the iterator is used: an id that is not found would otherwise be read
    // through the end iterator.
    QVERIFY(it != all.cend());
    QCOMPARE(it->name, name);
    QCOMPARE(it->lightSidebar, lightSidebar);
    QCOMPARE(fields(*it), expected);
    // Asking by id has to give the same colours as the preset list.
    QCOMPARE(fields(ThemeEngine::tokensForId(id, ThemeEngine::defaultPalette())), expected);
}

void ThemeEngineTest::adaptedTokens_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QStringList>("expected");
    // Only the sidebar's derived colours differ from the preset. The active text #2B55AE is the
    // primary scaled by 0.82, and the active background #E7EDFA is the sidebar colour mixed 0.1
    // toward the primary.
    QTest::newRow("default, light scheme: sidebar recomputed")
        << "modern_light" << false
        << QStringList{"#FBFCFE", "#334155", "#94A3B8", "#E7EDFA", "#2B55AE", "#EFF1F3", "#E8EAED", "#FFFFFF",
                       "#182230", "#667386", "#E5E9F0", "#F5F7FA", "#FFFFFF", "#3568D4", "#2E59B6", "#6B8FDE",
                       "#C2413B", "#2F855A", "#C77B20", "#182230", "#667386", "#E5E9F0", "#EBF0FB"};
    // In the dark rows primarySoft is the dark bg mixed 0.28 toward the primary instead of a
    // near-white tint. Red here: 11 + (53 - 11) * 0.28 = 22.76, so 23 or 17 in hex.
    QTest::newRow("default, dark scheme: content and top bar turn dark, sidebar stays light")
        << "modern_light" << true
        << QStringList{"#FBFCFE", "#334155", "#94A3B8", "#E7EDFA", "#2B55AE", "#EFF1F3", "#E8EAED", "#111827",
                       "#F8FAFC", "#94A3B8", "#1F2937", "#0B1220", "#1E293B", "#3568D4", "#2E59B6", "#6B8FDE",
                       "#C2413B", "#2F855A", "#C77B20", "#F8FAFC", "#94A3B8", "#334155", "#172A52"};
    QTest::newRow("palette_blue, dark scheme: its dark top bar and border stay")
        << "palette_blue" << true
        << QStringList{"#102A43", "#E5E7EB", "#9CA3AF", "#1454E6", "#FFFFFF", "#2D445A", "#31485D", "#102A43",
                       "#F8FAFC", "#94A3B8", "#102A43", "#0B1220", "#1E293B", "#165DFF", "#1350DB", "#00C2FF",
                       "#F04438", "#12B76A", "#FF7D00", "#F8FAFC", "#94A3B8", "#334155", "#0E275E"};
}

void ThemeEngineTest::adaptedTokens()
{
    QFETCH(QString, id);
    QFETCH(bool, dark);
    QFETCH(QStringList, expected);
    const ThemeTokens base = ThemeEngine::tokensForId(id, ThemeEngine::defaultPalette());
    const ThemeTokens t = ThemeEngine::adaptTokens(base, dark);
    QCOMPARE(fields(t), expected);
    // Adapting recolours a theme but does not make it another one; fields() leaves these three
    // out.
    QCOMPARE(t.id, base.id);
    QCOMPARE(t.name, base.name);
    QCOMPARE(t.summary, base.summary);
    // Adapting twice changes nothing more: a dark bg is left alone.
    QCOMPARE(fields(ThemeEngine::adaptTokens(t, dark)), expected);
}

void ThemeEngineTest::themeIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Ids are trimmed but compared with case, so "Palette_Blue" below is unknown. Unknown ids end
    // up at modern_light rather than at an error.
    QTest::newRow("blanks around") << "  palette_blue " << "palette_blue";
    QTest::newRow("other case") << "Palette_Blue" << "modern_light";
    QTest::newRow("custom") << "custom" << "custom";
    QTest::newRow("Custom") << "Custom" << "modern_light";
    QTest::newRow("empty") << "" << "modern_light";
    QTest::newRow("unknown") << "midnight" << "modern_light";
}

void ThemeEngineTest::themeIds()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ThemeEngine::normalizeThemeId(text), expected);
    // tokensForId() has to normalise by itself, since it gets the raw text here.
    QCOMPARE(ThemeEngine::tokensForId(text, ThemeEngine::defaultPalette()).id, expected);
}

void ThemeEngineTest::paletteFromJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("bg");
    QTest::newRow("empty") << "" << "#3568D4" << "#F5F7FA";
    QTest::newRow("array") << R"(["#000000"])" << "#3568D4" << "#F5F7FA";
    // The raw string ends before its closing brace, so the JSON is cut short. Text that does not
    // parse as an object gives the whole default palette, even though a primary can be read in it.
    QTest::newRow("truncated object") << R"({"primary":"#000000")" << "#3568D4" << "#F5F7FA";
    QTest::newRow("short primary expands") << R"({"primary":"#abc"})" << "#AABBCC" << "#F5F7FA";
    QTest::newRow("number keeps default") << R"({"primary":5})" << "#3568D4" << "#F5F7FA";
    // Each field falls back alone: the colour name is refused and primary keeps its default, while
    // bg in the same object is taken and gets its hash.
    QTest::newRow("bad colour falls back per field") << R"({"primary":"teal","bg":"101010"})" << "#3568D4"
                                                     << "#101010";
}

void ThemeEngineTest::paletteFromJson()
{
    QFETCH(QString, json);
    QFETCH(QString, primary);
    QFETCH(QString, bg);
    const ThemePalette p = ThemeEngine::paletteFromJson(json);
    QCOMPARE(p.primary, primary);
    QCOMPARE(p.bg, bg);
    // No row mentions sidebar or success, so both must keep their defaults however the rest of the
    // JSON is read.
    QCOMPARE(p.sidebar, QStringLiteral("#FBFCFE"));
    QCOMPARE(p.success, QStringLiteral("#2F855A"));
}

void ThemeEngineTest::paletteJsonIsCompactAndSorted()
{
    ThemePalette p;
    // Writing normalises too: blanks go, the hash and upper case are added, and the unusable
    // orange below is written as its default #C77B20.
    p.primary = QStringLiteral(" 0d9488 ");
    p.orange = QStringLiteral("not a colour");
    const QString json = ThemeEngine::paletteToJson(p);
    // Compared as text, so the alphabetical key order and the absence of blanks are part of what
    // is checked. The two raw strings join after the comma.
    QCOMPARE(json, QStringLiteral(R"({"accent":"#6B8FDE","bg":"#F5F7FA","danger":"#C2413B","orange":"#C77B20",)"
                                  R"("primary":"#0D9488","sidebar":"#FBFCFE","success":"#2F855A","topbar":"#FFFFFF"})"));
    const ThemePalette back = ThemeEngine::paletteFromJson(json);
    QCOMPARE(back.primary, QStringLiteral("#0D9488"));
    // The primary alone is enough to count as different from the default palette.
    QVERIFY(ThemeEngine::paletteDiffersFromDefault(back));
}

void ThemeEngineTest::customThemeFollowsThePalette()
{
    // The default palette as a custom theme differs from the default preset only in the
    // texts and in the top-bar text chosen by contrast.
    const ThemeTokens custom = ThemeEngine::customTokens(ThemeEngine::defaultPalette());
    const ThemeTokens preset = ThemeEngine::presets().first();
    QCOMPARE(custom.id, QStringLiteral("custom"));
    QCOMPARE(custom.name, QStringLiteral("自定义"));
    QCOMPARE(custom.topbarText, QStringLiteral("#111827"));
    QStringList a = fields(custom);
    QStringList b = fields(preset);
    // Index 8 in fields() is topbarText: #111827 by contrast in the custom theme, #182230 in the
    // preset. Reordering fields() means changing this index in both lists.
    a.removeAt(8);
    b.removeAt(8);
    QCOMPARE(a, b);

    // Only the bars are set; the other colours keep the palette's defaults. A dark top bar has to
    // get light text and a border of its own colour, and a dark sidebar has to clear lightSidebar.
    ThemePalette dark;
    dark.topbar = QStringLiteral("#203040");
    dark.sidebar = QStringLiteral("#101820");
    const ThemeTokens t = ThemeEngine::tokensForId(QStringLiteral("custom"), dark);
    QCOMPARE(t.topbar, QStringLiteral("#203040"));
    QCOMPARE(t.topbarText, QStringLiteral("#F8FAFC"));
    QCOMPARE(t.topbarBorder, QStringLiteral("#203040"));
    QVERIFY(!t.lightSidebar);
}

void ThemeEngineTest::firstStartDecidesTheThemeOnce_data()
{
    QTest::addColumn<QString>("storedPalette");
    QTest::addColumn<QString>("expectedId");
    QTest::newRow("no palette") << QString() << "modern_light";
    // A stored palette selects the custom theme only if a colour that counts differs from the
    // default, and danger alone does not count.
    QTest::newRow("only danger differs") << R"({"danger":"#FF0000"})" << "modern_light";
    QTest::newRow("bg differs") << R"({"bg":"#EEEEEE"})" << "custom";
    // Colours are normalised before they are compared, so "#3568d4" equals the default "#3568D4".
    QTest::newRow("primary differs only in case") << R"({"primary":"#3568d4"})" << "modern_light";
}

void ThemeEngineTest::firstStartDecidesTheThemeOnce()
{
    QFETCH(QString, storedPalette);
    QFETCH(QString, expectedId);
    SettingsBook book;
    SettingsService settings = book.settings();
    // For the row without a palette the key stays absent, which is not the same as storing an
    // empty value.
    if (!storedPalette.isEmpty())
        QVERIFY(settings.setString(QStringLiteral("ui_custom_theme_colors_v1"), storedPalette));
    // Reading has a side effect here: with no id stored, tokensFromSettings() decides on one and
    // writes it back, which the next check reads from the table.
    QCOMPARE(ThemeEngine::tokensFromSettings(settings).id, expectedId);
    QCOMPARE(settings.getString(QStringLiteral("ui_theme_id_v1")).value_or(QString()), expectedId);

    // Once written, the id holds even when the palette changes afterwards.
    QVERIFY(settings.setString(QStringLiteral("ui_custom_theme_colors_v1"), R"({"sidebar":"#000000"})"));
    QCOMPARE(ThemeEngine::tokensFromSettings(settings).id, expectedId);
}

void ThemeEngineTest::storedThemeIsUsedAsStored()
{
    SettingsBook book;
    SettingsService settings = book.settings();
    // The blanks are stored on purpose: the id is trimmed when it is read, so the custom theme and
    // its palette still apply.
    QVERIFY(settings.setString(QStringLiteral("ui_theme_id_v1"), QStringLiteral(" custom ")));
    QVERIFY(settings.setString(QStringLiteral("ui_custom_theme_colors_v1"), R"({"primary":"#0d9488"})"));
    const ThemeTokens t = ThemeEngine::tokensFromSettings(settings);
    QCOMPARE(t.id, QStringLiteral("custom"));
    QCOMPARE(t.primary, QStringLiteral("#0D9488"));
    // An empty stored id is still a stored id: nothing is decided or rewritten.
    QVERIFY(settings.setString(QStringLiteral("ui_theme_id_v1"), QString()));
    QCOMPARE(ThemeEngine::tokensFromSettings(settings).id, QStringLiteral("modern_light"));
    // Comparing the optional tells a stored empty text from a missing row; value_or() would make
    // both look alike. The theme falls back to modern_light while the row stays as it was.
    QCOMPARE(settings.getString(QStringLiteral("ui_theme_id_v1")), std::optional<QString>(QString()));
}

void ThemeEngineTest::convertedRowColour()
{
    const ThemeTokens light = ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette());
    // The row colour is the card mixed 0.18 toward success. Light red channel: 255 - 208 * 0.18 =
    // 217.56, so 218 or DA; in the dark theme 30 + 17 * 0.18 = 33.06 gives 21.
    QCOMPARE(ThemeEngine::convertedRowColor(light), QStringLiteral("#DAE9E1"));
    QCOMPARE(ThemeEngine::convertedRowColor(ThemeEngine::adaptTokens(light, true)), QStringLiteral("#213A41"));
}

void ThemeEngineTest::schemeDecision_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("dark");
    // The enum travels through the table as an int, which needs no metatype registration, and is
    // cast back in the test.
    const int unknown = int(ThemeEngine::SystemScheme::Unknown);
    QTest::newRow("reported dark beats a light window") << int(ThemeEngine::SystemScheme::Dark) << "#FFFFFF" << true;
    QTest::newRow("reported light beats a dark window") << int(ThemeEngine::SystemScheme::Light) << "#000000"
                                                        << false;
    // With the weights 0.299, 0.587 and 0.114 the channels 3, 159 and 180 add up to 114.75,
    // exactly 0.45 of 255. The limit itself counts as light; one step less blue in the next row
    // gives about 0.4496 and is dark.
    QTest::newRow("unknown, luminance exactly 0.45") << unknown << "#039FB4" << false;
    QTest::newRow("unknown, just below 0.45") << unknown << "#039FB3" << true;
    QTest::newRow("unknown, light window") << unknown << "#EFEFEF" << false;
    // An invalid colour must give light, although QColor reports its channels as 0 and its
    // luminance would pass for dark.
    QTest::newRow("unknown, no palette") << unknown << "" << false;
}

void ThemeEngineTest::schemeDecision()
{
    QFETCH(int, scheme);
    QFETCH(QString, window);
    QFETCH(bool, dark);
    const QColor color = window.isEmpty() ? QColor() : QColor(window);
    QCOMPARE(ThemeEngine::schemeIsDark(ThemeEngine::SystemScheme(scheme), color), dark);
}

void ThemeEngineTest::injectedSchemeDrivesLoading()
{
    SettingsBook book;
    SettingsService settings = book.settings();
    // Injected first, because loadTokens() adapts the theme to the scheme at the moment of the
    // call. The second half loads from the same settings again and must follow the new scheme, so
    // the first result may not be kept.
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Dark);
    QVERIFY(ThemeEngine::systemPrefersDark());
    QCOMPARE(ThemeEngine::loadTokens(settings).bg, QStringLiteral("#0B1220"));
    QCOMPARE(ThemeEngine::currentTokens().card, QStringLiteral("#1E293B"));
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Light);
    QCOMPARE(ThemeEngine::loadTokens(settings).bg, QStringLiteral("#F5F7FA"));
}

void ThemeEngineTest::ownPaletteNeverCountsAsTheSystem()
{
    // The offscreen platform's palette is light; once our dark palette is applied the
    // application palette is dark, yet the system still counts as light.
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Unknown);
    // Asked before any dark palette is applied in this test, to fix the answer that the second
    // call has to repeat.
    QVERIFY(!ThemeEngine::systemPrefersDark());
    const ThemeTokens dark = ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), true);
    ThemeEngine::setCurrentTheme(dark);
    // Proves that the dark palette really reached the application; otherwise the next check would
    // pass without testing anything.
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#0B1220")));
    QVERIFY(!ThemeEngine::systemPrefersDark());

    // The applied theme stays the current one, whatever the system says later.
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Light);
    // Compare injectedSchemeDrivesLoading(), where the current tokens matched the reported scheme:
    // after setCurrentTheme() the applied tokens win over a report of light, and the sheet is
    // built from them too.
    QCOMPARE(fields(ThemeEngine::currentTokens()), fields(dark));
    QCOMPARE(ThemeEngine::currentStyleSheet(), ThemeEngine::appStyleSheet(dark));
}

void ThemeEngineTest::userAvatarPath()
{
    SettingsBook book;
    SettingsService settings = book.settings();
    // Without a settings service, without a stored value and with a value of blanks only, the
    // answer is the same empty path.
    QCOMPARE(ThemeEngine::userAvatarPath(nullptr), QString());
    QCOMPARE(ThemeEngine::userAvatarPath(&settings), QString());
    QVERIFY(settings.setString(QStringLiteral("ui_user_avatar_path_v1"), QStringLiteral("   ")));
    QCOMPARE(ThemeEngine::userAvatarPath(&settings), QString());

    const QString file = book.dir() + QStringLiteral("/avatar.png");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One byte that is no image will do: the function looks at whether the file exists, not at its
    // content.
    f.write("x");
    // Closing writes the byte out and releases the file, which Windows requires before it can be
    // removed below.
    f.close();
    QVERIFY(settings.setString(QStringLiteral("ui_user_avatar_path_v1"), QStringLiteral("  ") + file + QLatin1Char(' ')));
    // The path comes back without the blanks it was stored with, ready to be opened.
    QCOMPARE(ThemeEngine::userAvatarPath(&settings), file);
    QVERIFY(QFile::remove(file));
    // The setting still holds the path, but the file is gone. Existence is checked on every call,
    // so no stale path is returned.
    QCOMPARE(ThemeEngine::userAvatarPath(&settings), QString());
}

TAVRIN_TEST_MAIN(ThemeEngineTest)
#include "tst_themeengine.moc"
