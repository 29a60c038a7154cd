/*
 * Drives the theme dialog with simulated mouse and key input and checks what it reports as
 * selected, what reaches the settings store and which style the application ends up with. One
 * AppContext serves the whole run, while init() clears the theme settings and builds a new main
 * window before each test function. openDialog() ties the dialog to that window, so applying a
 * theme runs from the dialog's signal through the window's applyTheme to ThemeEngine's current
 * tokens. Widgets are found by object name, property or visible text, so changing one of those
 * strings in the dialog breaks the tests that look for it.
 */
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/ThemeSettingsDialog.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Both keys start with ui_, which is how the single DELETE in init() clears them together.
const QString kThemeId = QStringLiteral("ui_theme_id_v1");
const QString kColors = QStringLiteral("ui_custom_theme_colors_v1");

// The cards share one object name, so the themeId property tells them apart. Gives null when no
// card carries the id.
QFrame* cardOf(QWidget* dialog, const QString& id)
{
    for (QFrame* card : dialog->findChildren<QFrame*>(QStringLiteral("themeCard")))
        if (card->property("themeId").toString() == id)
            return card;
    return nullptr;
}

// The object name alone does not identify the status line, so its fixed prefix does. An empty
// result means no such label and fails the startsWith checks of the callers.
QString statusLine(QWidget* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("pageSub")))
        if (label->text().startsWith(QStringLiteral("当前选择：")))
            return label->text();
    return QString();
}

// The palette key is part of the object name: "primary" looks up themeColor_primary. An unknown
// key gives null.
QLineEdit* colourEdit(QWidget* dialog, const QString& key)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("themeColor_%1").arg(key));
}

} // namespace

class ThemeSettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void presetCardStoresItsIdAndTheWindowFollows();
    void typedShortColourStoresTheCustomPalette();
    void invalidColourKeepsThePreviousOne();
    void storedCustomPaletteIsPreselected();
    void firstCardOutlinedInItsPrimary();
    void cancelAndEscapeWriteNothing();
    void rightButtonSelectsAndPickerCancelChangesNothing();

private:
    std::unique_ptr<ThemeSettingsDialog> openDialog();
    QString stored(const QString& key) const { return ctx_.settings->getString(key).value_or(QStringLiteral("<none>")); }

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

// Runs once, before the first init(). The reported system scheme is pinned to light, so the
// expected colours do not hang on the desktop the tests run on.
void ThemeSettingsDialogTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Light);
}

// The settings are prepared before the window is built, so that each test starts from modern_light
// with no custom palette. A palette left over from storedCustomPaletteIsPreselected would
// otherwise preselect the custom card in the next test.
void ThemeSettingsDialogTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'ui_%'")));
    QVERIFY(ctx_.settings->setString(kThemeId, QStringLiteral("modern_light")));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// QTest calls this after a failed test too. The test's dialog is a local unique_ptr and is gone by
// now, so the window outlives the dialog that was opened on it.
void ThemeSettingsDialogTest::cleanup()
{
    window_.reset();
}

// Shows the dialog without blocking, so the caller can send input and read result() afterwards.
// The caller owns the dialog and must let it go before cleanup() destroys the window.
std::unique_ptr<ThemeSettingsDialog> ThemeSettingsDialogTest::openDialog()
{
    auto dialog = std::make_unique<ThemeSettingsDialog>(ctx_, window_.get());
    // As the settings page passes it on: the window applies the stored theme.
    connect(dialog.get(), &ThemeSettingsDialog::themeApplied, window_.get(), &MainWindow::applyTheme);
    dialog->show();
    return dialog;
}

void ThemeSettingsDialogTest::presetCardStoresItsIdAndTheWindowFollows()
{
    auto dialog = openDialog();
    QSignalSpy applied(dialog.get(), &ThemeSettingsDialog::themeApplied);
    // The custom card counts among the six, since it has the same object name as the presets.
    QCOMPARE(dialog->findChildren<QFrame*>(QStringLiteral("themeCard")).size(), 6);
    QFrame* blue = cardOf(dialog.get(), QStringLiteral("palette_blue"));
    QVERIFY(blue);
    QCOMPARE(blue->findChild<QLabel*>(QStringLiteral("themeCardName"))->text(), QStringLiteral("方案一 · 晴空蓝"));
    QTest::mouseClick(blue, Qt::LeftButton);
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("palette_blue"));
    QVERIFY(statusLine(dialog.get()).startsWith(QStringLiteral("当前选择：方案一 · 晴空蓝 — ")));
    QCOMPARE(stored(kThemeId), QStringLiteral("modern_light")); // nothing before 应用主题

    childWithText<QPushButton>(dialog.get(), QStringLiteral("应用主题"))->click();
    QCOMPARE(applied.count(), 1);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(stored(kThemeId), QStringLiteral("palette_blue"));
    QCOMPARE(stored(kColors), QStringLiteral("<none>"));
    QCOMPARE(ThemeEngine::currentTokens().id, QStringLiteral("palette_blue"));
    // The expected sheet is built from tokens read back out of the settings, so this fails if the
    // window's style and the stored theme drift apart.
    QCOMPARE(qApp->styleSheet(), ThemeEngine::appStyleSheet(ThemeEngine::loadTokens(*ctx_.settings)));
}

void ThemeSettingsDialogTest::typedShortColourStoresTheCustomPalette()
{
    auto dialog = openDialog();
    QLineEdit* primary = colourEdit(dialog.get(), QStringLiteral("primary"));
    QVERIFY(primary);
    // With the old colour selected, the typed characters replace it instead of being added to it.
    primary->setFocus();
    primary->selectAll();
    // Short form without the hash: each digit is doubled and upper-cased, so 3, 5, d become 33,
    // 55, DD and the field shows #3355DD.
    QTest::keyClicks(primary, QStringLiteral("35d"));
    QTest::keyClick(primary, Qt::Key_Return);
    // Return took the colour; it did not apply the theme.
    QVERIFY(dialog->isVisible());
    QCOMPARE(primary->text(), QStringLiteral("#3355DD"));
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("custom"));
    QVERIFY(statusLine(dialog.get()).startsWith(QStringLiteral("当前选择：自定义 — ")));
    QFrame* custom = cardOf(dialog.get(), QStringLiteral("custom"));
    QVERIFY(custom && custom->styleSheet().contains(QStringLiteral("border:2px solid #3355DD")));

    // Return outside a colour field is the default button, 应用主题.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(stored(kThemeId), QStringLiteral("custom"));
    // The comparison is textual, so key order and letter case count. All eight colours are written
    // although only primary was edited, with the keys in alphabetical order.
    QCOMPARE(stored(kColors),
             QStringLiteral("{\"accent\":\"#6B8FDE\",\"bg\":\"#F5F7FA\",\"danger\":\"#C2413B\",\"orange\":\"#C77B20\","
                            "\"primary\":\"#3355DD\",\"sidebar\":\"#FBFCFE\",\"success\":\"#2F855A\",\"topbar\":\"#FFFFFF\"}"));
    QCOMPARE(ThemeEngine::currentTokens().id, QStringLiteral("custom"));
    QCOMPARE(ThemeEngine::currentTokens().primary, QStringLiteral("#3355DD"));
}

// "blue" is a name QColor itself understands, so this also pins that the field does not take
// colour names. The old value returns to both the field and the palette, yet the selection has
// moved to custom.
void ThemeSettingsDialogTest::invalidColourKeepsThePreviousOne()
{
    auto dialog = openDialog();
    QLineEdit* sidebar = colourEdit(dialog.get(), QStringLiteral("sidebar"));
    sidebar->setFocus();
    sidebar->selectAll();
    QTest::keyClicks(sidebar, QStringLiteral("blue"));
    emit sidebar->editingFinished(); // leaving the field
    QCOMPARE(sidebar->text(), QStringLiteral("#FBFCFE"));
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("custom"));
    QCOMPARE(dialog->customPalette().sidebar, QStringLiteral("#FBFCFE"));
}

void ThemeSettingsDialogTest::storedCustomPaletteIsPreselected()
{
    // The stored id names a preset on purpose: the stored palette must win over it when the dialog
    // picks its first selection.
    QVERIFY(ctx_.settings->setString(kThemeId, QStringLiteral("palette_blue")));
    ThemePalette palette = ThemeEngine::defaultPalette();
    palette.primary = QStringLiteral("#AA2200");
    QVERIFY(ctx_.settings->setString(kColors, ThemeEngine::paletteToJson(palette)));
    auto dialog = openDialog();
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("custom"));
    QCOMPARE(statusLine(dialog.get()), QStringLiteral("当前选择：自定义 — 调色板自定义：侧栏 / 主色 / 背景可独立"));
    QCOMPARE(colourEdit(dialog.get(), QStringLiteral("primary"))->text(), QStringLiteral("#AA2200"));

    // A preset chosen after editing stores only the id.
    QTest::mouseClick(cardOf(dialog.get(), QStringLiteral("palette_teal")), Qt::LeftButton);
    childWithText<QPushButton>(dialog.get(), QStringLiteral("应用主题"))->click();
    QCOMPARE(stored(kThemeId), QStringLiteral("palette_teal"));
    QCOMPARE(stored(kColors), ThemeEngine::paletteToJson(palette));
}

void ThemeSettingsDialogTest::firstCardOutlinedInItsPrimary()
{
    auto dialog = openDialog();
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("modern_light"));
    // An unselected card takes its outline from the applied theme's border colour, the selected
    // one from its own primary. The width is 2px in both states, so only the colour marks the
    // selection.
    const ThemeTokens applied = ThemeEngine::loadTokens(*ctx_.settings);
    const QList<ThemeTokens> presets = ThemeEngine::presets();
    QFrame* first = cardOf(dialog.get(), presets.first().id);
    QVERIFY(first->styleSheet().contains(QStringLiteral("border:2px solid %1").arg(presets.first().primary)));
    // Starts at 1 because card 0 is modern_light, the selected one stored by init().
    for (int i = 1; i < presets.size(); ++i)
        QVERIFY(cardOf(dialog.get(), presets.at(i).id)->styleSheet().contains(QStringLiteral("border:2px solid %1").arg(applied.border)));
    QVERIFY(cardOf(dialog.get(), QStringLiteral("custom"))->styleSheet().contains(QStringLiteral("border:2px solid %1").arg(applied.border)));
}

void ThemeSettingsDialogTest::cancelAndEscapeWriteNothing()
{
    const QString before = stored(kThemeId);
    // Round 0 leaves by the cancel button, round 1 by Escape. Each round first picks a preset and
    // then edits a colour, so both kinds of pending change are there to be dropped.
    for (int round = 0; round < 2; ++round) {
        auto dialog = openDialog();
        QSignalSpy applied(dialog.get(), &ThemeSettingsDialog::themeApplied);
        QTest::mouseClick(cardOf(dialog.get(), QStringLiteral("palette_rose")), Qt::LeftButton);
        QLineEdit* accent = colourEdit(dialog.get(), QStringLiteral("accent"));
        accent->setText(QStringLiteral("#123456"));
        // setText() does not emit editingFinished, so the signal is sent by hand to make the
        // dialog take the colour.
        emit accent->editingFinished();
        if (round == 0)
            childWithText<QPushButton>(dialog.get(), QStringLiteral("取消"))->click();
        else
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(applied.count(), 0);
        QCOMPARE(stored(kThemeId), before);
        QCOMPARE(stored(kColors), QStringLiteral("<none>"));
    }
}

void ThemeSettingsDialogTest::rightButtonSelectsAndPickerCancelChangesNothing()
{
    auto dialog = openDialog();
    QTest::mouseClick(cardOf(dialog.get(), QStringLiteral("modern_dark_sidebar")), Qt::RightButton);
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("modern_dark_sidebar"));

    // Has to be running before the picker button is clicked: the colour dialog is modal, and a
    // tick during its event loop is what finds and cancels it.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            // The timer's own handler is still running here, so it is deleted later rather than at
            // once.
            poll->deleteLater();
            QCOMPARE(picker->windowTitle(), QStringLiteral("选择颜色"));
            picker->reject();
        }
    });
    poll->start(10);
    // One button per palette colour, matching the eight keys of the stored JSON. The index used
    // below depends on the order in which findChildren lists them.
    QList<QPushButton*> pickers;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("选色"))
            pickers << b;
    QCOMPARE(pickers.size(), 8);
    pickers.at(2)->click(); // 主色
    // A cancelled picker leaves the preset selected, whereas a finished edit in a colour field
    // switches to custom.
    QCOMPARE(dialog->selectedThemeId(), QStringLiteral("modern_dark_sidebar"));
    QCOMPARE(dialog->customPalette().primary, ThemeEngine::defaultPalette().primary);
}

TAVRIN_WIDGET_TEST_MAIN(ThemeSettingsDialogTest)
#include "tst_themesettingsdialog.moc"
