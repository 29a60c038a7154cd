/*
 * Drives the shell's password, user name and first-use dialogs through their real windows and
 * checks the result returned, the text each dialog showed and the settings rows left behind. A
 * call under test blocks while its modal dialog is open, so a test first queues the answers in a
 * ModalScript, whose timer keeps firing inside the dialog's event loop, and then makes the call.
 * Whatever goes against the script lands in the same record as the dialogs, where a comparison
 * brings it out. Data rows are independent: init() builds a new book and new services for each.
 */
#include "common/PasswordDigest.h"
#include "shell/AccessGuard.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/ChineseUiFilter.h"
#include "storage/CustomersService.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

using namespace tavrin;

namespace {

// Passed to requireAccessPassword as the reason for asking; the same wording must open the message
// text in kNoPasswordQuestion.
const QString kAction = QStringLiteral("查看订单信息需要验证");
// Written as ModalScript records a message box: the title, a slash, then the text. The later
// slashes belong to the text itself.
const QString kNoPasswordQuestion = QStringLiteral(
    "设置访问密码/查看订单信息需要验证\n\n当前还没有设置访问密码。是否现在设置？\n\n"
    "设置后将用于查看/修改客户、删除客户、查看订单等敏感操作。");

// Answers the modal dialogs that the code under test opens, one step per dialog, and records
// what each showed: "title/text" for a message box, "[title] field|field" for other dialogs.
// Steps: "yes", "no", "ok" (message box buttons), "reject", "fill:a|b:按钮" (fills the line
// edits in order and clicks the button with that text), "tick:a:按钮" (also ticks the check box).
class ModalScript : public QObject
{
public:
    explicit ModalScript(QStringList steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
        // Polling begins with construction, so the script must exist before the call that opens a
        // dialog. No tick arrives until some event loop runs.
        timer_.start(10);
    }
    // One entry per dialog in the order they appeared, plus "unexpected" or "step ... does not
    // fit" when the script and the program disagree.
    QStringList seen;

private:
    // Answers at most one dialog per tick: it records the dialog, takes the next step and carries
    // it out.
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            // A tick without a modal dialog forgets the last one, so the same widget shown again
            // later counts as a new dialog.
            handled_ = nullptr;
            return;
        }
        // A dialog can stay up for several ticks; without this check it would use up one step on
        // each of them.
        if (modal == handled_)
            return;
        handled_ = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box) {
            seen << box->windowTitle() + QLatin1Char('/') + box->text();
        } else {
            // The fields are read before the step fills them, so the record holds what the dialog
            // opened with. Two empty fields join to "|", three to "||".
            QStringList fields;
            for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
                fields << edit->text();
            seen << QStringLiteral("[%1] %2").arg(modal->windowTitle(), fields.join(QLatin1Char('|')));
        }
        // With no step left the dialog is still rejected, so the blocked call returns and the test
        // fails on its comparison instead of hanging.
        if (steps_.isEmpty()) {
            seen << QStringLiteral("unexpected");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        // Blanks survive the split: "fill: ab :确定" gives "fill", " ab " and "确定". A typed value
        // therefore cannot contain a colon, nor a "|", which separates the fields.
        const QStringList step = steps_.takeFirst().split(QLatin1Char(':'));
        const QString verb = step.at(0);
        if (box && (verb == QLatin1String("yes") || verb == QLatin1String("no") || verb == QLatin1String("ok"))) {
            const auto which = verb == QLatin1String("yes") ? QMessageBox::Yes
                               : verb == QLatin1String("no") ? QMessageBox::No
                                                             : QMessageBox::Ok;
            // A box without the wanted button falls through to the "does not fit" entry below.
            if (QAbstractButton* button = box->button(which)) {
                button->click();
                return;
            }
        } else if (!box && verb == QLatin1String("reject")) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        } else if (!box && (verb == QLatin1String("fill") || verb == QLatin1String("tick")) && step.size() == 3) {
            const QStringList values = step.at(1).split(QLatin1Char('|'));
            const QList<QLineEdit*> edits = modal->findChildren<QLineEdit*>();
            // Stops at the shorter of the two lists, so fields without a value in the step keep
            // their content.
            for (int i = 0; i < edits.size() && i < values.size(); ++i)
                edits.at(i)->setText(values.at(i));
            if (verb == QLatin1String("tick"))
                modal->findChild<QCheckBox*>()->setChecked(true);
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                // Buttons are found by their exact visible text, which is why initTestCase()
                // installs the Chinese texts first.
                if (button->text() == step.at(2)) {
                    button->click();
                    return;
                }
            }
        }
        // Reached when the verb does not suit the kind of dialog, the step is malformed or no
        // button has the text. Rejecting lets the call under test return.
        seen << QStringLiteral("step %1 does not fit").arg(step.join(QLatin1Char(':')));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    QStringList steps_;
    QTimer timer_;
    // A QPointer turns null when its widget is destroyed, so a new dialog created at the same
    // address is not taken for the one already answered.
    QPointer<QWidget> handled_;
};

// Turns the day words of the data rows into the stored form yyyy-MM-dd. Null stays null, "today"
// is the current date and any other word gives the day before.
QString dayText(const QString& which)
{
    if (which.isNull())
        return QString();
    const QDate today = QDate::currentDate();
    return (which == QLatin1String("today") ? today : today.addDays(-1)).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class AccessGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requireAccessPassword_data();
    void requireAccessPassword();
    void newPasswordDialog_data();
    void newPasswordDialog();
    void userName_data();
    void userName();
    void firstUseSetupIsOfferedOnlyToAnEmptyBook_data();
    void firstUseSetupIsOfferedOnlyToAnEmptyBook();
    void firstUseSetupChecksAndStores();
    void firstUseSetupSkipStoresNothing_data();
    void firstUseSetupSkipStoresNothing();
    void failedWritesAreNotReportedAsSaved();

private:
    // Reads the stored row directly, past the trimming and fallback texts of the functions under
    // test. An empty optional means there is no row, which differs from an empty value.
    std::optional<QString> row(const QString& key) const { return settings_->getString(key); }

    std::unique_ptr<test::TestBook> book_;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<CustomersService> customers_;
};

void AccessGuardTest::initTestCase()
{
    installChineseUiFilter(qApp); // as the program runs: the buttons carry their Chinese texts
}

void AccessGuardTest::init()
{
    book_ = std::make_unique<test::TestBook>();
    QVERIFY(book_->isOpen());
    // Both services work on the book's connection, so the book has to be open before they are
    // built.
    settings_ = std::make_unique<SettingsService>(book_->db());
    customers_ = std::make_unique<CustomersService>(book_->db());
}

void AccessGuardTest::cleanup()
{
    // The services go before the book whose database they were given.
    customers_.reset();
    settings_.reset();
    book_.reset();
}

// A null string in a row means "not there", before the call as well as after it. The steps and the
// expected record run in parallel, one of each per dialog.
void AccessGuardTest::requireAccessPassword_data()
{
    QTest::addColumn<QString>("password"); // null: none set
    QTest::addColumn<QString>("skipDay");  // null, "today" or "yesterday"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QString>("storedPassword"); // null: no digest row afterwards
    QTest::addColumn<QString>("storedSkipDay");

    const QString verify = QStringLiteral("[访问验证] ");
    // The ending "|" is the joined text of two empty fields, the new password and its repetition.
    const QString newPassword = QStringLiteral("[设置访问密码] |");

    // Declining to set a password lets the operation go on, while agreeing and then cancelling, as
    // two rows below, refuses it.
    QTest::newRow("none set, declined")
        << QString() << QString() << QStringList{"no", "ok"} << true
        << QStringList{kNoPasswordQuestion, QStringLiteral("未设置密码/本次继续操作，但访问密码保护尚未启用。")}
        << QString() << QString();
    QTest::newRow("none set, set one")
        << QString() << QString() << QStringList{"yes", "fill:abcd|abcd:保存", "ok"} << true
        << QStringList{kNoPasswordQuestion, newPassword, QStringLiteral("完成/访问密码已保存，请牢记。")}
        << QStringLiteral("abcd") << QString();
    QTest::newRow("none set, setting cancelled")
        << QString() << QString() << QStringList{"yes", "reject"} << false
        << QStringList{kNoPasswordQuestion, newPassword} << QString() << QString();
    // A password that is too short ends the attempt: after the message the dialog does not come
    // back and the operation is refused.
    QTest::newRow("none set, too short")
        << QString() << QString() << QStringList{"yes", "fill:abc|abc:保存", "ok"} << false
        << QStringList{kNoPasswordQuestion, newPassword, QStringLiteral("提示/访问密码至少 4 位。")}
        << QString() << QString();

    QTest::newRow("right password, blanks are part of it")
        << QStringLiteral(" ab ") << QString() << QStringList{"fill: ab :确定"} << true
        << QStringList{verify} << QStringLiteral(" ab ") << QString();
    QTest::newRow("trimmed password is wrong")
        << QStringLiteral(" ab ") << QString() << QStringList{"fill:ab:确定", "ok"} << false
        << QStringList{verify, QStringLiteral("验证失败/访问密码错误。")} << QStringLiteral(" ab ") << QString();
    QTest::newRow("cancelled")
        << QStringLiteral("secret") << QString() << QStringList{"reject"} << false << QStringList{verify}
        << QStringLiteral("secret") << QString();
    // Ticking the box stores today's date, and the skip lasts only as long as that date is the
    // current one.
    QTest::newRow("right password, skip the rest of today")
        << QStringLiteral("secret") << QString() << QStringList{"tick:secret:确定"} << true
        << QStringList{verify} << QStringLiteral("secret") << QStringLiteral("today");
    QTest::newRow("wrong password with the box ticked stores no skip")
        << QStringLiteral("secret") << QString() << QStringList{"tick:Secret:确定", "ok"} << false
        << QStringList{verify, QStringLiteral("验证失败/访问密码错误。")} << QStringLiteral("secret") << QString();
    // With no steps, any dialog would add "unexpected" to the record, so the empty list proves
    // that none opened.
    QTest::newRow("skipped today: no dialog")
        << QStringLiteral("secret") << QStringLiteral("today") << QStringList{} << true << QStringList{}
        << QStringLiteral("secret") << QStringLiteral("today");
    // An outdated skip date is ignored but not removed; the row still holds yesterday afterwards.
    QTest::newRow("skip of yesterday has ended")
        << QStringLiteral("secret") << QStringLiteral("yesterday") << QStringList{"fill:secret:确定"} << true
        << QStringList{verify} << QStringLiteral("secret") << QStringLiteral("yesterday");
}

void AccessGuardTest::requireAccessPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, skipDay);
    QFETCH(QStringList, steps);
    QFETCH(bool, allowed);
    QFETCH(QStringList, seen);
    QFETCH(QString, storedPassword);
    QFETCH(QString, storedSkipDay);
    if (!password.isNull()) // a digest stored with blanks around it still counts
        QVERIFY(settings_->setString(QStringLiteral("access_password_hash_v1"),
                                     QStringLiteral(" %1\n").arg(hashAccessPassword(password))));
    if (!skipDay.isNull())
        QVERIFY(settings_->setString(QStringLiteral("access_password_skip_verification_date_v1"), dayText(skipDay)));

    ModalScript script(steps);
    // The qualification is needed because the test method of the same name hides the free function
    // here.
    QCOMPARE(tavrin::requireAccessPassword(*settings_, nullptr, kAction), allowed);
    QCOMPARE(script.seen, seen);

    const std::optional<QString> digest = row(QStringLiteral("access_password_hash_v1"));
    // The digest is trimmed before comparing because the row prepared above may still carry its
    // surrounding blanks.
    if (storedPassword.isNull())
        QVERIFY(!digest);
    else
        QCOMPARE(digest->trimmed(), hashAccessPassword(storedPassword));
    // A missing row becomes a null string, which equals what dayText() gives for a null day.
    QCOMPARE(row(QStringLiteral("access_password_skip_verification_date_v1")).value_or(QString()),
             dayText(storedSkipDay));
}

void AccessGuardTest::newPasswordDialog_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("exactly four") << "fill:1234|1234:保存" << true << QStringLiteral("完成/访问密码已保存，请牢记。");
    // " ab " reaches the minimum of four only because its two blanks are counted.
    QTest::newRow("blanks count") << "fill: ab | ab :保存" << true << QStringLiteral("完成/访问密码已保存，请牢记。");
    QTest::newRow("three") << "fill:123|123:保存" << false << QStringLiteral("提示/访问密码至少 4 位。");
    QTest::newRow("entries differ") << "fill:12345|12346:保存" << false << QStringLiteral("提示/两次输入不一致。");
}

void AccessGuardTest::newPasswordDialog()
{
    QFETCH(QString, step);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    // Starts with a password already set, so a refused entry can be shown to leave the old one in
    // force.
    QVERIFY(settings_->setString(QStringLiteral("access_password_hash_v1"), hashAccessPassword(QStringLiteral("old1"))));
    ModalScript script({step, "ok"});
    QCOMPARE(askNewAccessPassword(*settings_, nullptr), stored);
    // Entry 0 is the password dialog and entry 1 the message after it. value() gives an empty
    // string if no message came, so the comparison fails instead of the index.
    QCOMPARE(script.seen.value(1), message);
    // Cuts the first password out of the step: "fill:12345|12346:保存" gives "12345|12346", then
    // "12345".
    const QString typed = step.section(QLatin1Char(':'), 1, 1).section(QLatin1Char('|'), 0, 0);
    // Exactly one of the two passwords may match: the typed one if it was stored, otherwise the
    // old one.
    QCOMPARE(accessPasswordMatches(*settings_, typed), stored);
    QCOMPARE(accessPasswordMatches(*settings_, QStringLiteral("old1")), !stored);
}

// The dialog shows the stored name untouched, blanks included, while shownName is what
// reportUserName() makes of it: trimmed, or a fixed text when nothing remains.
void AccessGuardTest::userName_data()
{
    QTest::addColumn<QString>("before"); // null: no row
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QString>("shownName");
    const QString title = QStringLiteral("[修改用户名（署名）] ");
    QTest::newRow("first name, trimmed") << QString() << "fill:  张三 :确定" << true << QStringList{title}
                                         << QStringLiteral("张三");
    QTest::newRow("blank name refused") << QStringLiteral("李四") << "fill:   :确定" << false
                                        << QStringList{title + QStringLiteral("李四"), QStringLiteral("提示/用户名不能为空。")}
                                        << QStringLiteral("李四");
    QTest::newRow("cancelled") << QStringLiteral("李四 ") << "reject" << false
                               << QStringList{title + QStringLiteral("李四 ")} << QStringLiteral("李四");
    QTest::newRow("stored blanks count as unset") << QStringLiteral("   ") << "reject" << false
                                                  << QStringList{title + QStringLiteral("   ")}
                                                  << QStringLiteral("用户名未设置");
}

void AccessGuardTest::userName()
{
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(bool, changed);
    QFETCH(QStringList, seen);
    QFETCH(QString, shownName);
    if (!before.isNull())
        QVERIFY(settings_->setString(QStringLiteral("report_user_name_v1"), before));
    // The "ok" is used only by the row that gets a message box; in the others it is left over.
    ModalScript script({step, "ok"});
    QCOMPARE(editReportUserName(*settings_, nullptr), changed);
    QCOMPARE(script.seen, seen);
    QCOMPARE(reportUserName(*settings_), shownName);
    if (changed)
        QCOMPARE(row(QStringLiteral("report_user_name_v1")).value_or(QString()), shownName);
}

// Each statement puts a single thing into the book, since any one of them alone must keep the
// setup from being offered.
void AccessGuardTest::firstUseSetupIsOfferedOnlyToAnEmptyBook_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("one customer") << "INSERT INTO customers(company_name) VALUES('上海机床厂')";
    QTest::newRow("a user name") << "INSERT INTO app_settings(key,value) VALUES('report_user_name_v1','王五')";
    QTest::newRow("a password") << "INSERT INTO app_settings(key,value) VALUES('access_password_hash_v1','abc')";
}

void AccessGuardTest::firstUseSetupIsOfferedOnlyToAnEmptyBook()
{
    QFETCH(QString, statement);
    QSqlQuery q(book_->db());
    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    ModalScript script({});
    runFirstUseSetup(*settings_, *customers_, nullptr);
    // Gives the script's 10 ms timer time to tick, so a dialog opened only after the call returned
    // would be recorded too.
    QTest::qWait(30);
    QCOMPARE(script.seen, QStringList{});
}

void AccessGuardTest::firstUseSetupChecksAndStores()
{
    // A name of blanks only counts as no name; the dialog comes back with what was typed.
    QVERIFY(settings_->setString(QStringLiteral("report_user_name_v1"), QStringLiteral("  ")));
    const QString title = QStringLiteral("[首次使用 - 设置用户名与访问密码] ");
    // Four rounds of form and message: no name, password too short, entries that differ, then
    // success. The checks run in that order, one complaint per round.
    ModalScript script({"fill:||:保存", "ok", "fill: 赵六 |abc|abc:保存", "ok", "fill: 赵六 |abcd|abce:保存",
                        "ok", "fill: 赵六 |abcd|abcd:保存", "ok"});
    runFirstUseSetup(*settings_, *customers_, nullptr);
    // Each form shows what the round before typed, so " 赵六 |abc|abc" appears in the third. The
    // name keeps its blanks in the form and loses them only when stored.
    QCOMPARE(script.seen, (QStringList{
        title + QStringLiteral("||"), QStringLiteral("提示/请填写用户名。"),
        title + QStringLiteral("||"), QStringLiteral("提示/访问密码至少 4 位。"),
        title + QStringLiteral(" 赵六 |abc|abc"), QStringLiteral("提示/两次密码不一致。"),
        title + QStringLiteral(" 赵六 |abcd|abce"), QStringLiteral("完成/用户名与访问密码已保存。")}));
    QCOMPARE(row(QStringLiteral("report_user_name_v1")).value_or(QString()), QStringLiteral("赵六"));
    QVERIFY(accessPasswordMatches(*settings_, QStringLiteral("abcd")));

    // Done once: a later start offers nothing.
    ModalScript again({});
    runFirstUseSetup(*settings_, *customers_, nullptr);
    QTest::qWait(30);
    QCOMPARE(again.seen, QStringList{});
}

void AccessGuardTest::firstUseSetupSkipStoresNothing_data()
{
    QTest::addColumn<QString>("step");
    // The form is filled in validly first, so the empty rows afterwards show that 跳过 discards
    // typed values.
    QTest::newRow("跳过 with a filled form") << "fill:赵六|abcd|abcd:跳过";
    QTest::newRow("closed") << "reject";
}

void AccessGuardTest::firstUseSetupSkipStoresNothing()
{
    QFETCH(QString, step);
    ModalScript script({step});
    runFirstUseSetup(*settings_, *customers_, nullptr);
    // A single entry also shows that leaving the setup brings up no further message.
    QCOMPARE(script.seen, QStringList{QStringLiteral("[首次使用 - 设置用户名与访问密码] ||")});
    QVERIFY(!row(QStringLiteral("report_user_name_v1")));
    QVERIFY(!row(QStringLiteral("access_password_hash_v1")));
    QVERIFY(needsFirstUseSetup(*settings_, *customers_)); // offered again at the next start
}

void AccessGuardTest::failedWritesAreNotReportedAsSaved()
{
    // A database without a settings table: every write fails.
    QTemporaryDir dir;
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    bare.setDatabaseName(dir.filePath(QStringLiteral("bare.sqlite3")));
    QVERIFY(bare.open());
    {
        // The inner block ends the service before the connection is closed and removed.
        SettingsService settings(bare);
        ModalScript script({"fill:abcd|abcd:保存", "ok", "fill:赵六:确定", "ok"});
        QVERIFY(!askNewAccessPassword(settings, nullptr));
        QVERIFY(!editReportUserName(settings, nullptr));
        // Entries 0 and 2 are the two input dialogs, 1 and 3 the messages that followed them.
        QCOMPARE(script.seen.value(1), QStringLiteral("保存失败/访问密码未能保存，原密码保持不变。"));
        QCOMPARE(script.seen.value(3), QStringLiteral("保存失败/用户名未能保存。"));
    }
    bare.close();
    // Drops this handle first, because Qt warns when a connection is removed while a QSqlDatabase
    // still refers to it.
    bare = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

TAVRIN_WIDGET_TEST_MAIN(AccessGuardTest)
#include "tst_accessguard.moc"
