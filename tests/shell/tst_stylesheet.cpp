/*
 * Checks the style sheets, filled templates and palette that ThemeEngine builds from theme tokens.
 * Where a test needs a theme, defaultTheme() picks the modern_light preset and adapts it to a
 * light or dark scheme. The application sheet is checked in two ways: rulesOf() cuts it into rules
 * for an exact comparison with a fixture, and declared() reads single colours back out so that
 * contrastRatio() can judge whether text stays readable. Table sheets and palette roles are
 * compared with literals, so changing a token they use means changing the expected text here as
 * well.
 */
#include "shell/ThemeEngine.h"
#include "support/TestMain.h"

#include <QFile>

#include <cmath>

using namespace tavrin;

namespace {

// Cuts after each closing brace and keeps the brace, so "a{x}b{y}" gives "a{x}" and "b{y}".
// Nothing is trimmed or dropped: text between two rules stays at the head of the next piece, and
// joining the pieces gives the sheet back. This relies on braces being neither nested nor quoted.
QStringList rulesOf(const QString& sheet)
{
    QStringList rules;
    qsizetype start = 0;
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        if (sheet.at(i) == QLatin1Char('}')) {
            rules << sheet.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    // Text after the last brace becomes a piece of its own, so stray output at the end shows up as
    // an extra rule.
    if (start < sheet.size())
        rules << sheet.mid(start);
    return rules;
}

// A fixture holds one rule per line, so a rule must not be wrapped there. A file that cannot be
// opened gives an empty list, just like an empty file, and the caller has to reject that.
QStringList fixtureRules(const QString& name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    // Text mode turns CRLF into LF on reading, so a fixture gives the same rules with either line
    // ending.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the sheet declares for a property of one selector: the value in the last rule that
// names the selector among its selectors; empty when no rule does.
QString declared(const QString& sheet, const QString& selector, const QString& property)
{
    QString value;
    for (const QString& rule : rulesOf(sheet)) {
        const qsizetype open = rule.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        // Selectors are compared whole and untrimmed: "#statCard" does not match
        // "#statCard:hover", and a blank after a comma in the sheet would hide the selector behind
        // it.
        const QStringList selectors = rule.left(open).split(QLatin1Char(','));
        if (!selectors.contains(selector))
            continue;
        // Leaves out both braces: for "a{b:c}" open is 1 and the size 6, so three characters from
        // index 2 remain, "b:c".
        const QString body = rule.mid(open + 1, rule.size() - open - 2);
        for (const QString& declaration : body.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Only the first colon separates name and value, so a value may contain colons itself.
            // A later match overwrites an earlier one, while a later rule that lacks the property
            // leaves the value found so far.
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0 && declaration.left(colon).trimmed() == property)
                value = declaration.mid(colon + 1).trimmed();
        }
    }
    return value;
}

// WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b)
{
    // Undoes the sRGB gamma for one channel from 0 to 1. The luminance weights below apply to
    // linear light, not to the stored channel values.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto relative = [&](const QColor& c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = relative(a);
    const double lb = relative(b);
    // Lighter over darker, so the order of the arguments does not matter. The 0.05 also keeps the
    // divisor above zero: white on black is 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ThemeTokens defaultTheme(bool dark)
{
    // adaptTokens() runs for the light scheme too, because it changes the preset there as well;
    // the bare preset would not give the colours expected in these tests.
    return ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark);
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each test once for every row of
// the slot with the same name plus _data.
class StyleSheetTest : public QObject
{
    Q_OBJECT
private slots:
    void sheetMatchesFixtureRuleByRule_data();
    void sheetMatchesFixtureRuleByRule();
    void valuesAreFilledInOnePass();
    void fixedTextReadsOnDarkSurfaces_data();
    void fixedTextReadsOnDarkSurfaces();
    void colouredTextReadsOnDarkSurfaces_data();
    void colouredTextReadsOnDarkSurfaces();
    void templateFilling_data();
    void templateFilling();
    void surfaceAndHighlight_data();
    void surfaceAndHighlight();
    void tableSheet_data();
    void tableSheet();
    void paletteRoles();
};

void StyleSheetTest::sheetMatchesFixtureRuleByRule_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("default theme, light scheme") << false << "app-sheet-default-light.txt";
    QTest::newRow("default theme, dark scheme") << true << "app-sheet-default-dark.txt";
}

void StyleSheetTest::sheetMatchesFixtureRuleByRule()
{
    QFETCH(bool, dark);
    QFETCH(QString, fixture);
    const QStringList expected = fixtureRules(fixture);
    // Without this check a missing fixture would only show up as a wrong rule count; here the
    // failure names the file.
    QVERIFY2(!expected.isEmpty(), qPrintable(fixture));
    const QString sheet = ThemeEngine::appStyleSheet(defaultTheme(dark));
    const QStringList got = rulesOf(sheet);
    // Stops at the shorter list so that at() stays in range. Rules are compared one by one before
    // the counts, so a failure shows the first rule that differs instead of two whole sheets.
    for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
        QVERIFY2(got.at(i) == expected.at(i), qPrintable(QStringLiteral("rule %1:\n  got      %2\n  expected %3")
                                                             .arg(i + 1)
                                                             .arg(got.at(i), expected.at(i))));
    QCOMPARE(got.size(), expected.size());
    // Nothing between the rules: the pieces are joined without separators.
    QCOMPARE(sheet, expected.join(QString()));
}

void StyleSheetTest::valuesAreFilledInOnePass()
{
    ThemeTokens t = defaultTheme(false);
    // The text colour is itself a placeholder. If the values were filled in one after another, the
    // inserted %2 would be replaced by the second value; it has to come out untouched in both
    // rules below.
    t.text = QStringLiteral("%2");
    const QStringList rules = rulesOf(ThemeEngine::appStyleSheet(t));
    QCOMPARE(rules.first(), QStringLiteral("QMainWindow,QDialog{background:#F5F7FA;color:%2;}"));
    QCOMPARE(rules.at(1), QStringLiteral("QLabel{color:%2;background:transparent;}"));
}

void StyleSheetTest::fixedTextReadsOnDarkSurfaces_data()
{
    QTest::addColumn<QString>("textSelector");
    QTest::addColumn<QString>("surfaceSelector");
    QTest::addColumn<QString>("surfaceProperty");
    // Each row pairs the selector that sets the text colour with the one that sets the surface
    // behind it. The names must match the sheet's selectors exactly, or declared() finds nothing.
    QTest::newRow("big figure on a stat card") << "QLabel#statValue" << "#statCard" << "background";
    QTest::newRow("big figure on a stat card under the mouse") << "QLabel#statValue" << "#statCard:hover" << "background";
    QTest::newRow("big figure on a page card") << "QLabel#statValue" << "#pageCard" << "background";
    QTest::newRow("caption on a stat card") << "QLabel#statCaption" << "#statCard" << "background";
    QTest::newRow("caption on a stat card under the mouse") << "QLabel#statCaption" << "#statCard:hover" << "background";
    QTest::newRow("bottom bar buttons") << "#bottomBar QPushButton" << "#bottomBar" << "background";
    // Header text keeps its fixed colour on its own fixed background.
    QTest::newRow("table header") << "QHeaderView::section" << "QHeaderView::section" << "background-color";
}

void StyleSheetTest::fixedTextReadsOnDarkSurfaces()
{
    QFETCH(QString, textSelector);
    QFETCH(QString, surfaceSelector);
    QFETCH(QString, surfaceProperty);
    const QString sheet = ThemeEngine::appStyleSheet(defaultTheme(true));
    const QColor text(declared(sheet, textSelector, QStringLiteral("color")));
    const QColor surface(declared(sheet, surfaceSelector, surfaceProperty));
    // declared() returns an empty string for a selector or property it does not find, which makes
    // an invalid colour. Without these checks a renamed selector would be measured as if it were a
    // real colour.
    QVERIFY(text.isValid());
    QVERIFY(surface.isValid());
    const double ratio = contrastRatio(text, surface);
    // 4.5 is the WCAG AA minimum for text of normal size; it is applied to the large figures too,
    // where the standard would accept 3.
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                          .arg(text.name(), surface.name())
                                          .arg(ratio, 0, 'f', 2)));
}

void StyleSheetTest::colouredTextReadsOnDarkSurfaces_data()
{
    QTest::addColumn<QString>("color");
    QTest::newRow("overdue day") << "#C2413B";
    QTest::newRow("dark red warning") << "#b42318";
    QTest::newRow("orange hint") << "#C2410C";
    QTest::newRow("blue title") << "#2d59bd";
    QTest::newRow("success") << "#2F855A";
}

void StyleSheetTest::colouredTextReadsOnDarkSurfaces()
{
    QFETCH(QString, color);
    // In the light theme the colour must come back as the very same string. The lower-case rows
    // "#b42318" and "#2d59bd" would fail if it were normalised on the way.
    QCOMPARE(ThemeEngine::readableTone(defaultTheme(false), color), color);
    const ThemeTokens dark = defaultTheme(true);
    const QColor text(ThemeEngine::readableTone(dark, color));
    // One tone has to serve on both surfaces, since the caller of readableTone() does not say
    // which one the text will stand on.
    for (const QString& surface : {dark.card, dark.bg}) {
        const double ratio = contrastRatio(text, QColor(surface));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), surface).arg(ratio, 0, 'f', 2)));
    }
}

void StyleSheetTest::templateFilling_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    // Values go by number, not by order of appearance: %3 is missing from the pattern, so "3" is
    // left out and %4 still takes "4".
    QTest::newRow("skipped numbers keep their place")
        << "a:%1;b:%2;d:%4;e:%5;" << QStringList{"1", "2", "3", "4", "5"} << "a:1;b:2;d:4;e:5;";
    QTest::newRow("every occurrence") << "%1 %1 %2" << QStringList{"x", "y"} << "x x y";
    QTest::newRow("number without value stays") << "%1 %3" << QStringList{"x"} << "x %3";
    // The template counterpart of valuesAreFilledInOnePass(): a %2 brought in by the first value
    // is not filled again.
    QTest::newRow("value holding a placeholder") << "%1|%2" << QStringList{"%2", "b"} << "%2|b";
    QTest::newRow("ninth") << "%9" << QStringList{"", "", "", "", "", "", "", "", "nine"} << "nine";
    // A percent sign with no digit after it is plain text.
    QTest::newRow("trailing percent") << "50%" << QStringList{"x"} << "50%";
}

void StyleSheetTest::templateFilling()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(ThemeEngine::fillTemplate(pattern, values), expected);
}

void StyleSheetTest::surfaceAndHighlight_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("soft");
    QTest::addColumn<QString>("highlight");
    QTest::newRow("light") << false << "#F7F9FB" << "#0F172A";
    QTest::newRow("dark") << true << "#2C3647" << "#F8FAFC";
}

void StyleSheetTest::surfaceAndHighlight()
{
    QFETCH(bool, dark);
    QFETCH(QString, soft);
    QFETCH(QString, highlight);
    QCOMPARE(ThemeEngine::softSurfaceColor(defaultTheme(dark)), soft);
    QCOMPARE(ThemeEngine::highlightTextColor(defaultTheme(dark)), highlight);
}

void StyleSheetTest::tableSheet_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("borderless");
    QTest::addColumn<QString>("expected");
    // With font size 0 neither the item rule nor the header rule may carry a font-size.
    QTest::newRow("framed, no font size")
        << false << 0 << false
        << "QTableWidget,QTableView{border:1px solid #E5E9F0;border-radius:10px;background:#FFFFFF;color:#182230;"
           "outline:0;selection-background-color:#EBF0FB;selection-color:#0F172A;alternate-background-color:#F5F7FA;"
           "gridline-color:#F1F5F9;}"
           "QTableWidget::item,QTableView::item{padding:3px 8px;color:#182230;}"
           "QTableWidget::item:selected,QTableView::item:selected,QTableWidget::item:selected:active,"
           "QTableView::item:selected:active,QTableWidget::item:selected:!active,QTableView::item:selected:!active"
           "{background:#EBF0FB;color:#0F172A;}"
           "QHeaderView::section{background-color:#F7F9FB;color:#182230;padding:8px 10px;border:0;"
           "border-bottom:1px solid #E5E9F0;border-right:1px solid #E5E9F0;font-weight:600;}"
           "QTableCornerButton::section{background:#F7F9FB;border:0;}";
    // Borderless drops the frame, the radius and the table's own background, so what lies behind
    // shows through. The 13 px must appear in both the item and the header rule.
    QTest::newRow("borderless, 13 px, dark")
        << true << 13 << true
        << "QTableWidget,QTableView{border:none;border-radius:0;background:transparent;color:#F8FAFC;outline:0;"
           "selection-background-color:#172A52;selection-color:#F8FAFC;alternate-background-color:#0B1220;"
           "gridline-color:#334155;}"
           "QTableWidget::item,QTableView::item{padding:3px 8px;color:#F8FAFC;font-size:13px;}"
           "QTableWidget::item:selected,QTableView::item:selected,QTableWidget::item:selected:active,"
           "QTableView::item:selected:active,QTableWidget::item:selected:!active,QTableView::item:selected:!active"
           "{background:#172A52;color:#F8FAFC;}"
           "QHeaderView::section{background-color:#2C3647;color:#F8FAFC;padding:8px 10px;border:0;"
           "border-bottom:1px solid #334155;border-right:1px solid #334155;font-weight:600;font-size:13px;}"
           "QTableCornerButton::section{background:#2C3647;border:0;}";
}

void StyleSheetTest::tableSheet()
{
    QFETCH(bool, dark);
    QFETCH(int, fontSize);
    QFETCH(bool, borderless);
    QFETCH(QString, expected);
    QCOMPARE(ThemeEngine::tableStyleSheet(defaultTheme(dark), fontSize, borderless), expected);
    // A negative size means the same as 0: no font-size at all, rather than an invalid "-4px".
    if (fontSize == 0)
        QVERIFY(!ThemeEngine::tableStyleSheet(defaultTheme(dark), -4, borderless).contains(QLatin1String("font-size")));
}

void StyleSheetTest::paletteRoles()
{
    const QPalette p = ThemeEngine::toQPalette(defaultTheme(true));
    const struct { QPalette::ColorRole role; const char* color; } roles[] = {
        {QPalette::Window, "#0B1220"},      {QPalette::WindowText, "#F8FAFC"},   {QPalette::Base, "#1E293B"},
        {QPalette::AlternateBase, "#0B1220"}, {QPalette::Text, "#F8FAFC"},      {QPalette::Button, "#1E293B"},
        {QPalette::ButtonText, "#F8FAFC"},  {QPalette::Light, "#2C3647"},        {QPalette::Midlight, "#2C3647"},
        {QPalette::ToolTipBase, "#1E293B"}, {QPalette::ToolTipText, "#F8FAFC"}, {QPalette::BrightText, "#FFFFFF"},
        {QPalette::Link, "#3568D4"},        {QPalette::Highlight, "#172A52"},    {QPalette::HighlightedText, "#F8FAFC"},
        {QPalette::PlaceholderText, "#94A3B8"},
    };
    for (const auto& r : roles) {
        // The disabled group must have the same colours as the active one, so a role set for only
        // one group fails here. hexColor() gives upper-case text, so the table above has to be
        // upper case as well.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(ThemeEngine::hexColor(p.color(g, r.role)), QString::fromLatin1(r.color));
    }
}

// The moc file included next is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
TAVRIN_TEST_MAIN(StyleSheetTest)
#include "tst_stylesheet.moc"
