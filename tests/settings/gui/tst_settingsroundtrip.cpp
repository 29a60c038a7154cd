/*
 * Checks that pressing a save button without a change leaves the stored settings as they were, and
 * that a single change reaches only the row it belongs to. A test seeds rows straight into the
 * database, builds a main window on the wanted page, presses the button through run, and compares
 * the settings table read over a separate connection. The order matters: seed first, then
 * openWindow, then the snapshot, then run. The context and its database last for the whole run,
 * while the window, the recorded prompts and the knowledge file start afresh for each data row.
 */
#include "app/AppContext.h"
#include "customers/gui/CustomersPage.h"
#include "settings/gui/SettingsPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/OtherConnection.h"
#include "support/TestText.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;
using tavrin::test::OtherConnection;
using tavrin::test::S;

namespace {

// Every key the rows below store or the dialogs write, cleared before each row.
const QStringList kKeys{
    S("customer_custom_fields_def_v1"), S("customer_status_labels_v1"), S("customer_entry_fields_v1"),
    S("workorder_brand_short_v1"), S("workorder_company_full_v1"), S("workorder_notes_template_v1"),
    S("order_contract_pattern_v1"), S("contract_seq_mode"), S("contract_seq_next"), S("close_to_tray_v1"),
    S("reminder_corner_toast_enabled_v1"), S("reminder_corner_sound_enabled_v1"),
    S("reminder_corner_view_target_v1"), S("clipboard_autopaste_enabled_v1"), S("global_money_unit_v1"),
    S("reminder_active_hours_mode_v1"), S("reminder_active_start_hour_v1"), S("toolbar_items_top_v1"),
    S("toolbar_items_bottom_v1"), S("ui_theme_id_v1"), S("ui_custom_theme_colors_v1"), S("admin_sidebar_items_v1"),
    S("home_base_columns_layout_v1"), S("home_base_columns_hidden_v1"), S("customers_action_bar_v1"),
    S("home_customer_list_font_size_v1"), S("home_customer_list_font_qt_px_v1")};

// Stored with an old update time, so that any write, even of the same text, shows.
const QString kOldTime = S("2020-01-01 00:00:00");

// Reads the table over a connection opened for this one call, so the comparison is about what
// reached the database, not what the program holds in memory.
QStringList settingsRows(const QString& book)
{
    return OtherConnection(book).rows(S("app_settings"));
}

} // namespace

// Qt Test calls init and cleanup around each data row and takes the rows from the slot with the
// _data suffix. A failed QVERIFY inside seed, openWindow, open or run marks the test as failed but
// returns only from that helper, so the calling test still goes on.
class SettingsRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void acceptedUnchangedKeepsEveryRow_data();
    void acceptedUnchangedKeepsEveryRow();
    void oneChangeTouchesOnlyItsRow_data();
    void oneChangeTouchesOnlyItsRow();
    void knowledgeListFileStaysAsItIs();
    void toolbarCaptionsSurviveAChange();

private:
    // Stores pairs of key and value (the value verbatim) behind the program's back.
    void seed(const QStringList& pairs);
    void openWindow(const QString& pageId);
    // "customers:columns|toolbar|font" runs that dialog of the customers page; anything
    // else is the text of a settings-page button.
    void open(const QString& opener);
    // Runs `opener` and, when it shows a dialog, lets `inDialog` act and then presses the
    // dialog's `accept` button (empty: its OK or Save); "-": the opener shows no dialog.
    void run(const QString& opener, const QString& accept, std::function<void(QDialog*)> inDialog = {});

    // Opened once in initTestCase and shared by all rows. Declared before window_, so it is
    // destroyed after it.
    AppContext ctx_;
    // Built by openWindow and dropped in cleanup, so that no page carries widgets over from the
    // previous row.
    std::unique_ptr<MainWindow> window_;
    // Prompts caught by the handler since the last init, in the order they came up.
    QList<PromptRecord> prompts_;
    // Can be set only once ctx_ is open, because the data directory comes from its paths.
    QString knowledgeFile_;
};

// Opening the context comes first, since the settings and paths used below belong to it. The two
// start-up switches are not listed in kKeys, so init does not delete them between rows.
void SettingsRoundTripTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, S("测试员")));
    // No start-up popups in the way of the pages.
    QVERIFY(ctx_.settings->setBool(S("remind_on_start_v1"), false));
    QVERIFY(ctx_.settings->setBool(S("startup_knowledge_enabled_v1"), false));
    // A book of an older version: its settings rows carry an update time.
    OtherConnection other(ctx_.paths.databasePath);
    // Adding a column that is already there is an error, so this belongs in the once-per-run
    // set-up and not in init.
    QVERIFY(other.exec(S("ALTER TABLE app_settings ADD COLUMN updated_at TEXT")));
    // The rows written above got no time from ALTER TABLE; this stamps them like the rows seed
    // stores later.
    QVERIFY(other.exec(S("UPDATE app_settings SET updated_at=?"), {kOldTime}));
    knowledgeFile_ = QDir(ctx_.paths.dataDir).filePath(S("每日知识提醒清单.txt"));
}

void SettingsRoundTripTest::init()
{
    OtherConnection other(ctx_.paths.databasePath);
    // Deleting a key that has no row still succeeds, so the list may hold keys the previous row
    // never stored.
    for (const QString& key : kKeys)
        QVERIFY(other.exec(S("DELETE FROM app_settings WHERE key=?"), {key}));
    // The result is ignored because the file is often not there, and remove then just returns
    // false.
    QFile::remove(knowledgeFile_);
    prompts_.clear();
    // Answers a question with No and anything else with Ok, and keeps the record so that a test
    // can check the text or look for warnings. The lambda captures this, which is why cleanup
    // takes it out again.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? QMessageBox::No : QMessageBox::Ok;
    });
}

void SettingsRoundTripTest::cleanup()
{
    // The window goes before the handler, so a prompt raised while it closes is still answered
    // here.
    window_.reset();
    setPromptHandler({});
}

void SettingsRoundTripTest::seed(const QStringList& pairs)
{
    OtherConnection other(ctx_.paths.databasePath);
    // Steps by two and stops before a key without a value: with three strings, i = 0 is stored and
    // i = 2 fails the test 3 < 3.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        QVERIFY(other.exec(S("INSERT OR REPLACE INTO app_settings(key, value, updated_at) VALUES(?, ?, ?)"),
                           {pairs.at(i), pairs.at(i + 1), kOldTime}));
}

void SettingsRoundTripTest::openWindow(const QString& pageId)
{
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->navigateTo(pageId);
    // Lets work queued by the page change run before the tests look for child widgets or take
    // their snapshot.
    QCoreApplication::processEvents();
}

void SettingsRoundTripTest::open(const QString& opener)
{
    if (opener.startsWith(S("customers:"))) {
        auto* page = window_->findChild<CustomersPage*>();
        QVERIFY(page);
        // Takes what follows the first colon, so "customers:font" gives "font". Anything other
        // than columns or toolbar ends up at the font dialog.
        const QString which = opener.section(QLatin1Char(':'), 1);
        if (which == S("columns"))
            page->openColumnSettings();
        else if (which == S("toolbar"))
            page->customizeToolbar();
        else
            page->fontSizeDialog();
        return;
    }
    auto* page = window_->findChild<SettingsPage*>();
    QVERIFY(page);
    QPushButton* button = childWithText<QPushButton>(page, opener);
    QVERIFY2(button, qPrintable(opener));
    button->click();
}

// The callback has to be armed before open, because a modal dialog keeps open from returning until
// it is closed. The flag shown is captured by reference and read only after open is back.
void SettingsRoundTripTest::run(const QString& opener, const QString& accept, std::function<void(QDialog*)> inDialog)
{
    bool shown = false;
    if (accept != S("-")) {
        tavrin::test::whenShown([&shown, accept, inDialog] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // False means that the dialog is not up yet; true, further down, that it has been
            // dealt with.
            if (!dialog || !dialog->isVisible())
                return false;
            shown = true;
            if (inDialog)
                inDialog(dialog);
            // An empty accept takes the OK button of the button box, or Save when there is no OK.
            // Any other text is looked up as a button caption, as for the theme dialog's "应用主题".
            QAbstractButton* button = nullptr;
            if (accept.isEmpty()) {
                auto* box = dialog->findChild<QDialogButtonBox*>();
                button = box ? box->button(QDialogButtonBox::Ok) : nullptr;
                if (!button && box)
                    button = box->button(QDialogButtonBox::Save);
            } else {
                button = childWithText<QPushButton>(dialog, accept);
            }
            // Without a matching button the dialog is rejected, so that open can return instead of
            // waiting for input that never comes.
            if (button)
                button->click();
            else
                dialog->reject();
            return true;
        });
    }
    open(opener);
    if (accept != S("-"))
        QVERIFY2(shown, qPrintable(opener));
}

// Stored values are spelled in ways that a save rebuilt from the widgets would be likely to
// change: outer spaces, odd types, extra members. Rows with an empty list check that a save does
// not write defaults where nothing was stored.
void SettingsRoundTripTest::acceptedUnchangedKeepsEveryRow_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("stored"); // key, value, key, value, ...
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("accept");
    const QString settings = S("settings");
    const QString customers = S("customers");
    const QString fieldDefs = S("customer_custom_fields_def_v1");
    // The array mixes full entries with an empty id and a bare 5, and has a text where a boolean
    // would be usual. All of it, spacing included, must come back as it was.
    QTest::newRow("custom fields with members of their own")
        << settings
        << QStringList{fieldDefs, S(R"([ {"label":" 颜色 ","id":"a1b2c3d4","color":"red","show_home":"no"},)"
                                    R"( {"id":"","label":"无名"}, 5,)"
                                    R"( {"enabled":false,"id":"e5f6a7b8","label":"尺寸","show_editor":true,"show_home":false} ])")}
        << S("管理自定义字段…") << QString();
    QTest::newRow("no custom fields") << settings << QStringList() << S("管理自定义字段…") << QString();
    QTest::newRow("status names with spaces and a member of their own")
        << settings
        << QStringList{S("customer_status_labels_v1"), S(R"({ "unconverted": "  洽谈 中 ", "converted": "已签约", "other": 1 })")}
        << S("保存状态名称") << S("-");
    QTest::newRow("no status names") << settings << QStringList() << S("保存状态名称") << S("-");
    QTest::newRow("entry fields in an order of their own")
        << settings << QStringList{S("customer_entry_fields_v1"), S(R"(["phone", "company", "Phone", 12, "notes"])")}
        << S("新增客户项目设置…") << QString();
    // The company key has no row, so saving the brand group must not create one.
    QTest::newRow("work-order brand with spaces, company missing")
        << settings
        << QStringList{S("workorder_brand_short_v1"), S(" 海川 "), S("workorder_notes_template_v1"), S("  先付款\n后发货  ")}
        << S("保存工单品牌") << S("-");
    QTest::newRow("a blank brand")
        << settings << QStringList{S("workorder_brand_short_v1"), QString(), S("workorder_company_full_v1"), S("  ")}
        << S("保存工单品牌") << S("-");
    QTest::newRow("contract pattern the page normalises")
        << settings
        << QStringList{S("order_contract_pattern_v1"),
                       S(R"({"prefix":"hy-","date_token":"YYMM","middle":"_","seq_width":12,"template":" hy-YYMM_## ","note":"x"})")}
        << S("保存格式") << S("-");
    // " 007" reads as the number 7, so writing the number back would turn the text into "7".
    QTest::newRow("older sequence mode and a padded next number")
        << settings << QStringList{S("contract_seq_mode"), S("manual"), S("contract_seq_next"), S(" 007")}
        << S("保存模式与流水") << S("-");
    QTest::newRow("next number fixed unchanged")
        << settings << QStringList{S("contract_seq_mode"), S(" global "), S("contract_seq_next"), S("03")}
        << S("修正下一个编号") << S("-");
    // A check box knows only on and off, so " TRUE " or "No" cannot be rebuilt from its state.
    QTest::newRow("preferences the boxes cannot show as stored")
        << settings
        << QStringList{S("close_to_tray_v1"), S(" TRUE "), S("reminder_corner_sound_enabled_v1"), S("1"),
                       S("reminder_corner_view_target_v1"), S("popup"), S("clipboard_autopaste_enabled_v1"), S("No"),
                       S("global_money_unit_v1"), S(" 万元")}
        << S("保存偏好") << S("-");
    QTest::newRow("reminder hours out of range")
        << settings
        << QStringList{S("reminder_active_hours_mode_v1"), S("night"), S("reminder_active_start_hour_v1"), S("30")}
        << S("保存提醒时段") << S("-");
    // Seeding replaces the row that initTestCase stored, since the key is the same.
    QTest::newRow("knowledge switch as a digit")
        << settings << QStringList{S("startup_knowledge_enabled_v1"), S("0")} << S("编辑知识清单…") << QString();
    QTest::newRow("toolbars with a caption, a retired id and a missing bar")
        << settings
        << QStringList{S("toolbar_items_top_v1"),
                       S(R"([{"id":"stats","label":" 统计报表 ","enabled":true},{"id":"home_cols"},{"id":"due","enabled":"yes"}])")}
        << S("配置全局工具条…") << QString();
    // The preset is the chosen theme, yet applying it must leave the custom colours beside it
    // alone, with their extra member.
    QTest::newRow("a preset with a custom palette beside it")
        << settings
        << QStringList{S("ui_theme_id_v1"), S("palette_blue"), S("ui_custom_theme_colors_v1"),
                       S(R"({"primary":"#aa2200","bg":"#f5f7fa","extra":1})")}
        << S("打开主题设置…") << S("应用主题");
    QTest::newRow("a theme id the program does not know")
        << settings << QStringList{S("ui_theme_id_v1"), S(" Old_Theme ")} << S("打开主题设置…") << S("应用主题");
    // "#35d" is the short form of "#3355dd"; storing the long form would count as a change.
    QTest::newRow("the custom theme with a short colour")
        << settings << QStringList{S("ui_theme_id_v1"), S("custom"), S("ui_custom_theme_colors_v1"), S(R"({"primary": "#35d"})")}
        << S("打开主题设置…") << S("应用主题");
    QTest::newRow("sidebar in its oldest form")
        << settings << QStringList{S("admin_sidebar_items_v1"), S(R"({"orders": true, "bookmarks": false})")}
        << S("自定义「客户」栏…") << S("保存");
    QTest::newRow("no sidebar layout") << settings << QStringList() << S("自定义「工具」栏…") << S("保存");
    // The layout and the hidden list both name cf:dead0000, the id of a field that is disabled.
    // Neither may lose it when the dialog is accepted.
    QTest::newRow("columns of a field that is off now")
        << customers
        << QStringList{fieldDefs, S(R"([{"enabled":false,"id":"dead0000","label":"旧字段","show_editor":true,"show_home":true}])"),
                       S("home_base_columns_layout_v1"), S(R"(["company", "cf:dead0000", "phone"])"),
                       S("home_base_columns_hidden_v1"), S(R"(["cf:dead0000","email"])")}
        << S("customers:columns") << QString();
    // The dialog is opened by calling the page's method, so it does not matter that the stored
    // toolbar switches its own entry off.
    QTest::newRow("customers toolbar with the toolbar entry off")
        << customers
        << QStringList{S("customers_action_bar_v1"), S(R"([{"id":"toolbar","enabled":false},{"id":"add","label":" 新建 "}])")}
        << S("customers:toolbar") << QString();
    // Only the first of the two font keys in kKeys is stored; accepting the dialog must not add
    // the second.
    QTest::newRow("a list font size of an older version")
        << customers << QStringList{S("home_customer_list_font_size_v1"), S("15")} << S("customers:font") << QString();
}

void SettingsRoundTripTest::acceptedUnchangedKeepsEveryRow()
{
    QFETCH(QString, page);
    QFETCH(QStringList, stored);
    QFETCH(QString, opener);
    QFETCH(QString, accept);
    seed(stored);
    openWindow(page);
    // Taken after the window is up, so rows written during start-up belong to the starting point
    // and not to the save.
    const QStringList before = settingsRows(ctx_.paths.databasePath);
    run(opener, accept);
    QCOMPARE(settingsRows(ctx_.paths.databasePath), before);
    // The page answered as it does after a save.
    for (const PromptRecord& r : std::as_const(prompts_))
        QVERIFY2(r.kind != PromptKind::Warning, qPrintable(r.text));
}

void SettingsRoundTripTest::oneChangeTouchesOnlyItsRow_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("field"); // object name of a line edit of the page, or a form label
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("changed"); // key=value of each row that changed
    // The brand has outer spaces on purpose: if a change to the company also rewrote the brand,
    // its row would show up among the changed ones.
    const QStringList brand{S("workorder_brand_short_v1"), S(" 海川 "), S("workorder_notes_template_v1"), S("  先付款  ")};
    // Typed with outer spaces, expected without them: a value that did change is stored trimmed.
    QTest::newRow("the company of the brand")
        << brand << S("保存工单品牌") << S("workOrderCompanyFull") << S(" 远航重工 ")
        << QStringList{S("workorder_company_full_v1=远航重工")};
    // Blanking the brand does not store an empty text; the row is expected to hold 恒岳.
    QTest::newRow("the brand blanked")
        << brand << S("保存工单品牌") << S("workOrderBrandShort") << QString()
        << QStringList{S("workorder_brand_short_v1=恒岳")};
    // All status names share one row, so changing one rewrites the others too. "  洽谈 中 " loses its
    // outer spaces but keeps the inner one, and the members come out in alphabetical order.
    QTest::newRow("one status name")
        << QStringList{S("customer_status_labels_v1"), S(R"({ "unconverted": "  洽谈 中 ", "converted": "已签约" })")}
        << S("保存状态名称") << S("statusLabel:blacklisted") << S("放弃")
        << QStringList{S(R"(customer_status_labels_v1={"blacklisted":"放弃","converted":"已签约","unconverted":"洽谈 中"})")};
    QTest::newRow("the next number in the per-date mode")
        << QStringList{S("contract_seq_mode"), S("per_date"), S("contract_seq_next"), S("57")} << S("保存模式与流水")
        << S("下一流水号") << S("60") << QStringList{S("contract_seq_next=60")};
}

void SettingsRoundTripTest::oneChangeTouchesOnlyItsRow()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, opener);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, changed);
    seed(stored);
    openWindow(S("settings"));
    auto* page = window_->findChild<SettingsPage*>();
    // A field that is no line edit's object name, such as "下一流水号", falls through to the spin box
    // below.
    if (auto* edit = page->findChild<QLineEdit*>(field)) {
        edit->setText(typed);
    } else {
        // The spin box is recognised by its maximum of 99999999. Should several share that limit,
        // the last one found is used, so a new box on the page needs a different maximum.
        QSpinBox* spin = nullptr;
        for (QSpinBox* s : page->findChildren<QSpinBox*>())
            if (s->maximum() == 99999999)
                spin = s;
        QVERIFY(spin);
        spin->setValue(typed.toInt());
    }
    OtherConnection other(ctx_.paths.databasePath);
    const QStringList before = other.rows(S("app_settings"));
    run(opener, S("-"));
    const QStringList after = other.rows(S("app_settings"));
    QStringList seen;
    // A row counts as changed when its full text was not there before, which covers new rows as
    // well as altered ones.
    for (const QString& row : after) {
        if (before.contains(row))
            continue;
        // Fields are divided by | and the part up to the first colon is dropped, so
        // contract_seq_next in the first field and 60 in the second give "contract_seq_next=60".
        // Later colons stay, which keeps JSON values whole; a value containing | would be cut.
        seen << row.section(QLatin1Char('|'), 0, 0).section(QLatin1Char(':'), 1) + QLatin1Char('=')
                    + row.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(':'), 1);
    }
    QCOMPARE(seen, changed);
}

void SettingsRoundTripTest::knowledgeListFileStaysAsItIs()
{
    // Written by another editor: a byte-order mark and Windows line ends.
    const QByteArray bytes("\xEF\xBB\xBF【001】先听后说\r\n【002】当天回访\r\n");
    {
        // The inner block closes the file, which flushes it before the window can read it.
        QFile file(knowledgeFile_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    seed({S("startup_knowledge_enabled_v1"), S(" no ")});
    openWindow(S("settings"));
    const QStringList before = settingsRows(ctx_.paths.databasePath);
    run(S("编辑知识清单…"), QString());
    QCOMPARE(settingsRows(ctx_.paths.databasePath), before);
    QFile file(knowledgeFile_);
    // Opened without the Text flag, so the line ends are compared byte for byte.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // The single prompt shows that the save really ran, and its count of 2 matches the two entries
    // in the file.
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().text, S("已保存知识清单（2 条）。"));
}

// Only one item of the bottom bar is stored, with a caption of its own. After another item is
// switched off, the bar is written out with its four items, and that caption must still be there.
void SettingsRoundTripTest::toolbarCaptionsSurviveAChange()
{
    seed({S("toolbar_items_bottom_v1"), S(R"([{"enabled":true,"id":"due","label":"今日回访"}])")});
    openWindow(S("settings"));
    run(S("配置全局工具条…"), QString(), [](QDialog* dialog) {
        // Looks through all lists of the dialog but unticks only a 统计 that is ticked, so a list
        // where it is already off stays unchanged.
        for (QListWidget* list : dialog->findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == S("统计") && list->item(i)->checkState() == Qt::Checked)
                    list->item(i)->setCheckState(Qt::Unchecked);
    });
    OtherConnection other(ctx_.paths.databasePath);
    // The stored item keeps its place at the front, the items that had no entry follow, and stats
    // is the one with enabled false.
    QCOMPARE(other.scalar(S("SELECT value FROM app_settings WHERE key='toolbar_items_bottom_v1'")).toString(),
             S(R"([{"enabled":true,"id":"due","label":"今日回访"},{"enabled":false,"id":"stats","label":"统计"},)"
               R"({"enabled":true,"id":"annual","label":"全年回款"},{"enabled":true,"id":"settings","label":"设置"}])"));
    // The top bar was not touched, so it has no row.
    QVERIFY(!other.scalar(S("SELECT 1 FROM app_settings WHERE key='toolbar_items_top_v1'")).isValid());
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included after
// it.
TAVRIN_WIDGET_TEST_MAIN(SettingsRoundTripTest)
#include "tst_settingsroundtrip.moc"
