/*
 * Shows a one-line summary of the theme in use and opens the theme dialog. refresh() composes the
 * line from the loaded theme tokens, the system's light or dark preference and the stored custom
 * colours. When the dialog applies a theme, the group first asks for a page reload and then
 * reports the change.
 */
#include "settings/gui/ThemeSettingsGroup.h"

#include "app/AppContext.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/ThemeSettingsDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

ThemeSettingsGroup::ThemeSettingsGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("主题设置"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();
    QHBoxLayout* row = addFormRow(form, QStringLiteral("当前主题"));
    themeLabel_ = new QLabel(this);
    themeLabel_->setTextFormat(Qt::PlainText);
    themeLabel_->setWordWrap(true);
    row->addWidget(themeLabel_, 1);
    QPushButton* open = makeNamedButton(QStringLiteral("打开主题设置…"), QString(), this);
    row->addWidget(open);
    connect(open, &QPushButton::clicked, this, &ThemeSettingsGroup::openThemeSettings);
}

void ThemeSettingsGroup::refresh()
{
    if (!context_.settings)
        return;
    SettingsService& settings = *context_.settings;
    const ThemeTokens tokens = ThemeEngine::loadTokens(settings);
    const QString mode = ThemeEngine::systemPrefersDark() ? QStringLiteral("系统深色") : QStringLiteral("系统浅色");
    // The three values are filled in by one arg() call, so a "%2" inside a theme name is not taken
    // for a placeholder.
    QString text = QStringLiteral("%1 · %2（%3）").arg(tokens.name, mode, tokens.summary);
    const QString storedId = ThemeEngine::normalizeThemeId(
        settings.getString(QStringLiteral("ui_theme_id_v1")).value_or(QString()));
    const std::optional<QString> colours = settings.getString(QStringLiteral("ui_custom_theme_colors_v1"));
    // The note appears when another theme is selected but a stored palette differs from the
    // default one. With no stored colours the test stops before the JSON is read.
    if (storedId != QLatin1String("custom") && colours
        && ThemeEngine::paletteDiffersFromDefault(ThemeEngine::paletteFromJson(*colours)))
        text += QStringLiteral(" · 有未启用的自定义调色板，可打开主题设置恢复");
    themeLabel_->setText(text);
}

void ThemeSettingsGroup::openThemeSettings()
{
    ThemeSettingsDialog dialog(context_, this);
    // Connected before exec(), which blocks until the dialog closes, so a theme applied while it
    // is open takes effect at once. The reload goes first, so the page's groups have reread their
    // values when themeApplied() goes out.
    connect(&dialog, &ThemeSettingsDialog::themeApplied, this, [this] {
        emit refreshRequested();
        emit themeApplied();
    });
    dialog.exec();
}

} // namespace tavrin
