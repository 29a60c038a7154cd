/*
 * Exercises the business tab of the settings page by clicking its real buttons in a real main
 * window, then checks what was prompted, what the widgets show and what ended up in the SQLite
 * file. One application context is opened for the whole run, while each test gets cleared rows and
 * a new window. Message boxes, text inputs and file dialogs are answered by handlers that record
 * every request, so tests queue their answers before clicking. Modal dialogs are driven by a
 * callback registered before the click that opens them. Stored values are read and planted over
 * short-lived separate connections, which shows that data really reached the file.
 */
#include "app/AppContext.h"
#include "customers/gui/BatchDeleteDialog.h"
#include "customers/gui/CustomerEditor.h"
#include "settings/gui/CustomFieldsDialog.h"
#include "settings/gui/CustomerEntryFieldsDialog.h"
#include "settings/gui/SettingsPage.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomFields.h"
#include "support/gui/ChildWithText.h"
#include "support/BookFixture.h"
#include "support/TestText.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace tavrin;
using tavrin::test::childWithText;
using tavrin::test::S;

namespace {

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Runs act on the modal dialog of type T once it is shown, from inside its event loop.
template <typename T>
void whenDialog(std::function<void(T*)> act)
{
    // Call this before the click that opens the dialog, because that click does not return until
    // the dialog closes. Returning false means the wanted dialog is not up yet: no modal widget,
    // one of another type, or one still hidden. Callers may capture locals by reference, since
    // they stay in scope while the click blocks.
    tavrin::test::whenShown([act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return false;
        act(dialog);
        return true;
    });
}

// Expects a button box with a standard Save button; neither pointer is checked, so use it only on
// dialogs that have one.
void pressSave(QDialog* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
}

} // namespace

// The class is declared in a source file, so its moc output has to be included at the bottom for
// Q_OBJECT to link. A test function named x takes its rows from the slot named x_data.
class SettingsCustomerFieldsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void businessTabOrder();
    void statusNames_data();
    void statusNames();
    void workOrderBrand();
    void customFieldButtons_data();
    void customFieldButtons();
    void addedFieldReachesTheCustomerEditor();
    void deletedDefinitionLeavesTheValues();
    void cancelledDialogStoresNothing();
    void entryItems_data();
    void entryItems();
    void importTemplate_data();
    void importTemplate();
    void batchDeleteOpensTheDuplicateFinder();
    void equipmentButtonShowsTheEquipmentPage();

private:
    QPushButton* button(const QString& text) const { return childWithText<QPushButton>(page_, text); }
    // Read through a connection of its own, as another program would see the file.
    std::optional<QString> stored(const QString& key) const;
    // Returns the first column of the first row. An empty optional means no row, or a database or
    // query that failed; a stored empty string or NULL still gives an engaged optional, so
    // "missing" and "blank" can be told apart.
    std::optional<QString> readOther(const QString& sql, const QVariantList& values = {}) const;
    void execOther(const QString& sql, const QVariantList& values = {});

    // Declared before window_, so it is destroyed after the window that was built on it.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    // Found inside window_ by init, so it must not be used once cleanup has reset the window.
    SettingsPage* page_ = nullptr;
    QList<PromptRecord> prompts_;
    QList<FileDialogRequest> fileRequests_;
    // What the file dialog handler returns; empty stands for a cancelled dialog. init does not
    // reset it, so a test that opens a file dialog sets it first.
    QString chosenFile_;
    // Answers are taken from the front, one per text input.
    QStringList textAnswers_; // "!" cancels the input
    QMessageBox::StandardButton questionAnswer_ = QMessageBox::Yes;
};

void SettingsCustomerFieldsTest::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip every test function, so the others can assume an open
    // database.
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

void SettingsCustomerFieldsTest::init()
{
    // Runs before the window is built, so the page starts from its defaults whatever the previous
    // test stored. A test that needs one of these rows can then insert it without meeting an old
    // one.
    execOther(S("DELETE FROM app_settings WHERE key IN ('customer_status_labels_v1', 'customer_custom_fields_def_v1', "
                "'customer_entry_fields_v1', 'workorder_brand_short_v1', 'workorder_company_full_v1', "
                "'workorder_notes_template_v1')"));
    execOther(S("DELETE FROM customers"));
    prompts_.clear();
    fileRequests_.clear();
    textAnswers_.clear();
    questionAnswer_ = QMessageBox::Yes;
    // Question prompts get the configured answer and every other kind gets Ok. Recording comes
    // first, so refused questions appear in prompts_ as well.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? questionAnswer_ : QMessageBox::Ok;
    });
    setTextPromptHandler([this](const PromptRecord& r, QString* answer) {
        prompts_ << r;
        // An empty queue counts as a cancel, so an input the test did not plan for is turned down
        // instead of receiving a made-up text.
        const QString next = textAnswers_.isEmpty() ? S("!") : textAnswers_.takeFirst();
        if (next == S("!"))
            return false;
        *answer = next;
        return true;
    });
    setFileDialogHandler([this](const FileDialogRequest& r) {
        fileRequests_ << r;
        return chosenFile_;
    });
    // Built after the handlers are installed, so prompts raised from here on are already captured.
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->navigateTo(S("settings"));
    page_ = window_->findChild<SettingsPage*>();
    // The tests use page_ without checking it again; a failure in init keeps the test function
    // from running.
    QVERIFY(page_);
    page_->selectTab(S("business"));
}

void SettingsCustomerFieldsTest::cleanup()
{
    // The window goes first, while the handlers that capture this fixture are still installed.
    window_.reset();
    setPromptHandler({});
    setTextPromptHandler({});
    setFileDialogHandler({});
}

std::optional<QString> SettingsCustomerFieldsTest::stored(const QString& key) const
{
    return readOther(S("SELECT value FROM app_settings WHERE key=?"), {key});
}

std::optional<QString> SettingsCustomerFieldsTest::readOther(const QString& sql, const QVariantList& values) const
{
    // Declared outside the inner block so the result outlives the connection.
    std::optional<QString> value;
    {
        // The inner block matters: removeDatabase expects no QSqlDatabase or QSqlQuery to be using
        // the connection, and both are destroyed at the closing brace. The fixed name can be
        // reused by the next call because the connection is removed each time.
        QSqlDatabase db = QSqlDatabase::addDatabase(S("QSQLITE"), S("reader"));
        db.setDatabaseName(ctx_.paths.databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            // next() is needed even for a single row, as a query starts positioned before its
            // first record.
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(S("reader"));
    return value;
}

// Runs one statement, with values bound to the "?" marks in order. No transaction is opened, so
// SQLite commits the change at once and the application's own connection can see it. A failed
// check returns from this helper only: the test is marked as failed, but its body carries on.
void SettingsCustomerFieldsTest::execOther(const QString& sql, const QVariantList& values)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(S("QSQLITE"), S("other"));
        db.setDatabaseName(ctx_.paths.databasePath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(S("other"));
}

void SettingsCustomerFieldsTest::businessTabOrder()
{
    QStringList mine;
    // Group boxes with other titles are filtered out, so adding an unrelated group does not
    // disturb this test. A missing, repeated or reordered title does. The order compared is that
    // of the object tree as findChildren walks it, not positions on screen.
    const QStringList expected{S("设备库"), S("工单品牌"), S("客户自定义字段"), S("客户数据工具"), S("客户状态名称")};
    for (QGroupBox* box : page_->findChildren<QGroupBox*>())
        if (expected.contains(box->title()))
            mine << box->title();
    QCOMPARE(mine, expected);
    QGroupBox* status = nullptr;
    for (QGroupBox* box : page_->findChildren<QGroupBox*>())
        if (box->title() == S("客户状态名称"))
            status = box;
    QVERIFY(status);
    // Tab indexes start at 0, so this is the second tab.
    QWidget* tab = page_->findChild<QTabWidget*>(S("settingsTabs"))->widget(1);
    QVERIFY(tab->isAncestorOf(status));
}

void SettingsCustomerFieldsTest::statusNames_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("expected");
    // Defaults in the order unconverted, converted, blacklisted, the same order as the keys in
    // statusNames. Each blank entry falls back to the default at its own position, as the "one
    // blank" row shows for the middle one.
    const QStringList defaults{S("跟进中（客户状态）"), S("已成交（客户状态）"), S("已结束（客户状态）")};
    QTest::newRow("all blank") << QStringList{S(""), S("  "), S("")} << defaults;
    QTest::newRow("trimmed") << QStringList{S(" 洽谈中 "), S("已签约"), S("\t放弃 ")}
                             << QStringList{S("洽谈中"), S("已签约"), S("放弃")};
    QTest::newRow("one blank") << QStringList{S("洽谈中"), S(" "), S("放弃")}
                               << QStringList{S("洽谈中"), S("已成交（客户状态）"), S("放弃")};
}

void SettingsCustomerFieldsTest::statusNames()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, expected);
    const QStringList keys{S("unconverted"), S("converted"), S("blacklisted")};
    QList<QLineEdit*> edits;
    for (const QString& key : keys) {
        edits << page_->findChild<QLineEdit*>(S("statusLabel:") + key);
        QVERIFY(edits.last());
    }
    // Confirms that with no stored labels the page opens on the default.
    QCOMPARE(edits.first()->text(), S("跟进中（客户状态）"));
    for (int i = 0; i < 3; ++i)
        edits[i]->setText(typed[i]);
    QTest::mouseClick(button(S("保存状态名称")), Qt::LeftButton);

    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, S("已保存"));
    QCOMPARE(prompts_.first().text, S("状态名称已更新，列表刷新后生效。"));
    // A missing row becomes an empty text, which parses to an empty object and fails at the key
    // comparison below.
    const QJsonObject object = QJsonDocument::fromJson(stored(S("customer_status_labels_v1")).value_or(S("")).toUtf8()).object();
    // QJsonObject returns its keys sorted, hence the order here differs from that in keys.
    QCOMPARE(object.keys(), QStringList({S("blacklisted"), S("converted"), S("unconverted")}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(object.value(keys[i]).toString(), expected[i]);
        // After saving, the fields must show the cleaned-up names too, not the text as typed.
        QCOMPARE(edits[i]->text(), expected[i]);
    }
}

void SettingsCustomerFieldsTest::workOrderBrand()
{
    auto* shortName = page_->findChild<QLineEdit*>(S("workOrderBrandShort"));
    auto* company = page_->findChild<QLineEdit*>(S("workOrderCompanyFull"));
    auto* notes = page_->findChild<QPlainTextEdit*>(S("workOrderNotesTemplate"));
    QVERIFY(shortName && company && notes);
    QCOMPARE(shortName->text(), S("恒岳"));
    QCOMPARE(company->text(), S("江城恒岳机械有限公司"));

    // The three fields cover different rules: a blank short name is saved as its default, while
    // the company name and the notes lose surrounding spaces and line breaks.
    shortName->clear();
    company->setText(S(" 远航重工有限公司 "));
    notes->setPlainText(S("\n先付款后发货\n"));
    QTest::mouseClick(button(S("保存工单品牌")), Qt::LeftButton);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, S("已保存"));
    QCOMPARE(prompts_.first().text, S("工单品牌设置已更新。"));
    QCOMPARE(stored(S("workorder_brand_short_v1")), std::optional<QString>(S("恒岳")));
    QCOMPARE(stored(S("workorder_company_full_v1")), std::optional<QString>(S("远航重工有限公司")));
    QCOMPARE(stored(S("workorder_notes_template_v1")), std::optional<QString>(S("先付款后发货")));
    QCOMPARE(shortName->text(), S("恒岳"));
    QCOMPARE(company->text(), S("远航重工有限公司"));

    // A stored empty name is shown as it is, and unsaved typing gives way to what is stored.
    execOther(S("UPDATE app_settings SET value='' WHERE key='workorder_brand_short_v1'"));
    company->setText(S("未保存的名字"));
    // Navigating to the page already shown must reload it. The widget pointers fetched at the top
    // are used again below, so the page has to keep its widgets while reloading.
    window_->navigateTo(S("settings"));
    QCOMPARE(shortName->text(), QString());
    QCOMPARE(company->text(), S("远航重工有限公司"));
    QCOMPARE(notes->toPlainText(), S("先付款后发货"));
}

void SettingsCustomerFieldsTest::customFieldButtons_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("current");
    // A row's text is a mark (✓ enabled, ○ disabled), the label, two spaces, then [首页] if the
    // field is shown on the home list. The two spaces stay when that tag is absent, as for 乙.
    const QString a = S("✓甲  [首页]"), b = S("✓乙  "), c = S("○丙  [首页]");
    QTest::newRow("shown as stored") << QStringList() << QStringList{a, b, c} << -1;
    QTest::newRow("no current row: only 新增 acts")
        << QStringList{S("改名"), S("启用/停用"), S("首页显隐"), S("上移"), S("下移"), S("删除定义")}
        << QStringList{a, b, c} << -1;
    QTest::newRow("up on the first row") << QStringList{S("@0"), S("上移")} << QStringList{a, b, c} << 0;
    QTest::newRow("down on the last row") << QStringList{S("@2"), S("下移")} << QStringList{a, b, c} << 2;
    // From 甲, 乙, 丙 with row 2 current, moving up gives 甲, 丙, 乙 and the current row becomes 1,
    // following the moved field.
    QTest::newRow("up keeps the row current") << QStringList{S("@2"), S("上移")} << QStringList{a, c, b} << 1;
    // The second click works without selecting again because the selection moves along: 甲 goes
    // from row 0 to 1 and then to 2.
    QTest::newRow("down twice") << QStringList{S("@0"), S("下移"), S("下移")} << QStringList{b, c, a} << 2;
    // A completed toggle, rename or delete leaves no current row (-1), so a further action needs a
    // new selection. A blank or cancelled rename and a refused delete leave the selection where it
    // was.
    QTest::newRow("toggle enabled") << QStringList{S("@2"), S("启用/停用")} << QStringList{a, b, S("✓丙  [首页]")} << -1;
    QTest::newRow("toggle home") << QStringList{S("@0"), S("首页显隐")} << QStringList{S("✓甲  "), b, c} << -1;
    QTest::newRow("rename trims") << QStringList{S("@1"), S("=  规格 "), S("改名")} << QStringList{a, S("✓规格  "), c} << -1;
    QTest::newRow("blank rename") << QStringList{S("@1"), S("=  "), S("改名")} << QStringList{a, b, c} << 1;
    // The queued answer is "!", which the text handler turns into a cancelled input.
    QTest::newRow("cancelled rename") << QStringList{S("@1"), S("=!"), S("改名")} << QStringList{a, b, c} << 1;
    QTest::newRow("add appends") << QStringList{S("= 丁 "), S("新增")} << QStringList{a, b, c, S("✓丁  [首页]")} << -1;
    QTest::newRow("blank add") << QStringList{S("= "), S("新增")} << QStringList{a, b, c} << -1;
    QTest::newRow("delete confirmed") << QStringList{S("@1"), S("删除定义")} << QStringList{a, c} << -1;
    // "no" has to come before the button step, since the question is answered during the click.
    QTest::newRow("delete refused") << QStringList{S("no"), S("@1"), S("删除定义")} << QStringList{a, b, c} << 1;
}

// "@n" selects row n, "=text" queues an answer to the next text input, "no" refuses questions.
void SettingsCustomerFieldsTest::customFieldButtons()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, texts);
    QFETCH(int, current);
    // The three flags are home list, editor and enabled, in that order. 乙 is the only one hidden
    // from the editor and 丙 the only one disabled, so a mixed-up flag shows in the results.
    const QList<CustomFieldDef> defs{{S("0000aaaa"), S("甲"), true, true, true},
                                     {S("0000bbbb"), S("乙"), false, false, true},
                                     {S("0000cccc"), S("丙"), true, true, false}};
    // The dialog is never executed modally, so the steps run straight through and the outcome is
    // read from definitions() without saving anything.
    CustomFieldsDialog dialog(defs, page_);
    QCOMPARE(dialog.windowTitle(), S("客户自定义字段"));
    auto* list = dialog.findChild<QListWidget*>();
    QVERIFY(list);
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1Char('@')))
            list->setCurrentRow(step.mid(1).toInt());
        else if (step.startsWith(QLatin1Char('=')))
            textAnswers_ << step.mid(1);
        else if (step == S("no"))
            questionAnswer_ = QMessageBox::No;
        else
            QTest::mouseClick(childWithText<QPushButton>(&dialog, step), Qt::LeftButton);
    }
    QCOMPARE(itemTexts(list), texts);
    QCOMPARE(list->currentRow(), current);
    // The list's data and the definitions agree, and no button touches the editor flag.
    const QList<CustomFieldDef> result = dialog.definitions();
    // Comes before the loop because list items are fetched by the index of the result.
    QCOMPARE(result.size(), list->count());
    for (int i = 0; i < result.size(); ++i) {
        QCOMPARE(list->item(i)->data(Qt::UserRole).toString(), result[i].id);
        // Only the three supplied ids are checked for the editor flag; an added field carries a
        // generated id.
        if (result[i].id == S("0000bbbb"))
            QVERIFY(!result[i].showEditor);
        else if (result[i].id.startsWith(S("0000")))
            QVERIFY(result[i].showEditor);
    }
    // Checks the wording of prompts that did appear. Steps that raise none pass through here
    // without a check.
    for (const PromptRecord& r : std::as_const(prompts_)) {
        if (r.kind == PromptKind::Question) {
            QCOMPARE(r.title, S("删除定义"));
            QCOMPARE(r.text, S("仅删除字段定义，已录入的客户值仍保留在库中。继续？"));
        } else if (r.kind == PromptKind::TextInput) {
            QCOMPARE(r.label, S("显示名称："));
        }
    }
}

void SettingsCustomerFieldsTest::addedFieldReachesTheCustomerEditor()
{
    // The editor opened later in this test needs an existing customer.
    execOther(S("INSERT INTO customers(company_name) VALUES('远东机械')"));
    textAnswers_ << S("颜色");
    bool seen = false;
    whenDialog<CustomFieldsDialog>([&](CustomFieldsDialog* dialog) {
        seen = true;
        childWithText<QPushButton>(dialog, S("新增"))->click();
        pressSave(dialog);
    });
    QTest::mouseClick(button(S("管理自定义字段…")), Qt::LeftButton);
    // Tells a dialog that never opened apart from one that saved the wrong thing.
    QVERIFY(seen);
    // One record is the text input for the new label, the other the confirmation after saving.
    QCOMPARE(prompts_.size(), 2);
    QCOMPARE(prompts_[0].title, S("新增字段"));
    QCOMPARE(prompts_[1].title, S("已保存"));
    QCOMPARE(prompts_[1].text, S("自定义字段已更新。可到「列设置」调整首页顺序。"));

    const QJsonArray array = QJsonDocument::fromJson(stored(S("customer_custom_fields_def_v1")).value_or(S("")).toUtf8()).array();
    QCOMPARE(array.size(), 1);
    const QJsonObject def = array.first().toObject();
    const QString id = def.value(S("id")).toString();
    // The id is generated, so only its form can be checked: exactly eight lowercase hexadecimal
    // digits.
    QVERIFY2(QRegularExpression(S("^[0-9a-f]{8}$")).match(id).hasMatch(), qPrintable(id));
    QCOMPARE(def.value(S("label")).toString(), S("颜色"));
    for (const char* flag : {"show_home", "show_editor", "enabled"})
        QCOMPARE(def.value(QLatin1String(flag)), QJsonValue(true));

    // This query goes through the application's own connection, unlike readOther.
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("SELECT id FROM customers")) && q.next());
    CustomerEditor editor(ctx_, q.value(0).toLongLong(), window_.get());
    // The editor names each custom input after the definition's id, so the generated id is needed
    // to find it.
    auto* edit = editor.findChild<QLineEdit*>(S("customField:") + id);
    QVERIFY(edit);
    auto* form = qobject_cast<QFormLayout*>(edit->parentWidget()->layout());
    QVERIFY(form);
    QCOMPARE(qobject_cast<QLabel*>(form->labelForField(edit))->text(), S("颜色"));
    edit->setText(S("红色"));
    editor.save();
    QVERIFY(editor.saved);
    const QString json = readOther(S("SELECT custom_fields_json FROM customers")).value_or(QString());
    // Values are stored under the field's id, not its label, which is why renaming a field does
    // not detach its values.
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object().value(id).toString(), S("红色"));
}

void SettingsCustomerFieldsTest::deletedDefinitionLeavesTheValues()
{
    // Stored before the click, so the dialog opens with this definition in row 0.
    saveCustomFieldDefs(*ctx_.settings, {{S("a1b2c3d4"), S("颜色"), true, true, true}});
    const QString values = S(R"({"a1b2c3d4":"红色"})");
    execOther(S("INSERT INTO customers(company_name, custom_fields_json) VALUES('远东机械', ?)"), {values});
    textAnswers_ << S("颜色");
    whenDialog<CustomFieldsDialog>([](CustomFieldsDialog* dialog) {
        // Delete acts on the current row, so one must be selected first. The question it raises is
        // answered with the default Yes.
        dialog->findChild<QListWidget*>()->setCurrentRow(0);
        childWithText<QPushButton>(dialog, S("删除定义"))->click();
        childWithText<QPushButton>(dialog, S("新增"))->click();
        pressSave(dialog);
    });
    QTest::mouseClick(button(S("管理自定义字段…")), Qt::LeftButton);

    const QList<CustomFieldDef> defs = loadCustomFieldDefs(*ctx_.settings);
    QCOMPARE(defs.size(), 1);
    QCOMPARE(defs.first().label, S("颜色"));
    // The same label gets a new id; reusing the old one would bring the old values back to life.
    QVERIFY(defs.first().id != S("a1b2c3d4"));
    // Compares the whole stored text, so even a rewrite with the same meaning would fail.
    QCOMPARE(readOther(S("SELECT custom_fields_json FROM customers")), std::optional<QString>(values));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("SELECT id FROM customers")) && q.next());
    // The re-added field starts empty: the old values stay under the old id.
    CustomerEditor editor(ctx_, q.value(0).toLongLong(), window_.get());
    QVERIFY(!editor.findChild<QLineEdit*>(S("customField:a1b2c3d4")));
    auto* edit = editor.findChild<QLineEdit*>(S("customField:") + defs.first().id);
    QVERIFY(edit);
    QCOMPARE(edit->text(), QString());
}

void SettingsCustomerFieldsTest::cancelledDialogStoresNothing()
{
    saveCustomFieldDefs(*ctx_.settings, {{S("a1b2c3d4"), S("颜色"), true, true, true},
                                         {S("e5f6a7b8"), S("尺寸"), false, true, true}});
    const std::optional<QString> before = stored(S("customer_custom_fields_def_v1"));
    QVERIFY(before);
    // Taken in click order: 重量 names the added field and 外观 renames row 0.
    textAnswers_ << S("重量") << S("外观");
    // Uses every kind of edit before cancelling. From 颜色, 尺寸 the list grows to three rows, row 0
    // is renamed and 尺寸 is disabled, then moved up to row 0 and deleted there. Row 1 is selected
    // again after the toggle, which clears the selection, but not after the move, which keeps it.
    whenDialog<CustomFieldsDialog>([](CustomFieldsDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        childWithText<QPushButton>(dialog, S("新增"))->click();
        list->setCurrentRow(0);
        childWithText<QPushButton>(dialog, S("改名"))->click();
        list->setCurrentRow(1);
        childWithText<QPushButton>(dialog, S("启用/停用"))->click();
        list->setCurrentRow(1);
        childWithText<QPushButton>(dialog, S("上移"))->click();
        childWithText<QPushButton>(dialog, S("删除定义"))->click();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    QTest::mouseClick(button(S("管理自定义字段…")), Qt::LeftButton);
    QCOMPARE(stored(S("customer_custom_fields_def_v1")), before);
    // prompts_ is not empty here, as the inputs and the delete question were recorded; only the
    // confirmation must be absent.
    for (const PromptRecord& r : std::as_const(prompts_))
        QVERIFY(r.title != S("已保存"));
}

void SettingsCustomerFieldsTest::entryItems_data()
{
    QTest::addColumn<QString>("before");    // empty: no stored value
    QTest::addColumn<QStringList>("ticked"); // at opening; empty: every box
    QTest::addColumn<QStringList>("untick"); // "*": every box
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("expected"); // empty: nothing stored
    // Saved as it opened, the dialog stores nothing: the default stays a default.
    QTest::newRow("every item by default") << QString() << QStringList() << QStringList() << true << QString();
    QTest::newRow("only the company") << QString() << QStringList() << QStringList{S("*")} << true << S(R"(["company"])");
    // Fifteen items less these two leave the thirteen listed, in form order.
    QTest::newRow("two dropped")
        << QString() << QStringList() << QStringList{S("email"), S("notes")} << true
        << S(R"(["company","contact","phone","wechat","region","industry","source","quality","status",)"
             R"("progress","address","deal_subject","contract"])");
    // With nothing changed, the stored order (phone before company) survives saving, although the
    // boxes are read in form order. The next row shows that a real change rewrites the list in
    // form order.
    QTest::newRow("stored choice kept as stored")
        << S(R"(["phone","company"])") << QStringList{S("company"), S("phone")} << QStringList() << true
        << S(R"(["phone","company"])");
    QTest::newRow("a changed choice in form order")
        << S(R"(["phone","company","email"])") << QStringList{S("company"), S("phone"), S("email")}
        << QStringList{S("email")} << true << S(R"(["company","phone"])");
    QTest::newRow("cancel keeps the choice")
        << S(R"(["company","phone"])") << QStringList{S("company"), S("phone")} << QStringList{S("phone")} << false
        << S(R"(["company","phone"])");
}

void SettingsCustomerFieldsTest::entryItems()
{
    QFETCH(QString, before);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, untick);
    QFETCH(bool, save);
    QFETCH(QString, expected);
    if (!before.isEmpty())
        execOther(S("INSERT INTO app_settings(key, value) VALUES('customer_entry_fields_v1', ?)"), {before});
    bool companyLocked = false;
    QStringList tickedAtOpen;
    whenDialog<CustomerEntryFieldsDialog>([&](CustomerEntryFieldsDialog* dialog) {
        QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
        QCheckBox* company = dialog->findChild<QCheckBox*>(S("entryField:company"));
        // Clicked before its state is read: the company item is locked, so the click must leave it
        // ticked.
        QTest::mouseClick(company, Qt::LeftButton);
        companyLocked = company->isChecked() && !company->isEnabled() && company->text() == S("公司名称 *");
        for (QCheckBox* box : boxes) {
            // Object names have the form "entryField:key", so the part after the colon is the
            // stored key.
            const QString key = box->objectName().section(QLatin1Char(':'), 1);
            // Recorded before this box is unticked, so the list describes the dialog as it opened.
            if (box->isChecked())
                tickedAtOpen << key;
            // The wildcard leaves the company box out because setChecked works on disabled boxes
            // too and would untick it.
            if (untick.contains(key) || (untick.contains(S("*")) && box != company))
                box->setChecked(false);
        }
        if (save)
            pressSave(dialog);
        else
            dialog->reject();
    });
    QTest::mouseClick(button(S("新增客户项目设置…")), Qt::LeftButton);
    QVERIFY(companyLocked);
    if (ticked.isEmpty())
        QCOMPARE(tickedAtOpen.size(), 15);
    else
        QCOMPARE(tickedAtOpen, ticked);
    // A missing row is read as an empty text, which is how the data rows write "nothing stored".
    QCOMPARE(stored(S("customer_entry_fields_v1")).value_or(QString()), expected);
    // The confirmation appears even when an unchanged default was saved and nothing was stored.
    if (save) {
        QCOMPARE(prompts_.size(), 1);
        QCOMPARE(prompts_.first().title, S("已保存"));
        QCOMPARE(prompts_.first().text, S("录入表单项目已更新，下次打开客户编辑窗口生效。"));
    } else {
        QVERIFY(prompts_.isEmpty());
    }
}

void SettingsCustomerFieldsTest::importTemplate_data()
{
    QTest::addColumn<QString>("file");   // relative to a temporary folder; empty cancels
    QTest::addColumn<QByteArray>("old"); // content already there
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << S("客户导入模板.csv") << QByteArray() << true;
    // The old content must be replaced: had the template been appended, the file would begin with
    // "old" and fail the byte order mark check.
    QTest::newRow("over an old file") << S("模板.csv") << QByteArray("old,content,that,is,longer\n\n\n\n") << true;
    QTest::newRow("cancelled") << QString() << QByteArray() << false;
    // The folder "gone" is never created, so opening the file for writing fails.
    QTest::newRow("missing folder") << S("gone/客户导入模板.csv") << QByteArray() << false;
}

void SettingsCustomerFieldsTest::importTemplate()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(bool, written);
    // Removed with its contents when the test returns, on the early returns as well.
    QTemporaryDir dir;
    chosenFile_ = file.isEmpty() ? QString() : dir.filePath(file);
    if (!old.isEmpty())
        QVERIFY(tavrin::test::writeWholeFile(chosenFile_, old));
    QTest::mouseClick(button(S("下载导入模板…")), Qt::LeftButton);

    QCOMPARE(fileRequests_.size(), 1);
    QCOMPARE(fileRequests_.first().kind, FileDialogKind::SaveFile);
    QCOMPARE(fileRequests_.first().title, S("保存客户导入模板"));
    // Only the file name is compared, as the folder offered depends on the machine.
    QVERIFY(fileRequests_.first().startPath.endsWith(S("客户导入模板.csv")));
    QCOMPARE(fileRequests_.first().filter, S("CSV (*.csv)"));
    if (file.isEmpty()) {
        QVERIFY(prompts_.isEmpty());
        return;
    }
    QCOMPARE(prompts_.size(), 1);
    if (!written) {
        QCOMPARE(prompts_.first().title, S("失败"));
        QCOMPARE(prompts_.first().text, S("无法写入文件。"));
        // A failed save must not leave a file behind.
        QVERIFY(!QFile::exists(chosenFile_));
        return;
    }
    QCOMPARE(prompts_.first().title, S("已保存"));
    QCOMPARE(prompts_.first().text, QDir::toNativeSeparators(chosenFile_));

    const QByteArray bytes = tavrin::test::readWholeFile(chosenFile_);
    // The file opens with the three-byte UTF-8 byte order mark, which mid(3) drops before
    // decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith('\n'));
    // With no quotes in the file, no field can contain an ASCII comma or a line break, so the
    // plain splits below are enough.
    QVERIFY(!bytes.contains('\r') && !bytes.contains('"'));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3); // two lines, each ended by "\n"
    QCOMPARE(lines[2], QString());
    QCOMPARE(lines[0], S("公司名称,联系人,联系电话,客户邮箱,是否加微信,客户地址,国家/地区,所属行业,客户质量,客户来源,跟进进度,备注"));
    const QStringList sample = lines[1].split(QLatin1Char(','));
    // One value for each of the twelve header columns. The comma inside the progress text is the
    // full-width one, so it does not split the field.
    QCOMPARE(sample.size(), 12);
    QCOMPARE(sample[0], S("示例公司有限公司"));
    QVERIFY(sample[3].endsWith(S("@example.com")));
    QCOMPARE(sample[5], S("示例地址"));
    QCOMPARE(sample[10], S("初次沟通，客户关注设备价格。"));
    QCOMPARE(sample[11], S("这里填写备注"));
}

void SettingsCustomerFieldsTest::batchDeleteOpensTheDuplicateFinder()
{
    // Two customers share a name and a third stands alone, so exactly one duplicate group of size
    // 2 is expected.
    for (int i = 0; i < 2; ++i)
        execOther(S("INSERT INTO customers(company_name) VALUES('远东机械')"));
    execOther(S("INSERT INTO customers(company_name) VALUES('华南包装')"));
    QString title;
    QStringList firstGroup;
    whenDialog<BatchDeleteDialog>([&](BatchDeleteDialog* dialog) {
        title = dialog->windowTitle();
        // value(0) gives null when the dialog has no table, which the next condition catches.
        QTableWidget* groups = dialog->findChildren<QTableWidget*>().value(0);
        // With no group or more than one, firstGroup stays empty and the comparison after the
        // click fails. The cell texts are copied out here because the dialog is closed before they
        // are compared.
        if (groups && groups->rowCount() == 1)
            firstGroup = {groups->item(0, 1)->text(), groups->item(0, 2)->text()};
        dialog->reject();
    });
    QTest::mouseClick(button(S("批量删除重复客户…")), Qt::LeftButton);
    QCOMPARE(title, S("批量删除重复客户"));
    QCOMPARE(firstGroup, QStringList({S("远东机械"), S("2")}));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("SELECT COUNT(*) FROM customers")) && q.next());
    // Opening and rejecting the dialog must leave all three customers in place.
    QCOMPARE(q.value(0).toInt(), 3);
}

void SettingsCustomerFieldsTest::equipmentButtonShowsTheEquipmentPage()
{
    // The page only emits the request and the window does the switching, so both halves are
    // checked. The spy must exist before the click to count the signal.
    QSignalSpy requested(page_, &SettingsPage::openEquipmentRequested);
    QTest::mouseClick(button(S("打开设备管理…")), Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(window_->currentPageId(), S("equipment"));
}

TAVRIN_WIDGET_TEST_MAIN(SettingsCustomerFieldsTest)
#include "tst_settingscustomerfields.moc"
