/*
 * Lets the user pick a preset or the custom theme and edit base colours, keeping everything in
 * memory until the apply button writes it to the settings. Card clicks, the custom-theme button,
 * the colour fields and the colour picker change shared state: selectedId_, palette_ and
 * themeChosen_. rebuildCards redraws the cards and the status line from that state, and
 * syncPaletteEditors refreshes the fields. After a colour change syncPaletteEditors has to run
 * first, because it normalizes palette_, from which the custom card is built. applySelection
 * stores the result, restyles the dialog from the settings and emits themeApplied before closing.
 */
#include "shell/gui/ThemeSettingsDialog.h"

#include "app/AppContext.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/FormDialogLayout.h"
#include "shell/gui/FormScrollArea.h"

#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kCustomId = QStringLiteral("custom");
// The palette is stored as JSON apart from the theme id, so switching to a preset leaves the saved
// custom colours in place.
const QString kCustomColorsKey = QStringLiteral("ui_custom_theme_colors_v1");
const QString kThemeIdKey = QStringLiteral("ui_theme_id_v1");
// %1 is the fill and %2 the border colour; the editor swatches and the chips on the cards share
// it.
const QString kSwatchStyle = QStringLiteral("background:%1;border-radius:4px;border:1px solid %2;");

// Ties one editor field to one palette colour. The key also indexes swatches_ and colorEdits_ and
// ends the field's object name, so it must be unique in the table.
struct PaletteEditorField
{
    const char* label;
    const char* key;
    QString ThemePalette::*member;
};

// The editor's order, not the palette's.
const PaletteEditorField kEditorFields[] = {
    {"标题栏", "topbar", &ThemePalette::topbar}, {"侧栏", "sidebar", &ThemePalette::sidebar},
    {"主色", "primary", &ThemePalette::primary}, {"背景", "bg", &ThemePalette::bg},
    {"点缀", "accent", &ThemePalette::accent},   {"橙色", "orange", &ThemePalette::orange},
    {"危险", "danger", &ThemePalette::danger},   {"成功", "success", &ThemePalette::success},
};

// Gives nullptr for a key that is not in the table; callers check this before they use the member
// pointer.
QString ThemePalette::*paletteMember(const QString& key)
{
    for (const PaletteEditorField& f : kEditorFields)
        if (key == QLatin1String(f.key))
            return f.member;
    return nullptr;
}

// objectName may be null, which leaves the button unnamed.
QPushButton* plainButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    if (objectName)
        button->setObjectName(QLatin1String(objectName));
    // Only "应用主题" answers Return.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Two themes mix here: the card's face and its unselected border come from the applied theme, the
// chips, the texts and the selected border from the previewed one. The host owns the card; the
// caller places it in a layout and makes it clickable.
QWidget* makeThemeCard(QWidget* host, const ThemeTokens& applied, const ThemeTokens& theme, bool selected)
{
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("themeCard"));
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(110);
    // The object name in the selector keeps the border on the card itself. QLabel derives from
    // QFrame, so a bare QFrame rule would also frame the labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#themeCard{background:%1;border:2px solid %2;border-radius:12px;}")
                            .arg(applied.card, selected ? theme.primary : applied.border));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* strip = new QWidget(card);
    strip->setFixedHeight(18);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(4);
    for (const QString& colour : {theme.sidebar, theme.primary, theme.bg, theme.accent}) {
        auto* chip = new QLabel(strip);
        chip->setFixedSize(28, 14);
        chip->setStyleSheet(kSwatchStyle.arg(colour, applied.border));
        stripLayout->addWidget(chip);
    }
    stripLayout->addStretch(1);
    layout->addWidget(strip);

    auto* name = new QLabel(theme.name, card);
    name->setObjectName(QStringLiteral("themeCardName"));
    layout->addWidget(name);
    auto* summary = new QLabel(theme.summary, card);
    summary->setObjectName(QStringLiteral("themeCardSum"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    return card;
}

ThemeSettingsDialog::ThemeSettingsDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , palette_(ThemeEngine::defaultPalette())
{
    setWindowTitle(QStringLiteral("主题设置"));
    resize(920, 680);
    setMinimumSize(560, 420);

    SettingsService& settings = *context_.settings;
    // This may be turned to the custom id just below, but themeChosen_ stays false: preselecting
    // is not a choice by the user.
    selectedId_ = ThemeEngine::tokensFromSettings(settings).id;
    // With nothing stored, palette_ keeps the defaults from the initializer list.
    if (const std::optional<QString> stored = settings.getString(kCustomColorsKey))
        palette_ = ThemeEngine::paletteFromJson(*stored);
    // A saved custom palette is not lost from view because a preset is the stored theme.
    if (selectedId_ != kCustomId && ThemeEngine::paletteDiffersFromDefault(palette_))
        selectedId_ = kCustomId;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);

    auto* intro = new QLabel(QStringLiteral("选择预设或自定义主题（侧栏 / 主色等）。界面会跟随系统深浅色自动适配内容区对比度；"
                                            "点「应用」后立即生效。"),
                             this);
    intro->setObjectName(QStringLiteral("pageSub"));
    intro->setWordWrap(true);
    root->addWidget(intro);

    auto* paletteCard = new QFrame(this);
    paletteCard->setObjectName(QStringLiteral("pageCard"));
    auto* paletteLayout = new QVBoxLayout(paletteCard);
    paletteLayout->setContentsMargins(12, 10, 12, 10);
    auto* paletteTitle = new QLabel(QStringLiteral("自定义调色板"), paletteCard);
    paletteTitle->setObjectName(QStringLiteral("pageTitle"));
    paletteLayout->addWidget(paletteTitle);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Four fields to a row: index 5, the orange one, lands in row 1, column 1.
    int index = 0;
    for (const PaletteEditorField& f : kEditorFields) {
        const QString key = QLatin1String(f.key);
        auto* field = new QWidget(paletteCard);
        auto* fieldLayout = new QHBoxLayout(field);
        fieldLayout->setContentsMargins(0, 0, 0, 0);
        fieldLayout->setSpacing(6);
        // The table holds narrow string literals, so the Chinese labels are decoded as UTF-8
        // explicitly.
        auto* label = new QLabel(QString::fromUtf8(f.label), field);
        label->setFixedWidth(42);
        auto* swatch = new QLabel(field);
        swatch->setFixedSize(28, 22);
        swatch->setCursor(Qt::PointingHandCursor);
        auto* edit = new QLineEdit(field);
        edit->setFixedWidth(86);
        edit->setObjectName(QStringLiteral("themeColor_%1").arg(key));
        label->setBuddy(edit);
        QPushButton* pick = plainButton(QStringLiteral("选色"), "ghost", field);
        pick->setFixedWidth(48);
        fieldLayout->addWidget(label);
        fieldLayout->addWidget(swatch);
        fieldLayout->addWidget(edit);
        fieldLayout->addWidget(pick);
        grid->addWidget(field, index / 4, index % 4);
        ++index;
        swatches_.insert(key, swatch);
        colorEdits_.insert(key, edit);
        edit->installEventFilter(this);
        connect(pick, &QPushButton::clicked, this, [this, key] { pickColor(key); });
        // editingFinished also comes when the field loses the focus, so leaving it takes the typed
        // colour. setText does not emit it, so syncPaletteEditors can rewrite the fields without
        // coming back here.
        connect(edit, &QLineEdit::editingFinished, this, [this, key] { applyColorEdit(key); });
    }
    paletteLayout->addLayout(grid);
    QPushButton* useCustom = plainButton(QStringLiteral("使用自定义主题"), "secondary", paletteCard);
    paletteLayout->addWidget(useCustom, 0, Qt::AlignLeft);
    root->addWidget(paletteCard);

    auto* scroll = new FormScrollArea(this);
    cardsHost_ = new QWidget(scroll);
    scroll->setWidget(cardsHost_);
    root->addWidget(scroll, 1);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("pageSub"));
    root->addWidget(statusLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = plainButton(QStringLiteral("取消"), "secondary", this);
    auto* apply = new QPushButton(QStringLiteral("应用主题"), this);
    apply->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    root->addLayout(buttons);

    // Chooses the custom theme with the palette as it stands. No colour changes, so the fields
    // need no refresh.
    connect(useCustom, &QPushButton::clicked, this, [this] {
        selectedId_ = kCustomId;
        themeChosen_ = true;
        rebuildCards();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &ThemeSettingsDialog::applySelection);

    // The dialog wears the stored theme, not the selected one; a selection shows only in the cards
    // and the status line until it is applied.
    const ThemeTokens tokens = ThemeEngine::loadTokens(settings);
    setStyleSheet(ThemeEngine::appStyleSheet(tokens));
    setPalette(ThemeEngine::toQPalette(tokens));

    syncPaletteEditors();
    // Taken after syncPaletteEditors, which normalizes palette_. Taken earlier, a stored palette
    // that normalizing alters would look edited to applySelection.
    shownPaletteJson_ = ThemeEngine::paletteToJson(palette_);
    rebuildCards();
    // The palette's four columns of fixed-width fields may need more than the usual width.
    resizeForContent(*this, size());
}

ThemeSettingsDialog::~ThemeSettingsDialog()
{
    // A focused field reports editingFinished while it is destroyed, after this object's members.
    for (QLineEdit* edit : std::as_const(colorEdits_)) {
        edit->removeEventFilter(this);
        // Drops the editingFinished lambda, which has this dialog as its context object. The field
        // itself remains a child and is deleted by the base class destructor.
        edit->disconnect(this);
    }
}

// Writes palette_ back into all the fields and swatches, so a typed text that normalizeColor
// altered is replaced by the colour really held.
void ThemeSettingsDialog::syncPaletteEditors()
{
    palette_ = ThemeEngine::normalizePalette(palette_);
    const QString border = ThemeEngine::loadTokens(*context_.settings).border;
    for (const PaletteEditorField& f : kEditorFields) {
        const QString key = QLatin1String(f.key);
        const QString colour = palette_.*f.member;
        if (QLabel* swatch = swatches_.value(key))
            swatch->setStyleSheet(kSwatchStyle.arg(colour, border));
        if (QLineEdit* edit = colorEdits_.value(key))
            edit->setText(colour);
    }
}

// Throws the old cards away and builds new ones, since the selected border and the custom card's
// colours are fixed when a card is made. Call it after each change of selectedId_ or palette_. The
// grid is created on the first call and reused afterwards.
void ThemeSettingsDialog::rebuildCards()
{
    auto* grid = qobject_cast<QGridLayout*>(cardsHost_->layout());
    if (!grid) {
        grid = new QGridLayout(cardsHost_);
        grid->setContentsMargins(4, 4, 4, 4);
        grid->setSpacing(10);
    }
    // takeAt only detaches the layout item. The item is deleted here, while its widget still
    // belongs to cardsHost_ and has to be disposed of separately.
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A card on its way out must not select anything.
            widget->setProperty("themeId", QVariant());
            widget->hide();
            // Deletion must wait for the event loop: a click on a card reaches this code through
            // eventFilter, while that same card's mouse event is still being delivered. Until then
            // the card is only hidden.
            widget->deleteLater();
        }
        delete item;
    }

    QList<ThemeTokens> themes = ThemeEngine::presets();
    // The custom card comes last and uses the palette in memory, so colours not yet stored show on
    // it.
    themes.append(ThemeEngine::customTokens(palette_));
    const ThemeTokens applied = ThemeEngine::loadTokens(*context_.settings);
    int row = 0;
    int column = 0;
    for (const ThemeTokens& theme : std::as_const(themes)) {
        QWidget* card = makeThemeCard(cardsHost_, applied, theme, theme.id == selectedId_);
        grid->addWidget(card, row, column);
        // The labels inside a card ignore mouse events, which then propagate to the card, so a
        // click anywhere on it reaches this filter.
        card->installEventFilter(this);
        card->setProperty("themeId", theme.id);
        // Three cards to a row: the fourth theme starts row 1 at column 0.
        if (++column == 3) {
            column = 0;
            ++row;
        }
    }
    const ThemeTokens selected = ThemeEngine::tokensForId(selectedId_, palette_);
    statusLabel_->setText(QStringLiteral("当前选择：%1 — %2").arg(selected.name, selected.summary));
}

// Serves two kinds of watched objects, told apart by what they carry: cards have a themeId
// property, colour fields are found in colorEdits_. Everything else goes on to QDialog.
bool ThemeSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        // An object without the property, such as a colour field, gives an empty string and falls
        // through.
        const QString id = watched->property("themeId").toString();
        if (!id.isEmpty()) {
            selectedId_ = ThemeEngine::normalizeThemeId(id);
            themeChosen_ = true;
            rebuildCards();
            return true;
        }
    }
    // Return in a colour field takes the colour; it must not apply the theme and close.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The map is searched by value to get back from the field to its key.
            for (auto it = colorEdits_.constBegin(); it != colorEdits_.constEnd(); ++it) {
                if (it.value() == watched) {
                    // The field does not see this key press, so it reports no editingFinished for
                    // it. When it later loses the focus, its text already equals the palette's
                    // colour and applyColorEdit returns early.
                    applyColorEdit(it.key());
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ThemeSettingsDialog::applyColorEdit(const QString& key)
{
    QString ThemePalette::*member = paletteMember(key);
    QLineEdit* edit = colorEdits_.value(key);
    if (!member || !edit)
        return;
    // Passing through the field (Tab, Return) without typing is no choice of colour.
    if (edit->text() == palette_.*member)
        return;
    // The old colour goes in as the second argument. Whatever comes back, a text that differed
    // from the palette selects the custom theme.
    palette_.*member = ThemeEngine::normalizeColor(edit->text(), palette_.*member);
    selectedId_ = kCustomId;
    themeChosen_ = true;
    syncPaletteEditors();
    rebuildCards();
}

void ThemeSettingsDialog::pickColor(const QString& key)
{
    QString ThemePalette::*member = paletteMember(key);
    if (!member)
        return;
    const QString current = palette_.*member;
    // A cancelled picker returns an invalid colour, and then nothing changes.
    const QColor chosen = QColorDialog::getColor(QColor(current), this, QStringLiteral("选择颜色"));
    if (!chosen.isValid())
        return;
    // HexRgb gives the #rrggbb form without alpha, so pure red becomes #ff0000. Unlike in
    // applyColorEdit, confirming the same colour again still counts as choosing the custom theme.
    palette_.*member = ThemeEngine::normalizeColor(chosen.name(QColor::HexRgb), current);
    selectedId_ = kCustomId;
    themeChosen_ = true;
    syncPaletteEditors();
    rebuildCards();
}

// Both writes come before loadTokens, which reads the theme back from the settings; in another
// order the dialog would be restyled with the old theme.
void ThemeSettingsDialog::applySelection()
{
    SettingsService& settings = *context_.settings;
    const QString id = ThemeEngine::normalizeThemeId(selectedId_);
    if (themeChosen_)
        settings.setString(kThemeIdKey, id);
    const QString paletteJson = ThemeEngine::paletteToJson(palette_);
    // Colours are stored only together with the custom theme. Editing the accent and then clicking
    // a preset stores the preset's id and leaves the saved palette as it was.
    if (themeChosen_ && id == kCustomId && paletteJson != shownPaletteJson_)
        settings.setString(kCustomColorsKey, paletteJson);
    const ThemeTokens tokens = ThemeEngine::loadTokens(settings);
    setStyleSheet(ThemeEngine::appStyleSheet(tokens));
    setPalette(ThemeEngine::toQPalette(tokens));
    // Receivers can read the new theme from the settings, as these are already written.
    emit themeApplied();
    accept();
}

} // namespace tavrin
