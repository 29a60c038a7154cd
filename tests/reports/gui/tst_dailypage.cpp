/*
 * Drives the daily report page the way a user does, by typing, clicking, switching units,
 * navigating and hiding it, and checks what it shows, exports and stores. One application context
 * on a test database serves the whole run, and the book's rows and settings are emptied before
 * each test and each data row. Prompts and file dialogs are answered by handlers that record the
 * request and reply from fields of the test object, so a test fills those fields before it
 * triggers a dialog. Stored results are read through the context's settings or, for the save
 * tests, through a second database connection that sees what was really written.
 */
#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "reports/DealOverride.h"
#include "reports/gui/DailyPage.h"
#include "settings/gui/PreferencesGroup.h"
#include "settings/gui/UserCenterPage.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/OtherConnection.h"
#include "support/TestEnvironment.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;
using tavrin::test::OtherConnection;

namespace {

// Finds a line edit by its maximum width, since the boxes are told apart here by nothing else.
// Among the boxes 100 wide, index 0 is the sales target, 1 the month's deals and 2 the cumulative
// deals. Returns null when there are too few matches, and callers use the result unchecked, so a
// changed width or order on the page shows up as a crash here.
QLineEdit* editWithWidth(DailyPage& page, int maxWidth, int index = 0)
{
    int seen = 0;
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
        if (e->maximumWidth() == maxWidth && seen++ == index)
            return e;
    return nullptr;
}

// Picks the first text area whose maximum height is above 1000. A widget without a limit has Qt's
// default of 16777215, so the page's smaller text areas must stay capped at 1000 or less to be
// passed over.
QPlainTextEdit* preview(DailyPage& page)
{
    for (QPlainTextEdit* e : page.findChildren<QPlainTextEdit*>())
        if (e->maximumHeight() > 1000)
            return e;
    return nullptr;
}

// The match is on the whole caption, so a button that changes its text can be found only under the
// text it has at that moment.
QPushButton* button(DailyPage& page, const QString& text)
{
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QLineEdit* monthBox(DailyPage& page)
{
    return editWithWidth(page, 100, 1);
}

QLineEdit* totalBox(DailyPage& page)
{
    return editWithWidth(page, 100, 2);
}

// The settings rows the daily page keeps, as a second connection reads them.
QStringList pageSettings(const OtherConnection& db)
{
    // Keeps whole row strings, so comparing two of these lists catches a changed value as well as
    // a row added or removed. The filter relies on each string opening with the key column.
    QStringList out;
    for (const QString& row : db.rows(QStringLiteral("app_settings"), {QStringLiteral("updated_at")}))
        if (row.startsWith(QLatin1String("key=text:report_")) || row.startsWith(QLatin1String("key=text:global_money_unit_v1")))
            out << row;
    return out;
}

// A fixed time makes the override's JSON the same on every run, so a test can compare stored text
// for equality; an override made anew by the page would carry another time and differ.
const QString kOverrideMade = QStringLiteral("2026-01-01T10:00:00");

} // namespace

// Slots ending in _data supply the rows for the slot of the same name, and Qt Test calls init and
// cleanup around each row. A new test can therefore count on an empty book, but not on fresh
// answer fields: init clears prompts_ alone.
class DailyPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshBookDefaults();
    void sharedKeysStayUntouchedUntilChangedHere();
    void unnamedBookStaysUnnamedOnTheRealWindow();
    void unitSwitchConvertsTheTarget();
    void handEditedPreviewSurvivesSettingChanges();
    void searchPagesByFive();
    void exportsWriteTheirFiles_data();
    void exportsWriteTheirFiles();
    void hideSaveNeverReachesTheNextBook();
    void nameAndUnitSavedElsewhereLaterStay();
    void visitingThePageKeepsItsStoredSettings_data();
    void visitingThePageKeepsItsStoredSettings();
    void passingThroughADealBoxMakesNoOverride_data();
    void passingThroughADealBoxMakesNoOverride();
    void typedDealFigureIsStoredAtFullPrecision_data();
    void typedDealFigureIsStoredAtFullPrecision();

private:
    void resetBook();
    void addOrders();

    // Opened once and shared by all tests; a test that reopens it on another directory has to
    // bring it back before it ends.
    AppContext ctx_;
    QList<PromptRecord> prompts_;
    // The reply given to the next text prompt; it keeps its last value between tests.
    QString textAnswer_;
    QString savePath_;
    // The start path the page last offered to the file dialog, recorded so that a test can check
    // the suggested file name.
    QString proposed_;
    QTemporaryDir exports_;
};

void DailyPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

void DailyPageTest::resetBook()
{
    // Follow-ups and orders carry a customer_id, so they go before the customers they point to.
    QSqlQuery q(ctx_.db->handle());
    q.exec(QStringLiteral("DELETE FROM followups"));
    q.exec(QStringLiteral("DELETE FROM orders"));
    q.exec(QStringLiteral("DELETE FROM customers"));
    // The unit's key lacks the report_ prefix and is named on its own. In LIKE the underscore
    // stands for any single character, so the pattern matches "report" followed by at least one
    // more character.
    q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'report_%' OR key='global_money_unit_v1'"));
}

// This month 123456.78 yuan, earlier 1000.004: figures that the boxes show rounded in every unit.
void DailyPageTest::addOrders()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")));
    // Read before the same query object is prepared for the orders, which would replace the id.
    const qint64 c = q.lastInsertId().toLongLong();
    // The first of the current month lies in this month whatever day the test runs, while the 2020
    // order counts only towards the cumulative figure: 123456.78 + 1000.004 = 124456.784.
    const QString thisMonth = QDate::currentDate().toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-01 10:00:00");
    for (const auto& [time, amount] : {std::pair{thisMonth, 123456.78}, std::pair{QStringLiteral("2020-03-04"), 1000.004}}) {
        q.prepare(QStringLiteral("INSERT INTO orders(customer_id, order_time, amount_total) VALUES(?,?,?)"));
        q.addBindValue(c);
        q.addBindValue(time);
        q.addBindValue(amount);
        QVERIFY(q.exec());
    }
}

void DailyPageTest::init()
{
    resetBook();
    prompts_.clear();
    // Every message is recorded and answered with OK, so no real dialog blocks the run. Tests that
    // need another answer install their own handler over this one.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return QMessageBox::Ok;
    });
    // Returning true reports the prompt as accepted, with textAnswer_ as the text entered.
    setTextPromptHandler([this](const PromptRecord& r, QString* answer) {
        prompts_ << r;
        *answer = textAnswer_;
        return true;
    });
    setFileDialogHandler([this](const FileDialogRequest& r) {
        proposed_ = r.startPath;
        return savePath_;
    });
}

void DailyPageTest::cleanup()
{
    // The handlers capture this test object, so they are taken down after each test; this also
    // removes one that a test put in place of init's.
    setPromptHandler({});
    setTextPromptHandler({});
    setFileDialogHandler({});
}

void DailyPageTest::freshBookDefaults()
{
    DailyPage page(ctx_);
    // With no name stored the box shows XXX as its text, and the preview's title below carries the
    // same three letters.
    QCOMPARE(editWithWidth(page, 120)->text(), QStringLiteral("XXX"));
    QCOMPARE(editWithWidth(page, 100, 0)->text(), QStringLiteral("5000000.00"));
    QCOMPARE(page.findChild<QComboBox*>()->currentText(), QStringLiteral("元"));
    const QList<QCheckBox*> boxes = page.findChildren<QCheckBox*>();
    QStringList ticked;
    for (QCheckBox* b : boxes)
        if (b->isChecked())
            ticked << b->text();
    // The list is compared in the order the page creates its boxes, so this also fails when the
    // two switches trade places.
    QCOMPARE(ticked, (QStringList{QStringLiteral("内容中带客户地区"), QStringLiteral("显示明日跟进")}));
    QVERIFY(preview(page)->toPlainText().startsWith(
        QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("-XXX工作汇报")));
}

void DailyPageTest::sharedKeysStayUntouchedUntilChangedHere()
{
    {
        // The page lives in its own block, so whatever it saves while being refreshed, hidden,
        // saved or destroyed has happened before the two keys are checked.
        DailyPage page(ctx_);
        page.refresh();
        page.hide();
        page.saveSettings();
    }
    // An empty optional means there is no row at all. A stored XXX would count as a name, and
    // other pages share this key.
    QVERIFY(!ctx_.settings->getString(QStringLiteral("report_user_name_v1")));
    QVERIFY(!ctx_.settings->getString(QStringLiteral("global_money_unit_v1")));

    // A unit chosen elsewhere is not reverted by the page's next refresh.
    DailyPage page(ctx_);
    // Set after the page was built, so the page still holds the former unit when refresh runs; a
    // page that saved before loading would write that one back.
    MoneyUnit::setGlobalUnit(*ctx_.settings, QStringLiteral("万元"));
    page.refresh();
    QCOMPARE(MoneyUnit::globalUnit(*ctx_.settings), QStringLiteral("万元"));
    QCOMPARE(page.findChild<QComboBox*>()->currentText(), QStringLiteral("万元"));

    // Typed here, the name is stored; the placeholder never is.
    QLineEdit* reporter = editWithWidth(page, 120);
    // Key clicks stand for real typing: QLineEdit emits textEdited for them but not for setText,
    // so a page that tells user edits from its own updates sees the difference.
    reporter->setFocus();
    reporter->selectAll();
    QTest::keyClicks(reporter, QStringLiteral("Li Si"));
    page.saveSettings();
    QCOMPARE(ctx_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString()), QStringLiteral("Li Si"));
}

void DailyPageTest::unnamedBookStaysUnnamedOnTheRealWindow()
{
    {
        // Goes through the window's own navigation, so entering and leaving the page trigger
        // whatever saves the program does. The window is destroyed before the key is read.
        MainWindow window(ctx_);
        window.navigateTo(QStringLiteral("daily"));
        window.navigateTo(QStringLiteral("stats"));
        window.notifyOrdersChanged();
    }
    QVERIFY(!ctx_.settings->getString(QStringLiteral("report_user_name_v1")));
}

void DailyPageTest::unitSwitchConvertsTheTarget()
{
    DailyPage page(ctx_);
    auto* unit = page.findChild<QComboBox*>();
    // 5000000 yuan is 500 units of 10000 yuan, hence 500.00. Going back must restore the figure
    // and not just relabel it.
    unit->setCurrentText(QStringLiteral("万元"));
    QCOMPARE(editWithWidth(page, 100, 0)->text(), QStringLiteral("500.00"));
    unit->setCurrentText(QStringLiteral("元"));
    QCOMPARE(editWithWidth(page, 100, 0)->text(), QStringLiteral("5000000.00"));
}

void DailyPageTest::handEditedPreviewSurvivesSettingChanges()
{
    DailyPage page(ctx_);
    QPlainTextEdit* text = preview(page);
    // The text is put in from outside the page, which has to notice the change and from then on
    // leave the preview alone when settings change.
    text->setPlainText(QStringLiteral("我自己写的日报"));
    page.findChildren<QCheckBox*>().first()->toggle();
    page.saveAndRegenerate();
    QCOMPARE(text->toPlainText(), QStringLiteral("我自己写的日报"));
    // The refresh button is the way back: it drops the hand-written text and builds the report
    // again.
    button(page, QStringLiteral("刷新"))->click();
    QVERIFY(text->toPlainText().contains(QStringLiteral("工作汇报")));
}

void DailyPageTest::searchPagesByFive()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")));
    const qint64 c = q.lastInsertId().toLongLong();
    // Six follow-ups four days apart, each planning a visit two days later: the follow-up's
    // day lists it among the work and the day before the visit among the plans, so 12 days
    // hold the keyword in their full report.
    for (int i = 0; i < 6; ++i) {
        const QDate day = QDate(2026, 3, 1).addDays(4 * i);
        const QString when = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
        q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) VALUES(?,?,?,?)"));
        q.addBindValue(c);
        q.addBindValue(QStringLiteral("样机演示"));
        q.addBindValue(when);
        q.addBindValue(day.addDays(2).toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(q.exec());
    }
    DailyPage page(ctx_);
    // The first line edit found in the page is the search box; adding another one ahead of it
    // would break this lookup.
    page.findChild<QLineEdit*>()->setText(QStringLiteral("样机"));
    page.runSearch(true);
    QVERIFY(page.isSearchMode());
    QCOMPARE(button(page, QStringLiteral("导出内容"))->text(), QStringLiteral("导出内容"));
    // While results are shown the preview holds several days, and the reporter box is locked.
    QVERIFY(!editWithWidth(page, 120)->isEnabled());
    // The follow-ups fall on 1, 5, 9, 13, 17 and 21 March and the plans on 2, 6, 10, 14, 18 and 22
    // March. Twelve days at five a page make pages of 5, 5 and 2.
    QVERIFY(preview(page)->toPlainText().startsWith(QStringLiteral("检索结果（第 1/3 页，共 12 天）")));
    QPushButton* prev = button(page, QStringLiteral("上一页"));
    QPushButton* next = button(page, QStringLiteral("下一页"));
    QVERIFY(!prev->isEnabled() && next->isEnabled());
    next->click();
    next->click();
    QVERIFY(preview(page)->toPlainText().startsWith(QStringLiteral("检索结果（第 3/3 页，共 12 天）")));
    QVERIFY(prev->isEnabled() && !next->isEnabled());

    // Searched from page 3 of the former results: the new search must drop them, name the keyword
    // in its message and leave no page to turn to.
    page.findChild<QLineEdit*>()->setText(QStringLiteral("无此词"));
    page.runSearch(true);
    QCOMPARE(preview(page)->toPlainText(), QStringLiteral("未找到包含「无此词」的日报。"));
    QVERIFY(!prev->isEnabled() && !next->isEnabled());
    button(page, QStringLiteral("刷新"))->click();
    QVERIFY(!page.isSearchMode());
}

void DailyPageTest::exportsWriteTheirFiles_data()
{
    // The action number selects the export in the test's switch. Only the end of the first line is
    // given, because what comes before it depends on the dates covered.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("firstLineEnd");
    QTest::newRow("date") << 0 << QStringLiteral("工作日报.txt") << QStringLiteral("-XXX工作汇报");
    QTest::newRow("week") << 1 << QStringLiteral("工作周报.txt") << QStringLiteral("-工作周报");
    QTest::newRow("month") << 2 << QStringLiteral("工作月报.txt") << QStringLiteral("-工作月报");
    QTest::newRow("year") << 3 << QStringLiteral("工作年度报告.txt") << QStringLiteral("-工作年度报告");
}

void DailyPageTest::exportsWriteTheirFiles()
{
    QFETCH(int, action);
    QFETCH(QString, proposed);
    QFETCH(QString, firstLineEnd);
    DailyPage page(ctx_);
    // With the name box emptied, the daily report's title must still read XXX, as its data row
    // expects.
    editWithWidth(page, 120)->clear();
    savePath_ = exports_.filePath(proposed);
    // The spaces around the date are deliberate: an export that asks for a date must accept it
    // with them.
    textAnswer_ = QStringLiteral(" 2026-04-28 ");
    switch (action) {
    case 0: page.exportDateReport(); break;
    case 1: page.exportWeekReport(); break;
    case 2: page.exportMonthReport(); break;
    default: page.exportYearReport(); break;
    }
    QCOMPARE(proposed_, proposed);
    // Opened without the Text flag, because that flag would turn CRLF into LF while reading and
    // hide the carriage returns checked for below.
    QFile file(savePath_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The file starts with the three-byte UTF-8 byte order mark, which mid(3) skips before the
    // title is decoded.
    QVERIFY(data.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!data.contains('\r'));
    const QString firstLine = QString::fromUtf8(data.mid(3)).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.endsWith(firstLineEnd), qPrintable(firstLine));
    QCOMPARE(prompts_.last().title, QStringLiteral("导出成功"));

    if (action == 0) {
        // February has no 30th day, so the last prompt must now be the date error instead of the
        // success message left by the first export.
        textAnswer_ = QStringLiteral("2026-2-30");
        page.exportDateReport();
        QCOMPARE(prompts_.last().title, QStringLiteral("日期格式错误"));
    }
}

void DailyPageTest::hideSaveNeverReachesTheNextBook()
{
    // Held by pointer so that the page can be destroyed at a chosen point between the two
    // reopenings.
    auto page = std::make_unique<DailyPage>(ctx_);
    page->show();
    // An edit still waiting for its timers when the window hides for a book switch.
    auto* today = page->findChildren<QPlainTextEdit*>().first();
    today->setPlainText(QStringLiteral("整理样品"));
    page->hide();
    // Hiding must save at once, without waiting for the timers. The text is stored as a JSON
    // array, here with its single line as the only element.
    QCOMPARE(ctx_.settings->getString(QStringLiteral("report_custom_today_v1")).value_or(QString()),
             QStringLiteral("[\"整理样品\"]"));

    const QByteArray oldDir = qgetenv("CORVELLO_DATA_DIR");
    QTemporaryDir other;
    // Reopening the context takes the data directory from this variable, so the page now stands
    // over an empty book.
    qputenv("CORVELLO_DATA_DIR", other.path().toUtf8());
    QString error;
    QVERIFY2(ctx_.reopen(&error), qPrintable(error));
    // Gives timers started by the edit the chance to fire while the other book is open; a late
    // save would land there.
    QTest::qWait(400);
    // Only noted here and checked at the end: a failing QVERIFY returns at once, which would leave
    // the variable and the shared context on the temporary book for later tests.
    const bool wrote = ctx_.settings->getString(QStringLiteral("report_custom_today_v1")).has_value();
    page.reset();
    qputenv("CORVELLO_DATA_DIR", oldDir);
    QVERIFY2(ctx_.reopen(&error), qPrintable(error));
    QVERIFY(!wrote);
}

// The name and the unit saved on the daily page, then chosen anew in the user centre and on
// the settings page: the daily page's later refreshes and hides do not bring its own back.
void DailyPageTest::nameAndUnitSavedElsewhereLaterStay()
{
    // Questions are answered with Yes here, since init's handler would answer them with OK.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    MainWindow window(ctx_);
    // With the window's timers stopped, refreshes and saves follow from the steps below and not
    // from the passing of time.
    window.stopTimers();
    window.show();
    QApplication::setActiveWindow(&window);
    window.navigateTo(QStringLiteral("daily"));
    auto* page = window.findChild<DailyPage*>();
    QLineEdit* reporter = editWithWidth(*page, 120);
    auto* unit = page->findChild<QComboBox*>();
    reporter->setFocus();
    reporter->selectAll();
    QTest::keyClicks(reporter, QStringLiteral("Zhang San"));
    // Moving the focus to the unit box also ends the editing of the name. One Down key then goes
    // from 元, the unit of an empty book, to the next entry.
    unit->setFocus();
    QTest::keyClick(unit, Qt::Key_Down);
    QCOMPARE(unit->currentText(), QStringLiteral("万元"));

    const OtherConnection db(ctx_.paths.databasePath);
    const auto stored = [&db](const char* key) {
        return db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key=?"), {QString::fromLatin1(key)}).toString();
    };
    window.navigateTo(QStringLiteral("user_center")); // leaving the page saves it
    QCOMPARE(stored("report_user_name_v1"), QStringLiteral("Zhang San"));
    QCOMPARE(stored("global_money_unit_v1"), QStringLiteral("万元"));

    auto* centre = window.findChild<UserCenterPage*>();
    QPushButton* saveName = childWithText<QPushButton>(centre, QStringLiteral("保存署名"));
    // The name box is looked up beside its button, under the same parent, because the user centre
    // may hold other line edits.
    auto* name = saveName->parentWidget()->findChild<QLineEdit*>();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Li Si"));
    saveName->click();
    QCOMPARE(stored("report_user_name_v1"), QStringLiteral("Li Si"));

    window.navigateTo(QStringLiteral("settings"));
    auto* prefs = window.findChild<PreferencesGroup*>();
    QComboBox* globalUnit = nullptr;
    // The unit box is recognised by offering 亿元, which keeps the test independent of the order of
    // the preference boxes.
    for (QComboBox* combo : prefs->findChildren<QComboBox*>())
        if (combo->findText(QStringLiteral("亿元")) >= 0)
            globalUnit = combo;
    QVERIFY(globalUnit);
    globalUnit->setCurrentText(QStringLiteral("亿元"));
    // Emptied so that the message checked next can only come from saving the preferences.
    prompts_.clear();
    childWithText<QPushButton>(prefs, QStringLiteral("保存偏好"))->click(); // the window refreshes every page
    QCOMPARE(prompts_.last().text, QStringLiteral("偏好设置已更新。"));
    QCOMPARE(stored("global_money_unit_v1"), QStringLiteral("亿元"));

    window.navigateTo(QStringLiteral("daily"));
    QCOMPARE(reporter->text(), QStringLiteral("Li Si"));
    QCOMPARE(unit->currentText(), QStringLiteral("亿元"));
    // Leaving saves again. The name and unit typed here earlier must not count as pending edits
    // any more, or they would overwrite the newer ones.
    window.navigateTo(QStringLiteral("dashboard"));
    QCOMPARE(stored("report_user_name_v1"), QStringLiteral("Li Si"));
    QCOMPARE(stored("global_money_unit_v1"), QStringLiteral("亿元"));
}

void DailyPageTest::visitingThePageKeepsItsStoredSettings_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("target"); // in yuan, as stored
    QTest::addColumn<bool>("overrides");
    // Each target loses digits in its unit or comes with an override. 1234567 yuan is 123.4567万元;
    // saved back from a display of 123.46 it would become 1234600.
    QTest::newRow("万元, whole yuan") << QStringLiteral("万元") << QStringLiteral("1234567") << false;
    QTest::newRow("亿元, yuan and fen") << QStringLiteral("亿元") << QStringLiteral("1234567.89") << false;
    QTest::newRow("元, with overrides") << QStringLiteral("元") << QStringLiteral("5000000.00") << true;
    QTest::newRow("万元, with overrides") << QStringLiteral("万元") << QStringLiteral("3333333.33") << true;
}

// The page saves on every visit and every hide: what the user did not change on it stays
// exactly as stored, however the unit rounds it for display.
void DailyPageTest::visitingThePageKeepsItsStoredSettings()
{
    QFETCH(QString, unit);
    QFETCH(QString, target);
    QFETCH(bool, overrides);
    addOrders();
    SettingsService& settings = *ctx_.settings;
    settings.setString(QStringLiteral("report_user_name_v1"), QStringLiteral("王五"));
    settings.setString(QStringLiteral("global_money_unit_v1"), unit);
    settings.setString(QStringLiteral("report_target_yuan_v1"), target);
    // Every setting is written explicitly, so the list taken below holds a row for each and a
    // later save has nothing new to add.
    for (const char* key : {"report_include_customer_name_v1", "report_include_industry_v1",
                            "report_include_new_customer_entry_v1"})
        settings.setBool(QString::fromLatin1(key), false);
    for (const char* key : {"report_include_region_v1", "report_include_tomorrow_followups_v1"})
        settings.setBool(QString::fromLatin1(key), true);
    settings.setString(QStringLiteral("report_custom_today_v1"), QStringLiteral("[\"整理样品\"]"));
    settings.setString(QStringLiteral("report_custom_plan_v1"), QStringLiteral("[]"));
    // The text null stands for no override. Otherwise the second number is the sum from the
    // orders, 123456.78 for the month and 124456.784 in all, and the first has a third decimal
    // that a rounded box cannot give back.
    settings.setString(QStringLiteral("report_month_deal_override_yuan_v1"),
                       overrides ? dealOverrideToJson(DealOverride{150000.004, 123456.78, kOverrideMade})
                                 : QStringLiteral("null"));
    settings.setString(QStringLiteral("report_total_deal_override_yuan_v1"),
                       overrides ? dealOverrideToJson(DealOverride{200000.006, 124456.784, kOverrideMade})
                                 : QStringLiteral("null"));
    const OtherConnection db(ctx_.paths.databasePath);
    // Taken before the window exists, so writes made while the pages are being built count as
    // changes too.
    const QStringList before = pageSettings(db);

    MainWindow window(ctx_);
    window.stopTimers();
    window.show();
    window.navigateTo(QStringLiteral("daily"));
    auto* page = window.findChild<DailyPage*>();
    auto* unitBox = page->findChild<QComboBox*>();
    QCOMPARE(unitBox->currentText(), unit);
    // Switching the unit there and back is no change of the target either.
    unitBox->setCurrentText(QStringLiteral("亿元"));
    unitBox->setCurrentText(unit);
    window.notifyOrdersChanged();
    window.navigateTo(QStringLiteral("dashboard"));
    QCOMPARE(pageSettings(db), before);
}

void DailyPageTest::passingThroughADealBoxMakesNoOverride_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("month");
    QTest::addColumn<bool>("withOverride");
    QTest::addColumn<int>("key");
    // Return finishes the box while it may keep the focus, Tab by moving on. Both are tried with
    // and without a stored override.
    QTest::newRow("万元, month, Enter") << QStringLiteral("万元") << true << false << int(Qt::Key_Return);
    QTest::newRow("亿元, cumulative, Tab") << QStringLiteral("亿元") << false << false << int(Qt::Key_Tab);
    QTest::newRow("元, month, Tab") << QStringLiteral("元") << true << false << int(Qt::Key_Tab);
    QTest::newRow("元, cumulative override, Enter") << QStringLiteral("元") << false << true << int(Qt::Key_Return);
    QTest::newRow("万元, month override, Tab") << QStringLiteral("万元") << true << true << int(Qt::Key_Tab);
}

void DailyPageTest::passingThroughADealBoxMakesNoOverride()
{
    QFETCH(QString, unit);
    QFETCH(bool, month);
    QFETCH(bool, withOverride);
    QFETCH(int, key);
    addOrders();
    MoneyUnit::setGlobalUnit(*ctx_.settings, unit);
    const QString overrideKey = month ? QStringLiteral("report_month_deal_override_yuan_v1")
                                      : QStringLiteral("report_total_deal_override_yuan_v1");
    // The same override text serves both keys. Its 150000.004 shows as 150000.00 in yuan, so
    // storing the box's text again would lose the last digit.
    const QString stored = withOverride ? dealOverrideToJson(DealOverride{150000.004, 123456.78, kOverrideMade})
                                        : QStringLiteral("null");
    ctx_.settings->setString(overrideKey, stored);

    DailyPage page(ctx_);
    page.show();
    QApplication::setActiveWindow(&page);
    QLineEdit* box = month ? monthBox(page) : totalBox(page);
    box->setFocus();
    QTest::keyClick(box, Qt::Key(key));
    // Tab must really have left the box, or the test would pass without the case it is about.
    QVERIFY(!box->hasFocus() || key == Qt::Key_Return);
    page.hide(); // saves

    const OtherConnection db(ctx_.paths.databasePath);
    QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key=?"), {overrideKey}).toString(), stored);
}

void DailyPageTest::typedDealFigureIsStoredAtFullPrecision_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("month");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("yuan");
    // The expected yuan are the typed figure times the unit: 15.123456 × 10000 = 151234.56 and
    // 0.0123456789 × 100000000 = 1234567.89. The last row also has to lose its commas and keep
    // half a fen.
    QTest::newRow("万元, month") << QStringLiteral("万元") << true << QStringLiteral("15.123456") << 151234.56;
    QTest::newRow("亿元, cumulative") << QStringLiteral("亿元") << false << QStringLiteral("0.0123456789")
                                      << 1234567.89;
    QTest::newRow("元 with separators, cumulative") << QStringLiteral("元") << false << QStringLiteral("1,100,000.005")
                                                    << 1100000.005;
}

void DailyPageTest::typedDealFigureIsStoredAtFullPrecision()
{
    QFETCH(QString, unit);
    QFETCH(bool, month);
    QFETCH(QString, typed);
    QFETCH(double, yuan);
    addOrders();
    MoneyUnit::setGlobalUnit(*ctx_.settings, unit);
    DailyPage page(ctx_);
    page.show();
    QApplication::setActiveWindow(&page);
    QLineEdit* box = month ? monthBox(page) : totalBox(page);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    // If the box by now shows a rounded 15.12, reading it again would store 151200 in place of
    // 151234.56.
    QTest::keyClick(box, Qt::Key_Tab); // finishing again changes nothing more
    page.hide();

    const OtherConnection db(ctx_.paths.databasePath);
    const QString key = month ? QStringLiteral("report_month_deal_override_yuan_v1")
                              : QStringLiteral("report_total_deal_override_yuan_v1");
    const QJsonObject stored =
        QJsonDocument::fromJson(db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key=?"), {key}).toString().toUtf8())
            .object();
    // QCOMPARE allows doubles a relative difference of about one in 10^12, far less than the third
    // decimal of these amounts, so rounding to fen would fail.
    QCOMPARE(stored.value(QStringLiteral("value")).toDouble(), yuan);
    // The override also keeps the figure the orders gave when it was typed: 123456.78 for the
    // month or 124456.784 for the total.
    QCOMPARE(stored.value(QStringLiteral("anchor_auto")).toDouble(), month ? 123456.78 : 123456.78 + 1000.004);
    const QString other = month ? QStringLiteral("report_total_deal_override_yuan_v1")
                                : QStringLiteral("report_month_deal_override_yuan_v1");
    // Typing in one box must leave the other without an override, even though hiding the page
    // saves both.
    QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key=?"), {other}).toString(),
             QStringLiteral("null"));
}

// The class is declared in a source file with Q_OBJECT, so its generated moc code has to be
// included at the end, after the class.
TAVRIN_WIDGET_TEST_MAIN(DailyPageTest)
#include "tst_dailypage.moc"
