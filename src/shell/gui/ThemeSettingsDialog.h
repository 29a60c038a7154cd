#pragma once

#include "shell/ThemeTokens.h"

#include <QDialog>
#include <QMap>
#include <QString>

class QLabel;
class QLineEdit;

namespace tavrin {

class AppContext;

// 主题设置: pick one of the preset themes or the custom theme and edit its eight base
// colours. Only "应用主题" stores anything; applying the theme to the program is the
// receiver's job of themeApplied.
class ThemeSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    ThemeSettingsDialog(AppContext& context, QWidget* parent = nullptr);
    ~ThemeSettingsDialog() override;

    QString selectedThemeId() const { return selectedId_; }
    ThemePalette customPalette() const { return palette_; }

signals:
    void themeApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildCards();
    void syncPaletteEditors();
    void applyColorEdit(const QString& key);
    void pickColor(const QString& key);
    void applySelection();

    AppContext& context_;
    QString selectedId_;
    ThemePalette palette_;
    // "应用主题" stores the theme only when the user chose one (a card, 使用自定义主题 or a
    // colour), and the palette only when it differs from the one shown at opening: applied
    // as it opened, the dialog leaves a stored id and palette exactly as they are.
    bool themeChosen_ = false;
    QString shownPaletteJson_;
    QWidget* cardsHost_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QMap<QString, QLabel*> swatches_;
    QMap<QString, QLineEdit*> colorEdits_;
};

// One preview card: the theme's colours over the applied theme's card colour; the border
// in the theme's primary colour when it is the selected one.
QWidget* makeThemeCard(QWidget* host, const ThemeTokens& applied, const ThemeTokens& theme, bool selected);

} // namespace tavrin
