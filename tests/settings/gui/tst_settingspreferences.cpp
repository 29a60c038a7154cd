/*
 * Checks that the settings groups load, store and announce what they should: preferences, reminder
 * sound, knowledge list, autostart and AI balance. A test sets a known state, reloads the page
 * through refresh() or navigateTo(), works the real widgets and then compares three things: the
 * widget, the prompts recorded and the value read from the database over a second connection. A
 * local HTTP server, a recording sound device and prompt and file dialog handlers take the place
 * of the outside world. The context, server and sound device live for the whole run, the window
 * for one test, so stored settings carry over unless a test resets them.
 */
#include "app/AppContext.h"
#include "followups/AiPowerStatusQuery.h"
#include "followups/ReminderSound.h"
#include "platform/Autostart.h"
#include "platform/ProgramFolder.h"
#include "platform/SoundDevice.h"
#include "reports/gui/DashboardPage.h"
#include "settings/gui/AiCreditsGroup.h"
#include "settings/gui/AutostartGroup.h"
#include "settings/gui/KnowledgeListDialog.h"
#include "settings/gui/PreferencesGroup.h"
#include "settings/gui/RemindNoticeGroup.h"
#include "settings/gui/SettingsPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/DailyKnowledge.h"
#include "support/gui/ChildWithText.h"
#include "support/TestHttpServer.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Stands in for the sound device and remembers every file it was asked to play.
class RecordingSound : public platform::SoundDevice
{
public:
    // File paths in the order they were played, not aliases.
    QStringList played;
    void stop(const QString&) override {}
    // Forgets the alias, so a later play() under it would record an empty path.
    void close(const QString& alias) override { open_.remove(alias); }
    // Keeps the path under its alias, which is all play() is given later. Opening the same alias
    // again replaces the path.
    bool open(const QString& path, const QString&, const QString& alias) override
    {
        open_.insert(alias, path);
        return true;
    }
    bool play(const QString& alias) override
    {
        // An alias that is not open yields an empty string here, which still makes the list differ
        // from an expected empty one.
        played << open_.value(alias);
        return true;
    }
    QUrl source(const QString& alias) const override { return QUrl::fromLocalFile(open_.value(alias)); }

private:
    QHash<QString, QString> open_;
};

// The field of a form row by its label text; for a row widget, the first T inside it.
template <typename T>
T* formField(QWidget* group, const QString& label)
{
    // Works on groups laid out as a QFormLayout; with another layout, or none, the result is null.
    auto* form = qobject_cast<QFormLayout*>(group->layout());
    if (!form)
        return nullptr;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
        // The label must match exactly. Rows without a label widget, and rows whose field is a
        // layout instead of a widget, are passed over.
        if (!text || text->text() != label || !fieldItem || !fieldItem->widget())
            continue;
        // The field itself is tried before its children. The first row with the right label
        // decides: if it holds no T, the result is null and later rows are not searched.
        // refreshShowsStoredValues() uses that null to find out which kind of widget a row has.
        if (auto* field = qobject_cast<T*>(fieldItem->widget()))
            return field;
        return fieldItem->widget()->findChild<T*>();
    }
    return nullptr;
}

// Creates the parent folder if needed and replaces old content, since WriteOnly truncates. The
// file is closed when f goes out of scope, so the bytes are on hand once this returns. A failed
// QVERIFY marks the test as failed but leaves just this helper; the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

} // namespace

class SettingsPreferencesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void groupsSitOnTheirTabs();
    void eachPreferenceStoresItsKey_data();
    void eachPreferenceStoresItsKey();
    void unitChangeAsksFirst_data();
    void unitChangeAsksFirst();
    void refreshShowsStoredValues_data();
    void refreshShowsStoredValues();
    void refreshDiscardsEditsAndRunsNoHandler();
    void chosenSoundIsStoredAtOnce();
    void resetAndMissingSoundFallBackToTheBuiltIn();
    void previewSavesThenPlays_data();
    void previewSavesThenPlays();
    void knowledgeListIsWrittenAndCounted();
    void knowledgeListCancelChangesNothing();
    void knowledgeListWriteFailureKeepsTheDialog();
    void autostartWritesTheLoginEntry_data();
    void autostartWritesTheLoginEntry();
    void autostartFailureRestoresTheBox();
    void aiBalanceArrivesWithoutBlocking_data();
    void aiBalanceArrivesWithoutBlocking();
    void aiAnswerForAHiddenPageIsDropped();
    void aiAnswerAfterTheWindowIsGoneIsDropped();

private:
    std::optional<QString> stored(const QString& key) const;
    void removeSetting(const QString& key) const;
    void showSettings();

    // Opened once and used by all tests. It stands before window_, so it is destroyed after it.
    AppContext ctx_;
    std::unique_ptr<test::TestHttpServer> server_;
    std::unique_ptr<MainWindow> window_;
    SettingsPage* page_ = nullptr;
    PreferencesGroup* prefs_ = nullptr;
    // Lent to the platform layer as a plain pointer from initTestCase() to cleanupTestCase(), so
    // it must stay at the same address and be taken out before this object dies.
    RecordingSound sound_;
    // Holds the sound files made by the tests and is deleted together with this object.
    QTemporaryDir files_;
    // All prompts since init() finished, oldest first. The tests compare its size as well, so an
    // extra prompt counts as a failure.
    QList<PromptRecord> prompts_;
    // The reply to Question prompts; the other kinds get Ok. init() sets it back to Yes, so a test
    // that wants No has to set it itself.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void SettingsPreferencesTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    // No start-up popups in the way of the page.
    QVERIFY(ctx_.settings->setBool(QStringLiteral("remind_on_start_v1"), false));
    QVERIFY(ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false));
    server_ = std::make_unique<test::TestHttpServer>();
    QVERIFY(server_->isListening());
    platform::replaceSoundDevice(&sound_);
}

// Takes the recording device out while sound_ still exists; otherwise the platform layer would
// keep a pointer to a destroyed member.
void SettingsPreferencesTest::cleanupTestCase()
{
    platform::replaceSoundDevice(nullptr);
}

// Builds a new window and goes to the settings while it is still hidden. Tests that depend on the
// page being visible call showSettings() afterwards.
void SettingsPreferencesTest::init()
{
    answer_ = QMessageBox::Yes;
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->navigateTo(QStringLiteral("settings"));
    page_ = window_->findChild<SettingsPage*>();
    QVERIFY(page_);
    prefs_ = page_->findChild<PreferencesGroup*>();
    QVERIFY(prefs_);
    // Cleared last, so prompts and sounds from building the window and the first visit do not
    // count in the test.
    prompts_.clear();
    sound_.played.clear();
}

// The window goes before the handlers and the server rules, so nothing in it is still running when
// they are taken away. Clearing the requests lets the next test count from zero.
void SettingsPreferencesTest::cleanup()
{
    window_.reset();
    setPromptHandler({});
    setFileDialogHandler({});
    server_->clearRules();
    server_->clearRequests();
}

// Reads the value over a connection of its own, so it sees what has reached the database file and
// not what a widget or the settings object holds. An absent key gives nullopt, as does a failed
// open or query. A key stored with an empty text gives an optional that holds an empty string, a
// difference the sound path tests rely on.
std::optional<QString> SettingsPreferencesTest::stored(const QString& key) const
{
    std::optional<QString> value;
    {
        // The inner block ends the life of db and q before removeDatabase(). Qt warns that the
        // connection is still in use if either of them is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("readback"));
        db.setDatabaseName(ctx_.paths.databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"));
            q.addBindValue(key);
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("readback"));
    return value;
}

// Deletes the row itself, because an absent key and an empty value are different cases: the first
// makes the page show its default. Deleting a key that is not there succeeds too.
void SettingsPreferencesTest::removeSetting(const QString& key) const
{
    {
        // Scoped for the same reason as in stored(): the handle and the query must be gone before
        // the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("remove"));
        db.setDatabaseName(ctx_.paths.databasePath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM app_settings WHERE key = ?"));
        q.addBindValue(key);
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("remove"));
}

// init() has visited the page in a hidden window, so the visit is repeated once the window is
// exposed. The AI tests expect a balance query to be running when this returns, so they set the
// server's reply first.
void SettingsPreferencesTest::showSettings()
{
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->navigateTo(QStringLiteral("settings"));
}

void SettingsPreferencesTest::groupsSitOnTheirTabs()
{
    // Gives the caption of the tab whose widget contains the group at any depth, since groups sit
    // inside a scroll area. An empty text means that no tab holds it.
    const auto tabOf = [this](QWidget* group) {
        auto* tabs = page_->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(group))
                return tabs->tabText(i);
        return QString();
    };
    QCOMPARE(tabOf(prefs_), QStringLiteral("外观与导航"));
    QCOMPARE(tabOf(page_->findChild<AutostartGroup*>()), QStringLiteral("外观与导航"));
    QCOMPARE(tabOf(page_->findChild<AiCreditsGroup*>()), QStringLiteral("业务规则"));
    auto* notice = page_->findChild<RemindNoticeGroup*>();
    QCOMPARE(tabOf(notice), QStringLiteral("回访提醒"));
    QCOMPARE(notice->findChild<QLabel*>()->text(),
             QStringLiteral("启动提醒、右下角弹窗、提示音乐与提醒时段请在「外观与导航 → 常用偏好」中设置。\n"
                            "邮件自动提醒已下线（SMTP 发信未稳定可用）。"));
    // 常用偏好 comes before 开机自动启动 on its tab.
    auto* body = prefs_->parentWidget();
    QVERIFY(body->layout()->indexOf(prefs_) < body->layout()->indexOf(page_->findChild<AutostartGroup*>()));
}

// The type of value picks the widget that eachPreferenceStoresItsKey() looks for under the label.
// There are two save buttons, one for the general preferences and one for the reminder hours, each
// with its own message. Switches are expected as "true" or "false", choices as a short word such
// as "followups", and the hour as a plain number. Hours 0 and 23 are the two ends of the range.
void SettingsPreferencesTest::eachPreferenceStoresItsKey_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariant>("value"); // bool: a check box; QString: a combo item; int: the spin box
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    const QString save = QStringLiteral("保存偏好");
    const QString saved = QStringLiteral("偏好设置已更新。");
    const QString hours = QStringLiteral("保存提醒时段");
    const QString hoursSaved = QStringLiteral("提醒时段已更新（弹窗与自动邮件共用）。");
    QTest::newRow("tray off") << "关闭行为" << QVariant(false) << save << "close_to_tray_v1" << "false" << saved;
    QTest::newRow("start reminder on") << "启动提醒" << QVariant(true) << save << "remind_on_start_v1" << "true" << saved;
    QTest::newRow("corner toast off") << "角标提醒" << QVariant(false) << save << "reminder_corner_toast_enabled_v1"
                                      << "false" << saved;
    QTest::newRow("sound off") << "提示音乐" << QVariant(false) << save << "reminder_corner_sound_enabled_v1" << "false"
                               << saved;
    QTest::newRow("view target followups") << "查看跳转" << QVariant(QStringLiteral("打开待回访清单")) << save
                                           << "reminder_corner_view_target_v1" << "followups" << saved;
    QTest::newRow("clipboard on") << "剪贴板" << QVariant(true) << save << "clipboard_autopaste_enabled_v1" << "true"
                                  << saved;
    QTest::newRow("daily tip on") << "每日知识" << QVariant(true) << save << "startup_knowledge_enabled_v1" << "true"
                                  << saved;
    QTest::newRow("hours from an hour") << "提醒时段" << QVariant(QStringLiteral("从指定整点起")) << hours
                                        << "reminder_active_hours_mode_v1" << "from_hour" << hoursSaved;
    QTest::newRow("start hour 0") << "起始整点" << QVariant(0) << hours << "reminder_active_start_hour_v1" << "0"
                                  << hoursSaved;
    QTest::newRow("start hour 23") << "起始整点" << QVariant(23) << hours << "reminder_active_start_hour_v1" << "23"
                                   << hoursSaved;
}

void SettingsPreferencesTest::eachPreferenceStoresItsKey()
{
    QFETCH(QString, label);
    QFETCH(QVariant, value);
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    // Taken before any widget is touched; the comparison after the edits needs it. It may be
    // nullopt when the key has not been stored yet.
    const std::optional<QString> before = stored(key);
    if (value.typeId() == QMetaType::Bool) {
        auto* box = formField<QCheckBox>(prefs_, label);
        QVERIFY(box);
        // Sets the opposite first, so that the click is a real change whatever the box showed
        // before. For "tray off" the box is ticked, then clicked, and ends unticked.
        box->setChecked(!value.toBool());
        box->click();
        QCOMPARE(box->isChecked(), value.toBool());
    } else if (value.typeId() == QMetaType::QString) {
        auto* combo = formField<QComboBox>(prefs_, label);
        QVERIFY(combo);
        const int index = combo->findText(value.toString());
        QVERIFY(index >= 0);
        // Moves to another item first, item 1 if the target is item 0 and item 0 otherwise, so
        // that choosing the target does emit a change.
        combo->setCurrentIndex(index == 0 ? 1 : 0);
        combo->setCurrentIndex(index);
    } else {
        auto* spin = formField<QSpinBox>(prefs_, label);
        QVERIFY(spin);
        // The same detour for the number: 0 is reached from 5, and 23 from 0.
        spin->setValue(value.toInt() == 0 ? 5 : 0);
        spin->setValue(value.toInt());
    }
    // Nothing stores on change.
    QCOMPARE(stored(key), before);

    QPushButton* b = childWithText<QPushButton>(prefs_, button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(stored(key), std::optional<QString>(expected));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().kind, PromptKind::Information);
    QCOMPARE(prompts_.first().title, QStringLiteral("已保存"));
    QCOMPARE(prompts_.first().text, message);

    // What was stored is what the page shows after the next visit.
    window_->navigateTo(QStringLiteral("dashboard"));
    window_->navigateTo(QStringLiteral("settings"));
    if (value.typeId() == QMetaType::Bool)
        QCOMPARE(formField<QCheckBox>(prefs_, label)->isChecked(), value.toBool());
    else if (value.typeId() == QMetaType::QString)
        QCOMPARE(formField<QComboBox>(prefs_, label)->currentText(), value.toString());
    else
        QCOMPARE(formField<QSpinBox>(prefs_, label)->value(), value.toInt());
}

// The answer matters just where a question is asked. The "unchanged" row picks the unit already
// stored, so it expects no question although Yes stands ready. In the "no" row the chosen unit
// differs from the stored and shown one.
void SettingsPreferencesTest::unitChangeAsksFirst_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("storedUnit");
    QTest::addColumn<QString>("shownUnit");
    QTest::newRow("unchanged") << QStringLiteral("元") << int(QMessageBox::Yes) << false << QStringLiteral("元")
                               << QStringLiteral("元");
    QTest::newRow("yes") << QStringLiteral("万元") << int(QMessageBox::Yes) << true << QStringLiteral("万元")
                         << QStringLiteral("万元");
    QTest::newRow("no") << QStringLiteral("万元") << int(QMessageBox::No) << true << QStringLiteral("元")
                        << QStringLiteral("元");
    QTest::newRow("yes to 亿元") << QStringLiteral("亿元") << int(QMessageBox::Yes) << true << QStringLiteral("亿元")
                               << QStringLiteral("亿元");
}

void SettingsPreferencesTest::unitChangeAsksFirst()
{
    QFETCH(QString, chosen);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QString, storedUnit);
    QFETCH(QString, shownUnit);

    // Known starting values, since the context still holds what earlier tests stored. The round
    // trip over the dashboard loads them into the form and leaves the dashboard built with 元.
    ctx_.settings->setString(QStringLiteral("global_money_unit_v1"), QStringLiteral("元"));
    ctx_.settings->setBool(QStringLiteral("clipboard_autopaste_enabled_v1"), false);
    window_->navigateTo(QStringLiteral("dashboard"));
    window_->navigateTo(QStringLiteral("settings"));
    // The data column holds an int, so the button value is cast back here.
    answer_ = QMessageBox::StandardButton(answer);

    auto* unit = formField<QComboBox>(prefs_, QStringLiteral("全局金额单位"));
    QVERIFY(unit);
    QCOMPARE(unit->currentText(), QStringLiteral("元"));
    QCOMPARE(unit->count(), 3);
    unit->setCurrentText(chosen);
    // An unrelated edit made together with the unit, to show that refusing the new unit does not
    // hold back the rest of the form.
    formField<QCheckBox>(prefs_, QStringLiteral("剪贴板"))->setChecked(true);
    childWithText<QPushButton>(prefs_, QStringLiteral("保存偏好"))->click();

    // With a question there are two prompts, the question and then the saved message; without one
    // there is just the message.
    QCOMPARE(prompts_.size(), asked ? 2 : 1);
    if (asked) {
        const PromptRecord& q = prompts_.first();
        QCOMPARE(q.kind, PromptKind::Question);
        QCOMPARE(q.title, QStringLiteral("确认修改金额单位"));
        QVERIFY(q.text.startsWith(QStringLiteral("即将把全局金额单位从「元」改为「%1」。\n\n").arg(chosen)));
        QVERIFY(q.text.endsWith(QStringLiteral("切换后按比例换算显示。\n\n确定要修改吗？")));
        // No is the default, so pressing Enter by habit does not change the unit.
        QCOMPARE(q.defaultButton, QMessageBox::No);
    }
    QCOMPARE(prompts_.last().text, QStringLiteral("偏好设置已更新。"));
    QCOMPARE(stored(QStringLiteral("global_money_unit_v1")), std::optional<QString>(storedUnit));
    // After No the box has gone back by itself to 元, so the form does not go on showing a unit
    // that was refused.
    QCOMPARE(unit->currentText(), storedUnit);
    // The rest is saved whatever the answer.
    QCOMPARE(stored(QStringLiteral("clipboard_autopaste_enabled_v1")), std::optional<QString>(QStringLiteral("true")));

    // The dashboard, refreshed through the window's order notice, speaks the stored unit now.
    auto* dashboard = window_->findChild<DashboardPage*>();
    QVERIFY(dashboard);
    QStringList amounts;
    // Picks the money labels by their decimal point; statistics that are plain counts have none
    // and carry no unit. The check that the list is not empty keeps the loop below from passing
    // without having compared anything.
    for (QLabel* l : dashboard->findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("statValue") && l->text().contains(QLatin1Char('.')))
            amounts << l->text();
    QVERIFY(!amounts.isEmpty());
    // The blank before the unit matters. "1.00 万元" ends with 元 but not with " 元", so an amount
    // still in the wrong unit is caught.
    for (const QString& a : amounts)
        QVERIFY2(a.endsWith(QLatin1Char(' ') + shownUnit), qPrintable(a));
}

void SettingsPreferencesTest::refreshShowsStoredValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // a null text removes the key
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown"); // a combo's text, a box's "true"/"false" or the spin's number
    QTest::newRow("unit") << "global_money_unit_v1" << "万元" << "全局金额单位" << "万元";
    QTest::newRow("unit unknown") << "global_money_unit_v1" << "美元" << "全局金额单位" << "元";
    // A missing key is not the same as off: the close, toast and daily tip switches are on by
    // default, the clipboard switch is off.
    QTest::newRow("tray missing") << "close_to_tray_v1" << QString() << "关闭行为" << "true";
    QTest::newRow("tray off") << "close_to_tray_v1" << "false" << "关闭行为" << "false";
    QTest::newRow("toast missing") << "reminder_corner_toast_enabled_v1" << QString() << "角标提醒" << "true";
    // "0" counts as false, although the page itself writes "false".
    QTest::newRow("sound off") << "reminder_corner_sound_enabled_v1" << "0" << "提示音乐" << "false";
    QTest::newRow("clipboard missing") << "clipboard_autopaste_enabled_v1" << QString() << "剪贴板" << "false";
    QTest::newRow("tip missing") << "startup_knowledge_enabled_v1" << QString() << "每日知识" << "true";
    QTest::newRow("view target missing") << "reminder_corner_view_target_v1" << QString() << "查看跳转" << "打开客户列表";
    QTest::newRow("view target customer") << "reminder_corner_view_target_v1" << "customer" << "查看跳转" << "打开客户列表";
    QTest::newRow("view target followups") << "reminder_corner_view_target_v1" << "followups" << "查看跳转"
                                           << "打开待回访清单";
    // Missing and unknown differ here. Without a stored target the customer list is shown, but an
    // unknown word such as "popup" shows the follow-up list. The unit and the hours mode instead
    // go to their first choice, 元 and all day.
    QTest::newRow("view target unknown") << "reminder_corner_view_target_v1" << "popup" << "查看跳转" << "打开待回访清单";
    QTest::newRow("hours from an hour") << "reminder_active_hours_mode_v1" << "from_hour" << "提醒时段" << "从指定整点起";
    QTest::newRow("hours unknown") << "reminder_active_hours_mode_v1" << "night" << "提醒时段" << "全天可提醒";
    // A number out of range is brought to the nearest end, so 30 becomes 23. Text that is no
    // number gives the default of 9, the same as a missing key.
    QTest::newRow("start hour 30") << "reminder_active_start_hour_v1" << "30" << "起始整点" << "23";
    QTest::newRow("start hour unparsable") << "reminder_active_start_hour_v1" << "nine" << "起始整点" << "9";
    QTest::newRow("start hour missing") << "reminder_active_start_hour_v1" << QString() << "起始整点" << "9";
}

void SettingsPreferencesTest::refreshShowsStoredValues()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    // Asks for null and not for empty, so that a row could also store an empty text as a value.
    if (value.isNull())
        removeSetting(key);
    else
        QVERIFY(ctx_.settings->setString(key, value));
    page_->refresh();

    QString actual;
    // Tries the widget kinds in turn, since formField() gives null when the row holds no such
    // widget. If none fits, actual stays empty and matches no expected value.
    if (auto* combo = formField<QComboBox>(prefs_, label))
        actual = combo->currentText();
    else if (auto* box = formField<QCheckBox>(prefs_, label))
        actual = box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    else if (auto* spin = formField<QSpinBox>(prefs_, label))
        actual = QString::number(spin->value());
    QCOMPARE(actual, shown);
    // Filling the widgets must not run the handlers meant for the user, above all not the question
    // about the money unit.
    QVERIFY(prompts_.isEmpty());
    // The next row starts without this key, whatever order the rows are run in.
    removeSetting(key);
}

// Changes three widgets without saving and reloads. The edits have to vanish, and neither the
// edits nor the reload may store a value, ask a question or play a sound.
void SettingsPreferencesTest::refreshDiscardsEditsAndRunsNoHandler()
{
    ctx_.settings->setString(QStringLiteral("global_money_unit_v1"), QStringLiteral("元"));
    // With the key gone the hour has to load as its default 9, which gives the later edit to 3 a
    // known value to fall back to.
    removeSetting(QStringLiteral("reminder_active_start_hour_v1"));
    page_->refresh();
    const std::optional<QString> trayBefore = stored(QStringLiteral("close_to_tray_v1"));
    auto* tray = formField<QCheckBox>(prefs_, QStringLiteral("关闭行为"));
    auto* unit = formField<QComboBox>(prefs_, QStringLiteral("全局金额单位"));
    auto* hour = formField<QSpinBox>(prefs_, QStringLiteral("起始整点"));
    // Read instead of assumed, so that the test does not depend on what was stored for this key.
    const bool trayShown = tray->isChecked();
    tray->click();
    unit->setCurrentText(QStringLiteral("亿元"));
    QCOMPARE(hour->value(), 9);
    hour->setValue(3);

    page_->refresh();
    QCOMPARE(tray->isChecked(), trayShown);
    QCOMPARE(unit->currentText(), QStringLiteral("元"));
    QCOMPARE(hour->value(), 9);
    QCOMPARE(stored(QStringLiteral("close_to_tray_v1")), trayBefore);
    QCOMPARE(stored(QStringLiteral("global_money_unit_v1")), std::optional<QString>(QStringLiteral("元")));
    QVERIFY(prompts_.isEmpty());
    QVERIFY(sound_.played.isEmpty());
}

void SettingsPreferencesTest::chosenSoundIsStoredAtOnce()
{
    // The blank inside the name has to survive, while the blanks put around the dialog's answer
    // have to go: the stored path is chime itself.
    const QString chime = files_.filePath(QStringLiteral("my chime.wav"));
    writeFile(chime, "RIFF");
    QList<FileDialogRequest> asked;
    QString answer = QStringLiteral("  ") + chime + QStringLiteral(" ");
    // Captures by reference, so clearing answer later turns the next dialog into a cancelled one.
    setFileDialogHandler([&](const FileDialogRequest& r) {
        asked << r;
        return answer;
    });
    // The unsaved sound switch goes back to what is stored when the label reloads.
    ctx_.settings->setBool(QStringLiteral("reminder_corner_sound_enabled_v1"), true);
    page_->refresh();
    auto* soundBox = formField<QCheckBox>(prefs_, QStringLiteral("提示音乐"));
    soundBox->setChecked(false);

    childWithText<QPushButton>(prefs_, QStringLiteral("选择音乐…"))->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, FileDialogKind::OpenFile);
    QCOMPARE(asked.first().title, QStringLiteral("选择提示音乐"));
    QCOMPARE(asked.first().startPath, QString());
    QCOMPARE(asked.first().filter, QStringLiteral("音频 (*.mp3 *.wav *.wma *.m4a);;所有文件 (*.*)"));
    // Stored by the choice alone, without pressing the save button. The database keeps the path as
    // chosen, the label shows it with native separators.
    QCOMPARE(stored(QStringLiteral("reminder_corner_sound_path_v1")), std::optional<QString>(chime));
    QCOMPARE(formField<QLabel>(prefs_, QStringLiteral("音乐文件"))->text(), QDir::toNativeSeparators(chime));
    QVERIFY(soundBox->isChecked());
    QVERIFY(prompts_.isEmpty());

    // Cancelled: nothing changes.
    answer.clear();
    childWithText<QPushButton>(prefs_, QStringLiteral("选择音乐…"))->click();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(stored(QStringLiteral("reminder_corner_sound_path_v1")), std::optional<QString>(chime));
    // Removed so that later tests do not start with a custom sound.
    removeSetting(QStringLiteral("reminder_corner_sound_path_v1"));
}

void SettingsPreferencesTest::resetAndMissingSoundFallBackToTheBuiltIn()
{
    // Whether a default sound is found depends on the installation, so the test works out the
    // expected label for both cases: the path, or the note that no file was found.
    const QString builtIn = defaultReminderSoundPath();
    const QString expected = builtIn.isEmpty() ? QStringLiteral("（未找到默认提示音文件）") : QDir::toNativeSeparators(QDir::cleanPath(builtIn));
    auto* label = formField<QLabel>(prefs_, QStringLiteral("音乐文件"));
    QVERIFY(label);

    const QString chime = files_.filePath(QStringLiteral("gone.mp3"));
    // The file has to exist at this moment, because a stored path to a missing file is dropped on
    // load, as the last part of this test shows.
    writeFile(chime, "ID3");
    setReminderSoundPath(*ctx_.settings, chime);
    page_->refresh();
    QCOMPARE(label->text(), QDir::toNativeSeparators(chime));

    childWithText<QPushButton>(prefs_, QStringLiteral("恢复默认"))->click();
    // Resetting stores an empty text and does not delete the key, so the optional holds a value.
    // Writing nullopt here would fail.
    QCOMPARE(stored(QStringLiteral("reminder_corner_sound_path_v1")), std::optional<QString>(QString()));
    QCOMPARE(label->text(), expected);

    // A chosen file deleted since: forgotten on the next load.
    setReminderSoundPath(*ctx_.settings, chime);
    QVERIFY(QFile::remove(chime));
    page_->refresh();
    QCOMPARE(label->text(), expected);
    // Loading has written to the settings here: the dead path is cleared in the database too and
    // not just left out of the label.
    QCOMPARE(stored(QStringLiteral("reminder_corner_sound_path_v1")), std::optional<QString>(QString()));
}

void SettingsPreferencesTest::previewSavesThenPlays_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::newRow("ticked") << true;
    QTest::newRow("not ticked") << false;
}

// The preview button saves the whole form and then plays, if the sound switch is ticked. The
// played file proves that the new switch state counts and not the one stored before.
void SettingsPreferencesTest::previewSavesThenPlays()
{
    QFETCH(bool, soundOn);
    const QString chime = files_.filePath(QStringLiteral("preview.wav"));
    writeFile(chime, "RIFF");
    setReminderSoundPath(*ctx_.settings, chime);
    // Stores the opposite of what will be ticked, so the value read later must come from the save
    // made by the preview. In the "ticked" row it goes from false to true.
    ctx_.settings->setBool(QStringLiteral("reminder_corner_sound_enabled_v1"), !soundOn);
    ctx_.settings->setBool(QStringLiteral("clipboard_autopaste_enabled_v1"), false);
    page_->refresh();

    formField<QCheckBox>(prefs_, QStringLiteral("提示音乐"))->setChecked(soundOn);
    // Has nothing to do with sound; it shows that the preview saves all preferences.
    formField<QCheckBox>(prefs_, QStringLiteral("剪贴板"))->setChecked(true);
    childWithText<QPushButton>(prefs_, QStringLiteral("试听"))->click();

    QCOMPARE(stored(QStringLiteral("reminder_corner_sound_enabled_v1")),
             std::optional<QString>(soundOn ? QStringLiteral("true") : QStringLiteral("false")));
    QCOMPARE(stored(QStringLiteral("clipboard_autopaste_enabled_v1")), std::optional<QString>(QStringLiteral("true")));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().text, QStringLiteral("偏好设置已更新。"));
    // Exactly one play with the native path when ticked. When not ticked the save still happens
    // and is announced, but nothing is played.
    QCOMPARE(sound_.played, soundOn ? QStringList{QDir::toNativeSeparators(chime)} : QStringList());
    removeSetting(QStringLiteral("reminder_corner_sound_path_v1"));
}

void SettingsPreferencesTest::knowledgeListIsWrittenAndCounted()
{
    const QString path = QDir(ctx_.paths.dataDir).filePath(QStringLiteral("每日知识提醒清单.txt"));
    // Starts without a list file, so the content read back later must have been written by the
    // dialog.
    QFile::remove(path);
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    page_->refresh();
    auto* pageBox = formField<QCheckBox>(prefs_, QStringLiteral("每日知识"));
    QVERIFY(!pageBox->isChecked());

    // Three entries: a blank line between two of them does not add a fourth, and the message below
    // must say 3.
    const QString text = QStringLiteral("【001】先听后说\n【002】当天回访\n\n【003】报价留余地\n");
    QString hint;
    QString title;
    // Has to be set up before the click. The dialog is modal and click() does not return until it
    // is closed, so the callback is the place to fill it in. It returns false as long as the
    // active modal widget is not the expected dialog.
    test::whenShown([&] {
        auto* dialog = qobject_cast<KnowledgeListDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        hint = dialog->findChild<QLabel*>(QStringLiteral("pageSub"))->text();
        title = dialog->windowTitle();
        dialog->findChild<QPlainTextEdit*>()->setPlainText(text);
        dialog->findChild<QCheckBox*>()->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    childWithText<QPushButton>(prefs_, QStringLiteral("编辑知识清单…"))->click();

    QCOMPARE(title, QStringLiteral("每日知识提醒清单"));
    QCOMPARE(hint, QStringLiteral("按「【001】…」分段；保存到数据目录，启动时依次轮换展示。\n%1")
                       .arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the text as typed, in UTF-8, with its blank line and the final line break.
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
    // OK in the dialog stores the switch at once, and the box on the page follows without the
    // preferences being saved.
    QCOMPARE(stored(QStringLiteral("startup_knowledge_enabled_v1")), std::optional<QString>(QStringLiteral("true")));
    QVERIFY(pageBox->isChecked());
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("已保存"));
    QCOMPARE(prompts_.first().text, QStringLiteral("已保存知识清单（3 条）。"));

    // Opened again, the dialog holds what was saved.
    QString reopened;
    test::whenShown([&] {
        auto* dialog = qobject_cast<KnowledgeListDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        reopened = dialog->findChild<QPlainTextEdit*>()->toPlainText();
        // Closes without saving, which also lets the click() below return.
        dialog->reject();
        return true;
    });
    childWithText<QPushButton>(prefs_, QStringLiteral("编辑知识清单…"))->click();
    QCOMPARE(reopened, text);
    // The file and the switch outlive the window, so both go back to where the test began.
    QFile::remove(path);
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
}

void SettingsPreferencesTest::knowledgeListCancelChangesNothing()
{
    const QString path = QDir(ctx_.paths.dataDir).filePath(QStringLiteral("每日知识提醒清单.txt"));
    // Entries without 【】 marks and a line starting with #, so that a file written anew in the
    // other form would show up in the byte comparison.
    writeFile(path, "# 清单\n先听后说\n当天回访\n");
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    page_->refresh();
    test::whenShown([&] {
        auto* dialog = qobject_cast<KnowledgeListDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // Both the text and the switch are changed before Cancel, so the test proves that neither
        // of them leaks out.
        dialog->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("改过的"));
        dialog->findChild<QCheckBox*>()->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        return true;
    });
    childWithText<QPushButton>(prefs_, QStringLiteral("编辑知识清单…"))->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("# 清单\n先听后说\n当天回访\n"));
    QCOMPARE(stored(QStringLiteral("startup_knowledge_enabled_v1")), std::optional<QString>(QStringLiteral("false")));
    QVERIFY(!formField<QCheckBox>(prefs_, QStringLiteral("每日知识"))->isChecked());
    // Not even a saved message may appear.
    QVERIFY(prompts_.isEmpty());
    QFile::remove(path);
}

void SettingsPreferencesTest::knowledgeListWriteFailureKeepsTheDialog()
{
    // A folder where the list should be: the write cannot replace it.
    const QString path = QDir(ctx_.paths.dataDir).filePath(QStringLiteral("每日知识提醒清单.txt"));
    QFile::remove(path);
    // mkpath() makes the list's own path a folder. The old file has to be removed first, because a
    // folder cannot take the name of an existing file.
    QVERIFY(QDir().mkpath(path));
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    page_->refresh();

    bool stillOpen = false;
    QString typed;
    test::whenShown([&] {
        auto* dialog = qobject_cast<KnowledgeListDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        dialog->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("【001】不会丢"));
        dialog->findChild<QCheckBox*>()->setChecked(true);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // Read right after the OK click. The prompt handler has answered the warning by then, so
        // the state seen here is what the user would return to: the dialog still open with the
        // text in it. Without reject() afterwards the outer click() would not return.
        stillOpen = dialog->isVisible();
        typed = dialog->findChild<QPlainTextEdit*>()->toPlainText();
        dialog->reject();
        return true;
    });
    childWithText<QPushButton>(prefs_, QStringLiteral("编辑知识清单…"))->click();

    QVERIFY(stillOpen);
    QCOMPARE(typed, QStringLiteral("【001】不会丢"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().kind, PromptKind::Warning);
    QCOMPARE(prompts_.first().title, QStringLiteral("保存失败"));
    QCOMPARE(prompts_.first().text, QStringLiteral("无法写入文件"));
    // The switch was ticked too, but a failed write leaves it unstored; text and switch are saved
    // together or not at all.
    QCOMPARE(stored(QStringLiteral("startup_knowledge_enabled_v1")), std::optional<QString>(QStringLiteral("false")));
    QVERIFY(!formField<QCheckBox>(prefs_, QStringLiteral("每日知识"))->isChecked());
    // rmdir() removes empty folders only, so this also proves that nothing was left inside. If the
    // folder stayed, later writes to the list would fail too.
    QVERIFY(QDir(ctx_.paths.dataDir).rmdir(QStringLiteral("每日知识提醒清单.txt")));
}

void SettingsPreferencesTest::autostartWritesTheLoginEntry_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("message");
    QTest::newRow("on") << true << QStringLiteral("已开启开机启动。");
    QTest::newRow("off") << false << QStringLiteral("已关闭开机启动。");
}

void SettingsPreferencesTest::autostartWritesTheLoginEntry()
{
    QFETCH(bool, on);
    QFETCH(QString, message);
    QString error;
    // Starts from the opposite state, so applying has something to do. In the "off" row the entry
    // is created here first and has to be gone afterwards.
    QVERIFY(platform::setAutostartEnabled(!on, &error));
    page_->refresh();
    auto* group = page_->findChild<AutostartGroup*>();
    auto* box = group->findChild<QCheckBox*>();
    QCOMPARE(box->text(), QStringLiteral("登录桌面后自动启动本程序"));
    QCOMPARE(box->isChecked(), !on);
    QCOMPARE(group->findChild<QLabel*>(QStringLiteral("pageSub"))->text(),
             QStringLiteral("写入登录自启动项「Corvello_Autostart.desktop」。部分杀软可能提示，可按需允许。"));

    box->setChecked(on);
    childWithText<QPushButton>(group, QStringLiteral("应用开机启动设置"))->click();
    // Looks at the file itself as well as at the platform function, so the two have to agree.
    QCOMPARE(QFileInfo::exists(platform::autostartEntryPath()), on);
    QCOMPARE(platform::isAutostartEnabled(), on);
    if (on) {
        QFile entry(platform::autostartEntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // An entry that starts something else would pass the checks above, hence the look for the
        // path of this program.
        QVERIFY(QString::fromUtf8(entry.readAll()).contains(QDir::toNativeSeparators(platform::executablePath())));
    }
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("完成"));
    QCOMPARE(prompts_.first().text, message);
    // Leaves no login entry behind for the tests that follow.
    platform::setAutostartEnabled(false);
}

void SettingsPreferencesTest::autostartFailureRestoresTheBox()
{
    // A plain file where the autostart folder belongs: the entry cannot be written.
    const QString folder = QFileInfo(platform::autostartEntryPath()).absolutePath();
    // The folder goes with all its content, since a plain file can take its name only once it is
    // gone.
    QDir(folder).removeRecursively();
    writeFile(folder, "not a folder");
    page_->refresh();
    auto* group = page_->findChild<AutostartGroup*>();
    auto* box = group->findChild<QCheckBox*>();
    // The box showed off after the reload. When the entry cannot be written it has to return to
    // off, so that it does not claim an autostart that is not there.
    box->setChecked(true);
    childWithText<QPushButton>(group, QStringLiteral("应用开机启动设置"))->click();
    QVERIFY(!box->isChecked());
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().kind, PromptKind::Warning);
    QCOMPARE(prompts_.first().title, QStringLiteral("失败"));
    QVERIFY(!prompts_.first().text.isEmpty());
    // Takes the blocking file away, so that the folder can be created again.
    QVERIFY(QFile::remove(folder));
}

// The number may stand at the top level or inside "data". It is rounded to at most four decimals
// without trailing zeros: 3.14159 shows as 3.1416, and 12.5 stays 12.5. Below zero it shows 0. An
// error reply shows its own message in the label, even with status 403, while a reply that is no
// JSON gives a fixed text although its status is 200.
void SettingsPreferencesTest::aiBalanceArrivesWithoutBlocking_data()
{
    QTest::addColumn<test::TestHttpReply>("reply");
    QTest::addColumn<QString>("shown");
    QTest::newRow("balance") << test::TestHttpReply::json({{"ok", true}, {"remaining", 12.5}}) << "12.5 算力";
    QTest::newRow("wrapped in data") << test::TestHttpReply::json({{"ok", true}, {"data", QJsonObject{{"remaining", 3.14159}}}})
                                     << "3.1416 算力";
    QTest::newRow("negative shows 0") << test::TestHttpReply::json({{"ok", true}, {"remaining", -4}}) << "0 算力";
    QTest::newRow("service error") << test::TestHttpReply::json({{"ok", false}, {"message", "设备未登记"}}, 403)
                                   << "设备未登记";
    QTest::newRow("not json") << test::TestHttpReply::html("<html>busy</html>", 200) << "服务器返回格式异常";
}

void SettingsPreferencesTest::aiBalanceArrivesWithoutBlocking()
{
    QFETCH(test::TestHttpReply, reply);
    QFETCH(QString, shown);
    // The queries have to reach the local server, so this object stays in scope until the last of
    // them is answered.
    test::ScopedServiceUrl url(server_->baseUrl());
    // Slow enough that a blocking query would still be waiting when navigation returns.
    server_->setReply(QStringLiteral("/ai/power/status"), reply.late(500));
    showSettings();
    auto* group = page_->findChild<AiCreditsGroup*>();
    auto* balance = formField<QLabel>(group, QStringLiteral("当前剩余"));
    QVERIFY(balance);
    // Checked straight after the visit, while the reply is still held back. A query that blocked
    // navigation would already have filled the label.
    QCOMPARE(balance->text(), QStringLiteral("—"));
    QTRY_COMPARE_WITH_TIMEOUT(balance->text(), shown, 15000);

    const QList<test::RecordedRequest> asked = server_->requestsFor(QStringLiteral("/ai/power/status"));
    QVERIFY(!asked.isEmpty());
    // The last request is checked and not a fixed number of them, since the page may have asked
    // more than once by now.
    QCOMPARE(asked.last().method, QByteArray("GET"));
    QVERIFY(!asked.last().query.queryItemValue(QStringLiteral("deviceId")).isEmpty());

    // 刷新余额 asks again and shows "—" until the answer.
    const int before = server_->requestCount();
    childWithText<QPushButton>(group, QStringLiteral("刷新余额"))->click();
    QCOMPARE(balance->text(), QStringLiteral("—"));
    QVERIFY(server_->waitForRequests(before + 1, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(balance->text(), shown, 15000);
    // Failed queries end in the label too; the rows with an error must not bring up a prompt.
    QVERIFY(prompts_.isEmpty());
}

// An answer that arrives while another page is showing must not reach the label. The next visit
// asks anew instead of showing the old number.
void SettingsPreferencesTest::aiAnswerForAHiddenPageIsDropped()
{
    test::ScopedServiceUrl url(server_->baseUrl());
    // Held back for 800 ms, which leaves time to change the page while the query is running.
    server_->setReply(QStringLiteral("/ai/power/status"),
                      test::TestHttpReply::json({{"ok", true}, {"remaining", 7}}).late(800));
    showSettings();
    auto* group = page_->findChild<AiCreditsGroup*>();
    auto* balance = formField<QLabel>(group, QStringLiteral("当前剩余"));
    auto* query = group->findChild<AiPowerStatusQuery*>();
    // Proves that a query is under way; without it the rest would pass even if nothing had been
    // asked.
    QVERIFY(query->isRunning());
    window_->navigateTo(QStringLiteral("dashboard"));
    QVERIFY(!page_->isVisible());
    // Waits for the query to end before looking at the label, so "—" means that the answer was
    // dropped and not that it is still to come.
    QTRY_VERIFY_WITH_TIMEOUT(!query->isRunning(), 15000);
    QCOMPARE(balance->text(), QStringLiteral("—"));

    // Back on the page, the next query fills the label.
    window_->navigateTo(QStringLiteral("settings"));
    QTRY_COMPARE_WITH_TIMEOUT(balance->text(), QStringLiteral("7 算力"), 15000);
}

void SettingsPreferencesTest::aiAnswerAfterTheWindowIsGoneIsDropped()
{
    test::ScopedServiceUrl url(server_->baseUrl());
    server_->setReply(QStringLiteral("/ai/power/status"),
                      test::TestHttpReply::json({{"ok", true}, {"remaining", 7}}).late(600));
    showSettings();
    // The request must have reached the server before the window goes, otherwise there would be no
    // late answer to test.
    QVERIFY(server_->waitForRequests(1, 10000));
    // Destroys the page, its label and the query while the answer is still up to 600 ms away. The
    // wait below lasts 1000 ms and keeps the event loop running, so an answer would be delivered
    // within the test. cleanup() then resets a pointer that is already empty.
    window_.reset();
    // The server answers into a closed connection; nothing is left to receive it, and the
    // sanitizer build would catch a late write into the destroyed label.
    QTest::qWait(1000);
}

// As the class is declared in this .cpp file, the moc output is included below it.
TAVRIN_WIDGET_TEST_MAIN(SettingsPreferencesTest)
#include "tst_settingspreferences.moc"
