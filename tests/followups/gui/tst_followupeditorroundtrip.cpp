/*
 * Puts follow-ups into the database by plain SQL, edits them through the follow-ups page and
 * compares dumps of the tables taken before and after the save. editInWindow() is the common path:
 * it selects customer and row, arms an EditorAnswer with the test's action and clicks the edit
 * button, so the action runs while the editor is open. Columns that are expected to change are
 * left out of the dumps and checked one by one. Prompts are recorded in prompts_ and questions are
 * answered with answer_, both reset by init(). The current time is a fixed text set once for the
 * run, so a test that changes it has to put it back.
 */
#include "FollowupGuiTestBook.h"
#include "FollowupPageTestSupport.h"

#include "followups/gui/FollowupsPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "storage/FormDrafts.h"
#include "support/OtherConnection.h"
#include "support/TestText.h"
#include "support/gui/TypeOver.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Older than the fixed current time, so an updated_at that still equals it shows that a row was
// not written.
const QString kStamp = S("2023-01-02 03:04:05");

// How the user leaves the untouched form.
enum class Accept { SaveButton, EnterInTime, TabThroughThenSave };

void accept(FollowupEditor* editor, Accept how)
{
    // Focus and keyboard input depend on the active window; without this focusWidget() may not
    // name a field of the editor.
    QApplication::setActiveWindow(editor);
    auto* time = byAccessibleName<QLineEdit>(editor, S("跟进时间"));
    auto* next = byAccessibleName<QLineEdit>(editor, S("下次回访"));
    switch (how) {
    case Accept::SaveButton:
        pressSave(editor);
        break;
    case Accept::EnterInTime:
        // Return is pressed inside the field, so the form is accepted through the keyboard and not
        // by the save button. The caller checks that it was accepted.
        time->setFocus();
        QTest::keyClick(time, Qt::Key_Return);
        break;
    case Accept::TabThroughThenSave:
        // Through every field up to the next visit and out of it, short of the content, where
        // a Tab would be typed.
        time->setFocus();
        // Each Tab goes to whichever field has the focus by then. The limit of 12 ends the loop if
        // the next visit is not reached.
        for (int i = 0; i < 12 && QApplication::focusWidget() != next; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Leaves the next visit too, so that what the form does on leaving a field has run for it
        // before the save.
        QTest::keyClick(next, Qt::Key_Tab);
        pressSave(editor);
        break;
    }
}

} // namespace

// The follow-up editor opened on stored follow-ups from the follow-ups page of the real
// window: saved untouched, it writes back what is stored; changed, only what was changed.
class FollowupEditorRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void untouchedSaveKeepsEveryRow_data();
    void untouchedSaveKeepsEveryRow();
    void otherVisitsOfTheCustomerFollowTheSaveRule();
    void oneChangedFieldChangesOnlyItsColumn_data();
    void oneChangedFieldChangesOnlyItsColumn();
    void draftFromBeforeTheRecordChangedIsOffered_data();
    void draftFromBeforeTheRecordChangedIsOffered();
    void draftKeepsTheFieldsLeftUntouched();

private:
    // Gives the new id, or 0 when the insert failed.
    qint64 insertStored(qint64 customerId, const QString& time, const QString& next, const QString& content,
                        const QString& method);
    void editInWindow(qint64 customerId, qint64 followupId, const std::function<void(FollowupEditor*)>& action);

    FollowupGuiTestBook book_;
    // Declared after the book, so it is destroyed first; the window works on the book's context.
    std::unique_ptr<MainWindow> window_;
    QList<PromptRecord> prompts_;
    QMessageBox::StandardButton answer_ = QMessageBox::No;
};

void FollowupEditorRoundTripTest::initTestCase()
{
    QString error;
    QVERIFY2(book_.open(&error), qPrintable(error));
    qputenv("TAVRIN_SERVICE_URL", QByteArray()); // no service: the AI calls fail at once
    // Fixed so that default times and planned visits come out the same on each run. It is set once
    // and not renewed by init().
    FollowupEditor::setNowTextProvider([] { return S("2024-06-05 14:00:00"); });
}

void FollowupEditorRoundTripTest::init()
{
    book_.wipe();
    QVERIFY(storeReportUserName(*book_.ctx.settings, S("测试员")));
    prompts_.clear();
    answer_ = QMessageBox::No;
    // Recording comes before answering, which lets a test assert that nothing was asked. Messages
    // that are not questions get Ok, so answer_ matters for questions only.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
}

void FollowupEditorRoundTripTest::cleanup()
{
    // The window goes while the handler is still installed, so a prompt raised on closing is still
    // answered. The handler captures this test object and is removed afterwards.
    window_.reset();
    setPromptHandler({});
}

// A row as an older version, an import or another program may have left it.
qint64 FollowupEditorRoundTripTest::insertStored(qint64 customerId, const QString& time, const QString& next,
                                                 const QString& content, const QString& method)
{
    QSqlQuery q(book_.ctx.db->handle());
    q.prepare(S("INSERT INTO followups(customer_id,content,followup_time,next_visit_time,method,created_at,updated_at) "
                "VALUES(?,?,?,?,?,?,?)"));
    // A null QString would be bound as SQL NULL. Turning it into empty text keeps these columns
    // textual, as the dump in the last test expects with "method=text:".
    const auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("") : v; };
    // The order must match the column list above; the stamp is bound twice, for created_at and
    // updated_at.
    for (const QVariant& v : QVariantList{customerId, text(content), text(time), text(next), text(method), kStamp, kStamp})
        q.addBindValue(v);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// Chooses the customer and the follow-up on the follow-ups page and clicks 编辑选中.
void FollowupEditorRoundTripTest::editInWindow(qint64 customerId, qint64 followupId,
                                               const std::function<void(FollowupEditor*)>& action)
{
    // Built on the first call and kept until cleanup(), so a test that edits twice does so in the
    // same window. The timers are stopped before it is shown, which keeps periodic work from
    // interfering.
    if (!window_) {
        window_ = std::make_unique<MainWindow>(book_.ctx);
        window_->stopTimers();
        window_->show();
    }
    window_->navigateTo(S("followups"));
    auto* page = window_->findChild<FollowupsPage*>();
    auto* combo = page->findChild<QComboBox*>();
    // Looked up by id and not by name, so the order and wording of the entries don't matter.
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qint64>(customerId)));
    auto* table = page->findChild<QTableView*>();
    int row = -1;
    // The row is found by the id kept in the first column's user data, as its position depends on
    // how the page sorts.
    for (int r = 0; r < table->model()->rowCount(); ++r)
        if (table->model()->index(r, 0).data(Qt::UserRole).toLongLong() == followupId)
            row = r;
    QVERIFY(row >= 0);
    table->selectRow(row);
    // Armed before the click, because the click returns only after the editor has closed.
    EditorAnswer answer(action);
    buttonByText(page, S("编辑选中"))->click();
    // Exactly one editor came up. With none, the action would not have run and later comparisons
    // could pass for no reason.
    QCOMPARE(answer.seen, 1);
}

void FollowupEditorRoundTripTest::untouchedSaveKeepsEveryRow_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("how");
    // The way of leaving travels through the data table as an int and is cast back to Accept in
    // the test.
    const int save = int(Accept::SaveButton);
    QTest::newRow("next visit with seconds") << S("converted") << S("2024-06-05 14:00:00") << S("2024-07-19 09:00:00")
                                             << S("报价已发") << S("电话") << save;
    // The form moves a weekend visit to a weekday for display, so writing back what it shows would
    // turn Saturday the 20th into a later date.
    QTest::newRow("next visit on a Saturday") << S("unconverted") << S("2024-06-05 14:00:00")
                                              << S("2024-07-20 09:00:00") << S("样机") << S("拜访") << save;
    // Without a time of day, the date must not gain one from being parsed and formatted again.
    QTest::newRow("next visit without time") << S("converted") << S("2024-06-05 14:00:00") << S("2024-07-19")
                                             << S("回款") << S("微信") << save;
    QTest::newRow("next visit without seconds") << S("unconverted") << S("2024-06-05") << S("2024-07-19 09:30")
                                                << S("电话") << S("电话") << save;
    // The form has to show something here, the current time and 微信, and neither may reach the
    // database.
    QTest::newRow("empty time and method") << S("unconverted") << QString() << QString() << S("只有内容")
                                           << QString() << save;
    // Trimming, or the change of line ends that a text widget makes, would alter these values
    // although nobody edited them.
    QTest::newRow("blanks and line breaks around the texts")
        << S("unconverted") << S(" 2024-06-05 14:00:00 ") << S(" 2024-06-12 14:00:00 ") << S("  第一行\r\n第二行 \n")
        << S(" 电话 ") << save;
    // The text widget returns no-break spaces as plain ones, so saving its text would change 5000
    // characters without a visible difference.
    QTest::newRow("method not in the list, long content")
        << S("unconverted") << S("2024-06-05 14:00:00") << QString() << S("长") + QString(5000, QChar(0x00A0)) + S("尾")
        << S("展会") << save;
    // This next visit can't be read as a date and must survive as the text it is.
    QTest::newRow("blacklisted, unreadable next visit") << S("blacklisted") << S("2024-06-05 14:00:00") << S("等客户通知")
                                                        << S("已停产") << S("其他") << save;
    QTest::newRow("status of its own, time without seconds") << S("跟进中") << S("2024-06-05 14:00")
                                                             << S("2024-06-08 10:00:00") << S("试机") << S("电话")
                                                             << save;
    QTest::newRow("Enter in the follow-up time") << S("converted") << S("2024-06-05 14:00:00")
                                                 << S("2024-07-19 09:00:00") << S("回车") << S("电话")
                                                 << int(Accept::EnterInTime);
    // June 8th is a Saturday without a time. Passing through the field gives the form its chance
    // to tidy the value, and passing through the follow-up time its chance to plan a new visit;
    // neither counts as an edit.
    QTest::newRow("Tab through the form") << S("unconverted") << S("2024-06-05 14:00:00") << S("2024-06-08")
                                          << S("Tab") << QString() << int(Accept::TabThroughThenSave);
}

void FollowupEditorRoundTripTest::untouchedSaveKeepsEveryRow()
{
    QFETCH(QString, status);
    QFETCH(QString, time);
    QFETCH(QString, next);
    QFETCH(QString, content);
    QFETCH(QString, method);
    QFETCH(int, how);
    const qint64 c = book_.addCustomer(S("甲"), status);
    const qint64 other = book_.addCustomer(S("乙"));
    // Has no next visit, because a save empties the visits of the customer's other follow-ups and
    // the dumps would then differ. The other customer's row does have one, which must stay.
    insertStored(c, S("2024-05-01 09:00:00"), QString(), S("更早的一次"), S("电话"));
    const qint64 id = insertStored(c, time, next, content, method);
    insertStored(other, S("2024-06-01 09:00:00"), S("2024-06-03 09:00:00"), S("别的客户"), S("微信"));
    QVERIFY(id > 0);

    const OtherConnection db(book_.ctx.paths.databasePath);
    // Columns named here are left out of the dump; updated_at is, since even an untouched save
    // renews it.
    const QStringList before = db.rows(S("followups"), {S("updated_at")});
    // Here updated_at stays in, so the other rows may not even be written again with equal values.
    const QStringList othersBefore = rowsBut(db.rows(S("followups")), id);
    const QStringList customersBefore = db.rows(S("customers"));
    bool accepted = false;
    editInWindow(c, id, [&](FollowupEditor* editor) {
        accept(editor, Accept(how));
        // Read inside the action, while the editor is sure to exist.
        accepted = editor->result() == QDialog::Accepted;
    });
    QVERIFY(accepted);
    QVERIFY(prompts_.isEmpty());

    QCOMPARE(db.rows(S("followups"), {S("updated_at")}), before);
    QCOMPARE(rowsBut(db.rows(S("followups")), id), othersBefore);
    // Proves that a save took place. If the editor had skipped the write, the equal dumps above
    // would say nothing about what it writes.
    QVERIFY(db.scalar(S("SELECT updated_at FROM followups WHERE id=?"), {id}).toString() != kStamp);
    QCOMPARE(db.rows(S("customers")), customersBefore);
}

// Only the saved follow-up may carry a visit: a save, untouched or not, still empties the
// visits that other follow-ups of the customer carry (in a book kept by this program there
// are none), and nothing else of theirs.
void FollowupEditorRoundTripTest::otherVisitsOfTheCustomerFollowTheSaveRule()
{
    const qint64 c = book_.addCustomer(S("甲"));
    // This visit on May 8th is the one that the save below has to empty.
    const qint64 older = insertStored(c, S("2024-05-01 09:00:00"), S("2024-05-08 09:00:00"), S("更早"), S("电话"));
    const qint64 id = insertStored(c, S("2024-06-05 14:00:00"), S("2024-06-12"), S("这次"), QString());
    const OtherConnection db(book_.ctx.paths.databasePath);
    // Leaves next_visit_time out for all rows, so it covers the rest of both follow-ups. The
    // visits are checked separately.
    const QStringList unchanged = db.rows(S("followups"), {S("next_visit_time"), S("updated_at")});
    // The bar after the number ends the match, so that id 2 does not also find id 20.
    const QStringList savedBefore =
        db.rows(S("followups"), {S("updated_at")}).filter(QStringLiteral("id=integer:%1|").arg(id));

    editInWindow(c, id, [](FollowupEditor* editor) { pressSave(editor); });

    QCOMPARE(db.rows(S("followups"), {S("next_visit_time"), S("updated_at")}), unchanged);
    // With the visit included this time: the saved row keeps "2024-06-12" without a time, and its
    // empty method.
    QCOMPARE(db.rows(S("followups"), {S("updated_at")}).filter(QStringLiteral("id=integer:%1|").arg(id)), savedBefore);
    QCOMPARE(db.scalar(S("SELECT next_visit_time FROM followups WHERE id=?"), {older}).toString(), QString());
}

void FollowupEditorRoundTripTest::oneChangedFieldChangesOnlyItsColumn_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("field"); // the accessible name of the field, or "内容"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // An edited text is trimmed before it is stored, unlike an untouched one, which keeps its
    // blanks.
    QTest::newRow("content") << S("unconverted") << S("内容") << S("  改过的内容 ") << S("content")
                             << S("改过的内容");
    QTest::newRow("method") << S("unconverted") << S("跟进方式") << S(" 展会 ") << S("method") << S("展会");
    // An edited visit does get tidied: seconds are added and Saturday the 3rd becomes Monday the
    // 5th at the same hour.
    QTest::newRow("next visit, short form on a Saturday")
        << S("unconverted") << S("下次回访") << S("2024-08-03 10:00") << S("next_visit_time") << S("2024-08-05 10:00:00");
    // Without a rule (blacklisted) a new time plans nothing.
    QTest::newRow("follow-up time") << S("blacklisted") << S("跟进时间") << S(" 2024-06-06 09:00:00")
                                    << S("followup_time") << S("2024-06-06 09:00:00");
}

void FollowupEditorRoundTripTest::oneChangedFieldChangesOnlyItsColumn()
{
    QFETCH(QString, status);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    const qint64 c = book_.addCustomer(S("甲"), status);
    // Each value is one that the form shows differently: blanks, no seconds, a Saturday, a Windows
    // line end, an empty method. A column rewritten from the form without having been edited would
    // show up in the dump.
    const qint64 id = insertStored(c, S(" 2024-06-05 14:00 "), S("2024-07-20"), S(" 原内容\r\n"), QString());
    const OtherConnection db(book_.ctx.paths.databasePath);
    // The column under test is left out along with updated_at, so the later comparison covers just
    // the fields that were not touched.
    const QStringList before = db.rows(S("followups"), {column, S("updated_at")});

    editInWindow(c, id, [&](FollowupEditor* editor) {
        QApplication::setActiveWindow(editor);
        if (field == S("内容")) {
            typeOver(contentEditor(editor), typed);
        } else {
            // The method is an editable combo box, so typing goes into its inner line edit.
            QLineEdit* line = field == S("跟进方式") ? byAccessibleName<QComboBox>(editor, field)->lineEdit()
                                                     : byAccessibleName<QLineEdit>(editor, field);
            typeOver(line, typed);
            // Moves out of the field before the save, as a user would, so that the handling on
            // leaving it has run.
            QTest::keyClick(line, Qt::Key_Tab);
        }
        pressSave(editor);
    });

    QCOMPARE(db.rows(S("followups"), {column, S("updated_at")}), before);
    // The column name is put into the text because SQL can bind values but not names.
    QCOMPARE(db.scalar(S("SELECT %1 FROM followups WHERE id=?").arg(column), {id}).toString(), stored);
}

void FollowupEditorRoundTripTest::draftFromBeforeTheRecordChangedIsOffered_data()
{
    QTest::addColumn<bool>("changedSince"); // a newer follow-up was saved after the draft
    QTest::addColumn<bool>("legacyDraft");  // a draft that does not say which record it was made on
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("draftUsed");
    // The No in this row is not used: the record is as it was when the draft was made, so the
    // draft is applied without a question.
    QTest::newRow("record unchanged since the draft") << false << false << int(QMessageBox::No) << false << true;
    QTest::newRow("record changed since, keep it") << true << false << int(QMessageBox::No) << true << false;
    QTest::newRow("record changed since, use the draft") << true << false << int(QMessageBox::Yes) << true << true;
    // Nothing has changed here, but the draft can't show that, so the user is asked just as for a
    // changed record.
    QTest::newRow("draft of unknown age, keep the record") << false << true << int(QMessageBox::No) << true << false;
}

// A draft laid over the record silently could bring back what was changed since, such as the
// next visit that a newer follow-up's save emptied, which would make the customer due twice.
void FollowupEditorRoundTripTest::draftFromBeforeTheRecordChangedIsOffered()
{
    QFETCH(bool, changedSince);
    QFETCH(bool, legacyDraft);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, draftUsed);
    const qint64 c = book_.addCustomer(S("甲"));
    const qint64 id = insertStored(c, S("2024-06-05 14:00:00"), S("2024-06-12 14:00:00"), S("原内容"), S("电话"));
    const QString draftKey = S("form_draft:followup:edit:%1").arg(id);

    if (legacyDraft) {
        // Written directly in the old form. Its visit on June 20th differs from the stored June
        // 12th, so a draft applied against the answer would be noticed in the last comparison.
        saveFormDraft(*book_.ctx.settings, draftKey,
                      QJsonObject{{"content", S("草稿内容")}, {"followup_time", S("2024-06-05 14:00:00")},
                                  {"next_visit_time", S("2024-06-20 14:00:00")}, {"method", S("电话")}});
    } else {
        // Typed, then cancelled: the draft stays.
        editInWindow(c, id, [](FollowupEditor* editor) {
            contentEditor(editor)->setPlainText(S("草稿内容"));
            editor->reject();
        });
        QVERIFY(book_.setting(draftKey).contains(S("草稿内容")));
    }
    // Runs in the rows without a legacy draft, where the edit above has already built window_ and
    // left the page on this customer.
    if (changedSince) {
        // A newer follow-up saved meanwhile empties this one's visit.
        EditorAnswer added([](FollowupEditor* editor) {
            contentEditor(editor)->setPlainText(S("新的一次"));
            pressSave(editor);
        });
        buttonByText(window_->findChild<FollowupsPage*>(), S("＋ 新增跟进"))->click();
        QCOMPARE(added.seen, 1);
        QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE id=?"), {id}).toString(), QString());
    }
    // Taken after the possible newer save, so it is empty in the changed cases and June 12th in
    // the others.
    const QString visitBefore = book_.probe(S("SELECT next_visit_time FROM followups WHERE id=?"), {id}).toString();

    // Drops prompts from the preparation, so the count below belongs to the reopening alone.
    prompts_.clear();
    answer_ = QMessageBox::StandardButton(answer);
    QString shown;
    editInWindow(c, id, [&shown](FollowupEditor* editor) {
        // Read before the save, this is what the user sees after the question was answered, and it
        // must also be what gets stored.
        shown = contentEditor(editor)->toPlainText();
        pressSave(editor);
    });
    QCOMPARE(prompts_.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(prompts_.first().kind, PromptKind::Question);
        QCOMPARE(prompts_.first().title, S("草稿"));
        // With No as the default, a hasty Enter keeps the record and not the older draft.
        QCOMPARE(prompts_.first().defaultButton, QMessageBox::No);
    }
    QCOMPARE(shown, draftUsed ? S("草稿内容") : S("原内容"));
    QCOMPARE(book_.probe(S("SELECT content FROM followups WHERE id=?"), {id}).toString(), shown);
    // Only the typed content comes from the draft: the visit emptied meanwhile stays empty
    // either way (the legacy draft does not say what was typed, so keeping the record matters).
    QCOMPARE(book_.probe(S("SELECT next_visit_time FROM followups WHERE id=?"), {id}).toString(), visitBefore);
}

// Only what was typed comes back from a draft: the current time that the form showed for a
// follow-up stored without one, the 微信 shown for an empty method and the visit moved off
// the weekend were never edits.
void FollowupEditorRoundTripTest::draftKeepsTheFieldsLeftUntouched()
{
    const qint64 c = book_.addCustomer(S("甲"));
    // Three fields for which the form shows a substitute: no follow-up time, a visit on a Saturday
    // and no method.
    const qint64 id = insertStored(c, QString(), S("2024-07-20"), S("原内容"), QString());
    editInWindow(c, id, [](FollowupEditor* editor) {
        typeOver(contentEditor(editor), S("草稿里改的内容"));
        editor->reject();
    });
    QVERIFY(book_.setting(S("form_draft:followup:edit:%1").arg(id)).contains(S("草稿里改的内容")));

    // The clock moves on between the two openings. Had the draft kept the time shown at first, the
    // form would come up with June 5th again instead of June 9th.
    FollowupEditor::setNowTextProvider([] { return S("2024-06-09 08:00:00"); });
    QString shownTime;
    editInWindow(c, id, [&shownTime](FollowupEditor* editor) {
        shownTime = byAccessibleName<QLineEdit>(editor, S("跟进时间"))->text();
        pressSave(editor);
    });
    // Restored by hand, since the provider is shared by the whole run and init() does not set it.
    FollowupEditor::setNowTextProvider([] { return S("2024-06-05 14:00:00"); });

    QVERIFY(prompts_.isEmpty());
    QCOMPARE(shownTime, S("2024-06-09 08:00:00"));
    const OtherConnection db(book_.ctx.paths.databasePath);
    // The full row after the save: the content comes from the draft, while the time and method are
    // still empty and the visit is still Saturday July 20th without a time.
    QCOMPARE(db.rows(S("followups"), {S("updated_at")}),
             QStringList{S("id=integer:%1|customer_id=integer:%2|content=text:草稿里改的内容|followup_time=text:|"
                           "next_visit_time=text:2024-07-20|method=text:|created_at=text:%3")
                             .arg(id)
                             .arg(c)
                             .arg(kStamp)});
}

TAVRIN_WIDGET_TEST_MAIN(FollowupEditorRoundTripTest)
#include "tst_followupeditorroundtrip.moc"
