/*
 * Drives the customer form through its widgets and checks what it stores, asks and keeps as a
 * draft. One AppContext serves the whole run, and init() clears the customers, the drafts and the
 * settings the tests change. Handlers replace message boxes, folder choosers and external opening:
 * they record requests and answer from answer_ and folderAnswers_, which have to be set before the
 * action. Other dialogs opened by the form are real modal ones, which a NextDialog created
 * beforehand answers from a timer. Stored values are mostly read through a second connection, so
 * they must have been committed.
 */
#include "app/AppContext.h"
#include "customers/gui/CompanyNameBanner.h"
#include "customers/gui/CustomerEditor.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomFields.h"
#include "storage/CustomerEntryFields.h"
#include "storage/CustomerStatusLabels.h"
#include "storage/FormDrafts.h"
#include "support/OtherConnection.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace tavrin;

namespace {

// Looks a widget up by type and object name. The warning puts the missing name in the log, since
// most callers use the pointer at once and a crash alone would not say which widget was renamed.
template <typename T>
T* child(const QWidget& w, const QString& name)
{
    T* found = w.findChild<T*>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

QLineEdit* edit(const QWidget& w, const QString& name)
{
    return child<QLineEdit>(w, name);
}

// Quality letters and source names are both found this way, over the whole form, so their texts
// must not collide.
QRadioButton* radio(const QWidget& w, const QString& text)
{
    for (QRadioButton* b : w.findChildren<QRadioButton*>())
        if (b->text() == text)
            return b;
    qWarning("no radio %s", qPrintable(text));
    return nullptr;
}

// Gives null without a warning when no box has this text.
QCheckBox* checkBox(const QWidget& w, const QString& text)
{
    for (QCheckBox* b : w.findChildren<QCheckBox*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Several buttons share one text, so which selects among them in the order findChildren returns
// them: 0 is the row of the files folder, 1 that of the contract folder. seen grows only on a
// matching text, because && skips the increment for the others.
QPushButton* button(const QWidget& w, const QString& text, int which = 0)
{
    int seen = 0;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text && seen++ == which)
            return b;
    qWarning("no button %s", qPrintable(text));
    return nullptr;
}

// Matches the beginning of the text and does not look at visibility. A label that exists but is
// hidden is returned too, so callers check isHidden() themselves where it matters.
QLabel* labelWith(const QWidget& w, const QString& prefix)
{
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text().startsWith(prefix))
            return l;
    return nullptr;
}

// Counts the folder rows without a path: 2 means that neither folder is bound, 0 that both are.
int unboundLabels(const QWidget& w)
{
    int n = 0;
    for (QLabel* l : w.findChildren<QLabel*>())
        n += l->text() == QStringLiteral("（未绑定）") ? 1 : 0;
    return n;
}

// Selects by the stored key and not by the shown text, which depends on the settings. Turning to
// blacklisted opens a modal dialog inside this call, so a NextDialog has to exist before it.
void selectStatus(const CustomerEditor& editor, const QString& key)
{
    QComboBox* box = child<QComboBox>(editor, QStringLiteral("customerStatusBox"));
    box->setCurrentIndex(box->findData(key));
}

// While it lives, runs `act` once on the next modal dialog other than the editor.
class NextDialog
{
public:
    // A modal dialog blocks the call that opened it, but its event loop still serves timers, and
    // that is where act gets to run. act has to close the dialog, or the blocked call never
    // returns.
    explicit NextDialog(std::function<void(QDialog*)> act)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Anything else is left alone and looked at again on the next tick, so the object can
            // be created well before the dialog appears.
            if (!dialog || !dialog->isVisible() || qobject_cast<CustomerEditor*>(dialog))
                return;
            // Stopped before act runs, because act may enter an event loop of its own and the next
            // tick would then call it a second time.
            timer_.stop();
            act(dialog);
        });
        timer_.start();
    }

private:
    // Destroying the timer ends its connection, so the captured this is not used after the object
    // is gone.
    QTimer timer_;
};

} // namespace

class CustomerEditorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newFormHasTheDefaults();
    void sameNameHintListsTheOthers();
    void savingANewCustomerStoresTrimmedValues();
    void referralNeedsItsReferrer();
    void sameNameAsksBeforeSaving();
    void storedSourceAndQualityAreShown_data();
    void storedSourceAndQualityAreShown();
    void switchingAwayFromReferralClearsTheNote();
    void sourceTheFormCannotWriteIsShownAndKept_data();
    void sourceTheFormCannotWriteIsShownAndKept();
    void blacklistAndPinRules_data();
    void blacklistAndPinRules();
    void endDialogOpensOnEachTurnToBlacklisted();
    void editModeShowsTheMaskedBanner();
    void hiddenCustomFieldKeepsItsValue();
    void failingUpdateKeepsTheDialogOpen();
    void deletedCustomerIsNotSavedAsSuccess();
    void storedDateIsKeptUntilSet_data();
    void storedDateIsKeptUntilSet();
    void readableStoredDateIsShown();
    void cancelledEditKeepsItsDraftForThatCustomerOnly();
    void newFormStartsEmptyAndSaveClearsTheDraft();
    void draftFolderAndBottomBoxRules_data();
    void draftFolderAndBottomBoxRules();
    void draftCustomFieldsOverlayTheRecord();
    void olderDraftThatChangesNothingAsksNothing();
    void entryFieldSettingHidesItemsThatKeepTheirValues();
    void hiddenItemsOfANewCustomerTakeNoFormDefault();
    void prefillLeavesFoldersUnbound();
    void createAndBindFoldersWithTheDate();
    void dotCompanyNameNeverBindsTheParent();
    void bindInEditModeStoresAtOnceAndReportsFailure();
    void openFolderWarnsOrOpens();
    void returnSavesEscapeCancels();
    void tabOrderFollowsTheForm();

private:
    // Takes column names and values; columns left out get the defaults of the table. Returns the
    // new id, or 0 after logging the error.
    qint64 addCustomer(const QVariantMap& columns);
    QVariant stored(qint64 id, const QString& column) const;
    QString draftText(const QString& key) const;
    void execOther(const QString& sql);

    AppContext ctx_;
    QList<PromptRecord> prompts_;
    // The reply to the next questions. Tests that set it to No must set it back themselves if they
    // go on; init() restores Yes for the next test.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    // Paths for the folder chooser, used from the front, one per request. An empty list acts like
    // a user who cancels.
    QStringList folderAnswers_;
    QList<FileDialogRequest> folderRequests_;
    QList<QUrl> opened_;
};

void CustomerEditorTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    // The three handlers capture this and stay in place for the whole run. They read the members
    // at the time of the call, so a test steers them by changing answer_ or folderAnswers_ without
    // installing anything.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_.append(r);
        return r.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
    setFileDialogHandler([this](const FileDialogRequest& r) {
        folderRequests_.append(r);
        return folderAnswers_.isEmpty() ? QString() : folderAnswers_.takeFirst();
    });
    setExternalOpenHandler([this](const QUrl& url) {
        opened_.append(url);
        return true;
    });
}

void CustomerEditorTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // Some tests create this trigger to make updates fail and leave it behind. Dropping it here
    // keeps it from refusing the saves of every test that follows, even when a test stopped early.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_write")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM customers")));
    // Removes the settings that tests write and no others: the report user name is stored once in
    // initTestCase() and has to survive.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'form_draft:%' OR key LIKE 'customer_folder_%'"
                                  " OR key = 'customer_custom_fields_def_v1' OR key = 'customer_entry_fields_v1'")));
    prompts_.clear();
    answer_ = QMessageBox::Yes;
    folderAnswers_.clear();
    folderRequests_.clear();
    opened_.clear();
}

void CustomerEditorTest::cleanup()
{
    // A dialog a failed test left open must not answer the next test's question.
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

// Builds the INSERT from the map. Both loops walk the map in key order, so the values bound below
// line up with the names collected here. The names are put into the SQL text as they are and must
// be real columns.
qint64 CustomerEditorTest::addCustomer(const QVariantMap& columns)
{
    QStringList names;
    QStringList marks;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
    }
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(%1) VALUES(%2)").arg(names.join(','), marks.join(',')));
    for (const QVariant& v : columns)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

// Reads through a connection of its own, as another program would see the file.
QVariant CustomerEditorTest::stored(qint64 id, const QString& column) const
{
    // Without a matching row the result is an invalid QVariant, which is how a test can tell a
    // deleted customer from an empty column.
    return tavrin::test::OtherConnection(ctx_.paths.databasePath)
        .scalar(QStringLiteral("SELECT %1 FROM customers WHERE id=?").arg(column), {id});
}

void CustomerEditorTest::execOther(const QString& sql)
{
    // Commits through another connection, so the open form is not told about the change and has to
    // find out by itself.
    QVERIFY(tavrin::test::OtherConnection(ctx_.paths.databasePath).exec(sql));
}

QString CustomerEditorTest::draftText(const QString& key) const
{
    // A cleared draft keeps its key with an empty text, so comparing with an empty string means
    // cleared. The marker separates that from a key that was never written.
    return ctx_.settings->getString(key).value_or(QStringLiteral("<missing>"));
}

void CustomerEditorTest::newFormHasTheDefaults()
{
    // Two customers with different countries show where the defaults come from: the form proposes
    // 印度 and 纺织 from the customer added last, not 越南 from the first.
    addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}, {QStringLiteral("country_region"), QStringLiteral("越南")}});
    addCustomer({{QStringLiteral("company_name"), QStringLiteral("乙")}, {QStringLiteral("country_region"), QStringLiteral("印度")},
                 {QStringLiteral("industry"), QStringLiteral("纺织")}});
    // A second of slack on both sides, since the form may drop the fraction of the current second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    QCOMPARE(editor.windowTitle(), QStringLiteral("新增客户（自动草稿）"));
    QVERIFY(button(editor, QStringLiteral("从其他帐套导入…")));
    QVERIFY(!editor.findChild<CompanyNameBanner*>());
    QCOMPARE(editor.qualityValue(), QStringLiteral("A"));
    QVERIFY(radio(editor, QStringLiteral("视频号"))->isChecked());
    QCOMPARE(editor.sourceValue(), QStringLiteral("视频号"));
    QVERIFY(!edit(editor, QStringLiteral("customerSourceNoteEdit"))->isEnabled());
    QVERIFY(labelWith(editor, QStringLiteral("备注")));
    auto* status = child<QComboBox>(editor, QStringLiteral("customerStatusBox"));
    QCOMPARE(status->currentData().toString(), QStringLiteral("unconverted"));
    QCOMPARE(status->currentText(), customerStatusLabel(*ctx_.settings, QStringLiteral("unconverted")));
    QCOMPARE(status->count(), 3);
    auto* progress = child<QComboBox>(editor, QStringLiteral("customerProgressBox"));
    QCOMPARE(progress->currentText(), QStringLiteral("初步接触"));
    QCOMPARE(progress->count(), 11);
    QVERIFY(checkBox(editor, QStringLiteral("已加微"))->isChecked());
    QVERIFY(checkBox(editor, QStringLiteral("在客户表中置低（固定在最后）"))->isChecked());
    // The form is never shown here, so isVisible() would be false for every widget. isVisibleTo()
    // asks whether the field would show if the form did.
    QVERIFY(child<QLineEdit>(editor, QStringLiteral("customerReasonEdit"))->parentWidget()->isHidden()
            || !child<QLineEdit>(editor, QStringLiteral("customerReasonEdit"))->isVisibleTo(&editor));
    const QDateTime first = child<QDateTimeEdit>(editor, QStringLiteral("customerFirstContactEdit"))->dateTime();
    QVERIFY(first >= before && first <= QDateTime::currentDateTime().addSecs(1));
    QCOMPARE(child<QComboBox>(editor, QStringLiteral("customerCountryBox"))->currentText(), QStringLiteral("印度"));
    QCOMPARE(child<QComboBox>(editor, QStringLiteral("customerIndustryBox"))->currentText(), QStringLiteral("纺织"));
    QVERIFY(labelWith(editor, QStringLiteral("数据保存目录：")));
    QCOMPARE(unboundLabels(editor),
             2);
}

void CustomerEditorTest::sameNameHintListsTheOthers()
{
    // Fixed ids, so that the hint can be compared word for word, including the order of the two
    // numbers.
    QVERIFY(addCustomer({{QStringLiteral("id"), 12}, {QStringLiteral("company_name"), QStringLiteral("远东贸易")}}));
    QVERIFY(addCustomer({{QStringLiteral("id"), 40}, {QStringLiteral("company_name"), QStringLiteral("远东贸易")}}));
    const QString both = QStringLiteral("提示：已存在同名公司（#12、#40），请确认是否重复录入。");
    {
        CustomerEditor editor(ctx_, std::nullopt, nullptr);
        QLineEdit* company = edit(editor, QStringLiteral("customerCompanyEdit"));
        company->insert(QStringLiteral("远东贸易"));
        QLabel* hint = labelWith(editor, QStringLiteral("提示："));
        QVERIFY(hint);
        QCOMPARE(hint->text(), both);
        QVERIFY(!hint->isHidden());
        // One more character makes it a different company. The hint has to be emptied as well as
        // hidden, so that no old ids remain in it.
        company->setText(QStringLiteral("远东贸易二"));
        QVERIFY(hint->isHidden());
        QVERIFY(hint->text().isEmpty());
    }
    {
        // An open customer is left out of its own hint: #12 is being edited, so only #40 is named.
        CustomerEditor editor(ctx_, 12, nullptr);
        QLabel* hint = labelWith(editor, QStringLiteral("提示："));
        QVERIFY(hint);
        QCOMPARE(hint->text(), QStringLiteral("提示：已存在同名公司（#40），请确认是否重复录入。"));
    }
}

void CustomerEditorTest::savingANewCustomerStoresTrimmedValues()
{
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral(" 远东贸易 "));
    edit(editor, QStringLiteral("customerContactEdit"))->setText(QStringLiteral("  王经理 "));
    edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral(" 13800000000"));
    child<QPlainTextEdit>(editor, QStringLiteral("customerNotesEdit"))->setPlainText(QStringLiteral("\n要样品 \n"));
    // save() is called directly on a form that was never shown. The result code and the saved flag
    // are set all the same, and the tests below rely on that.
    editor.save();
    QVERIFY(prompts_.isEmpty());
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QVERIFY(editor.saved);

    QSqlQuery q(ctx_.db->handle());
    // The table was empty before, so the one row found is the new customer.
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM customers")));
    QVERIFY(q.next());
    const qint64 id = q.value(0).toLongLong();
    QCOMPARE(stored(id, QStringLiteral("company_name")).toString(), QStringLiteral("远东贸易"));
    QCOMPARE(stored(id, QStringLiteral("contact_name")).toString(), QStringLiteral("王经理"));
    QCOMPARE(stored(id, QStringLiteral("phone")).toString(), QStringLiteral("13800000000"));
    QCOMPARE(stored(id, QStringLiteral("notes")).toString(), QStringLiteral("要样品"));
    QCOMPARE(stored(id, QStringLiteral("status")).toString(), QStringLiteral("unconverted"));
    QCOMPARE(stored(id, QStringLiteral("source")).toString(), QStringLiteral("视频号"));
    QCOMPARE(stored(id, QStringLiteral("customer_quality")).toString(), QStringLiteral("A"));
    QCOMPARE(stored(id, QStringLiteral("followup_progress")).toString(), QStringLiteral("初步接触"));
    QCOMPARE(stored(id, QStringLiteral("wechat_added")).toInt(), 1);
    // The box that pins to the bottom is ticked by default, yet the new customer is unpinned: the
    // box has no effect while the status is unconverted.
    QCOMPARE(stored(id, QStringLiteral("pin_group")).toInt(), 0);
    const QString first = stored(id, QStringLiteral("first_contact_date")).toString();
    // The exact form matters because a stored date in another form is treated differently when the
    // customer is edited again.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(first).hasMatch(),
             qPrintable(first));
    QCOMPARE(draftText(QStringLiteral("form_draft:customer:new")), QString());
}

void CustomerEditorTest::referralNeedsItsReferrer()
{
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    // The form has to be on the screen here, because the test checks where the focus lands and an
    // unshown window has none.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("远东贸易"));
    radio(editor, QStringLiteral("转介绍"))->click();
    QLineEdit* note = edit(editor, QStringLiteral("customerSourceNoteEdit"));
    QVERIFY(note->isEnabled());
    QVERIFY(labelWith(editor, QStringLiteral("介绍人*")));
    QCOMPARE(note->placeholderText(), QStringLiteral("例如：张三"));
    // Blanks must count as no referrer, so a check for an empty text alone would not do.
    note->setText(QStringLiteral("   "));
    editor.save();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("提示"));
    QCOMPARE(prompts_.first().text, QStringLiteral("客户来源选择「转介绍」时，必须填写介绍人，例如：张三。"));
    QVERIFY(!editor.saved);
    QVERIFY(editor.isVisible());
    // After the refusal the cursor stands in the field that has to be filled.
    QCOMPARE(QApplication::focusWidget(), note);
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);

    note->setText(QStringLiteral(" 张三 "));
    editor.save();
    QVERIFY(editor.saved);
    QVERIFY(q.exec(QStringLiteral("SELECT source FROM customers")) && q.next());
    // The source column holds the name and the note in one text, joined by a plain colon, with the
    // note trimmed.
    QCOMPARE(q.value(0).toString(), QStringLiteral("转介绍:张三"));
}

void CustomerEditorTest::sameNameAsksBeforeSaving()
{
    addCustomer({{QStringLiteral("company_name"), QStringLiteral("远东贸易")}});
    addCustomer({{QStringLiteral("company_name"), QStringLiteral("远东贸易")}});
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("远东贸易"));
    // Answering No must stop the save before anything is written: the count stays at the two
    // customers from above. The same form is then saved with Yes, so a refusal must leave it
    // usable.
    answer_ = QMessageBox::No;
    editor.save();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("同名公司"));
    QCOMPARE(prompts_.first().text, QStringLiteral("已存在同名公司，仍要保存吗？"));
    QCOMPARE(prompts_.first().defaultButton, QMessageBox::No);
    QVERIFY(!editor.saved);
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);

    answer_ = QMessageBox::Yes;
    editor.save();
    QVERIFY(editor.saved);
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next());
    QCOMPARE(q.value(0).toInt(), 3);

    // In edit mode the customer itself never counts.
    const qint64 single = addCustomer({{QStringLiteral("company_name"), QStringLiteral("华北机械")}});
    prompts_.clear();
    CustomerEditor again(ctx_, single, nullptr);
    again.save();
    QVERIFY(prompts_.isEmpty());
    QVERIFY(again.saved);
}

// Each row gives a stored source and quality and what the form makes of them. Quality is trimmed
// and put in upper case, so " b " becomes B, while an unknown D or an empty text falls back to A.
// A source is matched by the names it contains: 老客户转介绍 checks 转介绍, and in 转介绍:抖音用户 the name 抖音
// wins because it is tried first. The note after either kind of colon ends at the comma, so
// 展销会名单，补充 shows 展销会名单. A text without a known name shows 视频号.
void CustomerEditorTest::storedSourceAndQualityAreShown_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("checkedSource");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("noteLabel");
    QTest::addColumn<QString>("shownQuality");
    QTest::newRow("referral") << QStringLiteral("转介绍:张三") << QStringLiteral(" b ") << QStringLiteral("转介绍")
                              << QStringLiteral("张三") << QStringLiteral("介绍人*") << QStringLiteral("B");
    QTest::newRow("other full-width") << QStringLiteral("其他：展销会名单，补充") << QStringLiteral("C")
                                      << QStringLiteral("其他") << QStringLiteral("展销会名单") << QStringLiteral("备注")
                                      << QStringLiteral("C");
    QTest::newRow("bare referral") << QStringLiteral("转介绍") << QStringLiteral("D") << QStringLiteral("转介绍")
                                   << QString() << QStringLiteral("介绍人*") << QStringLiteral("A");
    QTest::newRow("contained") << QStringLiteral("老客户转介绍") << QString() << QStringLiteral("转介绍") << QString()
                               << QStringLiteral("介绍人*") << QStringLiteral("A");
    QTest::newRow("first of order") << QStringLiteral("转介绍:抖音用户") << QStringLiteral("a") << QStringLiteral("抖音")
                                    << QString() << QStringLiteral("备注") << QStringLiteral("A");
    QTest::newRow("none") << QStringLiteral("朋友圈") << QStringLiteral("B") << QStringLiteral("视频号") << QString()
                          << QStringLiteral("备注") << QStringLiteral("B");
}

void CustomerEditorTest::storedSourceAndQualityAreShown()
{
    QFETCH(QString, source);
    QFETCH(QString, quality);
    QFETCH(QString, checkedSource);
    QFETCH(QString, note);
    QFETCH(QString, noteLabel);
    QFETCH(QString, shownQuality);
    // A null quality is bound as an empty string, since a null QString would be stored as SQL
    // NULL.
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("source"), source},
                                   {QStringLiteral("customer_quality"), quality.isNull() ? QStringLiteral("") : quality}});
    CustomerEditor editor(ctx_, id, nullptr);
    QVERIFY(radio(editor, checkedSource)->isChecked());
    QLineEdit* noteEdit = edit(editor, QStringLiteral("customerSourceNoteEdit"));
    // A note the text carries for a name that does not take one is not shown.
    if (checkedSource == QStringLiteral("转介绍") || checkedSource == QStringLiteral("其他"))
        QCOMPARE(noteEdit->text(), note);
    else
        QVERIFY(!noteEdit->isEnabled());
    QVERIFY(labelWith(editor, noteLabel));
    QCOMPARE(editor.qualityValue(), shownQuality);
}

// The note survives a change between the two sources that take one, and is emptied by a source
// that does not. Without that, 张三 would come back as a referrer when the user returned to 转介绍.
void CustomerEditorTest::switchingAwayFromReferralClearsTheNote()
{
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    editor.setSource(QStringLiteral("转介绍:张三"));
    QLineEdit* note = edit(editor, QStringLiteral("customerSourceNoteEdit"));
    QCOMPARE(note->text(), QStringLiteral("张三"));
    radio(editor, QStringLiteral("其他"))->click();
    QCOMPARE(editor.sourceValue(), QStringLiteral("其他:张三"));
    radio(editor, QStringLiteral("抖音"))->click();
    QVERIFY(note->text().isEmpty());
    QVERIFY(!note->isEnabled());
    QCOMPARE(editor.sourceValue(), QStringLiteral("抖音"));
}

// The hint is for stored texts that the form would write differently from what its buttons show.
// 转介绍:抖音用户 checks 抖音 and would be saved as just 抖音, so the user sees the original. A plain 转介绍 and
// 转介绍:张三 read back as they are stored and need no hint.
void CustomerEditorTest::sourceTheFormCannotWriteIsShownAndKept_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("hint");
    QTest::newRow("no name of the list") << QStringLiteral("老客户介绍") << true;
    QTest::newRow("referrer behind another name") << QStringLiteral("转介绍:抖音用户") << true;
    QTest::newRow("note with more after it") << QStringLiteral("其他：展销会名单，补充") << true;
    QTest::newRow("referral without referrer") << QStringLiteral("转介绍") << false;
    QTest::newRow("written as the form writes it") << QStringLiteral("转介绍:张三") << false;
}

void CustomerEditorTest::sourceTheFormCannotWriteIsShownAndKept()
{
    QFETCH(QString, source);
    QFETCH(bool, hint);
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}, {QStringLiteral("source"), source}});
    {
        CustomerEditor editor(ctx_, id, nullptr);
        QLabel* shown = labelWith(editor, QStringLiteral("原来源："));
        // The label may be missing or merely hidden; both count as no hint.
        QCOMPARE(shown && !shown->isHidden(), hint);
        if (hint)
            QCOMPARE(shown->text(), QStringLiteral("原来源：%1（未改动来源时按原样保存）").arg(source));
        // Another field is changed so that there is something to save while the source stays
        // untouched.
        edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("13800000000"));
        editor.save();
        // A bare 转介绍 has to pass here even though a new customer needs a referrer: the check must
        // not block an old record whose source the user did not touch. If it does, the last prompt
        // is printed as the reason.
        QVERIFY2(editor.saved, qPrintable(prompts_.isEmpty() ? QString() : prompts_.last().text));
    }
    QCOMPARE(stored(id, QStringLiteral("source")).toString(), source);

    // Choosing a source writes what the buttons say.
    CustomerEditor editor(ctx_, id, nullptr);
    radio(editor, QStringLiteral("展会"))->click();
    QLabel* shown = labelWith(editor, QStringLiteral("原来源："));
    // Once a source is chosen, the promise to keep the old text no longer holds, so the hint must
    // go.
    QVERIFY(!shown || shown->isHidden());
    editor.save();
    QCOMPARE(stored(id, QStringLiteral("source")).toString(), QStringLiteral("展会"));
}

// The pin is 1 for the top, 0 for none and -1 for the bottom. On a change to blacklisted the box
// decides alone: a customer pinned to the top becomes -1 with the box ticked and 0 without it.
// With the status unchanged a bottom pin stays, even with the box unticked. A change away from the
// bottom gives 0, while a top pin survives a change to converted. The reason is kept for
// blacklisted customers and emptied for the others.
void CustomerEditorTest::blacklistAndPinRules_data()
{
    QTest::addColumn<int>("pin");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("newStatus");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<int>("expectedPin");
    QTest::addColumn<QString>("expectedReason");
    const QString un = QStringLiteral("unconverted");
    const QString bl = QStringLiteral("blacklisted");
    QTest::newRow("unpinned blacklisted with box") << 0 << un << bl << true << -1 << QStringLiteral("价格不合适");
    QTest::newRow("unpinned blacklisted without box") << 0 << un << bl << false << 0 << QStringLiteral("价格不合适");
    QTest::newRow("top blacklisted without box") << 1 << un << bl << false << 0 << QStringLiteral("价格不合适");
    QTest::newRow("top blacklisted with box") << 1 << un << bl << true << -1 << QStringLiteral("价格不合适");
    QTest::newRow("bottom stays bottom") << -1 << bl << bl << false << -1 << QStringLiteral("价格不合适");
    QTest::newRow("bottom back to unconverted") << -1 << bl << un << false << 0 << QString();
    QTest::newRow("top stays top") << 1 << un << QStringLiteral("converted") << false << 1 << QString();
    // Pinned to the bottom from the list: saved as it is, it stays there; a new status takes it off.
    QTest::newRow("bottom from the list stays") << -1 << un << un << false << -1 << QString();
    QTest::newRow("bottom from the list comes off with a new status")
        << -1 << un << QStringLiteral("converted") << false << 0 << QString();
}

void CustomerEditorTest::blacklistAndPinRules()
{
    QFETCH(int, pin);
    QFETCH(QString, status);
    QFETCH(QString, newStatus);
    QFETCH(bool, bottom);
    QFETCH(int, expectedPin);
    QFETCH(QString, expectedReason);
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("pin_group"), pin},
                                   {QStringLiteral("status"), status},
                                   {QStringLiteral("blacklist_reason"), QStringLiteral("旧原因")}});
    CustomerEditor editor(ctx_, id, nullptr);
    // Rows with an unchanged status skip the selection altogether, as the form already shows that
    // status.
    if (newStatus != status) {
        bool asked = false;
        // Created before the status is selected, because the dialog blocks inside that call. It is
        // rejected so that the reason and the box come from the form itself, where they are set
        // below.
        NextDialog closer1([&](QDialog* d) {
            asked = true;
            d->reject();
        });
        selectStatus(editor, newStatus);
        QCOMPARE(asked, newStatus == QStringLiteral("blacklisted"));
    }
    // Typed for every row, also where the field is not in use. The rows that expect an empty
    // reason thereby show that it is dropped on saving and not merely left blank.
    edit(editor, QStringLiteral("customerReasonEdit"))->setText(QStringLiteral(" 价格不合适 "));
    checkBox(editor, QStringLiteral("在客户表中置低（固定在最后）"))->setChecked(bottom);
    editor.save();
    QVERIFY(editor.saved);
    QCOMPARE(stored(id, QStringLiteral("pin_group")).toInt(), expectedPin);
    QCOMPARE(stored(id, QStringLiteral("blacklist_reason")).toString(), expectedReason);
    QCOMPARE(stored(id, QStringLiteral("status")).toString(), newStatus);
}

// Goes through three ways to reach the blacklisted status: accepting the dialog takes its reason
// and box over, rejecting it changes neither, and opening a customer who already has the status
// asks nothing.
void CustomerEditorTest::endDialogOpensOnEachTurnToBlacklisted()
{
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    QCheckBox* bottom = checkBox(editor, QStringLiteral("在客户表中置低（固定在最后）"));
    int opened = 0;
    // This one has stopped its timer after the first dialog, so it does not interfere with closer3
    // although both are alive later on.
    NextDialog closer2([&](QDialog* d) {
        ++opened;
        QCOMPARE(d->windowTitle(), QStringLiteral("已结束设置"));
        d->findChild<QLineEdit*>()->setText(QStringLiteral("  不做了 "));
        d->findChild<QCheckBox*>()->setChecked(false);
        d->accept();
    });
    selectStatus(editor, QStringLiteral("blacklisted"));
    QCOMPARE(opened, 1);
    // The text was typed with blanks around it; the form receives it trimmed.
    QCOMPARE(edit(editor, QStringLiteral("customerReasonEdit"))->text(), QStringLiteral("不做了"));
    QVERIFY(!bottom->isChecked());
    QVERIFY(!edit(editor, QStringLiteral("customerReasonEdit"))->parentWidget()->isHidden());

    selectStatus(editor, QStringLiteral("converted"));
    QVERIFY(bottom->isChecked()); // leaving the status checks the box again
    NextDialog closer3([&](QDialog* d) {
        ++opened;
        d->reject();
    });
    selectStatus(editor, QStringLiteral("blacklisted"));
    QCOMPARE(opened, 2);
    // The reason from the first dialog is still there, as rejecting the second one must not erase
    // what was entered.
    QCOMPARE(edit(editor, QStringLiteral("customerReasonEdit"))->text(), QStringLiteral("不做了"));
    QVERIFY(bottom->isChecked());

    // Already blacklisted when opened: the panel, no dialog.
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("status"), QStringLiteral("blacklisted")}});
    bool asked = false;
    NextDialog closer4([&](QDialog* d) {
        asked = true;
        d->reject();
    });
    CustomerEditor blacklisted(ctx_, id, nullptr);
    // Several ticks of the 10 ms timer fit in here, so a dialog that opened a moment after
    // construction would be noticed too.
    QTest::qWait(50);
    QVERIFY(!asked);
    QVERIFY(!edit(blacklisted, QStringLiteral("customerReasonEdit"))->parentWidget()->isHidden());
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

void CustomerEditorTest::editModeShowsTheMaskedBanner()
{
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("远东贸易公司")}});
    CustomerEditor editor(ctx_, id, nullptr);
    QCOMPARE(editor.windowTitle(), QStringLiteral("编辑客户（自动草稿）"));
    auto* banner = editor.findChild<CompanyNameBanner*>();
    QVERIFY(banner);
    QCOMPARE(banner->companyName(), QStringLiteral("远东贸易公司"));
    QVERIFY(!banner->isRevealed());
    // Searches by hand because button() would log a warning for the missing button, which is the
    // expected case here.
    for (QPushButton* b : editor.findChildren<QPushButton*>())
        QVERIFY(b->text() != QStringLiteral("从其他帐套导入…"));
}

void CustomerEditorTest::hiddenCustomFieldKeepsItsValue()
{
    // f2 has its second flag off and f3 its third; either is enough to leave a field out of the
    // form. Their values must still be in the JSON after saving, so the stored object has to be
    // updated and cannot be rebuilt from the visible edits.
    saveCustomFieldDefs(*ctx_.settings, {CustomFieldDef{QStringLiteral("f1"), QStringLiteral("规格"), true, true, true},
                                         CustomFieldDef{QStringLiteral("f2"), QStringLiteral("旧号"), true, false, true},
                                         CustomFieldDef{QStringLiteral("f3"), QStringLiteral("停用"), true, true, false}});
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("custom_fields_json"),
                                    QStringLiteral(R"({"f1":"老规格","f2":"A-17","f3":"x"})")}});
    CustomerEditor editor(ctx_, id, nullptr);
    QVERIFY(!editor.findChild<QLineEdit*>(QStringLiteral("customField:f2")));
    QVERIFY(!editor.findChild<QLineEdit*>(QStringLiteral("customField:f3")));
    QLineEdit* f1 = edit(editor, QStringLiteral("customField:f1"));
    QCOMPARE(f1->text(), QStringLiteral("老规格"));
    // The blanks show that custom values are trimmed like the fixed fields.
    f1->setText(QStringLiteral(" 新规格 "));
    editor.save();
    QVERIFY(editor.saved);
    const QJsonObject values = QJsonDocument::fromJson(stored(id, QStringLiteral("custom_fields_json")).toString().toUtf8()).object();
    QCOMPARE(values.value(QStringLiteral("f1")).toString(), QStringLiteral("新规格"));
    QCOMPARE(values.value(QStringLiteral("f2")).toString(), QStringLiteral("A-17"));
    QCOMPARE(values.value(QStringLiteral("f3")).toString(), QStringLiteral("x"));
}

void CustomerEditorTest::failingUpdateKeepsTheDialogOpen()
{
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}});
    CustomerEditor editor(ctx_, id, nullptr);
    edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("123"));
    QSqlQuery q(ctx_.db->handle());
    // Makes every UPDATE on the table fail with a known text. It is created after the form has
    // loaded, so that only the save runs into it, and init() drops it before the next test.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_write BEFORE UPDATE ON customers "
                                  "BEGIN SELECT RAISE(ABORT, '磁盘只读'); END")));
    editor.save();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("保存失败"));
    // Only contained, because the message may have other words around the text of the trigger.
    QVERIFY2(prompts_.first().text.contains(QStringLiteral("磁盘只读")), qPrintable(prompts_.first().text));
    QVERIFY(!editor.saved);
    // What was typed is still in the form, so the user can try again.
    QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("123"));
}

// A customer deleted elsewhere while the form is open must lead to an error. An UPDATE that
// matches no row is not an error in SQL, so the form has to notice the missing customer itself.
void CustomerEditorTest::deletedCustomerIsNotSavedAsSuccess()
{
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}});
    const QString key = QStringLiteral("form_draft:customer:edit:%1").arg(id);
    {
        CustomerEditor earlier(ctx_, id, nullptr);
        edit(earlier, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("555"));
        // Cancelling writes the draft that the next form picks up. It gives the test a draft that
        // could be lost.
        earlier.reject();
    }
    CustomerEditor editor(ctx_, id, nullptr);
    QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("555"));
    execOther(QStringLiteral("DELETE FROM customers WHERE id=%1").arg(id));

    editor.save();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("保存失败"));
    QCOMPARE(prompts_.first().text, QStringLiteral("客户不存在"));
    QVERIFY(!editor.saved);
    QVERIFY(editor.result() != QDialog::Accepted);
    // The draft outlives the failed save, so the typed text is not gone along with the customer.
    QVERIFY(loadFormDraft(*ctx_.settings, key).contains(QStringLiteral("phone")));
    // The save must not bring the deleted row back either.
    QVERIFY(!stored(id, QStringLiteral("id")).isValid());
}

void CustomerEditorTest::storedDateIsKeptUntilSet_data()
{
    QTest::addColumn<QString>("date");
    QTest::newRow("slashes") << QStringLiteral("2024/3/5");
    QTest::newRow("workbook serial") << QStringLiteral("45356");
    // Read and shown, but not in the form the edit writes: kept as it is all the same.
    QTest::newRow("iso with blanks") << QStringLiteral(" 2024-03-05T10:11:12 ");
    QTest::newRow("date only") << QStringLiteral("2024-03-05");
    QTest::newRow("milliseconds") << QStringLiteral("2024-03-05 10:11:12.345");
}

// Edits only the phone, once through a draft and once through a save, and expects the date text
// unchanged down to its blanks. The date edit always holds some value, so the form must tell a
// date set by the user from one it merely displays.
void CustomerEditorTest::storedDateIsKeptUntilSet()
{
    QFETCH(QString, date);
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("first_contact_date"), date}});
    {
        CustomerEditor editor(ctx_, id, nullptr);
        edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("13800000000"));
        editor.reject(); // the draft carries the edit, not a made-up date
    }
    {
        CustomerEditor editor(ctx_, id, nullptr);
        QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("13800000000"));
        editor.save();
        QVERIFY(editor.saved);
    }
    // The new phone proves that the save did write the row, so the unchanged date is not the
    // result of a save that did nothing.
    QCOMPARE(stored(id, QStringLiteral("phone")).toString(), QStringLiteral("13800000000"));
    QCOMPARE(stored(id, QStringLiteral("first_contact_date")).toString(), date);

    // A date the user sets is stored in the usual form.
    CustomerEditor editor(ctx_, id, nullptr);
    child<QDateTimeEdit>(editor, QStringLiteral("customerFirstContactEdit"))->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    editor.save();
    QCOMPARE(stored(id, QStringLiteral("first_contact_date")).toString(), QStringLiteral("2024-03-05 09:30:00"));
}

void CustomerEditorTest::readableStoredDateIsShown()
{
    // This text is also among those kept unchanged on saving: being able to read a date is no
    // reason to rewrite it.
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("first_contact_date"), QStringLiteral(" 2024-03-05T10:11:12 ")}});
    CustomerEditor editor(ctx_, id, nullptr);
    QCOMPARE(child<QDateTimeEdit>(editor, QStringLiteral("customerFirstContactEdit"))->dateTime(),
             QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
}

// Follows a draft from a cancelled form into the next one for the same customer, then makes sure
// that another customer does not see it. The ids are fixed because the key of the draft ends in
// the id.
void CustomerEditorTest::cancelledEditKeepsItsDraftForThatCustomerOnly()
{
    const qint64 seven = addCustomer({{QStringLiteral("id"), 7}, {QStringLiteral("company_name"), QStringLiteral("甲")},
                                      {QStringLiteral("phone"), QStringLiteral("111")}});
    const qint64 eight = addCustomer({{QStringLiteral("id"), 8}, {QStringLiteral("company_name"), QStringLiteral("乙")},
                                      {QStringLiteral("phone"), QStringLiteral("222")}});
    {
        CustomerEditor editor(ctx_, seven, nullptr);
        edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("999"));
        edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("甲改"));
        radio(editor, QStringLiteral("展会"))->click();
        // Closed at once, well within the pause: the pending draft is still written.
        editor.reject();
    }
    // Cancelling leaves the record alone; the changes exist in the draft only.
    QCOMPARE(stored(seven, QStringLiteral("phone")).toString(), QStringLiteral("111"));
    const QJsonObject draft = loadFormDraft(*ctx_.settings, QStringLiteral("form_draft:customer:edit:7"));
    QCOMPARE(draft.value(QStringLiteral("phone")).toString(), QStringLiteral("999"));
    QCOMPARE(draft.value(QStringLiteral("source")).toString(), QStringLiteral("展会"));
    {
        CustomerEditor editor(ctx_, seven, nullptr);
        QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("999"));
        QCOMPARE(edit(editor, QStringLiteral("customerCompanyEdit"))->text(), QStringLiteral("甲改"));
        QVERIFY(radio(editor, QStringLiteral("展会"))->isChecked());
        // This form was opened with the draft laid over it and nothing was changed by hand.
        // Loading must not count as an edit.
        editor.reject();
    }
    // The record is as it was when the draft was written: laid over it without a question.
    QVERIFY(prompts_.isEmpty());
    // Opening without a change writes nothing over it.
    QCOMPARE(loadFormDraft(*ctx_.settings, QStringLiteral("form_draft:customer:edit:7")), draft);
    {
        CustomerEditor editor(ctx_, eight, nullptr);
        QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("222"));
        QCOMPARE(edit(editor, QStringLiteral("customerCompanyEdit"))->text(), QStringLiteral("乙"));
    }
}

void CustomerEditorTest::newFormStartsEmptyAndSaveClearsTheDraft()
{
    const QString key = QStringLiteral("form_draft:customer:new");
    // Leaves a draft behind as if an earlier new form had been cancelled. Unlike an edited
    // customer, a new one does not get it back: opening the form clears it.
    saveFormDraft(*ctx_.settings, key, QJsonObject{{QStringLiteral("company"), QStringLiteral("上次没存")}});
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    QVERIFY(edit(editor, QStringLiteral("customerCompanyEdit"))->text().isEmpty());
    QCOMPARE(draftText(key), QString());

    edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("新公司"));
    // The draft is written after a short pause in typing, so the value is polled for. The phone is
    // then changed right before saving, which leaves another write pending.
    QTRY_COMPARE(loadFormDraft(*ctx_.settings, key).value(QStringLiteral("company")).toString(), QStringLiteral("新公司"));
    edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("1"));
    editor.save();
    QVERIFY(editor.saved);
    QCOMPARE(draftText(key), QString());
    editor.done(QDialog::Accepted);
    // Gives a write that was still pending the time to happen. If saving did not cancel it, the
    // text of the saved customer would return here as a draft.
    QTest::qWait(800);
    QCOMPARE(draftText(key), QString());
}

// The stored customer has the folder /srv/客户/甲 and is pinned to the bottom; each row lays a draft
// over it. A blank folder or a missing key leaves the record's value, and a real folder replaces
// it. For the box only a true boolean false unticks it: the text "no" leaves it ticked. A draft
// that is an array and not an object is ignored as a whole.
void CustomerEditorTest::draftFolderAndBottomBoxRules_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("files");
    QTest::addColumn<bool>("bottom");
    QTest::newRow("blank folder keeps the record's") << QStringLiteral(R"({"files_folder":"  "})")
                                                     << QStringLiteral("/srv/客户/甲") << true;
    QTest::newRow("folder replaces") << QStringLiteral(R"({"files_folder":"/srv/新"})") << QStringLiteral("/srv/新") << true;
    QTest::newRow("no bottom key keeps the record's") << QStringLiteral(R"({"phone":"1"})")
                                                      << QStringLiteral("/srv/客户/甲") << true;
    QTest::newRow("bottom false") << QStringLiteral(R"({"blacklist_pin_bottom":false})") << QStringLiteral("/srv/客户/甲")
                                  << false;
    QTest::newRow("bottom not a boolean checks it") << QStringLiteral(R"({"blacklist_pin_bottom":"no"})")
                                                    << QStringLiteral("/srv/客户/甲") << true;
    QTest::newRow("not an object") << QStringLiteral("[1,2]") << QStringLiteral("/srv/客户/甲") << true;
}

void CustomerEditorTest::draftFolderAndBottomBoxRules()
{
    QFETCH(QString, draft);
    QFETCH(QString, files);
    QFETCH(bool, bottom);
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("status"), QStringLiteral("blacklisted")},
                                   {QStringLiteral("pin_group"), -1},
                                   {QStringLiteral("files_folder_path"), QStringLiteral("/srv/客户/甲")}});
    // Written as raw text and not through saveFormDraft, because one of the rows is no JSON
    // object.
    QVERIFY(ctx_.settings->setString(QStringLiteral("form_draft:customer:edit:%1").arg(id), draft));
    CustomerEditor editor(ctx_, id, nullptr);
    // The label shows the path with the separators of the platform, whereas the column below must
    // keep it as it was.
    QVERIFY(labelWith(editor, QDir::toNativeSeparators(files)));
    QCOMPARE(checkBox(editor, QStringLiteral("在客户表中置低（固定在最后）"))->isChecked(), bottom);
    editor.save();
    QCOMPARE(stored(id, QStringLiteral("files_folder_path")).toString(), files);
}

void CustomerEditorTest::draftCustomFieldsOverlayTheRecord()
{
    saveCustomFieldDefs(*ctx_.settings, {CustomFieldDef{QStringLiteral("f1"), QStringLiteral("规格"), true, true, true},
                                         CustomFieldDef{QStringLiteral("f2"), QStringLiteral("型号"), true, true, true}});
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("custom_fields_json"), QStringLiteral(R"({"f1":"记录1","f2":"记录2"})")}});
    {
        CustomerEditor editor(ctx_, id, nullptr);
        edit(editor, QStringLiteral("customField:f1"))->setText(QStringLiteral("草稿1"));
        editor.reject();
    }
    // Custom fields lie in an object of their own inside the draft, keyed by the id of the field
    // and not by its title.
    const QJsonObject custom = loadFormDraft(*ctx_.settings, QStringLiteral("form_draft:customer:edit:%1").arg(id))
                                   .value(QStringLiteral("custom"))
                                   .toObject();
    QCOMPARE(custom.value(QStringLiteral("f1")).toString(), QStringLiteral("草稿1"));

    // Only the ids the draft names are laid over the record.
    QVERIFY(ctx_.settings->setString(QStringLiteral("form_draft:customer:edit:%1").arg(id),
                                     QStringLiteral(R"({"custom":{"f1":"草稿1"}})")));
    CustomerEditor editor(ctx_, id, nullptr);
    QCOMPARE(edit(editor, QStringLiteral("customField:f1"))->text(), QStringLiteral("草稿1"));
    QCOMPARE(edit(editor, QStringLiteral("customField:f2"))->text(), QStringLiteral("记录2"));
}

// The record changes from 111 to 222 after the draft was written, but the draft says 222 as well.
// Since both agree, the form must open without asking which one to use.
void CustomerEditorTest::olderDraftThatChangesNothingAsksNothing()
{
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}, {QStringLiteral("phone"), QStringLiteral("111")}});
    {
        CustomerEditor editor(ctx_, id, nullptr);
        edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("222"));
        editor.reject();
    }
    // Changed elsewhere to what the draft holds: nothing to choose between.
    execOther(QStringLiteral("UPDATE customers SET phone='222' WHERE id=%1").arg(id));
    CustomerEditor editor(ctx_, id, nullptr);
    // Checked explicitly, because the handler would have answered a question without anyone
    // noticing.
    QVERIFY(prompts_.isEmpty());
    QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("222"));
}

// Hiding entry items must neither lose their values nor let an old draft change them unseen. The
// draft is written while everything is shown, then the setting is cut down to the phone and the
// notes.
void CustomerEditorTest::entryFieldSettingHidesItemsThatKeepTheirValues()
{
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("contact_name"), QStringLiteral("王经理")},
                                   {QStringLiteral("phone"), QStringLiteral("111")},
                                   {QStringLiteral("source"), QStringLiteral("转介绍")},
                                   {QStringLiteral("customer_quality"), QStringLiteral("B")}});
    {
        // A draft written while every item was shown.
        CustomerEditor editor(ctx_, id, nullptr);
        edit(editor, QStringLiteral("customerContactEdit"))->setText(QStringLiteral("草稿联系人"));
        radio(editor, QStringLiteral("C"))->click();
        edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("222"));
        editor.reject();
    }
    saveCustomerEntryFields(*ctx_.settings, {QStringLiteral("phone"), QStringLiteral("notes")});
    CustomerEditor editor(ctx_, id, nullptr);
    QVERIFY(prompts_.isEmpty());
    // The company is not in the setting and shows all the same: it is the one field that cannot be
    // left out here.
    QVERIFY(edit(editor, QStringLiteral("customerCompanyEdit"))->isVisibleTo(&editor));
    QVERIFY(edit(editor, QStringLiteral("customerPhoneEdit"))->isVisibleTo(&editor));
    QVERIFY(child<QPlainTextEdit>(editor, QStringLiteral("customerNotesEdit"))->isVisibleTo(&editor));
    for (const char* name : {"customerContactEdit", "customerEmailEdit", "customerWechatEdit", "customerAddressEdit",
                             "customerDealSubjectEdit", "customerContractNoEdit", "customerSourceNoteEdit"})
        QVERIFY2(!edit(editor, QLatin1String(name))->isVisibleTo(&editor), name);
    for (const char* name : {"customerCountryBox", "customerIndustryBox", "customerStatusBox", "customerProgressBox"})
        QVERIFY2(!child<QComboBox>(editor, QLatin1String(name))->isVisibleTo(&editor), name);
    QVERIFY(!radio(editor, QStringLiteral("B"))->isVisibleTo(&editor));
    QVERIFY(!checkBox(editor, QStringLiteral("已加微"))->isVisibleTo(&editor));
    // The invoice text and the custom fields are not items of the setting.
    QVERIFY(child<QPlainTextEdit>(editor, QStringLiteral("customerInvoiceEdit"))->isVisibleTo(&editor));

    QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("222"));
    // The draft held another contact. It is ignored because the user could neither see nor undo
    // it, whereas the visible phone above does take its draft value.
    QCOMPARE(edit(editor, QStringLiteral("customerContactEdit"))->text(), QStringLiteral("王经理"));
    editor.save();
    QVERIFY(editor.saved);
    QCOMPARE(stored(id, QStringLiteral("phone")).toString(), QStringLiteral("222"));
    QCOMPARE(stored(id, QStringLiteral("contact_name")).toString(), QStringLiteral("王经理"));
    QCOMPARE(stored(id, QStringLiteral("customer_quality")).toString(), QStringLiteral("B"));
    // The source is a referral without a referrer. With the item hidden the user could not fill it
    // in, so the save must not demand it.
    QCOMPARE(stored(id, QStringLiteral("source")).toString(), QStringLiteral("转介绍"));
}

void CustomerEditorTest::hiddenItemsOfANewCustomerTakeNoFormDefault()
{
    // This customer would supply 越南 as the proposed country if the item were shown.
    addCustomer({{QStringLiteral("company_name"), QStringLiteral("旧")}, {QStringLiteral("country_region"), QStringLiteral("越南")}});
    saveCustomerEntryFields(*ctx_.settings, {QStringLiteral("phone")});
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("新客户"));
    edit(editor, QStringLiteral("customerPhoneEdit"))->setText(QStringLiteral("139"));
    editor.save();
    QVERIFY(editor.saved);
    // In SQL a single NULL makes the whole joined text NULL, so the comparison also shows that the
    // hidden items are stored as empty strings.
    const QString row = tavrin::test::OtherConnection(ctx_.paths.databasePath)
                            .scalar(QStringLiteral("SELECT phone||'|'||country_region||'|'||source||'|'||customer_quality||'|'||"
                                                   "status||'|'||followup_progress||'|'||wechat_added FROM customers "
                                                   "WHERE company_name='新客户'"))
                            .toString();
    // Read by position: phone 139, then country, source and quality empty, status unconverted,
    // progress empty and wechat_added 1. So two hidden items still get a value, while the
    // proposals for the others are not stored.
    QCOMPARE(row, QStringLiteral("139||||unconverted||1"));
}

// Takes over a customer from elsewhere who is blacklisted, pinned to the bottom and bound to a
// folder. The details and the status come along, but the pin and the folder do not, since both
// belong to the place the customer came from.
void CustomerEditorTest::prefillLeavesFoldersUnbound()
{
    Customer other;
    other.companyName = QStringLiteral("外帐套客户");
    other.phone = QStringLiteral("777");
    other.status = QStringLiteral("blacklisted");
    other.pinGroup = PinBottom;
    other.filesFolderPath = QStringLiteral("/srv/外");
    other.source = QStringLiteral("转介绍:李四");
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    bool asked = false;
    // In place before the call, so that a dialog opened by the change of status would be seen and
    // closed and could not block the test.
    NextDialog closer5([&](QDialog* d) {
        asked = true;
        d->reject();
    });
    editor.prefillFrom(other);
    QTest::qWait(30);
    QVERIFY(!asked);
    QCOMPARE(edit(editor, QStringLiteral("customerPhoneEdit"))->text(), QStringLiteral("777"));
    QCOMPARE(edit(editor, QStringLiteral("customerSourceNoteEdit"))->text(), QStringLiteral("李四"));
    QVERIFY(!checkBox(editor, QStringLiteral("在客户表中置低（固定在最后）"))->isChecked());
    QVERIFY(!edit(editor, QStringLiteral("customerReasonEdit"))->parentWidget()->isHidden());
    QCOMPARE(unboundLabels(editor),
             2);
    // Prefilling counts as an edit: the values reach the draft without any typing, after the usual
    // pause.
    QTRY_COMPARE(loadFormDraft(*ctx_.settings, QStringLiteral("form_draft:customer:new")).value(QStringLiteral("phone")).toString(),
                 QStringLiteral("777"));
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();

    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}});
    CustomerEditor editing(ctx_, id, nullptr);
    // A form for an existing customer ignores the call, as it would overwrite a stored record with
    // another one.
    editing.prefillFrom(other);
    QCOMPARE(edit(editing, QStringLiteral("customerCompanyEdit"))->text(), QStringLiteral("甲"));
}

// Goes through four rounds of creating folders, each using the state left by the one before: the
// files folder with the date, the contract folder inside it, the files folder again without the
// date, and a cancelled one.
void CustomerEditorTest::createAndBindFoldersWithTheDate()
{
    QTemporaryDir parent;
    // A slash cannot be part of a folder name, so the created name has an underscore in its place.
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("远东/贸易")}});
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    CustomerEditor editor(ctx_, id, nullptr);

    QString preview;
    // One path per click: the chooser for the parent comes first, and the dialog with the preview
    // opens after it.
    folderAnswers_ << parent.path();
    NextDialog closer6([&](QDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("创建客户文件夹"));
        auto* box = d->findChild<QCheckBox*>();
        QVERIFY(box->isChecked()); // the date is on by default
        preview = d->findChild<QLabel*>(QStringLiteral("pageSub"))->text();
        d->accept();
    });
    button(editor, QStringLiteral("创建并绑定"), 0)->click();
    QCOMPARE(preview, QStringLiteral("将创建：%1远东_贸易").arg(day));
    QCOMPARE(folderRequests_.last().title, QStringLiteral("选择目录（将在其下创建当前客户文件夹）"));
    const QString files = QDir(parent.path()).filePath(day + QStringLiteral("远东_贸易"));
    QVERIFY(QFileInfo(files).isDir());
    // Stored by the click itself; save() is never called in this test.
    QCOMPARE(stored(id, QStringLiteral("files_folder_path")).toString(), QDir::toNativeSeparators(files));
    // The chosen parent is remembered for the next chooser, as an absolute path in the form of the
    // platform.
    QCOMPARE(ctx_.settings->getString(QStringLiteral("customer_folder_parent_default_v1")).value_or(QString()),
             QDir::toNativeSeparators(QFileInfo(parent.path()).absoluteFilePath()));
    QVERIFY(labelWith(editor, QDir::toNativeSeparators(files)));

    // The contract folder starts in the files folder and does not move the remembered parent.
    folderAnswers_ << files;
    NextDialog closer7([&](QDialog* d) {
        preview = d->findChild<QLabel*>(QStringLiteral("pageSub"))->text();
        d->accept();
    });
    button(editor, QStringLiteral("创建并绑定"), 1)->click();
    QCOMPARE(folderRequests_.last().startPath, QDir::toNativeSeparators(files));
    QCOMPARE(preview, QStringLiteral("将创建：%1远东_贸易_合同").arg(day));
    const QString contract = QDir(files).filePath(day + QStringLiteral("远东_贸易_合同"));
    QVERIFY(QFileInfo(contract).isDir());
    QCOMPARE(stored(id, QStringLiteral("contract_folder_path")).toString(), QDir::toNativeSeparators(contract));
    // Still the first parent. If the contract folder were remembered too, the next customer's
    // folder would be proposed inside this one's.
    QCOMPARE(ctx_.settings->getString(QStringLiteral("customer_folder_parent_default_v1")).value_or(QString()),
             QDir::toNativeSeparators(QFileInfo(parent.path()).absoluteFilePath()));

    // Unticking the date is remembered for the next dialog; cancelling changes nothing.
    folderAnswers_ << parent.path();
    NextDialog closer8([&](QDialog* d) {
        d->findChild<QCheckBox*>()->setChecked(false);
        preview = d->findChild<QLabel*>(QStringLiteral("pageSub"))->text();
        d->accept();
    });
    button(editor, QStringLiteral("创建并绑定"), 0)->click();
    QCOMPARE(preview, QStringLiteral("将创建：远东_贸易"));
    QVERIFY(!ctx_.settings->getBool(QStringLiteral("customer_folder_include_date_default_v1"), true));
    // The parent is chosen once more, so the cancelling happens in the second dialog and not in
    // the chooser.
    folderAnswers_ << parent.path();
    bool unticked = false;
    NextDialog closer9([&](QDialog* d) {
        unticked = !d->findChild<QCheckBox*>()->isChecked();
        d->reject();
    });
    button(editor, QStringLiteral("创建并绑定"), 0)->click();
    QVERIFY(unticked);
    // The third round replaced the dated folder with the undated one, and the cancelled fourth
    // round left that binding alone.
    QCOMPARE(stored(id, QStringLiteral("files_folder_path")).toString(),
             QDir::toNativeSeparators(QDir(parent.path()).filePath(QStringLiteral("远东_贸易"))));

    // Cancelling the form keeps what was bound.
    editor.reject();
    QCOMPARE(stored(id, QStringLiteral("contract_folder_path")).toString(), QDir::toNativeSeparators(contract));
}

void CustomerEditorTest::dotCompanyNameNeverBindsTheParent()
{
    QTemporaryDir parent;
    // A folder named with a single dot is the parent directory itself. Binding it would tie the
    // customer to a directory shared with others, so the name customer is used in its place.
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral(".")}});
    CustomerEditor editor(ctx_, id, nullptr);
    folderAnswers_ << parent.path();
    NextDialog closer10([&](QDialog* d) {
        // Without the date the name consists of the dot alone, which is the case to be tested; a
        // date in front would hide it.
        d->findChild<QCheckBox*>()->setChecked(false);
        d->accept();
    });
    button(editor, QStringLiteral("创建并绑定"), 0)->click();
    const QString bound = stored(id, QStringLiteral("files_folder_path")).toString();
    QCOMPARE(bound, QDir::toNativeSeparators(QDir(parent.path()).filePath(QStringLiteral("customer"))));
    QVERIFY(QFileInfo(bound).isDir());

    // Without a company name nothing is asked.
    edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("  "));
    // The count must not change: the missing name is reported before any chooser opens.
    const qsizetype asked = folderRequests_.size();
    button(editor, QStringLiteral("创建并绑定"), 1)->click();
    QCOMPARE(folderRequests_.size(), asked);
    QCOMPARE(prompts_.last().text, QStringLiteral("请先填写公司名称。"));
}

void CustomerEditorTest::bindInEditModeStoresAtOnceAndReportsFailure()
{
    QTemporaryDir dir;
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")}});
    // Start path for the chooser while the customer has no folder yet. It need not exist, as it is
    // only handed to the request.
    ctx_.settings->setString(QStringLiteral("customer_folder_parent_default_v1"), QStringLiteral("/srv/默认"));
    CustomerEditor editor(ctx_, id, nullptr);
    folderAnswers_ << dir.path();
    button(editor, QStringLiteral("绑定"), 0)->click();
    QCOMPARE(folderRequests_.last().title, QStringLiteral("绑定客户资料文件夹"));
    QCOMPARE(folderRequests_.last().startPath, QStringLiteral("/srv/默认"));
    // Binding in edit mode writes to the database at once, without a save.
    QCOMPARE(stored(id, QStringLiteral("files_folder_path")).toString(), QDir::toNativeSeparators(dir.path()));
    QVERIFY(prompts_.isEmpty());

    // The contract chooser starts in the files folder.
    folderAnswers_ << QString();
    button(editor, QStringLiteral("绑定"), 1)->click();
    QCOMPARE(folderRequests_.last().title, QStringLiteral("绑定合同文件夹"));
    QCOMPARE(folderRequests_.last().startPath, QDir::toNativeSeparators(dir.path()));

    QSqlQuery q(ctx_.db->handle());
    // Created after the first binding has succeeded, so that just the next write is refused.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_write BEFORE UPDATE ON customers "
                                  "BEGIN SELECT RAISE(ABORT, '磁盘只读'); END")));
    folderAnswers_ << dir.path();
    button(editor, QStringLiteral("绑定"), 1)->click();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("保存失败"));
    QVERIFY(prompts_.first().text.contains(QStringLiteral("磁盘只读")));
    // The form keeps the folder, so a later save still stores it.
    QVERIFY(unboundLabels(editor) == 0);
}

// Compares a folder that exists, one that is bound but gone, and none at all. Only the first may
// reach the opener; the others end in a message that says which of the cases it is.
void CustomerEditorTest::openFolderWarnsOrOpens()
{
    QTemporaryDir dir;
    const qint64 id = addCustomer({{QStringLiteral("company_name"), QStringLiteral("甲")},
                                   {QStringLiteral("files_folder_path"), dir.path()},
                                   {QStringLiteral("contract_folder_path"), dir.filePath(QStringLiteral("gone"))}});
    CustomerEditor editor(ctx_, id, nullptr);
    button(editor, QStringLiteral("查看"), 0)->click();
    QCOMPARE(opened_.size(), 1);
    // The path is passed on as a local file URL and not as plain text.
    QCOMPARE(opened_.first(), QUrl::fromLocalFile(dir.path()));
    button(editor, QStringLiteral("查看"), 1)->click();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("打开失败"));
    QCOMPARE(prompts_.first().text, QStringLiteral("文件夹不存在：\n%1").arg(dir.filePath(QStringLiteral("gone"))));

    CustomerEditor fresh(ctx_, std::nullopt, nullptr);
    button(fresh, QStringLiteral("查看"), 0)->click();
    // Entry 0 of prompts_ is the failure from above, so the two hints of the new form are at 1 and
    // 2. Each names its own folder.
    button(fresh, QStringLiteral("查看"), 1)->click();
    QCOMPARE(prompts_.at(1).title, QStringLiteral("提示"));
    QCOMPARE(prompts_.at(1).text, QStringLiteral("尚未绑定客户资料文件夹。"));
    QCOMPARE(prompts_.at(2).text, QStringLiteral("尚未设置合同文件夹。"));
    QCOMPARE(opened_.size(), 1);
}

void CustomerEditorTest::returnSavesEscapeCancels()
{
    {
        CustomerEditor editor(ctx_, std::nullopt, nullptr);
        // Key presses need a shown window, because they are handled by the widget that has the
        // focus.
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Return on a focused button presses that button; once the focus moves on it saves again.
        QPushButton* view = button(editor, QStringLiteral("查看"), 0);
        view->setFocus();
        // Return on this button must press it and not save the form: the message about the missing
        // folder proves the former, the saved flag the latter.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(prompts_.size(), 1);
        QCOMPARE(prompts_.first().text, QStringLiteral("尚未绑定客户资料文件夹。"));
        QVERIFY(!editor.saved);
        QLineEdit* company = edit(editor, QStringLiteral("customerCompanyEdit"));
        company->setFocus();
        company->insert(QStringLiteral("远东贸易"));
        QTest::keyClick(company, Qt::Key_Return);
        QVERIFY(editor.saved);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    {
        CustomerEditor editor(ctx_, std::nullopt, nullptr);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        edit(editor, QStringLiteral("customerCompanyEdit"))->setText(QStringLiteral("华北机械"));
        QComboBox* country = child<QComboBox>(editor, QStringLiteral("customerCountryBox"));
        country->setFocus();
        // Return in a combo box has to reach the form as well and save it, although the box
        // handles keys of its own.
        QTest::keyClick(country, Qt::Key_Return);
        QVERIFY(editor.saved);
    }
    {
        CustomerEditor editor(ctx_, std::nullopt, nullptr);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QLineEdit* company = edit(editor, QStringLiteral("customerCompanyEdit"));
        company->setFocus();
        company->insert(QStringLiteral("不存"));
        QTest::keyClick(company, Qt::Key_Escape);
        // Escape rejects the form even with text in it; no question is asked and nothing is
        // stored.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(!editor.isVisible());
        QVERIFY(!editor.saved);
    }
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM customers")) && q.next());
    // Two forms were saved and the third was cancelled.
    QCOMPARE(q.value(0).toInt(), 2);
}

// Presses Tab through the whole form and compares the stops with the order of the fields on it. A
// custom field is defined as well, because such fields are created from the settings and have to
// come after the fixed ones.
void CustomerEditorTest::tabOrderFollowsTheForm()
{
    saveCustomFieldDefs(*ctx_.settings, {CustomFieldDef{QStringLiteral("f1"), QStringLiteral("规格"), true, true, true}});
    CustomerEditor editor(ctx_, std::nullopt, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QWidget* first = button(editor, QStringLiteral("从其他帐套导入…"));
    first->setFocus();
    QStringList seen;
    // Gives every stop a readable name: the text for a button, otherwise the object name. If the
    // focus is on an unnamed inner part of a widget, the nearest named parent stands for it, and
    // the class name is the last resort.
    auto describe = [](QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        QWidget* named = w;
        while (named && named->objectName().isEmpty())
            named = named->parentWidget();
        return named ? named->objectName() : QString::fromLatin1(w->metaObject()->className());
    };
    // Ends when the focus is back at the first button. The limit of 40 keeps a broken chain that
    // never returns there from looping forever.
    for (int i = 0; i < 40; ++i) {
        seen << describe(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    // Radio buttons of one group take one Tab stop; the hidden end-reason panel takes none.
    const QStringList expected{
        QStringLiteral("从其他帐套导入…"), QStringLiteral("customerFirstContactEdit"), QStringLiteral("customerCountryBox"),
        QStringLiteral("customerIndustryBox"), QStringLiteral("A"), QStringLiteral("视频号"),
        QStringLiteral("customerStatusBox"), QStringLiteral("customerProgressBox"), QStringLiteral("customerCompanyEdit"),
        QStringLiteral("customerContactEdit"), QStringLiteral("customerPhoneEdit"), QStringLiteral("customerEmailEdit"),
        QStringLiteral("已加微"), QStringLiteral("customerWechatEdit"), QStringLiteral("customerAddressEdit"),
        QStringLiteral("customerDealSubjectEdit"), QStringLiteral("customerContractNoEdit"), QStringLiteral("查看"),
        QStringLiteral("绑定"), QStringLiteral("创建并绑定"), QStringLiteral("查看"), QStringLiteral("绑定"),
        QStringLiteral("创建并绑定"), QStringLiteral("customerInvoiceEdit"), QStringLiteral("customerNotesEdit"),
        QStringLiteral("customField:f1")};
    // Compared first, so that a wrong stop is reported by name before the number of stops is
    // looked at. 查看, 绑定 and 创建并绑定 occur twice, once for each folder.
    QCOMPARE(seen.mid(0, expected.size()), expected);
    QCOMPARE(seen.size(), expected.size() + 2); // then the two buttons of the box
    QVERIFY(seen.contains(QStringLiteral("保存客户信息")));
}

TAVRIN_WIDGET_TEST_MAIN(CustomerEditorTest)
#include "tst_customereditor.moc"
