/*
 * Drives the customer editor through the real main window and checks in the database that a save
 * changes only what the user changed. Each test starts from a freshly seeded set of customers and
 * a new window, finds a customer by company name, opens the editor by double-click and saves or
 * cancels inside it. Table contents read before and after are then compared, apart from the
 * columns expected to move. Message boxes go to a handler that records them and answers at once,
 * so tests can assert which questions were asked. The same path covers drafts older than the
 * record and settings that hide editor fields.
 */
#include "app/AppContext.h"
#include "customers/CustomerListModel.h"
#include "customers/gui/CustomerEditor.h"
#include "customers/gui/CustomersPage.h"
#include "settings/gui/CustomerEntryFieldsDialog.h"
#include "settings/gui/SettingsPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomFields.h"
#include "support/OtherConnection.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Left out of row comparisons because a save may stamp it; oneChangeTouchesOneColumn checks
// separately that it is filled in.
const QStringList kSkipped{QStringLiteral("updated_at")};

// Each `line` needs a %1, which takes the running number and makes repeated pieces distinct. With
// "机器%1、" and 5000 rounds the digits add 18890 characters to 15000 fixed ones, 33890 in all, which
// is over QLineEdit's default limit of 32767.
QString longText(const QString& line, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += line.arg(i);
    return text;
}

// Customers that no form shows exactly: free-text sources, odd statuses and dates, texts
// longer than a line edit holds, blanks around values, a BLOB, JSON of custom fields.
QList<QVariantMap> awkwardCustomers()
{
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    return {
        {{S("company_name"), S("自由来源")}, {S("source"), S("老客户介绍")}, {S("customer_quality"), S(" b ")},
         {S("status"), S("converted")}, {S("wechat_added"), 2}, {S("first_contact_date"), S("2024-03-05 14:30:00")},
         {S("default_commission_tax_percent"), 12.5}, {S("country_region"), S("越南 ")}, {S("industry"), S(" 纺织")},
         {S("followup_progress"), S("自定义进度 ")}, {S("phone"), S("111")}},
        {{S("company_name"), S("转介绍抖音")}, {S("source"), S("转介绍:抖音用户")}, {S("first_contact_date"), S("2024-03-05")},
         {S("followup_progress"), S("")}, {S("customer_quality"), S("a")}},
        {{S("company_name"), S("展销会")}, {S("source"), S("其他：展销会名单，补充")},
         {S("first_contact_date"), S("2024-03-05T14:30:00.250")}, {S("status"), S("lead")}, {S("customer_quality"), S("D")}},
        {{S("company_name"), S("长文本")}, {S("address"), QString(40000, QLatin1Char('A'))},
         {S("notes"), longText(S("  第%1行，末尾有空白 \t\r\n"), 2000)}, {S("invoice_info_text"), S("  抬头\r税号\r\n  ")},
         {S("contact_name"), S("  王经理  ")}, {S("deal_subject"), longText(S("机器%1、"), 5000)},
         {S("default_commission_tax_percent"), 12.5}},
        {{S("company_name"), S("空字段")}, {S("status"), S("")}, {S("wechat_added"), 0}, {S("first_contact_date"), S("")},
         {S("customer_quality"), S("")}, {S("source"), S("")}},
        {{S("company_name"), S("NULL字样")}, {S("contact_name"), S("NULL")}, {S("email"), S("null")}, {S("notes"), S("None")},
         {S("custom_fields_json"), S("null")}, {S("source"), S("NULL")}},
        {{S("company_name"), S("拉黑置顶")}, {S("status"), S("blacklisted")}, {S("pin_group"), 1},
         {S("blacklist_reason"), S("  价格 ")}, {S("sort_index"), 7}, {S("row_color"), S("#FFEEAA")},
         {S("row_font_size"), 14}},
        {{S("company_name"), S("置底未拉黑")}, {S("status"), S("unconverted")}, {S("pin_group"), -1},
         {S("blacklist_reason"), S("旧原因")}},
        {{S("company_name"), S("自定义字段")}, {S("custom_fields_json"), S(R"({"f1": 12, "f2":"  x  ", "zz":"隐藏值"})")},
         {S("files_folder_path"), S("/srv/资料/")}, {S("contract_folder_path"), S("  /srv/合同 ")}},
        {{S("company_name"), S("二进制备注")}, {S("notes"), QByteArray("\x00\xff" "A", 3)}, {S("phone"), S("138\n0000")},
         {S("wechat_whatsapp"), S(" wx_1 ")}},
        {{S("company_name"), S("转介绍无人")}, {S("source"), S("转介绍")}, {S("first_contact_date"), S("45356")}},
        {{S("company_name"), S("已成交中文")}, {S("status"), S("已成交")}, {S("source"), S("转介绍: 张三 ")}},
    };
}

// Changes one field of the editor the way a user does: replaces its text, or with a leading
// "+" types at its end.
void userSets(CustomerEditor* editor, const QString& target, QString value)
{
    // `value` is taken by copy so that the marker can be cut off: "+B" becomes an append of "B",
    // while "222" replaces the whole text.
    const bool append = value.startsWith(QLatin1Char('+'));
    if (append)
        value.remove(0, 1);
    // Widgets are looked up by object name first; only when no text or date field has that name is
    // `target` read as the label of a radio button.
    if (auto* line = editor->findChild<QLineEdit*>(target)) {
        line->setFocus();
        if (append)
            line->end(false);
        else
            line->selectAll();
        // Key events for what a keyboard types; Chinese comes in committed, as from an input method.
        bool ascii = true;
        for (QChar c : value)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(line, value);
        else
            line->insert(value);
    } else if (auto* text = editor->findChild<QPlainTextEdit*>(target)) {
        text->selectAll();
        text->insertPlainText(value);
    } else if (auto* date = editor->findChild<QDateTimeEdit*>(target)) {
        date->setDateTime(QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    } else if (QRadioButton* radio = childWithText<QRadioButton>(editor, target)) {
        QTest::mouseClick(radio, Qt::LeftButton);
    } else {
        // QFAIL returns from this helper only. The failure is recorded, but the calling lambda
        // goes on to its next statement, usually pressSave().
        QFAIL(qPrintable(QStringLiteral("no field %1").arg(target)));
    }
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, not just around every test function,
// so no row sees the customers or the window of the one before. Only ctx_ and the prompt handler
// last for the whole run.
class CustomerEditorRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unchangedSaveKeepsEveryRow_data();
    void unchangedSaveKeepsEveryRow();
    void oneChangeTouchesOneColumn_data();
    void oneChangeTouchesOneColumn();
    void draftOlderThanTheRecordAsksFirst_data();
    void draftOlderThanTheRecordAsksFirst();
    void entryFieldSettingShapesTheEditor();

private:
    // Looked up on each call because window_ is replaced for every data row; a stored pointer
    // would dangle after cleanup().
    CustomersPage* page() const { return window_->findChild<CustomersPage*>(); }
    QTableView* table() const { return page()->findChild<QTableView*>(); }
    qint64 idOf(const QString& company) const;
    // Double-clicks the customer's row and runs `act` in the editor that opens.
    void inEditor(qint64 id, const std::function<void(CustomerEditor*)>& act);
    void rightClickChoose(qint64 id, const QString& entry);
    QStringList settingsRows() const;
    static void pressSave(CustomerEditor* editor);

    // Declared before window_, which is built on it: members are destroyed in reverse order, so
    // the window goes first.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    // Prompts raised since the last clear, in order. Tests that expect a prompt clear the list
    // before a later step that must raise none or exactly one.
    QList<PromptRecord> prompts_;
    // Reply given to Question prompts; other kinds get Ok. The handler reads it when the prompt
    // comes up, so a test must set it before the action that asks.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

// Runs once, before any init(). The context has to be open before its settings can be written. The
// handler keeps `this` and is shared by all tests, which is why prompts_ and answer_ are reset in
// init() rather than here.
void CustomerEditorRoundTripTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    QVERIFY(storeAccessPassword(*ctx_.settings, QStringLiteral("6688")));
    setPromptHandler([this](const PromptRecord& record) {
        prompts_ << record;
        return record.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
}

// Puts the database and the prompt state back to a known start, then builds the window. The order
// matters: customers are inserted by plain SQL and have to be in the table before the page lists
// them.
void CustomerEditorRoundTripTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // Drafts and the entry field setting go too. A leftover draft could raise a question in a test
    // that expects no prompts, and hidden fields from entryFieldSettingShapesTheEditor would still
    // be hidden in later rows.
    for (const char* sql : {"DELETE FROM followups", "DELETE FROM orders", "DELETE FROM customers",
                            "DELETE FROM app_settings WHERE key LIKE 'form_draft:%' OR key = 'customer_entry_fields_v1'"})
        QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
    // Only f1 and f2 are defined, while the customer 自定义字段 also stores "zz". That value has no
    // definition here, and a save must still keep it.
    saveCustomFieldDefs(*ctx_.settings, {CustomFieldDef{QStringLiteral("f1"), QStringLiteral("规格"), true, true, true},
                                         CustomFieldDef{QStringLiteral("f2"), QStringLiteral("型号"), true, true, true}});
    QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
    for (const QVariantMap& columns : awkwardCustomers()) {
        // One placeholder per column. QVariantMap iterates in key order and keys() uses the same
        // order, so names and bound values line up: a customer given as company_name, status,
        // source becomes (company_name,source,status) VALUES(?,?,?).
        QStringList marks(columns.size(), QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO customers(%1) VALUES(%2)").arg(columns.keys().join(','), marks.join(',')));
        for (const QVariant& value : columns)
            q.addBindValue(value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Cleared before the window is built, so a prompt raised while it starts up also counts
    // against tests that expect none.
    prompts_.clear();
    answer_ = QMessageBox::Yes;

    window_ = std::make_unique<MainWindow>(ctx_);
    window_->resize(1500, 900);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->navigateTo(QStringLiteral("customers"));
}

// Also runs after a failed test, which can leave a modal widget open; that one is closed so that
// it does not block input to the next window.
void CustomerEditorRoundTripTest::cleanup()
{
    window_.reset();
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

// Reads through a connection opened on the database path instead of ctx_.db, so the tests look at
// what is stored and not at the program's own state. Ids are looked up each time because init()
// inserts the customers anew.
qint64 CustomerEditorRoundTripTest::idOf(const QString& company) const
{
    return test::OtherConnection(ctx_.paths.databasePath)
        .scalar(QStringLiteral("SELECT id FROM customers WHERE company_name=?"), {company})
        .toLongLong();
}

// Static, so lambdas can call it without capturing `this`. A missing button is recorded as a
// failure but does not stop the caller.
void CustomerEditorRoundTripTest::pressSave(CustomerEditor* editor)
{
    QPushButton* save = childWithText<QPushButton>(editor, QStringLiteral("保存客户信息"));
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
}

void CustomerEditorRoundTripTest::inEditor(qint64 id, const std::function<void(CustomerEditor*)>& act)
{
    bool opened = false;
    // Registered before the double-click, because the modal editor holds up mouseDClick until it
    // is closed; code placed after the click would come too late to act in it. The callback
    // returns false while no visible editor is the active modal widget, so another dialog is not
    // mistaken for it.
    test::whenShown([&opened, act] {
        auto* editor = qobject_cast<CustomerEditor*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible())
            return false;
        opened = true;
        act(editor);
        // A save that was refused leaves the editor open; the test goes on and fails on the rows.
        if (editor->isVisible())
            editor->reject();
        return true;
    });
    // The row number comes from the list model but is used on the table's model, so both must keep
    // the same row order.
    const int row = page()->listModel()->rowOfCustomer(id);
    QVERIFY(row >= 0);
    const QModelIndex index = table()->model()->index(row, 1);
    // Scrolling comes before visualRect(), since a row outside the visible area has no point that
    // can be clicked. The rectangle is in viewport coordinates, which is why the events go to the
    // viewport and not to the table.
    table()->scrollTo(index);
    const QPoint at = table()->visualRect(index).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
    // Checked without waiting: by now the editor must have opened, run `act` and closed, all
    // inside the double-click.
    QVERIFY(opened);
}

// Opens the row's popup with a context menu event and clicks the button labelled `entry`. Without
// such a button the popup is closed, `clicked` stays false and the wait below fails.
void CustomerEditorRoundTripTest::rightClickChoose(qint64 id, const QString& entry)
{
    bool clicked = false;
    test::whenShown([&clicked, entry] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return false;
        if (QPushButton* b = childWithText<QPushButton>(popup, entry)) {
            clicked = true;
            b->click();
        } else {
            popup->close();
        }
        return true;
    });
    const int row = page()->listModel()->rowOfCustomer(id);
    const QModelIndex index = table()->model()->index(row, 1);
    table()->scrollTo(index);
    const QPoint pos = table()->visualRect(index).center();
    // The event needs the point twice: relative to the viewport to find the row, and in screen
    // coordinates to place the popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(table()->viewport(), &event);
    // Unlike in inEditor(), the popup may be handled only after sendEvent() has returned, so this
    // waits with the event loop running. The second wait makes sure that the popup is gone before
    // the caller clicks elsewhere.
    QTRY_VERIFY(clicked);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// Every settings row but the editors' drafts.
QStringList CustomerEditorRoundTripTest::settingsRows() const
{
    QStringList rows = test::OtherConnection(ctx_.paths.databasePath).rows(QStringLiteral("app_settings"));
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const QString& row) { return row.startsWith(QStringLiteral("key=text:form_draft:")); }),
               rows.end());
    return rows;
}

// Qt Test runs this before the first init() of the test, when the customers have no ids yet, so
// the rows carry company names and the test looks the id up itself.
void CustomerEditorRoundTripTest::unchangedSaveKeepsEveryRow_data()
{
    QTest::addColumn<QString>("company");
    for (const QVariantMap& columns : awkwardCustomers()) {
        const QString company = columns.value(QStringLiteral("company_name")).toString();
        QTest::newRow(qPrintable(company)) << company;
    }
}

// Opens one customer, saves without touching anything and expects all customers, not just that
// one, to be as before. A quality of " b " must keep its blanks, and a date written with "T" and
// milliseconds must not be rewritten.
void CustomerEditorRoundTripTest::unchangedSaveKeepsEveryRow()
{
    QFETCH(QString, company);
    const test::OtherConnection other(ctx_.paths.databasePath);
    const QStringList customers = other.rows(QStringLiteral("customers"), kSkipped);
    const QStringList settings = settingsRows();
    // Makes sure that the comparison below covers the full set; two equal but empty lists would
    // pass it too.
    QCOMPARE(customers.size(), awkwardCustomers().size());

    bool saved = false;
    inEditor(idOf(company), [&saved](CustomerEditor* editor) {
        pressSave(editor);
        // Read inside the callback, while the editor surely still exists. If the save was refused,
        // the last prompt's text becomes the failure message.
        saved = editor->wasSaved();
    });
    QVERIFY2(saved, qPrintable(prompts_.isEmpty() ? QString() : prompts_.last().text));
    QVERIFY(prompts_.isEmpty());
    QCOMPARE(other.rows(QStringLiteral("customers"), kSkipped), customers);
    QCOMPARE(settingsRows(), settings);
}

// Each row changes one field and names the single column that may differ afterwards. Most of them
// pick a customer whose other columns are hard to show in a form, so that rewriting them would be
// noticed.
void CustomerEditorRoundTripTest::oneChangeTouchesOneColumn_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("field"); // object name, or the text of a radio button
    QTest::addColumn<QString>("typed"); // "+" first: typed at the end
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // Blanks around typed text are trimmed on save, though blanks already stored in untouched
    // fields must stay. The 40000-character address beside the phone must not be cut.
    QTest::newRow("phone beside long texts") << QStringLiteral("长文本") << QStringLiteral("customerPhoneEdit")
                                             << QStringLiteral(" 13900000000 ") << QStringLiteral("phone")
                                             << QStringLiteral("13900000000");
    // Expects 40001 characters: the stored text in full plus the typed B, with nothing lost at the
    // line edit's length limit.
    QTest::newRow("typed at the end of a very long address")
        << QStringLiteral("长文本") << QStringLiteral("customerAddressEdit") << QStringLiteral("+B")
        << QStringLiteral("address") << QString(40000, QLatin1Char('A')) + QLatin1Char('B');
    QTest::newRow("source over a free text") << QStringLiteral("自由来源") << QStringLiteral("展会") << QString()
                                             << QStringLiteral("source") << QStringLiteral("展会");
    // The stored notes are a three-byte BLOB. Once replaced, the column must hold text, which the
    // typeof() check in the test proves.
    QTest::newRow("notes over a blob") << QStringLiteral("二进制备注") << QStringLiteral("customerNotesEdit")
                                       << QStringLiteral("新备注 ") << QStringLiteral("notes") << QStringLiteral("新备注");
    // Only f2 changes, yet the whole JSON column is written again: 12 stays a number, the
    // undefined "zz" is kept and the spacing becomes compact.
    QTest::newRow("one custom value") << QStringLiteral("自定义字段") << QStringLiteral("customField:f2")
                                      << QStringLiteral(" y ") << QStringLiteral("custom_fields_json")
                                      << QStringLiteral(R"({"f1":12,"f2":"y","zz":"隐藏值"})");
    // The status and the pin to the top are outside the named column, so changing the reason must
    // leave both alone.
    QTest::newRow("end reason of a top-pinned blacklisted")
        << QStringLiteral("拉黑置顶") << QStringLiteral("customerReasonEdit") << QStringLiteral("改了原因")
        << QStringLiteral("blacklist_reason") << QStringLiteral("改了原因");
    QTest::newRow("first contact of an odd date") << QStringLiteral("展销会") << QStringLiteral("customerFirstContactEdit")
                                                  << QStringLiteral("2025-01-02 03:04:05")
                                                  << QStringLiteral("first_contact_date")
                                                  << QStringLiteral("2025-01-02 03:04:05");
    QTest::newRow("quality of an empty one") << QStringLiteral("空字段") << QStringLiteral("C") << QString()
                                             << QStringLiteral("customer_quality") << QStringLiteral("C");
}

void CustomerEditorRoundTripTest::oneChangeTouchesOneColumn()
{
    QFETCH(QString, company);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    const test::OtherConnection other(ctx_.paths.databasePath);
    // Taken without the column under test, so equality afterwards means that nothing else moved,
    // in this customer or in the others.
    const QStringList others = other.rows(QStringLiteral("customers"), {column, QStringLiteral("updated_at")});
    const QStringList settings = settingsRows();
    const qint64 id = idOf(company);

    inEditor(id, [&](CustomerEditor* editor) {
        userSets(editor, field, typed);
        pressSave(editor);
    });
    QVERIFY(prompts_.isEmpty());
    QCOMPARE(other.rows(QStringLiteral("customers"), {column, QStringLiteral("updated_at")}), others);
    // Checks storage type and value in one string, such as "text:13900000000"; a number or a BLOB
    // with the same content would fail. arg() fills both %1 with the column name.
    QCOMPARE(other.scalar(QStringLiteral("SELECT typeof(%1) || ':' || %1 FROM customers WHERE id=?").arg(column), {id})
                 .toString(),
             QStringLiteral("text:") + stored);
    QVERIFY(!other.scalar(QStringLiteral("SELECT updated_at FROM customers WHERE id=?"), {id}).toString().isEmpty());
    QCOMPARE(settingsRows(), settings);
}

void CustomerEditorRoundTripTest::draftOlderThanTheRecordAsksFirst_data()
{
    QTest::addColumn<bool>("useDraft");
    QTest::newRow("keep the stored record") << false;
    QTest::newRow("use the draft") << true;
}

// Edit, cancel, blacklist from the row popup, open again.
void CustomerEditorRoundTripTest::draftOlderThanTheRecordAsksFirst()
{
    QFETCH(bool, useDraft);
    const qint64 id = idOf(QStringLiteral("自由来源"));
    const QString key = QStringLiteral("form_draft:customer:edit:%1").arg(id);
    const test::OtherConnection other(ctx_.paths.databasePath);
    inEditor(id, [](CustomerEditor* editor) {
        userSets(editor, QStringLiteral("customerPhoneEdit"), QStringLiteral("222"));
        editor->reject();
    });
    // Proves that the cancelled edit left a draft; without one the question tested below would
    // have no cause.
    QVERIFY(other.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key=?"), {key}).toString().contains(QStringLiteral("222")));

    rightClickChoose(id, QStringLiteral("拉黑"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT status FROM customers WHERE id=?"), {id}).toString(), QStringLiteral("blacklisted"));
    // Taken after the blacklisting, as this is the state that answering No must preserve.
    const QStringList blacklisted = other.rows(QStringLiteral("customers"), kSkipped);
    // Drops any prompt raised by the steps so far, so that the count below covers the second
    // opening only.
    prompts_.clear();

    answer_ = useDraft ? QMessageBox::Yes : QMessageBox::No;
    QString shownStatus;
    QString shownPhone;
    inEditor(id, [&](CustomerEditor* editor) {
        // Shown values are copied before saving, because the editor may be gone once it closes.
        // currentData() gives the stored status code, not the label on screen.
        shownStatus = editor->findChild<QComboBox*>(QStringLiteral("customerStatusBox"))->currentData().toString();
        shownPhone = editor->findChild<QLineEdit*>(QStringLiteral("customerPhoneEdit"))->text();
        pressSave(editor);
    });
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().kind, PromptKind::Question);
    QCOMPARE(prompts_.first().title, QStringLiteral("自动草稿"));
    // No is the default, so pressing Enter without reading keeps the stored record.
    QCOMPARE(prompts_.first().defaultButton, QMessageBox::No);
    // After the save the draft is gone or empty whichever answer was given, so the same question
    // does not come back.
    QCOMPARE(other.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key=?"), {key}).toString(), QString());
    if (useDraft) {
        // The draft wins as a whole: its older status replaces the blacklisting although the user
        // had edited only the phone.
        QCOMPARE(shownStatus, QStringLiteral("converted"));
        QCOMPARE(shownPhone, QStringLiteral("222"));
        QCOMPARE(other.scalar(QStringLiteral("SELECT status || '/' || phone FROM customers WHERE id=?"), {id}).toString(),
                 QStringLiteral("converted/222"));
    } else {
        QCOMPARE(shownStatus, QStringLiteral("blacklisted"));
        QCOMPARE(shownPhone, QStringLiteral("111"));
        QCOMPARE(other.rows(QStringLiteral("customers"), kSkipped), blacklisted);
    }
}

// 设置 → 客户数据工具 → 新增客户项目设置… reaches the next editor; what it hides keeps its value.
void CustomerEditorRoundTripTest::entryFieldSettingShapesTheEditor()
{
    window_->navigateTo(QStringLiteral("settings"));
    auto* settingsPage = window_->findChild<SettingsPage*>();
    QVERIFY(settingsPage);
    settingsPage->selectTab(QStringLiteral("business"));
    bool saved = false;
    // Registered before the button is clicked, for the same reason as in inEditor(): the dialog is
    // modal, and `saved` is checked right after the click.
    test::whenShown([&saved] {
        auto* dialog = qobject_cast<CustomerEntryFieldsDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return false;
        for (const char* key : {"contact", "source", "region"})
            dialog->findChild<QCheckBox*>(QStringLiteral("entryField:%1").arg(QLatin1String(key)))->setChecked(false);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        saved = true;
        return true;
    });
    QPushButton* open = childWithText<QPushButton>(settingsPage, QStringLiteral("新增客户项目设置…"));
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(saved);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().text, QStringLiteral("录入表单项目已更新，下次打开客户编辑窗口生效。"));
    // The notice about the updated form was expected; clearing it lets the later check show that
    // the editor itself raised no prompt.
    prompts_.clear();

    window_->navigateTo(QStringLiteral("customers"));
    const qint64 id = idOf(QStringLiteral("自由来源"));
    const test::OtherConnection other(ctx_.paths.databasePath);
    // Only the phone and the time stamp may change, so the hidden columns are part of this
    // comparison.
    const QStringList kept = other.rows(QStringLiteral("customers"), {QStringLiteral("phone"), QStringLiteral("updated_at")});
    QMap<QString, bool> visible;
    inEditor(id, [&visible](CustomerEditor* editor) {
        for (const char* name : {"customerContactEdit", "customerCountryBox", "customerPhoneEdit", "customerIndustryBox"})
            visible.insert(QLatin1String(name), editor->findChild<QWidget*>(QLatin1String(name))->isVisibleTo(editor));
        visible.insert(QStringLiteral("展会"), childWithText<QRadioButton>(editor, QStringLiteral("展会"))->isVisibleTo(editor));
        userSets(editor, QStringLiteral("customerPhoneEdit"), QStringLiteral("333"));
        pressSave(editor);
    });
    // The outer parentheses keep the commas of the braced list from being read as separate macro
    // arguments. Contact, country and the source button 展会 are hidden; phone and industry, which
    // were not unchecked, remain.
    QCOMPARE(visible, (QMap<QString, bool>{{QStringLiteral("customerContactEdit"), false},
                                           {QStringLiteral("customerCountryBox"), false},
                                           {QStringLiteral("customerPhoneEdit"), true},
                                           {QStringLiteral("customerIndustryBox"), true},
                                           {QStringLiteral("展会"), false}}));
    QVERIFY(prompts_.isEmpty());
    QCOMPARE(other.rows(QStringLiteral("customers"), {QStringLiteral("phone"), QStringLiteral("updated_at")}), kept);
    QCOMPARE(other.scalar(QStringLiteral("SELECT phone FROM customers WHERE id=?"), {id}).toString(), QStringLiteral("333"));
}

// The class uses Q_OBJECT inside a .cpp file, so the .moc include has to follow it here; without
// it the test slots would have no meta-object and the program would not link.
TAVRIN_WIDGET_TEST_MAIN(CustomerEditorRoundTripTest)
#include "tst_customereditorroundtrip.moc"
