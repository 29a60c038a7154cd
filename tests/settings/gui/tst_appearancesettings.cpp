/*
 * Drives the appearance tab of the settings page inside a real main window and checks what reaches
 * the book file, the page's signals and other widgets. One context, and so one book, serves the
 * whole run; init() deletes the settings under test and builds a new window, and cleanup() takes
 * it down. A dialog opened by a button blocks in its own event loop, so its answer comes from the
 * ModalAnswers timer, which calls the onDialog function set before the click. Stored values are
 * read back through a separate connection, as the file holds them.
 */
#include "app/AppContext.h"
#include "settings/gui/AdDisplayGroup.h"
#include "settings/gui/GlobalToolbarGroup.h"
#include "settings/gui/SettingsPage.h"
#include "settings/gui/SidebarItemsGroup.h"
#include "settings/gui/ThemeSettingsGroup.h"
#include "settings/gui/ToolbarItemsDialog.h"
#include "shell/AccessGuard.h"
#include "shell/SidebarLayout.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/SidebarCustomizeDialog.h"
#include "shell/gui/ThemeSettingsDialog.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BarItems.h"
#include "support/gui/WidgetTestMain.h"
#include "SettingsGuiTestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QListWidget>
#include <QSignalSpy>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// isVisible() is true only when the button and its ancestors are shown, so in a window that was
// never shown this returns an empty list. Callers call show() on the window first. The texts come
// in the order findChildren() walks the object tree, and some tests compare that order exactly.
QStringList visibleButtonTexts(const QWidget* in)
{
    QStringList texts;
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->isVisible())
            texts << b->text();
    return texts;
}

// Lets queued shows and deferred deletions of rebuilt buttons happen.
void settle()
{
    // processEvents() on its own leaves deferred deletions in the queue, so they are delivered by
    // hand between two passes: the first lets pending work run and call deleteLater(), the second
    // handles the layout and show events that the deletions cause.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Returns the row texts and, when checked is not null, appends one bool per row to it. The list is
// not cleared first, so callers hand in an empty one. A partly checked row would count as false.
QStringList listTexts(const QListWidget* list, QList<bool>* checked)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
        if (checked)
            *checked << (list->item(i)->checkState() == Qt::Checked);
    }
    return texts;
}

// The stored bar as "id:label:1" entries.
QStringList storedBar(const QString& json)
{
    // An entry {"id":"stats","label":"统计","enabled":true} becomes "stats:统计:1", and an entry
    // without "enabled" ends in 0. Text that is no JSON array, such as the "<missing>" of
    // setting(), gives an empty list, so a bar that was not stored fails the comparison instead of
    // matching.
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        out << QStringLiteral("%1:%2:%3")
                   .arg(o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("label")).toString())
                   .arg(o.value(QStringLiteral("enabled")).toBool() ? 1 : 0);
    }
    return out;
}

} // namespace

// Fixture for the tab: ctx_ lives for the whole run, whereas the window, the answerer and the
// recorded prompts start afresh for each test.
class AppearanceSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groupsOfTheTab();
    void themeLabel_data();
    void themeLabel();
    void themeDialogAppliesOrCancels();
    void toolbarDialogShowsTheDefaults();
    void toolbarDialogStoresBarItems();
    void cancelledToolbarDialogStoresNothing();
    void advertSwitchesStoreOnToggle();
    void refreshSetsTheSwitchesSilently();
    void sidebarSectionButtons();

private:
    // Tells a row that does not exist ("<missing>") from one that holds an empty string. The
    // advert test needs the difference, since there a cleared day is a stored empty value.
    QString setting(const QString& key) const
    {
        return storedSetting(ctx_.paths.databasePath, key).value_or(QStringLiteral("<missing>"));
    }
    // Gives the first T below the page, or null when there is none. It works only between init()
    // and cleanup(), while page_ points at a living page.
    template<typename T> T* group() const { return page_->findChild<T*>(); }

    // Declared before window_, which is built on it, so that it is destroyed after the window.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ModalAnswers> modals_;
    // Not owned: the page is a descendant of window_ and dies with it, so the pointer is stale
    // from cleanup() until the next init().
    SettingsPage* page_ = nullptr;
    QList<PromptRecord> prompts_;
};

void AppearanceSettingsTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void AppearanceSettingsTest::init()
{
    prompts_.clear();
    // Prompts end here as records and count as answered with OK. The function captures this, which
    // is why cleanup() takes it out again.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return QMessageBox::Ok;
    });
    // Pins the desktop scheme so that the theme results do not depend on the machine the test runs
    // on.
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Light);
    // The rows are deleted, not set to defaults, because several tests check that a setting is
    // still "<missing>" or that the built-in values appear without one. This happens before the
    // window is built, so the window never starts from what an earlier test stored.
    for (const char* key : {"toolbar_items_top_v1", "toolbar_items_bottom_v1", "pref_sponsor_ad_enabled_v1",
                            "pref_sponsor_ad_dismiss_day_v1", "pref_topbar_text_ad_enabled_v1",
                            "ui_custom_theme_colors_v1", "admin_sidebar_items_v1"}) {
        QVERIFY(ctx_.db->handle().isOpen());
        QSqlQuery q(ctx_.db->handle());
        q.prepare(QStringLiteral("DELETE FROM app_settings WHERE key=?"));
        q.addBindValue(QString::fromLatin1(key));
        QVERIFY(q.exec());
    }
    ctx_.settings->setString(QStringLiteral("ui_theme_id_v1"), QStringLiteral("modern_light"));
    window_ = std::make_unique<MainWindow>(ctx_);
    // From here on a modal dialog gets answered. onDialog is still empty, so a dialog is rejected
    // until the test sets something else.
    modals_ = std::make_unique<ModalAnswers>();
    window_->navigateTo(QStringLiteral("settings"));
    page_ = window_->findChild<SettingsPage*>();
    QVERIFY(page_);
}

void AppearanceSettingsTest::cleanup()
{
    // The answerer goes first so that its timer cannot poll while the window is being torn down.
    // The prompt handler stays until the window is gone, so a prompt raised on the way out is
    // still recorded.
    modals_.reset();
    window_.reset();
    setPromptHandler({});
    ThemeEngine::setReportedSchemeForTesting(std::nullopt);
}

void AppearanceSettingsTest::groupsOfTheTab()
{
    QStringList titles;
    // findChildren() also returns nested group boxes, so the test asks for four titles and their
    // relative order and not for an exact list.
    QWidget* tab = page_->findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->widget(0);
    for (QGroupBox* box : tab->findChildren<QGroupBox*>())
        titles << box->title();
    // This check has to come before the order checks: indexOf() gives -1 for a missing title, and
    // -1 would pass as "earlier than" the next one.
    for (const QString& title : {QStringLiteral("主题设置"), QStringLiteral("全局工具条（底栏快捷）"), QStringLiteral("广告显示"),
                                 QStringLiteral("侧栏项目")})
        QVERIFY2(titles.contains(title), qPrintable(titles.join(QLatin1Char(','))));
    // In the tab's order.
    QVERIFY(titles.indexOf(QStringLiteral("主题设置")) < titles.indexOf(QStringLiteral("全局工具条（底栏快捷）")));
    QVERIFY(titles.indexOf(QStringLiteral("全局工具条（底栏快捷）")) < titles.indexOf(QStringLiteral("广告显示")));
    QVERIFY(titles.indexOf(QStringLiteral("广告显示")) < titles.indexOf(QStringLiteral("侧栏项目")));
}

void AppearanceSettingsTest::themeLabel_data()
{
    QTest::addColumn<QString>("themeId");
    QTest::addColumn<QString>("colours");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("hint");
    // One colour differs from the default palette, which is enough for the hint. The hint is
    // expected when the stored palette is a changed one and the theme in use is not "custom"; the
    // row with the default palette stores JSON too, yet expects none.
    ThemePalette changed;
    changed.primary = QStringLiteral("#AA2233");
    const QString changedJson = ThemeEngine::paletteToJson(changed);
    QTest::newRow("preset, no palette") << "modern_light" << QString() << false << false;
    QTest::newRow("preset, default palette") << "palette_teal" << ThemeEngine::paletteToJson(ThemePalette()) << false
                                             << false;
    QTest::newRow("preset, changed palette") << "palette_blue" << changedJson << false << true;
    QTest::newRow("preset on a dark desktop") << "modern_light" << changedJson << true << true;
    QTest::newRow("custom applied") << "custom" << changedJson << false << false;
}

void AppearanceSettingsTest::themeLabel()
{
    QFETCH(QString, themeId);
    QFETCH(QString, colours);
    QFETCH(bool, dark);
    QFETCH(bool, hint);
    ctx_.settings->setString(QStringLiteral("ui_theme_id_v1"), themeId);
    // A null string stands for "no palette stored": the row deleted by init() then stays absent.
    if (!colours.isNull())
        ctx_.settings->setString(QStringLiteral("ui_custom_theme_colors_v1"), colours);
    ThemeEngine::setReportedSchemeForTesting(dark ? ThemeEngine::SystemScheme::Dark : ThemeEngine::SystemScheme::Light);
    // The page has been open since init() and the settings were written directly, so it is
    // navigated to again before its label is read.
    window_->navigateTo(QStringLiteral("settings"));

    // Name and summary come from the engine itself, so the test pins how the label is put together
    // and not the wording of a theme. The pattern is "name · 系统浅色（summary）", with 系统深色 for the
    // dark row and the hint appended at the end.
    const ThemeTokens tokens = ThemeEngine::tokensForId(themeId, ThemeEngine::paletteFromJson(colours));
    QString expected = QStringLiteral("%1 · %2（%3）").arg(tokens.name, dark ? QStringLiteral("系统深色") : QStringLiteral("系统浅色"),
                                                        tokens.summary);
    if (hint)
        expected += QStringLiteral(" · 有未启用的自定义调色板，可打开主题设置恢复");
    QStringList texts;
    for (QLabel* label : group<ThemeSettingsGroup>()->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|')) + QStringLiteral(" <> ") + expected));
}

void AppearanceSettingsTest::themeDialogAppliesOrCancels()
{
    QSignalSpy applied(page_, &SettingsPage::themeApplied);
    QPushButton* open = buttonWithText(group<ThemeSettingsGroup>(), QStringLiteral("打开主题设置…"));
    // click() returns after the dialog has closed, because the answerer's timer fires inside the
    // dialog's event loop. The results can therefore be checked on the next line without waiting.
    open->click(); // rejected by the answerer
    QCOMPARE(modals_->seen.size(), 1);
    QCOMPARE(applied.count(), 0);

    // A dialog of another type is rejected instead of left open, since an unanswered dialog would
    // keep click() from returning.
    modals_->onDialog = [](QDialog* dialog) {
        if (!qobject_cast<ThemeSettingsDialog*>(dialog)) {
            dialog->reject();
            return;
        }
        buttonWithText(dialog, QStringLiteral("应用主题"))->click();
    };
    open->click();
    QCOMPARE(modals_->seen.size(), 2);
    // The spy has counted since before the first click, so 1 means that the rejected dialog added
    // nothing.
    QCOMPARE(applied.count(), 1);
}

void AppearanceSettingsTest::toolbarDialogShowsTheDefaults()
{
    QStringList top, bottom;
    QList<bool> topChecked, bottomChecked;
    // Holds references to the local lists above. That works because the function runs inside the
    // click below, and cleanup() drops the answerer before another test starts.
    modals_->onDialog = [&](QDialog* dialog) {
        auto* toolbars = qobject_cast<ToolbarItemsDialog*>(dialog);
        if (toolbars) {
            top = listTexts(toolbars->topList(), &topChecked);
            bottom = listTexts(toolbars->bottomList(), &bottomChecked);
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    QSignalSpy changed(page_, &SettingsPage::toolbarChanged);
    buttonWithText(group<GlobalToolbarGroup>(), QStringLiteral("配置全局工具条…"))->click();
    QCOMPARE(modals_->seen.first(), QStringLiteral("[全局工具条]"));
    QCOMPARE(top, QStringList({"待回访", "统计", "全年回款", "检查升级"}));
    QCOMPARE(topChecked, QList<bool>({false, false, false, false}));
    QCOMPARE(bottom, QStringList({"待回访", "统计", "全年回款", "设置"}));
    QCOMPARE(bottomChecked, QList<bool>({true, true, true, true}));
    // OK without changes stores nothing: the built-in lists stay the built-in ones.
    QCOMPARE(setting(QStringLiteral("toolbar_items_top_v1")), QStringLiteral("<missing>"));
    QCOMPARE(setting(QStringLiteral("toolbar_items_bottom_v1")), QStringLiteral("<missing>"));
    // The signal and the message come with OK even when no row was written.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("已保存"));
    QCOMPARE(prompts_.first().text, QStringLiteral("全局工具条已更新。"));
}

void AppearanceSettingsTest::toolbarDialogStoresBarItems()
{
    // The window must really be on screen, as the button checks further down count visible buttons
    // only.
    window_->resize(1440, 860);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    modals_->onDialog = [](QDialog* dialog) {
        if (auto* toolbars = qobject_cast<ToolbarItemsDialog*>(dialog)) {
            // The indexes follow the default order that toolbarDialogShowsTheDefaults() pins: 待回访,
            // 统计, 全年回款, then 检查升级 at the top or 设置 at the bottom.
            toolbars->topList()->item(1)->setCheckState(Qt::Checked); // 统计
            toolbars->topList()->item(3)->setCheckState(Qt::Checked); // 检查升级
            toolbars->bottomList()->item(0)->setCheckState(Qt::Unchecked); // 待回访
            toolbars->bottomList()->item(3)->setCheckState(Qt::Unchecked); // 设置
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    buttonWithText(group<GlobalToolbarGroup>(), QStringLiteral("配置全局工具条…"))->click();
    // Unchecked items stay in the stored list with 0, so order and labels survive switching an
    // item off.
    QCOMPARE(storedBar(setting(QStringLiteral("toolbar_items_top_v1"))),
             QStringList({"due:待回访:0", "stats:统计:1", "annual:全年回款:0", "upgrade:检查升级:1"}));
    QCOMPARE(storedBar(setting(QStringLiteral("toolbar_items_bottom_v1"))),
             QStringList({"due:待回访:0", "stats:统计:1", "annual:全年回款:1", "settings:设置:0"}));

    // The window rebuilt its shortcut buttons from the page's signal.
    settle();
    // The shortcut row of the top bar: its buttons, and those moved into its 更多 menu.
    auto* topBar = window_->findChild<QWidget*>(QStringLiteral("topbar"));
    QVERIFY(topBar);
    QStringList topButtons = visibleButtonTexts(topBar);
    for (QMenu* menu : topBar->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            topButtons << action->text();
    // The top bar may hold other buttons as well, so it is searched for the expected texts. The
    // bottom bar is compared as a whole, which also proves that 待回访 and 设置 are gone from it.
    QVERIFY2(topButtons.contains(QStringLiteral("统计")) && topButtons.contains(QStringLiteral("检查升级")),
             qPrintable(topButtons.join(QLatin1Char(','))));
    QVERIFY(!topButtons.contains(QStringLiteral("待回访")));
    const QStringList bottomButtons = visibleButtonTexts(window_->findChild<QFrame*>(QStringLiteral("bottomBar")));
    QCOMPARE(bottomButtons, QStringList({"统计", "全年回款"}));

    // The dialog shows what is stored the next time.
    QList<bool> topChecked;
    modals_->onDialog = [&topChecked](QDialog* dialog) {
        if (auto* toolbars = qobject_cast<ToolbarItemsDialog*>(dialog))
            listTexts(toolbars->topList(), &topChecked);
        dialog->reject();
    };
    buttonWithText(group<GlobalToolbarGroup>(), QStringLiteral("配置全局工具条…"))->click();
    QCOMPARE(topChecked, QList<bool>({false, true, false, true}));
}

void AppearanceSettingsTest::cancelledToolbarDialogStoresNothing()
{
    // The item is changed before the dialog is rejected; without a change the test could not tell
    // a dropped edit from no edit.
    modals_->onDialog = [](QDialog* dialog) {
        if (auto* toolbars = qobject_cast<ToolbarItemsDialog*>(dialog))
            toolbars->topList()->item(0)->setCheckState(Qt::Checked);
        dialog->reject();
    };
    QSignalSpy changed(page_, &SettingsPage::toolbarChanged);
    buttonWithText(group<GlobalToolbarGroup>(), QStringLiteral("配置全局工具条…"))->click();
    QCOMPARE(modals_->seen, QStringList{QStringLiteral("[全局工具条]")});
    QCOMPARE(setting(QStringLiteral("toolbar_items_top_v1")), QStringLiteral("<missing>"));
    QCOMPARE(setting(QStringLiteral("toolbar_items_bottom_v1")), QStringLiteral("<missing>"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(prompts_.isEmpty());
}

void AppearanceSettingsTest::advertSwitchesStoreOnToggle()
{
    QCheckBox* sponsor = nullptr;
    QCheckBox* text = nullptr;
    for (QCheckBox* box : group<AdDisplayGroup>()->findChildren<QCheckBox*>()) {
        if (box->text() == QStringLiteral("显示右下角赞助商广告"))
            sponsor = box;
        else if (box->text() == QStringLiteral("显示顶栏文字广告"))
            text = box;
    }
    QVERIFY(sponsor && text);
    // With both rows deleted by init(), a missing setting has to read as switched on.
    QVERIFY(sponsor->isChecked() && text->isChecked());
    QSignalSpy changed(page_, &SettingsPage::adsVisibilityChanged);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Plants a dismissal for today, to see which direction of the switch clears it.
    ctx_.settings->setString(QStringLiteral("pref_sponsor_ad_dismiss_day_v1"), today);

    // The advert check below looks at isVisible(), which would be false for every label in a
    // window that is not shown and would prove nothing.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    sponsor->click();
    QCOMPARE(setting(QStringLiteral("pref_sponsor_ad_enabled_v1")), QStringLiteral("false"));
    QCOMPARE(setting(QStringLiteral("pref_sponsor_ad_dismiss_day_v1")), today); // off keeps the day
    QCOMPARE(changed.count(), 1);
    sponsor->click();
    QCOMPARE(setting(QStringLiteral("pref_sponsor_ad_enabled_v1")), QStringLiteral("true"));
    // Switching on clears the day by storing an empty string. A deleted row would read "<missing>"
    // and fail here.
    QCOMPARE(setting(QStringLiteral("pref_sponsor_ad_dismiss_day_v1")), QString());
    QCOMPARE(changed.count(), 2);

    text->click();
    QCOMPARE(setting(QStringLiteral("pref_topbar_text_ad_enabled_v1")), QStringLiteral("false"));
    QCOMPARE(changed.count(), 3);
    // The window hid its text advert on the signal.
    auto* topbar = window_->findChild<QWidget*>(QStringLiteral("topbar"));
    bool advertShown = false;
    for (QLabel* label : topbar->findChildren<QLabel*>())
        advertShown = advertShown || (label->isVisible() && label->text() == QStringLiteral("跟进不松，订单不空"));
    QVERIFY(!advertShown);
    text->click();
    QCOMPARE(setting(QStringLiteral("pref_topbar_text_ad_enabled_v1")), QStringLiteral("true"));
    QCOMPARE(changed.count(), 4);
}

void AppearanceSettingsTest::refreshSetsTheSwitchesSilently()
{
    // Written past the page, so that refresh() has to move both switches from on to off. If that
    // ran the same path as a click, the signal count would rise.
    ctx_.settings->setBool(QStringLiteral("pref_sponsor_ad_enabled_v1"), false);
    ctx_.settings->setBool(QStringLiteral("pref_topbar_text_ad_enabled_v1"), false);
    ctx_.settings->setString(QStringLiteral("pref_sponsor_ad_dismiss_day_v1"), QStringLiteral("2026-01-02"));
    QSignalSpy changed(page_, &SettingsPage::adsVisibilityChanged);
    page_->refresh();
    for (QCheckBox* box : group<AdDisplayGroup>()->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->text()));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(setting(QStringLiteral("pref_sponsor_ad_dismiss_day_v1")), QStringLiteral("2026-01-02"));
    // This direction matters more: a click that switches the sponsor advert on clears the stored
    // day, so the day still being there shows that refresh() did not act like one.
    ctx_.settings->setBool(QStringLiteral("pref_sponsor_ad_enabled_v1"), true);
    page_->refresh();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(setting(QStringLiteral("pref_sponsor_ad_dismiss_day_v1")), QStringLiteral("2026-01-02"));
}

void AppearanceSettingsTest::sidebarSectionButtons()
{
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    settle();
    QStringList expected;
    for (const SidebarSection& section : sidebarSections())
        expected << QStringLiteral("自定义「%1」栏…").arg(section.title);
    // Pins the number of sections, so that an empty section list cannot match an empty group of
    // buttons.
    QCOMPARE(expected.size(), 7);
    QCOMPARE(visibleButtonTexts(group<SidebarItemsGroup>()), expected);
    // Rebuilt at every refresh, never doubled.
    page_->refresh();
    // Without this, buttons waiting for deletion could still be found and would show up as
    // duplicates.
    settle();
    QCOMPARE(visibleButtonTexts(group<SidebarItemsGroup>()), expected);

    QSignalSpy changed(page_, &SettingsPage::sidebarNavChanged);
    QString section;
    // Only the expected dialog type fills in section, so the non-empty check below proves which
    // dialog opened.
    modals_->onDialog = [&section](QDialog* dialog) {
        if (qobject_cast<SidebarCustomizeDialog*>(dialog))
            section = dialog->windowTitle();
        dialog->reject();
    };
    buttonWithText(group<SidebarItemsGroup>(), expected.at(1))->click();
    QCOMPARE(modals_->seen.size(), 1);
    QVERIFY(!section.isEmpty());
    QCOMPARE(changed.count(), 0);

    modals_->onDialog = [](QDialog* dialog) {
        if (auto* sidebar = qobject_cast<SidebarCustomizeDialog*>(dialog)) {
            sidebar->moveIn(); // the first entry on offer joins the section
            buttonWithText(dialog, QStringLiteral("保存"))->click();
        } else {
            dialog->reject();
        }
    };
    buttonWithText(group<SidebarItemsGroup>(), expected.at(1))->click();
    QCOMPARE(modals_->seen.size(), 2);
    // The spy also covers the rejected dialog above, so the single signal belongs to the saved
    // one.
    QCOMPARE(changed.count(), 1);
    QVERIFY(setting(QStringLiteral("admin_sidebar_items_v1")) != QStringLiteral("<missing>"));
}

TAVRIN_WIDGET_TEST_MAIN(AppearanceSettingsTest)
#include "tst_appearancesettings.moc"
