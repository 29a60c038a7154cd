/*
 * Drives the customers page of a real main window through its menu entries and checks what export,
 * import, column settings and import from another book leave behind. One AppContext is opened for
 * the whole run, while init() empties the tables and builds a new window before each test.
 * Handlers installed in initTestCase() record prompts in prompts_ and answer prompts and file
 * dialogs from answer_, chosenFile_ and chosenType_, so a test sets those before it triggers a
 * menu entry. Other dialogs are real and modal: a ModalScript has to exist before the call that
 * opens them. Results are read from prompt texts, written files and SQL on the same database.
 */
#include "app/AppContext.h"
#include "customers/CustomerExport.h"
#include "customers/gui/ColumnSettingsDialog.h"
#include "customers/gui/CustomerEditor.h"
#include "customers/gui/CustomerImportOptionsDialog.h"
#include "customers/gui/CustomersPage.h"
#include "customers/gui/ImportFromBookDialog.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BooksStore.h"
#include "storage/Database.h"
#include "support/gui/CustomersWindow.h"
#include "support/gui/ChildWithText.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Stored by initTestCase() and typed again in the full import test, so both sides have to use this
// constant.
const QString kAccessPassword = QStringLiteral("6688");

// Answers the modal dialogs that an action opens, one step per dialog, in order. A step is
// taken when the active modal widget satisfies it; it returns true once it has acted.
class ModalScript : public QObject
{
public:
    using Step = std::function<bool(QWidget*)>;
    // Create the script before the call that opens the first dialog. That call blocks in a nested
    // event loop, and the timer does its work from inside that loop.
    explicit ModalScript(QList<Step> steps)
        : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A step that runs an event loop itself lets the timer fire again; without busy_ the
            // same step would be entered twice.
            if (busy_ || steps_.isEmpty())
                return;
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            busy_ = true;
            // A step that returns false stays at the head and is tried again on the next tick, 15
            // ms later. This is how steps wait for the right dialog or for a list to fill. A step
            // that can't succeed leaves its dialog open, and the test hangs there.
            if (steps_.first()(w))
                steps_.removeFirst();
            busy_ = false;
        });
        timer_.start(15);
    }
    // Check this after the blocking call returns: a step left over means that an expected dialog
    // did not appear.
    bool done() const { return steps_.isEmpty(); }

private:
    QList<Step> steps_;
    QTimer timer_;
    bool busy_ = false;
};

// Turns an action on one dialog type into a step. An active modal widget of another type gives
// false, so the script waits instead of acting on it. T has to be named by the caller, because it
// can't be deduced from a lambda.
template <typename T>
ModalScript::Step on(std::function<bool(T*)> act)
{
    return [act](QWidget* w) {
        T* dialog = qobject_cast<T*>(w);
        return dialog && act(dialog);
    };
}

ModalScript::Step typeIntoInput(const QString& text)
{
    return on<QInputDialog>([text](QInputDialog* d) {
        d->setTextValue(text);
        // Queued, so the dialog closes after this step has returned and been taken off the list,
        // not in the middle of it.
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        return true;
    });
}

// For buttons whose click may open another modal dialog. A direct click would block inside the
// step with busy_ still set, and the step meant for that next dialog could not run.
void clickLater(QPushButton* button)
{
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

// A file that can't be opened gives an empty array rather than a digest.
QByteArray sha256(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration: initTestCase() once, init()
// and cleanup() around each test and around each row of a test with data.
class CustomerTransferTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void moreMenuListsItsEntries();
    void csvExportFollowsTheSearchBox();
    void exportWritesTheChosenType_data();
    void exportWritesTheChosenType();
    void reimportReportsEverySkippedName();
    void fullImportAsksConfirmationAndPassword();
    void columnSettingsSaveAndCancel();
    void importFromBookNeedsItsPassword();
    void importRefusesABookLockedAgain();
    void editorFillsItsFormFromAnotherBook();

private:
    void navigate();
    void runMenu(const QString& text);
    qint64 addCustomer(const QString& name);
    qint64 count(const QString& sql) const;
    QString setting(const QString& key) const;
    void makeProtectedBook();
    CustomersPage* page() const { return window_->findChild<CustomersPage*>(); }

    // Declared before window_, so that it is destroyed after the window built on it.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    // Shared by the tests and deleted with its content at the end of the run. Files stay from one
    // test to the next, so tests use different names in it.
    QTemporaryDir dir_;
    QList<PromptRecord> prompts_;
    // Not reset by init(); a test that reaches the file dialog sets it first.
    QString chosenFile_;
    QString chosenType_; // the file type picked in the save dialog; empty: its first one
    // Empty until makeProtectedBook() has run, then kept for the later tests.
    QString bookPath_;
    // Returned for prompts of kind Question; other kinds are answered with Ok.
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
};

void CustomerTransferTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, S("测试员")));
    QVERIFY(storeAccessPassword(*ctx_.settings, kAccessPassword));
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? answer_ : QMessageBox::Ok;
    });
    // The request is ignored and the members are read at the time of the call, so a test can
    // change the answer between two menu actions.
    setFileDialogHandler([this](const FileDialogRequest&) { return FileDialogAnswer(chosenFile_, chosenType_); });
}

void CustomerTransferTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // Rows that refer to orders and customers go first, so the order also holds where foreign keys
    // are enforced. Removing the home_ settings keeps a column layout saved by one test out of the
    // next.
    for (const char* sql : {"DELETE FROM mold_orders", "DELETE FROM work_orders", "DELETE FROM orders",
                            "DELETE FROM followups", "DELETE FROM customers",
                            "DELETE FROM app_settings WHERE key LIKE 'home_%'"})
        QVERIFY(q.exec(QString::fromLatin1(sql)));
    prompts_.clear();
    answer_ = QMessageBox::Yes;
    chosenType_.clear();
    // Built after the tables are emptied, so the page does not start with rows of the previous
    // test.
    window_ = test::shownMainWindow(ctx_);
    QVERIFY(window_);
    navigate();
}

void CustomerTransferTest::cleanup()
{
    window_.reset();
}

void CustomerTransferTest::navigate()
{
    QVERIFY(test::openCustomersPage(*window_));
}

// Callers check the outcome on the next line, so the action and the dialogs it opens must be
// finished when this returns. A failed check in here leaves this helper, not the calling test.
void CustomerTransferTest::runMenu(const QString& text)
{
    QVERIFY2(test::triggerMoreMenuEntry(*page(), text), qPrintable(text));
}

// Returns the new row's id, or 0 if the insert fails. The contact name is fixed, and the export
// tests look for it right after the company name.
qint64 CustomerTransferTest::addCustomer(const QString& name)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(S("INSERT INTO customers(company_name, contact_name) VALUES(?, '王经理')"));
    q.addBindValue(name);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// Gives the first column of the first row. A failed query or an empty result gives -1, which a
// COUNT can't produce, so a broken statement is not mistaken for zero rows.
qint64 CustomerTransferTest::count(const QString& sql) const
{
    QSqlQuery q(ctx_.db->handle());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// The marker text keeps a missing key apart from one stored with an empty value.
QString CustomerTransferTest::setting(const QString& key) const
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(S("SELECT value FROM app_settings WHERE key=?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : S("<none>");
}

void CustomerTransferTest::moreMenuListsItsEntries()
{
    std::unique_ptr<QMenu> menu(page()->buildMoreMenu());
    QStringList texts;
    // Separators become "-", so one comparison covers the texts, their order and the grouping.
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? S("-") : a->text());
    QCOMPARE(texts, (QStringList{S("导入…"), S("从其他帐套导入…"), S("导出…"), S("-"), S("列设置"), S("自定义工具条")}));
}

void CustomerTransferTest::csvExportFollowsTheSearchBox()
{
    addCustomer(S("远东机械"));
    addCustomer(S("华南制药"));
    // Two customers are stored but the search text matches one, so the export must report and
    // write a single customer.
    page()->findChild<QLineEdit*>()->setText(S("远东"));
    // The upper-case suffix must still select CSV, as no type is chosen here.
    chosenFile_ = dir_.filePath(S("out.CSV"));
    runMenu(S("导出…"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.last().title, S("导出完成"));
    QCOMPARE(prompts_.last().text, S("已导出 1 条客户（CSV）。"));
    QFile f(chosenFile_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The UTF-8 byte order mark has to come first in the file.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Two line breaks: the header and the one matching customer.
    QCOMPARE(bytes.count('\n'), 2);
    QVERIFY(bytes.contains(S("远东机械,王经理").toUtf8()));

    chosenFile_ = dir_.filePath(S("out")); // no extension, no type chosen: the dialog's first, the workbook
    runMenu(S("导出…"));
    QCOMPARE(prompts_.last().text, S("已导出客户与跟进记录到 Excel。"));
    // The suffix is added to the typed name, and nothing may be left under the bare name.
    QVERIFY(QFile::exists(chosenFile_ + S(".xlsx")));
    QVERIFY(!QFile::exists(chosenFile_));

    chosenFile_ = dir_.path(); // a folder cannot be written
    chosenFile_ += S("/sub.csv");
    QVERIFY(QDir(dir_.path()).mkpath(S("sub.csv")));
    runMenu(S("导出…"));
    QCOMPARE(prompts_.last().title, S("导出失败"));
    QCOMPARE(prompts_.last().text, S("无法写入文件。"));
}

void CustomerTransferTest::exportWritesTheChosenType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("csv");
    // Without a suffix, the chosen type decides both the format and the suffix that is added.
    QTest::newRow("CSV chosen, no suffix") << S("客户名单") << S("CSV (*.csv)") << S("客户名单.csv") << true;
    QTest::newRow("Excel chosen, no suffix") << S("客户名单") << S("Excel (*.xlsx)") << S("客户名单.xlsx") << false;
    // The part after the dot counts as a suffix, so nothing is appended, but it names no known
    // format and the chosen type still decides the content.
    QTest::newRow("CSV chosen, a dotted name") << S("客户.2024") << S("CSV (*.csv)") << S("客户.2024") << true;
    // A typed suffix that is known wins over the chosen type: the name stays and a workbook is
    // written.
    QTest::newRow("CSV chosen, the workbook typed") << S("客户名单.xlsx") << S("CSV (*.csv)") << S("客户名单.xlsx") << false;
}

void CustomerTransferTest::exportWritesTheChosenType()
{
    QFETCH(QString, typed);
    QFETCH(QString, type);
    QFETCH(QString, written);
    QFETCH(bool, csv);
    addCustomer(S("远东机械"));
    // A new folder for each row, so that the listing below shows exactly what this export wrote.
    QTemporaryDir out;
    chosenFile_ = out.filePath(typed);
    chosenType_ = type;
    runMenu(S("导出…"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.last().title, S("导出完成"));
    // Catches a wrong name as well as a stray second file.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    const QString path = out.filePath(written);
    if (csv) {
        QCOMPARE(prompts_.last().text, S("已导出 1 条客户（CSV）。"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains(S("远东机械,王经理").toUtf8()));
        return;
    }
    QCOMPARE(prompts_.last().text, S("已导出客户与跟进记录到 Excel。"));
    // The workbook is read back with openpyxl, independently of the application's own code. The
    // script prints the sheet names, then row 2 of the customer sheet, the first row under the
    // header. It needs python3 at this path with openpyxl installed.
    QProcess python;
    python.start(S("/usr/bin/python3"),
                 {S("-c"), S("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\nprint('|'.join(wb.sheetnames))\n"
                             "print('|'.join(str(c.value) for c in wb['客户'][2]))"),
                  path});
    QVERIFY(python.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Checked before the lines are indexed; if the script fails, its error output becomes the test
    // message.
    QVERIFY2(python.exitCode() == 0 && lines.size() >= 2, qPrintable(QString::fromUtf8(python.readAllStandardError())));
    QCOMPARE(lines.at(0), S("客户|跟进记录"));
    // The bars on both sides make the match cover whole cells, not parts of longer ones.
    QVERIFY2(lines.at(1).contains(S("|远东机械|王经理|")), qPrintable(lines.at(1)));
}

void CustomerTransferTest::reimportReportsEverySkippedName()
{
    for (const char* name : {"甲", "乙", "丙"})
        addCustomer(S(name));
    const QString file = dir_.filePath(S("round.csv"));
    // Written by a direct call, so that prompts_ holds nothing from the export when the import
    // starts.
    QVERIFY(exportCustomersCsv(ctx_, CustomerQuery(), file, nullptr, nullptr));
    chosenFile_ = file;
    // The options are accepted untouched, so this covers the dialog's default mode. The three
    // names in the file are already stored, hence 0 added, 0 overwritten and 3 skipped.
    ModalScript script({on<CustomerImportOptionsDialog>([](CustomerImportOptionsDialog* d) {
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        return true;
    })});
    runMenu(S("导入…"));
    QVERIFY(script.done());
    QCOMPARE(prompts_.last().title, S("导入完成"));
    QCOMPARE(prompts_.last().text, S("新增 0，覆盖 0，跳过同名 3，空公司跳过 0"));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 3);
}

void CustomerTransferTest::fullImportAsksConfirmationAndPassword()
{
    for (const char* name : {"老一", "老二", "老三", "老四"})
        addCustomer(S(name));
    chosenFile_ = dir_.filePath(S("three.csv"));
    QFile f(chosenFile_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Three rows but two companies: the repeated name makes the full import meet a row it has just
    // added itself.
    f.write(S("公司名称,联系人\n远东,张\n远东,李\n华南,王\n").toUtf8());
    f.close();

    auto chooseFull = on<CustomerImportOptionsDialog>([](CustomerImportOptionsDialog* d) {
        d->fullButton()->setChecked(true);
        // Choosing the full mode has to disable the overwrite option. While that option is enabled
        // the step is retried, so if it stays enabled the script does not get past this dialog.
        if (d->overwriteButton()->isEnabled())
            return false;
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        return true;
    });
    auto password = [](const QString& text) {
        return on<QDialog>([text](QDialog* d) {
            // QDialog also matches the options dialog and message boxes, so the title is what
            // picks out the password dialog.
            if (d->windowTitle() != S("访问验证"))
                return false;
            d->findChild<QLineEdit*>()->setText(text);
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
            return true;
        });
    };
    // The box shown after a wrong password is a real QMessageBox that bypasses the prompt handler,
    // so it has to be closed here and does not appear in prompts_.
    auto closeBox = on<QMessageBox>([](QMessageBox* box) {
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        return true;
    });

    // Not confirmed: nothing asked further, nothing changed.
    answer_ = QMessageBox::No;
    {
        ModalScript script({chooseFull});
        runMenu(S("导入…"));
        QVERIFY(script.done());
    }
    // The confirmation being the last prompt shows that no report followed the refusal. Its
    // default button must be No, because the action deletes customers.
    QCOMPARE(prompts_.last().title, S("确认全新导入"));
    QCOMPARE(prompts_.last().defaultButton, QMessageBox::No);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 4);

    // Confirmed, wrong access password: nothing changed.
    answer_ = QMessageBox::Yes;
    // Cleared so that the size check counts the prompts of this attempt alone.
    prompts_.clear();
    {
        ModalScript script({chooseFull, password(S("0000")), closeBox});
        runMenu(S("导入…"));
        QVERIFY(script.done());
    }
    QCOMPARE(prompts_.size(), 1); // the confirmation only, no report
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 4);

    {
        ModalScript script({chooseFull, password(kAccessPassword)});
        runMenu(S("导入…"));
        QVERIFY(script.done());
    }
    QCOMPARE(prompts_.last().title, S("导入完成"));
    // The 4 old customers are removed first. Then 远东 is added with 张, its second row overwrites
    // the contact with 李, and 华南 is added: 2 added, 1 overwritten, 2 customers in the end.
    QCOMPARE(prompts_.last().text, S("新增 2，覆盖 1，跳过同名 0，空公司跳过 0；已清空原有 4 户"));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 2);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name='远东' AND contact_name='李'")), 1);
    QVERIFY(page()->pagerText().startsWith(S("共 2 位")));
}

void CustomerTransferTest::columnSettingsSaveAndCancel()
{
    // Read before the dialog opens, so Cancel is compared with what was stored until then, even if
    // that is the marker for a missing key.
    const QString layoutBefore = setting(S("home_base_columns_layout_v1"));
    const QString hiddenBefore = setting(S("home_base_columns_hidden_v1"));
    auto edit = [](ColumnSettingsDialog* d) {
        auto* list = d->findChild<QListWidget*>();
        // Rows are found by the column key kept in UserRole, so the test depends on neither the
        // labels nor the positions.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == S("updated_at"))
                list->item(i)->setCheckState(Qt::Unchecked);
            if (list->item(i)->data(Qt::UserRole).toString() == S("company"))
                list->setCurrentRow(i);
        }
        QPushButton* up = childWithText<QPushButton>(d, S("上移"));
        // Ends only if the selection follows the moved row; otherwise the current row would stay
        // above 0.
        while (list->currentRow() > 0)
            up->click();
        up->click(); // already first: nothing happens
    };
    {
        ModalScript script({on<ColumnSettingsDialog>([edit](ColumnSettingsDialog* d) {
            edit(d);
            clickLater(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
            return true;
        })});
        runMenu(S("列设置"));
        QVERIFY(script.done());
    }
    QCOMPARE(setting(S("home_base_columns_layout_v1")), layoutBefore);
    QCOMPARE(setting(S("home_base_columns_hidden_v1")), hiddenBefore);

    {
        ModalScript script({on<ColumnSettingsDialog>([edit](ColumnSettingsDialog* d) {
            edit(d);
            // Return goes to Save.
            QTest::keyClick(d->findChild<QListWidget*>(), Qt::Key_Return);
            return true;
        })});
        runMenu(S("列设置"));
        QVERIFY(script.done());
    }
    // Only company has moved, to the front. An unchecked column keeps its place in the layout, so
    // updated_at still appears here and is listed as hidden below.
    QCOMPARE(setting(S("home_base_columns_layout_v1")),
             S("[\"company\",\"seq\",\"country\",\"industry\",\"contact\",\"deal_status\",\"fu_progress\","
               "\"first_contact\",\"quality\",\"phone\",\"wechat_yes\",\"address\",\"last_followup_time\","
               "\"fu_content\",\"notes\",\"updated_at\"]"));
    QCOMPARE(setting(S("home_base_columns_hidden_v1")),
             S("[\"first_contact\",\"quality\",\"phone\",\"wechat_yes\",\"address\",\"notes\",\"updated_at\"]"));
    auto* table = page()->findChild<QTableView*>();
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(), S("公司"));
    // 16 columns in the layout less 7 hidden ones leaves 9. The test unchecked just updated_at;
    // the other six were hidden by default.
    QCOMPARE(table->model()->columnCount(), 9);
}

// Creates a second book with its own password and fills it directly through a separate Database.
// This happens once per run, so tests that use the book must not change it.
void CustomerTransferTest::makeProtectedBook()
{
    if (!bookPath_.isEmpty())
        return;
    QString error;
    const std::optional<BookInfo> book = createBook(ctx_.paths.dataDir, S("分公司"), S("abcd"), &error);
    QVERIFY2(book, qPrintable(error));
    bookPath_ = bookDatabasePath(ctx_.paths.dataDir, *book);
    AppPaths paths;
    paths.databasePath = bookPath_;
    Database source(paths);
    QVERIFY2(source.open(&error), qPrintable(error));
    QSqlQuery q(source.handle());
    // Fixed ids let the later rows refer to the earlier ones: order 21 belongs to customer 11 and
    // carries one work order and one mold order. In total there are 2 customers, 3 follow-ups and
    // 1 order, the numbers the import has to report.
    for (const char* sql :
         {"INSERT INTO customers(id, company_name) VALUES(11, '分公司客户甲')",
          "INSERT INTO customers(id, company_name) VALUES(12, '分公司客户乙')",
          "INSERT INTO followups(customer_id, content) VALUES(11, '一'), (11, '二'), (12, '三')",
          "INSERT INTO orders(id, customer_id, subject) VALUES(21, 11, '压片机')",
          "INSERT INTO work_orders(order_id, customer_id, sheet_no) VALUES(21, 11, 'WO-21')",
          "INSERT INTO mold_orders(order_id, customer_id, mold_order_no) VALUES(21, 11, 'MO-21')"})
        QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
}

void CustomerTransferTest::importFromBookNeedsItsPassword()
{
    makeProtectedBook();
    const QByteArray before = sha256(bookPath_);
    // Stays at -1 if the step below is not reached, which keeps that case apart from an empty
    // list.
    int listedAfterWrongPassword = -1;
    QString bookText;
    ModalScript script({
        typeIntoInput(S("wrong")),
        on<ImportFromBookDialog>([&](ImportFromBookDialog* d) {
            listedAfterWrongPassword = static_cast<int>(d->sourceCustomers.size());
            bookText = d->findChild<QComboBox*>()->currentText();
            clickLater(childWithText<QPushButton>(d, S("搜索"))); // asks again
            return true;
        }),
        typeIntoInput(S("abcd")),
        on<ImportFromBookDialog>([](ImportFromBookDialog* d) {
            auto* list = d->findChild<QListWidget*>();
            // Waits until both customers are listed; before the right password is accepted there
            // is nothing to check.
            if (list->count() != 2)
                return false;
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(Qt::Checked);
            clickLater(childWithText<QPushButton>(d, S("导入到当前帐套")));
            return true;
        }),
    });
    runMenu(S("从其他帐套导入…"));
    QVERIFY(script.done());
    QCOMPARE(listedAfterWrongPassword, 0);
    // The lock sign lies outside the 16-bit range of QChar, so it is built from UCS-4.
    QCOMPARE(bookText, S("分公司  ") + QString::fromUcs4(U"\U0001F512", 1));
    QCOMPARE(prompts_.first().title, S("密码错误"));
    QCOMPARE(prompts_.first().text, S("帐套密码不正确。"));
    QCOMPARE(prompts_.last().title, S("导入完成"));
    QCOMPARE(prompts_.last().text, S("已全量导入 2 位客户到当前帐套。\n跟进 3 条，订单 1 笔。"));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers WHERE company_name LIKE '分公司客户%'")), 2);
    // The join counts only follow-ups whose customer exists in this book, so references left on
    // the old ids would lower the result.
    QCOMPARE(count(S("SELECT COUNT(*) FROM followups f JOIN customers c ON c.id=f.customer_id")), 3);
    // Order and customer must agree on both sides of the join, which shows that the work order's
    // two references were moved together. The order must also have received an id of its own
    // instead of keeping 21.
    QCOMPARE(count(S("SELECT COUNT(*) FROM work_orders w JOIN orders o ON o.id=w.order_id AND o.customer_id=w.customer_id "
                     "JOIN customers c ON c.id=o.customer_id WHERE c.company_name='分公司客户甲' AND o.id<>21")),
             1);
    QCOMPARE(count(S("SELECT COUNT(*) FROM mold_orders m JOIN orders o ON o.id=m.order_id AND o.customer_id=m.customer_id "
                     "JOIN customers c ON c.id=o.customer_id WHERE c.company_name='分公司客户甲'")),
             1);
    QVERIFY(page()->pagerText().startsWith(S("共 2 位")));
    // The source book must be the same byte for byte after being unlocked, listed and imported
    // from.
    QCOMPARE(sha256(bookPath_), before);
}

void CustomerTransferTest::importRefusesABookLockedAgain()
{
    makeProtectedBook();
    ModalScript script({typeIntoInput(S("abcd"))});
    // The constructor itself asks for the book password, so the script has to be running already.
    // The dialog is not executed; the test works on its widgets directly.
    ImportFromBookDialog dialog(ctx_, page());
    QVERIFY(script.done());
    auto* list = dialog.findChild<QListWidget*>();
    QCOMPARE(list->count(), 2);
    list->item(0)->setCheckState(Qt::Checked);
    dialog.unlockedBookId.clear(); // as after switching books: the list no longer counts as unlocked
    // A direct click is enough, as no script step is left to answer a dialog: the refusal arrives
    // through the prompt handler.
    childWithText<QPushButton>(&dialog, S("导入到当前帐套"))->click();
    QCOMPARE(prompts_.last().title, S("密码错误"));
    QCOMPARE(prompts_.last().text, S("帐套密码不正确。"));
    QCOMPARE(dialog.importedCount, 0);
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 0);

    // 填入录入表单 takes exactly one and stores nothing.
    list->item(1)->setCheckState(Qt::Checked);
    childWithText<QPushButton>(&dialog, S("填入录入表单"))->click();
    // Item 0 is still checked from above, so this makes two and the form is not filled.
    QCOMPARE(prompts_.last().text, S("填入录入表单请只勾选 1 位客户。"));
    // Leaves item 0, which is 乙, because the list shows the newest customer first.
    list->item(1)->setCheckState(Qt::Unchecked);
    childWithText<QPushButton>(&dialog, S("填入录入表单"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.pickedCustomer);
    QCOMPARE(dialog.pickedCustomer->companyName, S("分公司客户乙"));
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 0);
}

void CustomerTransferTest::editorFillsItsFormFromAnotherBook()
{
    makeProtectedBook();
    CustomerEditor editor(ctx_, std::nullopt, page());
    ModalScript script({typeIntoInput(S("abcd")), on<ImportFromBookDialog>([](ImportFromBookDialog* d) {
                            auto* list = d->findChild<QListWidget*>();
                            if (list->count() != 2)
                                return false;
                            list->item(1)->setCheckState(Qt::Checked); // newest first: 甲 is second
                            clickLater(childWithText<QPushButton>(d, S("填入录入表单")));
                            return true;
                        })});
    // Clicked directly because this is not inside a step: the call blocks while the script answers
    // the password and the book dialog.
    childWithText<QPushButton>(&editor, S("从其他帐套导入…"))->click();
    QVERIFY(script.done());
    bool filled = false;
    // Searches the line edits by content, so the test does not rely on the name or position of the
    // company field.
    for (QLineEdit* edit : editor.findChildren<QLineEdit*>())
        filled = filled || edit->text() == S("分公司客户甲");
    QVERIFY(filled);
    // Filling the form must not count as saving; the customer is not stored by this action.
    QVERIFY(!editor.wasSaved());
    QCOMPARE(count(S("SELECT COUNT(*) FROM customers")), 0);
}

TAVRIN_WIDGET_TEST_MAIN(CustomerTransferTest)
#include "tst_customertransfer.moc"
