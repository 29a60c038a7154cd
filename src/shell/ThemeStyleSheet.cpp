/*
 * Turns one set of theme tokens into the style sheet text of the application, a smaller sheet for
 * tables, and a matching QPalette. Both sheets start with derive, which settles whether the cards
 * are light or dark and computes colours the tokens lack; these and the tokens then go as numbered
 * values into rule templates that fillTemplate expands. The palette skips derive but asks the same
 * softSurfaceColor and highlightTextColor, so styled and natively painted parts agree on those
 * two. The functions return their result and leave applying it to the caller. In the application
 * sheet the order of the rule groups is part of the result.
 */
#include "shell/ThemeEngine.h"

#include "shell/ThemeArrows.h"

#include <QBrush>

// The application style sheet, the table sheet and the palette built from one theme.
namespace tavrin::ThemeEngine {

namespace {

// These two are set up during static initialisation, whose order between source files is not
// fixed, so code that runs that early elsewhere must not call the functions here that blend with
// white or black.
const QString kWhite = QStringLiteral("#FFFFFF");
const QString kBlack = QStringLiteral("#000000");

// Colours the sheets compute from the tokens; "light" is isLightColor.
struct DerivedColors
{
    // Header sections, the table corner, the logo preview and the bookmark tags are painted with
    // this surface.
    QString softSurface;
    // Text on a selected row, judged against t.primarySoft and not against the card, because that
    // is the colour painted behind it.
    QString highlightText;
    // Lines between table cells. The frame and the header lines use t.border instead; on dark
    // cards the two colours are the same.
    QString gridLine;
    QString hoverTint;
    QString scrollTrack;
    // The three handle colours stand for the idle, hovered and pressed states, and the vertical
    // and horizontal bars share them.
    QString scrollHandle;
    QString scrollHandleHover;
    QString scrollHandlePressed;
    // This border and the background below it are read by the #statCard:hover rule alone;
    // #pageCard shares the resting look but has no hover rule.
    QString cardHoverBorder;
    QString cardHoverBg;
    QString filterBarBg;
    // Label of the secondary and ghost buttons at rest, where t.card lies behind it. Their hover
    // rules bring a fixed pale background and a fixed dark label of their own, so this colour does
    // not have to be readable there.
    QString secondaryButtonText;
    QString brandMarkText;
    QString brandMarkBg;
    QString crumbPageText;
    // Also marks a spin box arrow that cannot step any further, since the :off rules share their
    // image with the :disabled ones.
    QString disabledArrow;
    QString statValueText;
    QString statCaptionText;
    QString bottomButtonText;
};

// Computes the derived colours in one place, so that several rules can use the same one. The
// branch depends on t.card, not on the page background, as the cards are what these colours are
// matched with. Both branches fill the same ten fields, and the lines around them fill the rest
// unconditionally. A new field has to be set on both paths: one left out stays an empty string,
// and a rule such as background:%1; would come out as background:; with no colour in it.
DerivedColors derive(const ThemeTokens& t)
{
    DerivedColors d;
    // Both come from the public functions and are not computed again here, so the sheets and
    // toQPalette cannot drift apart.
    d.softSurface = softSurfaceColor(t);
    d.highlightText = highlightTextColor(t);
    if (isLightColor(t.card)) {
        d.gridLine = QStringLiteral("#F1F5F9");
        // Follows the theme's primary colour although the greys around it are fixed. Two light
        // themes with different primary colours therefore differ here and in cardHoverBorder, but
        // have identical scroll bars.
        d.hoverTint = mixColor(t.primary, kWhite, 0.9);
        d.scrollTrack = QStringLiteral("#F3F5F8");
        // From the track to the pressed handle the greys darken step by step: their red parts are
        // F3, C9, A9 and 8E. Keep that order when changing one of them, or hovering and pressing
        // would no longer read as a progression.
        d.scrollHandle = QStringLiteral("#C9D2DE");
        d.scrollHandleHover = QStringLiteral("#A9B6C7");
        d.scrollHandlePressed = QStringLiteral("#8E9AAB");
        d.cardHoverBorder = mixColor(t.primary, kWhite, 0.55);
        d.cardHoverBg = QStringLiteral("#F7F9FF");
        d.filterBarBg = QStringLiteral("#FCFDFF");
        // A light card can carry the theme's own text colour; the dark branch takes a fixed
        // near-white instead.
        d.secondaryButtonText = t.text;
    } else {
        // The pale fixed line of the light branch would glare on a dark card, so the ordinary
        // border colour serves as the grid.
        d.gridLine = t.border;
        // The blend partner is the card here and not white, as a near-white patch would swallow
        // light text placed on it. Apart from the button label at the end, this whole branch is
        // computed from the tokens, so a dark theme keeps its own hue in the scroll bars and hover
        // states too.
        d.hoverTint = mixColor(t.primary, t.card, 0.55);
        d.scrollTrack = mixColor(t.card, kBlack, 0.18);
        // Idle and hovered handles blend the same two colours and differ only in the amount, 0.35
        // against 0.2. The pressed handle returns to 0.35 but starts from t.text, which sets it
        // apart from the idle one as long as the text and muted colours differ.
        d.scrollHandle = mixColor(t.muted, t.card, 0.35);
        d.scrollHandleHover = mixColor(t.muted, t.card, 0.2);
        d.scrollHandlePressed = mixColor(t.text, t.card, 0.35);
        d.cardHoverBorder = mixColor(t.primary, t.card, 0.55);
        d.cardHoverBg = mixColor(t.primary, t.card, 0.78);
        // Blending the card with white by 0.05 gives the filter bar a surface of its own without
        // asking the theme for another token.
        d.filterBarBg = mixColor(t.card, kWhite, 0.05);
        d.secondaryButtonText = QStringLiteral("#F3F6FB");
    }
    // The brand mark lies in the sidebar, so the sidebar's own flag decides here and not the card.
    // The two can disagree: a theme with a dark sidebar and light cards gets a white mark on the
    // primary colour together with the light values above. Text and background must be switched by
    // the same flag, or white could end up on the pale blue.
    d.brandMarkText = t.lightSidebar ? QStringLiteral("#315FC2") : kWhite;
    d.brandMarkBg = t.lightSidebar ? QStringLiteral("#E8EFFF") : t.primary;
    // The page label sits on the top bar, not on the page: on a dark bar the page text
    // colour would vanish into it.
    d.crumbPageText = isLightColor(t.topbar) ? t.text : t.topbarText;
    // This needs no branch, because both ends of the blend come from the theme: the arrow lies
    // between the muted colour and the card behind it, and so looks faded in the light and the
    // dark look alike.
    d.disabledArrow = mixColor(t.muted, t.card, 0.55);
    // This colour and the next two are fixed tones for light cards that give way to a token on
    // dark ones. A statistics value, for example, is #243553 on a light card and t.text on a dark
    // one. The test on the card suits the bottom bar buttons as well, since the bar itself is
    // painted with t.card.
    d.statValueText = lightOnlyColor(t, QStringLiteral("#243553"), t.text);
    d.statCaptionText = lightOnlyColor(t, QStringLiteral("#6B7788"), t.muted);
    d.bottomButtonText = lightOnlyColor(t, QStringLiteral("#667386"), t.muted);
    return d;
}

// One group of rules together with the values it needs. The numbering starts again at %1 in each
// group, so values can be added to or reordered in one group without touching the others, as long
// as its own pattern is changed along with them.
struct Piece
{
    // Points at a string literal, which lives as long as the program, so nothing has to be freed.
    // Adjacent literals are joined by the compiler, which lets comments stand between the rules of
    // a group.
    const char* pattern;
    // No more than nine values can be reached, as fillTemplate reads a single digit. A number the
    // pattern skips still needs an entry to keep the later ones in place: the push button group
    // passes two empty strings for %7 and %8 so that the danger colour stays %9.
    QStringList values; // values[N - 1] fills %N
};

} // namespace

// Walks the pattern once and copies it, swapping each placeholder for its value; inserted text is
// not scanned again. With the pattern "%1-%2" and the values "a%2" and "b" the result is "a%2-b",
// whereas replacing one number after the other would give "ab-b". Only one digit counts, so "%12"
// is the first value followed by a 2.
QString fillTemplate(const QString& pattern, const QStringList& values)
{
    QString out;
    // An estimate that saves repeated growing, not a limit: nine values add room for 144
    // characters, and longer ones simply make the string grow.
    out.reserve(pattern.size() + 16 * values.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // The length test comes before the next character is read, so a percent sign at the very
        // end of the pattern is copied as it is.
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            // The subtraction is done in int, so a character below '0' gives a negative number
            // instead of wrapping round to a large one. In "%%1" the first sign sees another
            // percent sign, gets -11 and is copied; the second one then starts a proper
            // placeholder.
            const int n = pattern.at(i + 1).unicode() - u'0';
            // The last condition keeps the index inside the list. "%3" with two values fails it
            // and stays in the text, while an empty string that is present in the list counts as a
            // value and removes the placeholder.
            if (n >= 1 && n <= 9 && n <= values.size()) {
                out += values.at(n - 1);
                // Steps over the digit; the loop's own increment then moves on from there. Without
                // it the digit would be printed after the value.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Hands back one of the two colours unchanged, without checking or normalising it, so both have to
// be usable in a style sheet as they are. The test looks at the card alone: text on the top bar or
// the sidebar, whose lightness can differ, needs a test of its own, as crumbPageText has.
QString lightOnlyColor(const ThemeTokens& tokens, const QString& fixed, const QString& themed)
{
    return isLightColor(tokens.card) ? fixed : themed;
}

// On dark cards the tone is blended with the theme's text colour by 0.4, so it keeps part of its
// hue and a warning can still be told from a success. On light cards the caller's string comes
// back untouched.
QString readableTone(const ThemeTokens& tokens, const QString& color)
{
    return isLightColor(tokens.card) ? color : mixColor(color, tokens.text, 0.4);
}

// A light card of whatever shade gets the same fixed near-white; a dark one is blended with white
// by 0.06, so the surface follows the theme's hue there.
QString softSurfaceColor(const ThemeTokens& tokens)
{
    return isLightColor(tokens.card) ? QStringLiteral("#F7F9FB") : mixColor(tokens.card, kWhite, 0.06);
}

// Depends on primarySoft because this text is drawn on the selection colour. A theme may combine
// dark cards with a light selection, and a choice made by the card would then put pale text on a
// pale row.
QString highlightTextColor(const ThemeTokens& tokens)
{
    return isLightColor(tokens.primarySoft) ? QStringLiteral("#0F172A") : QStringLiteral("#F8FAFC");
}

// Gives the parts that Qt paints from the palette and not from a style sheet the colours of the
// same theme. Alternate rows take t.bg and selections t.primarySoft, as in the table rules of the
// sheets, so a view looks alike whichever of the two paints it. When a colour changes in one
// place, change it in the other.
QPalette toQPalette(const ThemeTokens& t)
{
    const QString soft = softSurfaceColor(t);
    // Keeping role and colour side by side in a table lets a single loop set them all. A role that
    // is not listed, such as Dark, Mid or Shadow, is not set by this function and keeps what a
    // default-constructed QPalette has for it.
    const struct { QPalette::ColorRole role; QString color; } roles[] = {
        {QPalette::Window, t.bg},
        {QPalette::WindowText, t.text},
        {QPalette::Base, t.card},
        {QPalette::AlternateBase, t.bg},
        {QPalette::Text, t.text},
        {QPalette::Button, t.card},
        {QPalette::ButtonText, t.text},
        {QPalette::Light, soft},
        {QPalette::Midlight, soft},
        {QPalette::ToolTipBase, t.card},
        {QPalette::ToolTipText, t.text},
        {QPalette::BrightText, kWhite},
        {QPalette::Link, t.primary},
        {QPalette::Highlight, t.primarySoft},
        {QPalette::HighlightedText, highlightTextColor(t)},
        {QPalette::PlaceholderText, t.muted},
    };
    QPalette palette;
    // QPalette::All writes the active, inactive and disabled groups alike, so the palette itself
    // does not grey out disabled widgets; that look comes from the :disabled rules of the sheet.
    // The colours must be in a form QColor can parse, such as #RRGGBB, as any other text yields an
    // invalid colour.
    for (const auto& r : roles)
        palette.setBrush(QPalette::All, r.role, QBrush(QColor(r.color)));
    return palette;
}

// Joins the rule groups in list order, and that order decides between selectors of equal weight. A
// QLineEdit first gets a minimum height of 33px from the group of fixed sizes, then 28px from a
// later group, so 28px holds; QPlainTextEdit is not named in the later group and keeps 33px.
// Moving that group up would make line edits taller than the push buttons beside them, which are
// also set to 28px.
QString appStyleSheet(const ThemeTokens& t)
{
    // Has to come before the list, whose values read from it. The list is rebuilt on every call,
    // and its arrow images are requested while it is being built, before the first template is
    // filled.
    const DerivedColors d = derive(t);
    // Order matters: later rules override earlier ones of the same weight.
    const Piece pieces[] = {
        // windows and dialogs
        {
         "QMainWindow,QDialog{background:%1;color:%2;}"
         , {t.bg, t.text}},
        // labels, check boxes, scroll areas, stacks
        {
         "QLabel{color:%1;background:transparent;}"
         "QCheckBox,QRadioButton{color:%1;}"
         "QCheckBox::indicator,QRadioButton::indicator{width:16px;height:16px;}"
         "QScrollArea{background:%2;border:0;}"
         "QAbstractScrollArea{background:%2;color:%1;}"
         // The square between two scroll bars shows the area's own surface; left to the base
         // style it is a square of the window colour with a dark edge.
         "QAbstractScrollArea::corner{background:transparent;border:0;}"
         "QStackedWidget{background:%2;color:%1;}"
         , {t.text, t.bg}},
        // scroll bars
        {
         "QScrollBar:vertical{background:%1;width:10px;margin:0;border:0;border-radius:5px;}"
         "QScrollBar::handle:vertical{background:%2;min-height:28px;border-radius:5px;margin:2px;}"
         "QScrollBar::handle:vertical:hover{background:%3;}"
         "QScrollBar::handle:vertical:pressed{background:%4;}"
         "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;width:0;border:0;background:transparent;}"
         "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
         "QScrollBar:horizontal{background:%1;height:10px;margin:0;border:0;border-radius:5px;}"
         "QScrollBar::handle:horizontal{background:%2;min-width:28px;border-radius:5px;margin:2px;}"
         "QScrollBar::handle:horizontal:hover{background:%3;}"
         "QScrollBar::handle:horizontal:pressed{background:%4;}"
         "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{height:0;width:0;border:0;background:transparent;}"
         "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:transparent;}"
         , {d.scrollTrack, d.scrollHandle, d.scrollHandleHover, d.scrollHandlePressed}},
        // sidebar frame
        {
         "#sidebar{background:%1;border-right:1px solid %2;color:%3;}"
         , {t.sidebar, t.sidebarBorder, t.sidebarText}},
        // sidebar contents
        {
         "#sidebar QLabel{color:%1;}"
         "#sidebar QLabel#sectionLabel{color:%2;}"
         "#sidebar QLabel#brandSlogan{color:%2;}"
         "#sidebar QWidget#navFoot{border-top:1px solid %3;margin-top:4px;}"
         "#sidebar QLabel#navFootBook{color:%1;font-size:12px;font-weight:700;}"
         "#sidebar QLabel#navFootHint{color:%2;font-size:10px;}"
         "#sidebar QWidget#navFoot QPushButton#ghost{color:%1;border:1px solid %3;padding:3px 10px;font-size:12px;background:transparent;}"
         "#sidebar QWidget#navFoot QPushButton#ghost:hover{background:%4;}"
         , {t.sidebarText, t.sidebarMuted, t.sidebarBorder, t.sidebarHover}},
        // top bar
        {
         "#topbar{background:%1;border-bottom:1px solid %2;color:%3;}"
         , {t.topbar, t.topbarBorder, t.topbarText}},
        // text advert of the top bar
        {
         "#topbar QLabel#newsLabel{color:%1;font-size:13px;font-weight:600;background:transparent;}"
         , {t.topbarText}},
        // bottom bar
        {
         "#bottomBar{background:%1;border-top:1px solid %2;color:%3;}"
         , {t.card, t.border, t.text}},
        // content area
        {
         "#contentHost{background:%1;color:%2;}"
         , {t.bg, t.text}},
        // cards and filter bar
        {
         "#pageCard,#statCard{background:%1;border:1px solid %2;border-radius:10px;color:%3;}"
         "#statCard{padding:2px;}"
         "#statCard:hover{border-color:%4;background:%5;}"
         "#filterBar{background:%6;border:0;border-bottom:1px solid %2;}"
         , {t.card, t.border, t.text, d.cardHoverBorder, d.cardHoverBg, d.filterBarBg}},
        // sidebar page list
        {
         "QListWidget#navList{background:transparent;outline:0;border:0;}"
         "QListWidget#navList::item{padding:7px 10px;border-radius:7px;color:%1;margin:1px 2px;min-height:18px;}"
         "QListWidget#navList::item:hover{background:%2;}"
         "QListWidget#navList::item:selected{background:%3;color:%4;font-weight:700;}"
         , {t.sidebarText, t.sidebarHover, t.sidebarActiveBg, t.sidebarActiveText}},
        // sidebar brand and section headings
        {
         "QLabel#sectionLabel{color:%1;font-size:10px;font-weight:700;padding:0;letter-spacing:0.6px;}"
         "QLabel#brandTitle{font-size:14px;font-weight:700;color:%2;letter-spacing:0.4px;}"
         "QLabel#brandSlogan{font-size:11px;color:%1;}"
         "QLabel#brandMark{font-size:18px;font-weight:800;color:%3;background:%4;border-radius:9px;}"
         "QPushButton#navSectionMenu{background:transparent;color:%1;border:none;padding:0;margin:0;font-size:16px;font-weight:700;min-width:22px;max-width:22px;min-height:20px;max-height:20px;}"
         "QPushButton#navSectionMenu:hover{background:transparent;color:%5;}"
         , {t.sidebarMuted, t.sidebarText, d.brandMarkText, d.brandMarkBg, t.sidebarActiveText}},
        // page texts, statistics, badges, activity lines, link buttons, greeting banner
        {
         "QLabel#pageTitle{font-size:25px;font-weight:700;color:%1;letter-spacing:-0.4px;}"
         "QLabel#cardTitle{font-size:14px;font-weight:700;color:%1;}"
         "QLabel#pageSub{font-size:12px;color:%2;}"
         "QLabel#crumbRoot{font-size:12px;color:%2;}"
         "QLabel#crumbSep{font-size:12px;color:%2;padding:0 4px;}"
         "QLabel#crumbPage{font-size:13px;font-weight:700;color:%3;}"
         "QLabel#statValue{font-size:25px;font-weight:700;color:%6;letter-spacing:-0.5px;}"
         "QLabel#statCaption{font-size:12px;color:%7;}"
         "QLabel#badgeRed{background:#FDECEC;color:#B42318;border:1px solid #F5C2C0;border-radius:5px;padding:2px 7px;font-size:11px;font-weight:600;}"
         "QLabel#badgeAmber{background:#FFF0DF;color:#A45E18;border:1px solid #F5DFC4;border-radius:5px;padding:2px 7px;font-size:11px;font-weight:600;}"
         "QLabel#badgeGreen{background:#EAF8F0;color:#1F7A4D;border:1px solid #C6EBD7;border-radius:5px;padding:2px 7px;font-size:11px;font-weight:600;}"
         "QLabel#activityTitle{font-size:13px;font-weight:700;color:%1;}"
         "QLabel#activitySub{font-size:12px;color:%2;}"
         "QLabel#activityWhen{font-size:11px;color:%2;}"
         "QPushButton#linkBtn{background:transparent;border:0;padding:2px 4px;color:%4;font-size:12px;font-weight:600;}"
         "QPushButton#linkBtn:hover{background:#EFF4FF;color:%5;border-radius:6px;}"
         "QFrame#heroBanner{border-radius:11px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #315FBF, stop:1 #4478D7);}"
         "QFrame#heroBanner QLabel{color:#FFFFFF;background:transparent;}"
         "QFrame#heroBanner QLabel#heroDate{color:#DAE6FF;font-size:12px;}"
         "QFrame#heroBanner QLabel#heroTitle{color:#FFFFFF;font-size:24px;font-weight:700;}"
         "QFrame#heroBanner QLabel#heroTip{color:#E7EFFF;font-size:13px;}"
         "QFrame#heroBanner QPushButton{background:#E8EFFF;color:#234A9D;border:0;border-radius:7px;padding:6px 11px;min-height:0;}"
         "QFrame#heroBanner QPushButton:hover{background:#FFFFFF;}"
         "QFrame#heroBanner QPushButton#ghost{background:transparent;color:#FFFFFF;border:1px solid #C6D5FF;}"
         "QFrame#heroBanner QPushButton#ghost:hover{background:rgba(255,255,255,40);}"
         , {t.text, t.muted, d.crumbPageText, t.primary, t.primaryHover, d.statValueText, d.statCaptionText}},
        // push buttons
        {
         "QPushButton{background:%1;color:#FFFFFF;border:1px solid %1;padding:6px 11px;border-radius:7px;font-weight:600;}"
         "QPushButton:hover{background:%2;border-color:%2;}"
         "QPushButton:disabled{background:%3;border-color:%3;color:%4;}"
         "QPushButton#secondary{background:%5;color:%6;border:1px solid #DCE2EB;}"
         "QPushButton#secondary:hover{background:#F5F7FB;border-color:#CBD5E5;color:#243553;}"
         "QPushButton#ghost{background:%5;color:%6;border:1px solid #DCE2EB;}"
         "QPushButton#ghost:hover{background:#F5F7FB;border-color:#CBD5E5;color:#243553;}"
         "QPushButton#danger{background:%9;border-color:%9;color:#FFFFFF;}"
         , {t.primary, t.primaryHover, t.border, t.muted, t.card, d.secondaryButtonText, QString(), QString(), t.danger}},
        // input fields
        {
         "QLineEdit,QComboBox,QPlainTextEdit,QSpinBox{padding:7px 10px;border:1px solid %1;border-radius:8px;background:%2;color:%3;selection-background-color:%4;selection-color:%3;}"
         "QLineEdit:focus,QComboBox:focus,QPlainTextEdit:focus{border:1px solid #6C91DF;background:%2;}"
         "QComboBox QAbstractItemView{background:%2;color:%3;selection-background-color:%4;}"
         , {t.border, t.card, t.text, t.primarySoft}},
        // headers, tables, trees, lists, status bar, group boxes
        {
         "QHeaderView::section{background-color:%8;color:%1;padding:8px 10px;border:0;border-bottom:1px solid %2;border-right:1px solid %2;font-size:11px;font-weight:600;}"
         "QTableCornerButton::section{background:%8;border:0;}"
         "QTableWidget,QTableView{background:%3;gridline-color:%9;border:1px solid %2;border-radius:10px;color:%1;selection-background-color:%4;selection-color:%5;outline:0;alternate-background-color:%6;font-size:11px;}"
         "QTableWidget::item,QTableView::item{padding:3px 8px;font-size:11px;color:%1;}"
         "QTableWidget::item:selected,QTableView::item:selected,QTableWidget::item:selected:active,QTableView::item:selected:active,QTableWidget::item:selected:!active,QTableView::item:selected:!active{background:%4;color:%5;}"
         "QTreeWidget,QTreeView{background:%3;border:1px solid %2;border-radius:8px;color:%1;selection-background-color:%4;selection-color:%5;alternate-background-color:%6;outline:0;}"
         "QTreeWidget::item:selected,QTreeView::item:selected,QTreeWidget::item:selected:!active,QTreeView::item:selected:!active{background:%4;color:%5;}"
         "QListWidget{background:%3;border:1px solid %2;border-radius:8px;color:%1;outline:0;selection-background-color:%4;selection-color:%5;}"
         "QListWidget::item:selected,QListWidget::item:selected:!active{background:%4;color:%5;}"
         "QStatusBar{background:%3;color:%7;border-top:1px solid %2;}"
         "QGroupBox{background:%3;border:1px solid %2;border-radius:12px;margin-top:12px;font-weight:700;padding-top:12px;color:%1;}"
         "QGroupBox::title{subcontrol-origin:margin;left:14px;padding:0 6px;color:%1;}"
         , {t.text, t.border, t.card, t.primarySoft, d.highlightText, t.bg, t.muted, d.softSurface, d.gridLine}},
        // logo preview
        {
         "QLabel#brandLogoPreview{background:%1;border-radius:10px;border:1px solid %2;}"
         , {d.softSurface, t.border}},
        // pick lists of the sidebar customisation
        {
         "QListWidget#sidebarPickList{background:%1;border:1px solid %2;border-radius:8px;outline:0;}"
         "QListWidget#sidebarPickList::item{padding:8px 10px;color:%3;}"
         "QListWidget#sidebarPickList::item:hover{background:%4;}"
         "QListWidget#sidebarPickList::item:selected,QListWidget#sidebarPickList::item:selected:hover,QListWidget#sidebarPickList::item:selected:!active{background:%5;color:#FFFFFF;}"
         , {t.card, t.border, t.text, d.hoverTint, t.primary}},
        // bookmark cards
        {
         "QFrame#bookmarkCard{background:%1;border:1px solid %2;border-radius:8px;}"
         "QFrame#bookmarkCard:hover{border:1px solid %3;}"
         "QLabel#bookmarkTitle{color:%4;font-weight:700;font-size:13px;background:transparent;}"
         "QLabel#bookmarkDesc{color:%5;font-size:11px;margin-top:8px;background:transparent;}"
         "QLabel#bookmarkTag{background:%6;color:%5;font-size:10px;padding:2px 6px;border-radius:4px;}"
         "QLabel#bookmarkMeta{color:%5;font-size:10px;background:transparent;}"
         "QLabel#bookmarkArrow{color:%5;border:1px solid %2;border-radius:11px;font-size:14px;}"
         , {t.card, t.border, t.primary, t.text, t.muted, d.softSurface}},
        // bookmark categories
        {
         "QListWidget#bookmarkCatList{background:transparent;outline:none;border:0;}"
         "QListWidget#bookmarkCatList::item{padding:8px 10px;border-radius:6px;color:%1;}"
         "QListWidget#bookmarkCatList::item:selected{background:%2;color:%3;font-weight:600;}"
         , {t.text, t.primarySoft, t.primary}},
        // theme preset cards
        {
         "QFrame#themeCard{background:%1;border:2px solid %2;border-radius:12px;}"
         "QFrame#themeCard QLabel#themeCardName{font-weight:700;color:%3;background:transparent;}"
         "QFrame#themeCard QLabel#themeCardSum{color:%4;font-size:12px;background:transparent;}"
         , {t.card, t.border, t.text, t.muted}},
        // corner reminder toast and advert popup
        {
         "#cornerReminderToast,#cornerAdPopup{background:%1;border:1px solid %2;border-radius:10px;}"
         "#cornerReminderToast QLabel#toastTitle,#cornerAdPopup QLabel#toastTitle{color:%3;font-weight:700;font-size:13px;}"
         "#cornerReminderToast QLabel#toastBody{color:%4;font-size:12px;}"
         "#cornerAdPopup QLabel#cornerAdMedia{background:%5;border:1px solid %2;border-radius:8px;}"
         "#cornerReminderToast QPushButton,#cornerAdPopup QPushButton{min-width:64px;}"
         , {t.card, t.border, t.text, t.muted, t.bg}},
        // read-only detail text
        {
         "QPlainTextEdit#detailReadonly{background:transparent;border:0;font-size:12px;color:%1;padding:4px;}"
         , {t.muted}},
        // fixed sizes and colours that hold whatever the theme
        {
         "QPushButton{min-height:28px;padding:6px 11px;border-radius:7px;}"
         "QPushButton#secondary{min-height:28px;}"
         "QPushButton#ghost{min-height:28px;}"
         "QPushButton#linkBtn{min-height:0;padding:2px 4px;}"
         "QLineEdit,QComboBox,QPlainTextEdit,QSpinBox{min-height:33px;padding:6px 9px;border-radius:6px;border-color:#D6DFE9;}"
         "QTableWidget,QTableView{border-radius:10px;}"
         "QHeaderView::section{padding:9px 12px;color:#627084;font-weight:700;background-color:#F7F9FB;}"
         "QListWidget#navList::item{padding:7px 10px;margin:1px 2px;border-radius:7px;}"
         "QLabel#pageTitle{font-size:25px;font-weight:700;}"
         "QLabel#cardTitle{font-size:14px;font-weight:700;}"
         "QLabel#pageSub{font-size:12px;}"
         "QGroupBox{border-radius:10px;}"
         "QTableWidget::item,QTableView::item{padding:9px 12px;}"
         "#bottomBar{color:#8995A5;}"
         "#bottomBar QPushButton{background:transparent;color:%1;border:1px solid #E3E7EF;border-radius:7px;padding:4px 10px;min-height:26px;font-weight:600;}"
         "#bottomBar QPushButton:hover{background:#F5F7FB;color:#3568D4;}"
         "#topbar QPushButton#secondary{background:#FFFFFF;color:#243553;border:1px solid #D6DFE9;}"
         "#topbar QPushButton#secondary:hover{background:#F5F7FB;color:#1E3A6E;border-color:#CBD5E5;}"
         "#topbar QPushButton#ghost{background:#FFFFFF;color:#243553;border:1px solid #D6DFE9;}"
         "#topbar QPushButton#ghost:hover{background:#F5F7FB;color:#1E3A6E;}"
         "#topbar QToolButton#userAvatarBtn{background:#FFFFFF;color:#182230;border:1px solid #D6DFE9;border-radius:16px;padding:0;min-width:32px;max-width:32px;min-height:32px;max-height:32px;}"
         "#topbar QToolButton#userAvatarBtn:hover{background:#F5F7FB;border-color:#CBD5E5;}"
         "#newsLabel{color:#8995A5;font-size:12px;font-weight:500;}"
         , {d.bottomButtonText}},
        // tabs
        {
         "QTabWidget#settingsTabs::pane{border:0;background:transparent;top:-1px;}"
         "QTabWidget#settingsTabs>QTabBar::tab{background:transparent;border:0;border-bottom:2px solid transparent;padding:8px 12px;margin-right:2px;color:%1;font-weight:600;}"
         "QTabWidget#settingsTabs>QTabBar::tab:selected{border-bottom-color:%2;color:%2;}"
         "QTabWidget#settingsTabs>QTabBar::tab:hover{color:%3;}"
         "QTabWidget{background:transparent;}"
         "QTabWidget::pane{border:0;border-top:1px solid %4;background:transparent;top:-1px;}"
         "QTabBar::tab{background:transparent;border:0;border-bottom:2px solid transparent;padding:8px 10px;margin-right:2px;color:%1;font-weight:600;}"
         "QTabBar::tab:selected{border-bottom-color:%2;color:%2;}"
         "QTabBar::tab:hover{color:%3;}"
         , {t.muted, t.primary, t.text, t.border}},
        // Drop-down areas: drawn by the sheet, so the platform style adds no frame of its own
        // around the arrow.
        {
         "QComboBox::drop-down{subcontrol-origin:border;subcontrol-position:top right;width:26px;border:0;background:transparent;}"
         "QComboBox::down-arrow{image:%1;width:10px;height:6px;}"
         "QComboBox::down-arrow:disabled{image:%2;}"
         , {arrowImage(ArrowDirection::Down, t.muted), arrowImage(ArrowDirection::Down, d.disabledArrow)}},
        // Single-line fields are as tall as the push buttons: a row of fields and buttons
        // shares one height.
        {
         "QLineEdit,QComboBox{min-height:28px;}"
         , {}},
        // Spin, date and time boxes look like the line edits beside them.
        {
         "QAbstractSpinBox{min-height:28px;padding:6px 9px;padding-right:28px;border:1px solid #D6DFE9;border-radius:6px;background:%1;color:%2;selection-background-color:%3;selection-color:%2;}"
         "QAbstractSpinBox[buttonSymbols=\"2\"]{padding-right:9px;}"
         "QAbstractSpinBox:focus{border:1px solid #6C91DF;}"
         "QAbstractSpinBox:disabled{color:%4;}"
         "QAbstractSpinBox::up-button{subcontrol-origin:border;subcontrol-position:top right;width:26px;border:0;background:transparent;margin-top:5px;}"
         "QAbstractSpinBox::down-button{subcontrol-origin:border;subcontrol-position:bottom right;width:26px;border:0;background:transparent;margin-bottom:5px;}"
         "QAbstractSpinBox::up-arrow{image:%5;width:10px;height:6px;}"
         "QAbstractSpinBox::down-arrow{image:%6;width:10px;height:6px;}"
         "QAbstractSpinBox::up-arrow:disabled,QAbstractSpinBox::up-arrow:off{image:%7;}"
         "QAbstractSpinBox::down-arrow:disabled,QAbstractSpinBox::down-arrow:off{image:%8;}"
         "QDateTimeEdit::drop-down{subcontrol-origin:border;subcontrol-position:top right;width:26px;border:0;background:transparent;}"
         "QDateTimeEdit::down-arrow{image:%6;width:10px;height:6px;}"
         "QDateTimeEdit::down-arrow:disabled{image:%8;}"
         , {t.card, t.text, t.primarySoft, t.muted, arrowImage(ArrowDirection::Up, t.muted),
            arrowImage(ArrowDirection::Down, t.muted), arrowImage(ArrowDirection::Up, d.disabledArrow),
            arrowImage(ArrowDirection::Down, d.disabledArrow)}},
        // Editors opened in a table cell or a list row take the row's height: the sizes above are
        // for fields in a form, and would lay an editor over the next row.
        {
         "QAbstractItemView QLineEdit,QAbstractItemView QComboBox,QAbstractItemView QAbstractSpinBox{min-height:0;padding-top:0;padding-bottom:0;border-radius:0;}"
         // A table's editor covers the cell, its text where the cell's text was: its side
         // padding is the item's. A list's or a tree's sits on the row's text alone, so it
         // keeps to the text's own margin.
         "QTableView>QWidget>QLineEdit{padding-left:12px;padding-right:12px;}"
         "QListView QLineEdit,QTreeView QLineEdit{padding-left:2px;padding-right:2px;}"
         , {}},
        // Buttons that open a menu: the look of the push buttons beside them, with an arrow
        // that fits. A tool button without a name is a primary button, like a push button.
        {
         "QPushButton::menu-indicator{image:%1;subcontrol-origin:padding;subcontrol-position:center right;width:10px;height:6px;}"
         "QPushButton#secondary::menu-indicator,QPushButton#ghost::menu-indicator{image:%2;}"
         "QToolButton[popupMode=\"2\"]{background:%3;color:#FFFFFF;border:1px solid %3;padding:6px 11px;padding-right:28px;border-radius:7px;font-weight:600;min-height:28px;max-height:28px;}"
         "QToolButton[popupMode=\"2\"]:hover{background:%4;border-color:%4;}"
         "QToolButton[popupMode=\"2\"]:disabled{background:%5;border-color:%5;color:%6;}"
         "QToolButton[popupMode=\"2\"]::menu-indicator{image:%1;subcontrol-origin:padding;subcontrol-position:center right;width:10px;height:6px;}"
         "QToolButton#secondary,QToolButton#ghost{background:%7;color:%8;border:1px solid #DCE2EB;padding:6px 11px;border-radius:7px;font-weight:600;min-height:28px;max-height:28px;}"
         "QToolButton#secondary[popupMode=\"2\"],QToolButton#ghost[popupMode=\"2\"]{padding-right:28px;}"
         "QToolButton#secondary:hover,QToolButton#ghost:hover{background:#F5F7FB;border-color:#CBD5E5;color:#243553;}"
         "QToolButton#secondary::menu-indicator,QToolButton#ghost::menu-indicator{image:%2;}"
         // On the top bar they stay white, like the bar's own buttons.
         "#topbar QToolButton#secondary,#topbar QToolButton#ghost{background:#FFFFFF;color:#243553;border:1px solid #D6DFE9;}"
         "#topbar QToolButton#secondary:hover,#topbar QToolButton#ghost:hover{background:#F5F7FB;color:#1E3A6E;border-color:#CBD5E5;}"
         "#topbar QToolButton#secondary::menu-indicator,#topbar QToolButton#ghost::menu-indicator{image:%9;}"
         , {arrowImage(ArrowDirection::Down, kWhite), arrowImage(ArrowDirection::Down, t.muted), t.primary,
            t.primaryHover, t.border, t.muted, t.card, d.secondaryButtonText,
            arrowImage(ArrowDirection::Down, QStringLiteral("#667386"))}},
        // Qt's own file chooser names its places list "sidebar": it keeps the look of a list,
        // not the program's sidebar colours.
        {
         "QFileDialog QListView#sidebar{background:%1;color:%2;border:1px solid %3;border-right:1px solid %3;}"
         , {t.card, t.text, t.border}},
        // The calendar that drops down from a date box: a quiet navigation bar, readable days.
        {
         "QCalendarWidget{background:%1;border:1px solid %2;}"
         "QCalendarWidget QWidget#qt_calendar_navigationbar{background:%1;border-bottom:1px solid %2;}"
         "#qt_calendar_navigationbar QToolButton{background:transparent;color:%3;border:0;border-radius:6px;padding:2px 8px;font-weight:600;min-height:20px;max-height:20px;}"
         "#qt_calendar_navigationbar QToolButton:hover{background:%4;}"
         "#qt_calendar_navigationbar QToolButton#qt_calendar_monthbutton{padding-right:22px;}"
         "#qt_calendar_navigationbar QToolButton::menu-indicator{image:%5;subcontrol-origin:padding;subcontrol-position:center right;width:10px;height:6px;}"
         "#qt_calendar_navigationbar QToolButton#qt_calendar_prevmonth{qproperty-icon:%6;}"
         "#qt_calendar_navigationbar QToolButton#qt_calendar_nextmonth{qproperty-icon:%7;}"
         // The year box opens over the year button, as high as it: a field's height and
         // padding would cut its number in half.
         "#qt_calendar_navigationbar QSpinBox#qt_calendar_yearedit{min-height:0;margin:2px 0;padding:0 2px;padding-right:20px;border-radius:4px;}"
         "#qt_calendar_navigationbar QSpinBox#qt_calendar_yearedit::up-button{width:18px;margin-top:1px;}"
         "#qt_calendar_navigationbar QSpinBox#qt_calendar_yearedit::down-button{width:18px;margin-bottom:1px;}"
         // The table padding leaves a day cell no room: the chosen day's number would vanish.
         "QTableView#qt_calendar_calendarview::item{padding:0;}"
         // The calendar sizes its table for six week rows without a frame: a frame's two pixels
         // would push the last row out of sight.
         "QTableView#qt_calendar_calendarview{border:0;border-radius:0;}"
         , {t.card, t.border, t.text, d.hoverTint, arrowImage(ArrowDirection::Down, t.muted),
            arrowImage(ArrowDirection::Left, t.muted), arrowImage(ArrowDirection::Right, t.muted)}},
    };
    // Selector weight still beats position. The rule #topbar QLabel#newsLabel has two ids and sets
    // 13px, so the later #newsLabel rule with 12px does not change a label inside the top bar. In
    // the same way the :focus border of a line edit outweighs the plain border-color given further
    // down. Check both weight and place before adding or moving a rule.
    QString sheet;
    // QLatin1String turns each byte into one character, so the patterns have to stay plain ASCII.
    // A literal percent sign in a rule is kept unless it is followed by a digit that has a value
    // in the group.
    for (const Piece& piece : pieces)
        sheet += fillTemplate(QLatin1String(piece.pattern), piece.values);
    return sheet;
}

// Builds a sheet for table widgets from the same tokens and derived colours as the application
// sheet. When it is set on a widget it wins wherever the two conflict, and whatever it leaves out
// still comes from the application sheet.
QString tableStyleSheet(const ThemeTokens& t, int fontSizePx, bool borderless)
{
    // Just three of these colours are used below, for the selected text, the grid and the header
    // surface. Going through derive keeps their light and dark choice the same as in the
    // application sheet.
    const DerivedColors d = derive(t);
    // A size of 12 gives "font-size:12px;". Zero or a negative number gives no declaration at all,
    // so the rules stay valid and the 11px of the application sheet can show through for cells and
    // headers.
    const QString font = fontSizePx > 0 ? QStringLiteral("font-size:%1px;").arg(fontSizePx) : QString();
    // Without a border the table is transparent and shows what lies under it, while its text
    // colour remains the one meant for cards. The framed form is filled here first, because its
    // own %1 and %2 mean other values than those of the sheet below.
    const QString frame = borderless
        ? QStringLiteral("border:none;border-radius:0;background:transparent;")
        : fillTemplate(QStringLiteral("border:1px solid %1;border-radius:10px;background:%2;"), {t.border, t.card});
    // Slot %1 directly follows the opening brace, and %7 directly follows the last declaration of
    // its two rules, which is why the frame and font fragments carry their own closing semicolon.
    // All nine slots are taken: "%10" would be read as the first value followed by a 0, so a
    // further colour needs a second template.
    return fillTemplate(
        QStringLiteral("QTableWidget,QTableView{%1color:%2;outline:0;selection-background-color:%3;selection-color:%4;"
                       "alternate-background-color:%5;gridline-color:%6;}"
                       "QTableWidget::item,QTableView::item{padding:3px 8px;color:%2;%7}"
                       "QTableWidget::item:selected,QTableView::item:selected,QTableWidget::item:selected:active,"
                       "QTableView::item:selected:active,QTableWidget::item:selected:!active,"
                       "QTableView::item:selected:!active{background:%3;color:%4;}"
                       "QHeaderView::section{background-color:%8;color:%2;padding:8px 10px;border:0;"
                       "border-bottom:1px solid %9;border-right:1px solid %9;font-weight:600;%7}"
                       "QTableCornerButton::section{background:%8;border:0;}"),
        {frame, t.text, t.primarySoft, d.highlightText, t.bg, d.gridLine, font, d.softSurface, t.border});
}

} // namespace tavrin::ThemeEngine
