/*
 * Tests the follow-up editor on its own, shown without a modal loop, so a click on Save or Cancel
 * returns to the test at once. A case seeds customers, follow-ups, settings or a draft, opens the
 * editor, works its fields through Form and compares what is shown with what was stored. The
 * editor's clock is a static provider fixed at kNow; one case swaps it while it opens an editor
 * and has to put it back. Weekend choices, drafts and reminder state live in the settings, so they
 * outlast an editor and are wiped before each case.
 */
#include "FollowupGuiTestBook.h"

#include "customers/gui/CompanyNameBanner.h"
#include "followups/gui/FollowupEditor.h"
#include "storage/FormDrafts.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Three days later is Saturday 2024-06-08 and seven days later Wednesday 2024-06-12, so the short
// rules cover both a shifted and an unshifted date.
const QString kNow = QStringLiteral("2024-06-05 14:00:00"); // a Wednesday

// The parts of the open editor a user touches.
struct Form
{
    // The pointers belong to the editor's widgets, so a Form must not outlive its editor. A field
    // that is not found stays null; complete() tells whether all were found.
    explicit Form(FollowupEditor& e)
        : editor(e)
        , time(byAccessibleName<QLineEdit>(&e, S("跟进时间")))
        , method(byAccessibleName<QComboBox>(&e, S("跟进方式")))
        , rule(byAccessibleName<QComboBox>(&e, S("回访规则")))
        , days(byAccessibleName<QSpinBox>(&e, S("自定义天数")))
        , next(byAccessibleName<QLineEdit>(&e, S("下次回访")))
        , saturday(buttonByText<QCheckBox>(&e, S("跳过周六")))
        , sunday(buttonByText<QCheckBox>(&e, S("跳过周日")))
        , buttons(e.findChild<QDialogButtonBox*>())
    {
        // The three text areas are told apart by their placeholder text, the history by the whole
        // text and the other two by how it begins.
        for (QPlainTextEdit* t : e.findChildren<QPlainTextEdit*>()) {
            if (t->placeholderText().startsWith(S("跟进内容")))
                content = t;
            else if (t->placeholderText().startsWith(S("粘贴客户")))
                reply = t;
            else if (t->placeholderText() == S("暂无历史跟进"))
                history = t;
        }
    }
    bool complete() const
    {
        return time && method && rule && days && next && saturday && sunday && buttons && content && reply && history;
    }
    // An unknown label gives index -1 and clears the choice. Choosing the rule already shown emits
    // no change, so nothing is planned again.
    void chooseRule(const QString& label) { rule->setCurrentIndex(rule->findText(label)); }
    void save() { buttons->button(QDialogButtonBox::Save)->click(); }
    void cancel() { buttons->button(QDialogButtonBox::Cancel)->click(); }
    // Asks the parent because the field is shown and hidden together with its surroundings.
    // isVisibleTo() leaves out of account whether the editor itself is on screen.
    bool customDaysShown() const { return days->parentWidget()->isVisibleTo(&editor); }

    FollowupEditor& editor;
    QLineEdit* time;
    QComboBox* method;
    QComboBox* rule;
    QSpinBox* days;
    QLineEdit* next;
    QCheckBox* saturday;
    QCheckBox* sunday;
    QDialogButtonBox* buttons;
    QPlainTextEdit* content = nullptr;
    QPlainTextEdit* reply = nullptr;
    QPlainTextEdit* history = nullptr;
};

} // namespace

class FollowupEditorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithTheForm();
    void ruleGivesTheNextVisit_data();
    void ruleGivesTheNextVisit();
    void blacklistedCustomerHasNoRule();
    void saveStoresAndClearsReminderStateAndDraft();
    void saveMovesTheNextVisitOffTheWeekend_data();
    void saveMovesTheNextVisitOffTheWeekend();
    void emptyContentIsRejected();
    void typedMethodIsSavedTrimmed();
    void followupDeletedMeanwhileKeepsEverything();
    void openingKeepsAStoredNextVisit_data();
    void openingKeepsAStoredNextVisit();
    void editShowsTheStoredFollowupAndHistory();
    void draftComesBackAfterCancel();
    void draftWeekendStatesBecomeDefaults();
    void draftRuleUnknownToTheStatusKeepsTheDefault();
    void escapeCancelsAndReturnSaves();
    void tabFollowsTheVisualOrder();
    void withoutAServiceAddressTheFormStillSaves();

private:
    // Without a follow-up id the editor records a new follow-up; with one it edits that row.
    std::unique_ptr<FollowupEditor> open(qint64 customerId, std::optional<qint64> followupId = std::nullopt);

    FollowupGuiTestBook book_;
};

void FollowupEditorTest::initTestCase()
{
    QString error;
    QVERIFY2(book_.open(&error), qPrintable(error));
    qputenv("TAVRIN_SERVICE_URL", QByteArray()); // no service: the AI calls fail at once
    // Planned dates depend on the current time, so a fixed clock lets the tests compare them with
    // literal dates.
    FollowupEditor::setNowTextProvider([] { return kNow; });
}

void FollowupEditorTest::init()
{
    book_.wipe();
}

void FollowupEditorTest::cleanup()
{
}

std::unique_ptr<FollowupEditor> FollowupEditorTest::open(qint64 customerId, std::optional<qint64> followupId)
{
    auto editor = std::make_unique<FollowupEditor>(book_.ctx, customerId, followupId);
    editor->show();
    return editor;
}

void FollowupEditorTest::opensWithTheForm()
{
    const qint64 c = book_.addCustomer(S("苏州精密机械有限公司"));
    auto editor = open(c);
    Form f(*editor);
    QVERIFY(f.complete());
    QCOMPARE(editor->windowTitle(), S("新增跟进（自动草稿）"));
    QCOMPARE(editor->size(), QSize(1020, 680));
    QCOMPARE(editor->minimumSize(), QSize(860, 560));
    QCOMPARE(f.time->text(), kNow);
    QCOMPARE(f.method->currentText(), S("微信"));
    QCOMPARE(f.method->count(), 5);
    QVERIFY(f.method->isEditable());
    QStringList rules;
    // Each entry is written as label=data, so one comparison covers the order, the wording and the
    // value behind each rule.
    for (int i = 0; i < f.rule->count(); ++i)
        rules << f.rule->itemText(i) + QLatin1Char('=') + f.rule->itemData(i).toString();
    QCOMPARE(rules, QStringList({S("3天回访=d3"), S("7天回访=d7"), S("30天回访=d30"), S("自定义天数=custom_days")}));
    QCOMPARE(f.rule->currentText(), S("7天回访"));
    QVERIFY(!f.customDaysShown());
    // The default rule already plans the visit on opening: Wednesday 2024-06-05 plus seven days is
    // a Wednesday, so neither weekend box moves it.
    QCOMPARE(f.next->text(), S("2024-06-12 14:00:00"));
    QVERIFY(f.saturday->isChecked() && f.sunday->isChecked());

    auto* tabs = editor->findChild<QTabWidget*>();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), S("历史跟进"));
    QCOMPARE(tabs->tabText(1), S("发给客户"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(f.history->toPlainText(), S("还没有历史跟进。"));
    QVERIFY(f.buttons->button(QDialogButtonBox::Save) && f.buttons->button(QDialogButtonBox::Cancel));
    QVERIFY(!f.buttons->button(QDialogButtonBox::Ok));
    // No service is configured, so the balance shows a dash in place of a number.
    QCOMPARE(byAccessibleDescription<QLabel>(editor.get(), S("剩余算力"))->text(), S("剩余 — 算力"));
    QCOMPARE(byAccessibleDescription<QLabel>(editor.get(), S("状态"))->text(), S("就绪 · 可点「AI帮写」"));
    auto* banner = editor->findChild<CompanyNameBanner*>();
    QCOMPARE(banner->companyName(), S("苏州精密机械有限公司"));
    // The banner knows the company's name from the start but must not reveal it on opening.
    QVERIFY(!banner->isRevealed());
}

void FollowupEditorTest::ruleGivesTheNextVisit_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("rule"); // empty: the status's default
    // 0 leaves the custom days field untouched.
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("saturday");
    QTest::addColumn<bool>("sunday");
    QTest::addColumn<QString>("next");

    QTest::newRow("default 7 days") << S("unconverted") << kNow << QString() << 0 << true << true << S("2024-06-12 14:00:00");
    // Three days after 2024-06-05 is Saturday the 8th. With both days skipped it moves past Sunday
    // to Monday the 10th.
    QTest::newRow("3 days, both skipped") << S("unconverted") << kNow << S("3天回访") << 0 << true << true
                                          << S("2024-06-10 14:00:00");
    // Saturday the 8th moves one day only, since Sunday the 9th is allowed.
    QTest::newRow("3 days, Saturday skipped") << S("unconverted") << kNow << S("3天回访") << 0 << true << false
                                              << S("2024-06-09 14:00:00");
    // The visit falls on Saturday the 8th, which is allowed here, so it stays.
    QTest::newRow("3 days, Sunday skipped") << S("unconverted") << kNow << S("3天回访") << 0 << false << true
                                            << S("2024-06-08 14:00:00");
    // 2024-07-05 is a Friday, so nothing is moved.
    QTest::newRow("30 days") << S("unconverted") << kNow << S("30天回访") << 0 << true << true << S("2024-07-05 14:00:00");
    // 45 days lead to Saturday 2024-07-20, which moves to Monday the 22nd.
    QTest::newRow("custom 45 days") << S("unconverted") << kNow << S("自定义天数") << 45 << true << true
                                    << S("2024-07-22 14:00:00");
    // Ten days lead to Saturday 2024-06-15, which moves to Monday the 17th.
    QTest::newRow("custom 10 days lands on Saturday") << S("unconverted") << kNow << S("自定义天数") << 10 << true << true
                                                      << S("2024-06-17 14:00:00");
    // No rule is chosen and no days are entered, so the result also shows that the custom days
    // field starts at 7.
    QTest::newRow("other status defaults to custom days") << S("跟进中") << kNow << QString() << 0 << false << false
                                                          << S("2024-06-12 14:00:00");
    // There is no 31 February, so one month after 2025-01-31 becomes the last day, 2025-02-28.
    QTest::newRow("converted monthly, short month") << S("converted") << S("2025-01-31 10:30:00") << QString() << 0
                                                    << false << false << S("2025-02-28 10:30:00");
    // Three calendar months and not a number of days: 2024-06-05 becomes 2024-09-05, a Thursday.
    QTest::newRow("converted quarterly") << S("converted") << kNow << S("每季度回访") << 0 << true << true
                                         << S("2024-09-05 14:00:00");
    // One year after 2024-06-07 is Saturday 2025-06-07, which moves to Monday the 9th. The start
    // time has no seconds; the planned time gets them.
    QTest::newRow("converted yearly lands on Saturday") << S("converted") << S("2024-06-07 09:00") << S("每年回访") << 0
                                                        << true << true << S("2025-06-09 09:00:00");
    // With no start date there is nothing to count from, so the next visit stays empty and no
    // error is raised.
    QTest::newRow("unreadable time leaves it empty") << S("unconverted") << S("明天") << S("3天回访") << 0 << true << true
                                                     << QString();
}

void FollowupEditorTest::ruleGivesTheNextVisit()
{
    QFETCH(QString, status);
    QFETCH(QString, time);
    QFETCH(QString, rule);
    QFETCH(int, days);
    QFETCH(bool, saturday);
    QFETCH(bool, sunday);
    QFETCH(QString, next);

    // Set before the editor opens, because it takes the state of its weekend boxes from these
    // settings.
    book_.ctx.settings->setBool(S("followup_skip_saturday_v1"), saturday);
    book_.ctx.settings->setBool(S("followup_skip_sunday_v1"), sunday);
    const qint64 c = book_.addCustomer(S("甲"), status);
    // The start time comes from the provider, so the row's time is supplied only while the editor
    // opens. The fixed clock returns before the first check, because a failing check leaves the
    // function and would hand this time to later cases.
    FollowupEditor::setNowTextProvider([time] { return time; });
    auto editor = open(c);
    FollowupEditor::setNowTextProvider([] { return kNow; });
    Form f(*editor);
    QCOMPARE(f.saturday->isChecked(), saturday);
    QCOMPARE(f.sunday->isChecked(), sunday);
    if (!rule.isEmpty())
        f.chooseRule(rule);
    if (days > 0) {
        // Days are only entered with the custom rule, which must have brought the field into view.
        QVERIFY(f.customDaysShown());
        f.days->setValue(days);
    }
    QCOMPARE(f.next->text(), next);
}

void FollowupEditorTest::blacklistedCustomerHasNoRule()
{
    const qint64 c = book_.addCustomer(S("甲"), S("blacklisted"));
    auto editor = open(c);
    Form f(*editor);
    QCOMPARE(f.rule->count(), 0);
    QVERIFY(!f.rule->isEnabled());
    QVERIFY(!f.saturday->isEnabled() && !f.sunday->isEnabled());
    QVERIFY(!f.customDaysShown());
    // Stays null when no label has this wording, so the check below covers both the text and its
    // visibility.
    QLabel* hint = nullptr;
    for (QLabel* l : editor->findChildren<QLabel*>())
        if (l->text() == S("已结束客户：回访时间以客户信息手动设置为准"))
            hint = l;
    QVERIFY(hint && hint->isVisible());
    QCOMPARE(f.next->text(), QString());

    // A hand-typed visit still moves off the weekend by the (disabled) boxes.
    f.next->setText(S("2024-06-08 10:00:00"));
    f.content->setPlainText(S("客户已停产"));
    f.save();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    // 2024-06-08 is a Saturday, so the visit is stored for Monday the 10th.
    QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE customer_id=?"), {c}).toString(),
             S("2024-06-10 10:00:00"));
}

void FollowupEditorTest::saveStoresAndClearsReminderStateAndDraft()
{
    const qint64 c = book_.addCustomer(S("甲"));
    const qint64 other = book_.addCustomer(S("乙"));
    const QString today = QDate::currentDate().toString(S("yyyy-MM-dd"));
    const qint64 old = book_.addFollowup(c, today + S(" 08:00:00"), today + S(" 09:00:00"));
    // A reminder entry is keyed by customer id, follow-up id and visit time, here those of the old
    // follow-up whose visit the save will clear.
    const QString key = S("%1:%2:%3 09:00:00").arg(c).arg(old).arg(today);
    // An entry of another customer, which must survive the save.
    const QString otherKey = S("%1:7:2024-01-01").arg(other);
    book_.ctx.settings->setString(S("reminder_corner_snooze_until_v1"),
                                  QString::fromUtf8(QJsonDocument(QJsonObject{{key, "2099-01-01 00:00:00"},
                                                                              {otherKey, "2099-01-01 00:00:00"}})
                                                        .toJson(QJsonDocument::Compact)));
    // The same key with a suffix, to show that entries derived from the key are removed too.
    book_.ctx.settings->setString(S("reminder_corner_last_shown_v1"),
                                  QString::fromUtf8(QJsonDocument(QJsonObject{{key + S("|allow_snooze_resurface"), "1"}})
                                                        .toJson(QJsonDocument::Compact)));

    auto editor = open(c);
    Form f(*editor);
    f.content->setPlainText(S("  报价已发，客户下周答复  "));
    f.method->setCurrentText(S("电话"));
    QTRY_VERIFY(!book_.setting(S("form_draft:followup:%1").arg(c)).isEmpty()); // the draft timer ran
    // Now a draft is stored and another write is pending. The save has to remove the first and
    // also keep the second from bringing the draft back.
    f.content->setPlainText(S("报价已发，客户下周答复")); // and one more change still waits
    f.save();

    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(!editor->isVisible());
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {c}).toInt(), 2);
    // Leaving out the old id picks the one new row. Joining its columns compares content, method,
    // time and planned visit at once.
    QCOMPARE(book_.probe(S("SELECT content || '|' || method || '|' || followup_time || '|' || next_visit_time "
                           "FROM followups WHERE customer_id=? AND id<>?"),
                         {c, old})
                 .toString(),
             S("报价已发，客户下周答复|电话|2024-06-05 14:00:00|2024-06-12 14:00:00"));
    // The new follow-up takes over the planning, so the old one no longer holds a next visit.
    QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE id=?"), {old}).toString(), QString());
    const QString snooze = book_.setting(S("reminder_corner_snooze_until_v1"));
    QVERIFY2(!snooze.contains(key) && snooze.contains(otherKey), qPrintable(snooze));
    QVERIFY(!book_.setting(S("reminder_corner_last_shown_v1")).contains(S("allow_snooze_resurface")));
    QTest::qWait(800); // a pending draft write would land now
    QCOMPARE(book_.setting(S("form_draft:followup:%1").arg(c)), QString());
}

void FollowupEditorTest::saveMovesTheNextVisitOffTheWeekend_data()
{
    QTest::addColumn<bool>("saturday");
    QTest::addColumn<bool>("sunday");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Saturday the 8th goes to Monday the 10th, since Sunday is skipped as well.
    QTest::newRow("both skipped") << true << true << S("2024-06-08 10:00:00") << S("2024-06-10 10:00:00");
    // Saturday is allowed here, so the typed visit is stored unchanged.
    QTest::newRow("only Sunday skipped") << false << true << S("2024-06-08 10:00:00") << S("2024-06-08 10:00:00");
    // Sunday the 9th moves to Monday, and the missing seconds are filled in.
    QTest::newRow("short form") << true << true << S("2024-06-09 10:00") << S("2024-06-10 10:00:00");
    // Text that is no date cannot be moved off a weekend; it is stored as typed, without the outer
    // spaces.
    QTest::newRow("unreadable, trimmed") << true << true << S("  下周再说 ") << S("下周再说");
}

void FollowupEditorTest::saveMovesTheNextVisitOffTheWeekend()
{
    QFETCH(bool, saturday);
    QFETCH(bool, sunday);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const qint64 c = book_.addCustomer(S("甲"));
    auto editor = open(c);
    Form f(*editor);
    f.saturday->setChecked(saturday);
    f.sunday->setChecked(sunday);
    // Typed after the boxes are set, so the save sees this text whatever the boxes did to the
    // field before.
    f.next->setText(typed);
    f.content->setPlainText(S("拜访"));
    f.save();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE customer_id=?"), {c}).toString(), stored);
}

void FollowupEditorTest::emptyContentIsRejected()
{
    const qint64 c = book_.addCustomer(S("甲"));
    auto editor = open(c);
    Form f(*editor);
    // Spaces and line breaks alone count as no content.
    f.content->setPlainText(S("  \n  "));
    // Installed before the save so that the message is recorded and no box waits for an answer.
    PromptRecorder prompts;
    f.save();
    QCOMPARE(prompts.texts(), QStringList{S("提示|请填写跟进内容。")});
    // The editor stays open so that the user can fill in the content, and nothing has been
    // written.
    QVERIFY(editor->isVisible());
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups")).toInt(), 0);
}

void FollowupEditorTest::typedMethodIsSavedTrimmed()
{
    const qint64 c = book_.addCustomer(S("甲"));
    auto editor = open(c);
    Form f(*editor);
    // The method box is editable, so its text may come with stray spaces and has to be trimmed on
    // saving.
    f.method->setCurrentText(S("  展会 "));
    f.content->setPlainText(S("展会上见面"));
    f.save();
    QCOMPARE(book_.probe(S("SELECT method FROM followups WHERE customer_id=?"), {c}).toString(), S("展会"));
}

// A follow-up deleted while its editor was open is not written anew, and nothing the save
// would clear is cleared.
void FollowupEditorTest::followupDeletedMeanwhileKeepsEverything()
{
    const qint64 c = book_.addCustomer(S("甲"));
    // This visit and the snooze entry for it are what a successful save would clear.
    const qint64 older = book_.addFollowup(c, S("2024-06-01 10:00:00"), S("2024-06-03 10:00:00"));
    const qint64 edited = book_.addFollowup(c, S("2024-06-04 10:00:00"), QString());
    const QString snooze = S("{\"%1:%2:2024-06-03 10:00:00\":\"2099-01-01 00:00:00\"}").arg(c).arg(older);
    book_.ctx.settings->setString(S("reminder_corner_snooze_until_v1"), snooze);

    auto editor = open(c, edited);
    Form f(*editor);
    f.content->setPlainText(S("改过的内容"));
    // Waits until the draft is stored, so that the last check can show that a failed save keeps
    // it. Drafts of an edit are keyed by the follow-up's id, those of a new follow-up by the
    // customer's.
    QTRY_VERIFY(!book_.setting(S("form_draft:followup:edit:%1").arg(edited)).isEmpty());
    QVERIFY(book_.ctx.followups->listForCustomer(c).size() == 2);
    // Deletes the row directly in the database, behind the open editor's back.
    QSqlQuery q(book_.ctx.db->handle());
    QVERIFY(q.exec(S("DELETE FROM followups WHERE id=%1").arg(edited)));

    PromptRecorder prompts;
    f.save();
    QCOMPARE(prompts.texts(), QStringList{S("保存失败|跟进记录不存在或已被删除")});
    QVERIFY(editor->isVisible());
    QVERIFY(editor->result() != QDialog::Accepted);
    // Only the older follow-up is left: the failed save has not inserted the edited one again.
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {c}).toInt(), 1);
    QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE id=?"), {older}).toString(),
             S("2024-06-03 10:00:00"));
    QCOMPARE(book_.setting(S("reminder_corner_snooze_until_v1")), snooze);
    // The changed text survives in the draft, so the user's work is not lost with the deleted row.
    QVERIFY(book_.setting(S("form_draft:followup:edit:%1").arg(edited)).contains(S("改过的内容")));
}

void FollowupEditorTest::openingKeepsAStoredNextVisit_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("stored"); // the follow-up's next visit, or the draft's
    QTest::addColumn<QString>("shown");
    // Stored visit one and a half months out; the rule would say one month after 2024-06-05.
    QTest::newRow("edit, weekday kept") << true << S("2024-07-19 09:00:00") << S("2024-07-19 09:00:00");
    // 2024-07-20 is a Saturday, so the field shows Monday the 22nd as soon as the editor opens.
    QTest::newRow("edit, Saturday moved off") << true << S("2024-07-20 09:00:00") << S("2024-07-22 09:00:00");
    // Text that cannot be read as a date is left alone and not replaced by a planned one.
    QTest::newRow("edit, unreadable kept") << true << S("等客户通知") << S("等客户通知");
    // A follow-up stored without a next visit must not get one just by being opened.
    QTest::newRow("edit, empty stays empty") << true << QString() << QString();
    // The same Saturday as in the edit case above, but from a draft: it comes back exactly as it
    // was left.
    QTest::newRow("new with a drafted visit") << false << S("2024-07-20 09:00:00") << S("2024-07-20 09:00:00");
}

void FollowupEditorTest::openingKeepsAStoredNextVisit()
{
    QFETCH(bool, editMode);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const qint64 c = book_.addCustomer(S("甲"), S("converted"));
    std::optional<qint64> id;
    if (editMode) {
        id = book_.addFollowup(c, kNow, stored);
    } else {
        // The draft holds only the two times, so the rule stays at the default of a converted
        // customer, which is monthly.
        saveFormDraft(*book_.ctx.settings, S("form_draft:followup:%1").arg(c),
                      QJsonObject{{"followup_time", kNow}, {"next_visit_time", stored}});
    }
    auto editor = open(c, id);
    Form f(*editor);
    QCOMPARE(f.next->text(), shown);
    QCOMPARE(f.rule->currentText(), S("每月回访"));
    // Choosing a rule afterwards still plans by it.
    f.chooseRule(S("每季度回访"));
    // Three months after the follow-up time of 2024-06-05; the stored or drafted visit no longer
    // counts.
    QCOMPARE(f.next->text(), S("2024-09-05 14:00:00"));
}

void FollowupEditorTest::editShowsTheStoredFollowupAndHistory()
{
    const qint64 c = book_.addCustomer(S("甲"));
    const qint64 first = book_.addFollowup(c, S("2024-06-01 10:00:00"), QString(), S("首次电话"), S("电话"));
    // Stored with an empty method, for which the editor shows its default, 微信.
    const qint64 second = book_.addFollowup(c, S("2024-06-02 10:00:00"), QString(), S("第二次"), QString());
    book_.addFollowup(c, QString(), QString(), QString(), QString());
    Q_UNUSED(first);

    auto editor = open(c, second);
    Form f(*editor);
    QCOMPARE(editor->windowTitle(), S("编辑跟进（自动草稿）"));
    QCOMPARE(f.content->toPlainText(), S("第二次"));
    QCOMPARE(f.time->text(), S("2024-06-02 10:00:00"));
    QCOMPARE(f.method->currentText(), S("微信"));
    const QString rule = S("\n\n") + QString(16, QChar(0x2500)) + S("\n\n");
    // The history leaves out the follow-up being edited. Its entries are separated by a line of
    // sixteen U+2500 characters between blank lines.
    QCOMPARE(f.history->toPlainText(), S("2024-06-01 10:00:00  电话\n首次电话") + rule + S("（无时间）  —\n（无内容）"));

    f.content->setPlainText(S("第二次，已改"));
    f.save();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(book_.probe(S("SELECT content FROM followups WHERE id=?"), {second}).toString(), S("第二次，已改"));
    // Still three rows: saving an edit updates the row and does not add one.
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups")).toInt(), 3);
}

void FollowupEditorTest::draftComesBackAfterCancel()
{
    const qint64 c = book_.addCustomer(S("甲"));
    {
        auto editor = open(c);
        Form f(*editor);
        f.chooseRule(S("自定义天数"));
        f.days->setValue(12);
        f.sunday->setChecked(false);
        f.method->setCurrentText(S("拜访"));
        f.time->setText(S("2024-06-06 09:30:00"));
        // Typed after the rule and the days, because changing those fills this field with a
        // planned date.
        f.next->setText(S("2024-06-20 09:30:00"));
        f.reply->setPlainText(S("Price is too high"));
        f.content->setPlainText(S("没说完的话"));
        f.cancel(); // within the draft delay: the pending write happens on close
        QCOMPARE(editor->result(), int(QDialog::Rejected));
    }
    const QJsonObject stored = QJsonDocument::fromJson(book_.setting(S("form_draft:followup:%1").arg(c)).toUtf8()).object();
    // One key for each of the nine values compared after reopening, including the Saturday box
    // that was not touched.
    QCOMPARE(stored.keys().size(), 9);
    QCOMPARE(stored.value(S("var_custom_days")).toInt(), 12);

    auto editor = open(c);
    Form f(*editor);
    QCOMPARE(f.content->toPlainText(), S("没说完的话"));
    QCOMPARE(f.time->text(), S("2024-06-06 09:30:00"));
    // Twelve days after 2024-06-06 would be the 18th, so the 20th can only come from the draft and
    // not from the rule.
    QCOMPARE(f.next->text(), S("2024-06-20 09:30:00"));
    QCOMPARE(f.method->currentText(), S("拜访"));
    QCOMPARE(f.rule->currentText(), S("自定义天数"));
    QVERIFY(f.customDaysShown());
    QCOMPARE(f.days->value(), 12);
    QVERIFY(f.saturday->isChecked());
    QVERIFY(!f.sunday->isChecked());
    QCOMPARE(f.reply->toPlainText(), S("Price is too high"));
}

void FollowupEditorTest::draftWeekendStatesBecomeDefaults()
{
    const qint64 c = book_.addCustomer(S("甲"));
    book_.ctx.settings->setBool(S("followup_skip_saturday_v1"), true);
    // The draft contradicts the stored Saturday setting and has a number of days that is not a
    // number.
    saveFormDraft(*book_.ctx.settings, S("form_draft:followup:%1").arg(c),
                  QJsonObject{{"skip_saturday", false}, {"var_custom_days", "x"}});
    auto editor = open(c);
    Form f(*editor);
    QVERIFY(!f.saturday->isChecked());
    // The unreadable days are ignored and the field keeps its default of 7.
    QCOMPARE(f.days->value(), 7);
    // Opening the editor has written the draft's choice back to the settings. The fallback of true
    // makes sure that false was really stored.
    QVERIFY(!book_.ctx.settings->getBool(S("followup_skip_saturday_v1"), true));
}

void FollowupEditorTest::draftRuleUnknownToTheStatusKeepsTheDefault()
{
    const qint64 c = book_.addCustomer(S("甲"));
    // The monthly rule is offered to converted customers but not to unconverted ones.
    saveFormDraft(*book_.ctx.settings, S("form_draft:followup:%1").arg(c),
                  QJsonObject{{"var_rule_display", S("每月回访")}, {"content", S("x")}});
    auto editor = open(c);
    Form f(*editor);
    QCOMPARE(f.rule->currentText(), S("7天回访"));
    // The draft has no next visit either, so the default rule plans it: 2024-06-05 plus seven
    // days.
    QCOMPARE(f.next->text(), S("2024-06-12 14:00:00"));
}

void FollowupEditorTest::escapeCancelsAndReturnSaves()
{
    const qint64 c = book_.addCustomer(S("甲"));
    {
        auto editor = open(c);
        QTest::keyClick(editor.get(), Qt::Key_Escape);
        QCOMPARE(editor->result(), int(QDialog::Rejected));
        QVERIFY(!editor->isVisible());
    }
    auto editor = open(c);
    Form f(*editor);
    // Return in a line edit goes on to the dialog's default button, so the second half of the test
    // depends on Save being it.
    QVERIFY(f.buttons->button(QDialogButtonBox::Save)->isDefault());
    f.content->setPlainText(S("回车保存"));
    QApplication::setActiveWindow(editor.get());
    // A line edit is used because Return in the content area would only start a new line.
    f.next->setFocus();
    QTest::keyClick(f.next, Qt::Key_Return);
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(book_.probe(S("SELECT content FROM followups WHERE customer_id=?"), {c}).toString(), S("回车保存"));
}

void FollowupEditorTest::tabFollowsTheVisualOrder()
{
    const qint64 c = book_.addCustomer(S("甲"));
    auto editor = open(c);
    Form f(*editor);
    // The order in which Tab should reach the fields, from the follow-up time down to Cancel.
    QList<QWidget*> expected{f.time, f.method, f.rule, f.saturday, f.sunday, f.days, f.next,
                             buttonByText<QPushButton>(editor.get(), S("AI帮写")), f.content,
                             f.buttons->button(QDialogButtonBox::Save), f.buttons->button(QDialogButtonBox::Cancel)};
    QWidget* w = f.time;
    for (int i = 1; i < expected.size(); ++i) {
        QWidget* target = expected.at(i);
        // Steps over widgets that are not in the list. The chain is a ring, so the walk ends when
        // it is back at the time field: a target that is missing or comes too early fails the
        // check and does not loop for ever.
        do {
            w = w->nextInFocusChain();
        } while (w != target && w != f.time);
        QVERIFY2(w == target, qPrintable(QStringLiteral("step %1").arg(i)));
    }
}

void FollowupEditorTest::withoutAServiceAddressTheFormStillSaves()
{
    const qint64 c = book_.addCustomer(S("甲"));
    auto editor = open(c);
    Form f(*editor);
    // In place before the click, because the failure is reported while the click is still being
    // handled; the record is checked right after it.
    PromptRecorder prompts;
    f.reply->setPlainText(S("too expensive"));
    buttonByText(editor.get(), S("发送"))->click();
    QCOMPARE(prompts.records.size(), 1);
    QCOMPARE(prompts.records.first().title, S("AI帮写"));
    // Only the presence of a message is required; its wording is left open.
    QVERIFY(!prompts.records.first().text.isEmpty());
    // After the failed request the form must still be usable, so an ordinary save follows in the
    // same editor.
    f.content->setPlainText(S("电话沟通"));
    f.save();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {c}).toInt(), 1);
}

TAVRIN_WIDGET_TEST_MAIN(FollowupEditorTest)
#include "tst_followupeditor.moc"
