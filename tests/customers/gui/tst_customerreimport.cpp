/*
 * Takes customers through an export and an overwriting import in the real window, and compares the
 * customers table before and after over a second database connection. The handlers set once at the
 * start stand in for message boxes and file dialogs: they record each prompt and return whatever
 * path the test has put in the shared member. The tables are emptied and a window is built before
 * each data row, and the window is destroyed after it. A data row either lets the page export its
 * own file or writes given bytes, then imports that same path and checks the report, the rows and
 * the time stamps.
 */
#include "app/AppContext.h"
#include "customers/gui/CustomerImportOptionsDialog.h"
#include "customers/gui/CustomersPage.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/Database.h"
#include "support/OtherConnection.h"
#include "support/TestText.h"
#include "support/gui/CustomersWindow.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

// The customers page's export and import as a user runs them: 更多 → 导出…, then 更多 → 导入…
// with 覆盖同名 chosen in the options dialog, on a book of awkward customers.
class CustomerReimportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void overwriteImportThroughThePage_data();
    void overwriteImportThroughThePage();

private:
    void navigate();
    void runMenu(const QString& text);
    bool addCustomer(const QVariantMap& columns);
    CustomersPage* page() const { return window_->findChild<CustomersPage*>(); }

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    QTemporaryDir dir_;
    QList<PromptRecord> prompts_;
    // The answer to both file dialogs, so what the export writes is what the import reads. It must
    // be set before the menu entry is run.
    QString chosenFile_;
};

void CustomerReimportTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return QMessageBox::Ok;
    });
    setFileDialogHandler([this](const FileDialogRequest&) { return chosenFile_; });
}

void CustomerReimportTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // Follow-ups and orders refer to customers, so they go before them.
    for (const char* sql : {"DELETE FROM followups", "DELETE FROM orders", "DELETE FROM customers"})
        QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
    prompts_.clear();
    window_ = test::shownMainWindow(ctx_);
    QVERIFY(window_);
    navigate();
}

void CustomerReimportTest::cleanup()
{
    window_.reset();
}

void CustomerReimportTest::navigate()
{
    QVERIFY(test::openCustomersPage(*window_));
}

// Does not return while a dialog opened by the entry is still up; whatever has to answer that
// dialog must be set up before the call.
void CustomerReimportTest::runMenu(const QString& text)
{
    QVERIFY2(test::triggerMoreMenuEntry(*page(), text), qPrintable(text));
}

bool CustomerReimportTest::addCustomer(const QVariantMap& columns)
{
    QStringList marks;
    marks.fill(S("?"), columns.size());
    QSqlQuery q(ctx_.db->handle());
    // QVariantMap is sorted by key, and keys() and the loop below go through it in the same order,
    // so each value meets its own column: phone and company_name give "company_name,phone" with
    // "?,?". Columns not named keep the table's defaults.
    q.prepare(S("INSERT INTO customers(%1) VALUES(%2)").arg(columns.keys().join(','), marks.join(',')));
    for (const QVariant& v : columns)
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << q.lastError().text();
    // After a failed exec the count is -1, so the caller gets false.
    return q.numRowsAffected() == 1;
}

void CustomerReimportTest::overwriteImportThroughThePage_data()
{
    QTest::addColumn<QString>("exported");  // the page's own export, or '' for the file below
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("changed"); // columns that may differ afterwards

    // Customers that come back just as they are count in none of the four figures, not even as
    // overwritten.
    QTest::newRow("own CSV") << S("own.csv") << QByteArray() << S("新增 0，覆盖 0，跳过同名 0，空公司跳过 0")
                             << QStringList();
    QTest::newRow("own workbook") << S("own.xlsx") << QByteArray() << S("新增 0，覆盖 0，跳过同名 0，空公司跳过 0")
                                  << QStringList();
    // An empty cell does not erase: 远东机械 goes from 0512-9 to 0512-1, 华南制药 keeps 138, so one
    // customer is overwritten. 空白客户 is not in the file at all.
    QTest::newRow("company and phone only")
        << QString() << QByteArray("\xEF\xBB\xBF公司,电话\n远东机械,0512-1\n华南制药,\n")
        << S("新增 0，覆盖 1，跳过同名 0，空公司跳过 0") << QStringList{S("phone"), S("updated_at")};
}

void CustomerReimportTest::overwriteImportThroughThePage()
{
    QFETCH(QString, exported);
    QFETCH(QByteArray, written);
    QFETCH(QString, report);
    QFETCH(QStringList, changed);
    const QString stamp = S("2023-06-01 09:30:00");
    // The comma, quotes and line break in the invoice text test the file's quoting; pin, colour,
    // folder and custom fields must outlast an overwrite.
    QVERIFY(addCustomer({{S("company_name"), S("远东机械")}, {S("email"), S("a@yd.example")},
                         {S("source"), S("老客户介绍")}, {S("customer_quality"), S("A")}, {S("status"), S("converted")},
                         {S("contract_no"), S("HT-1")}, {S("deal_subject"), S("注塑机")},
                         {S("invoice_info_text"), S("税号 1,\"2\"\n开户行")}, {S("first_contact_date"), S("2024-03-05 10:20:30")},
                         {S("contract_folder_path"), S("/srv/contracts/远东机械")}, {S("pin_group"), 1},
                         {S("row_color"), S("#FFE8A3")}, {S("custom_fields_json"), S("{\"cf_1\":\"x\"}")},
                         {S("phone"), S("0512-9")}, {S("updated_at"), stamp}}));
    QVERIFY(addCustomer({{S("company_name"), S("华南制药")}, {S("status"), S("blacklisted")},
                         {S("blacklist_reason"), S("压价")}, {S("phone"), S("138")}, {S("wechat_added"), 0},
                         {S("updated_at"), stamp}}));
    QVERIFY(addCustomer({{S("company_name"), S("空白客户")}, {S("updated_at"), stamp}}));
    const OtherConnection other(ctx_.db->handle().databaseName());
    // Taken after the inserts and before the import, without the columns the data row allows to
    // differ.
    const QStringList before = other.rows(S("customers"), changed);

    if (!exported.isEmpty()) {
        chosenFile_ = dir_.filePath(exported);
        runMenu(S("导出…"));
        QCOMPARE(prompts_.last().title, S("导出完成"));
    } else {
        chosenFile_ = dir_.filePath(S("written.csv"));
        // The file is closed when this block ends, which flushes the bytes before the import opens
        // it.
        QFile f(chosenFile_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(written);
    }

    bool answered = false;
    // Set up ahead of the import, because the options dialog holds runMenu until it is answered.
    // Returning false means to look again later.
    whenShown([&answered] {
        auto* dialog = qobject_cast<CustomerImportOptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        auto* overwrite = childWithText<QRadioButton>(dialog, S("覆盖同名（保留置顶/行色等）"));
        QTest::mouseClick(overwrite, Qt::LeftButton);
        // Queued, so OK is pressed only after this function has returned: the radio button is
        // still there to be read below.
        QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), "click",
                                  Qt::QueuedConnection);
        answered = overwrite->isChecked();
        return true;
    });
    // Drops the export's prompt, so that the count below is the import's alone.
    prompts_.clear();
    runMenu(S("导入…"));
    QVERIFY(answered);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.last().title, S("导入完成"));
    QCOMPARE(prompts_.last().text, report);
    // For the page's own files no column is left out, so even updated_at must be untouched.
    QCOMPARE(other.rows(S("customers"), changed), before);
    if (!changed.isEmpty()) {
        QCOMPARE(other.scalar(S("SELECT phone FROM customers WHERE company_name='远东机械'")).toString(), S("0512-1"));
        QCOMPARE(other.scalar(S("SELECT phone FROM customers WHERE company_name='华南制药'")).toString(), S("138"));
        // Only 远东机械 got a new stamp; the row with the empty phone was not written.
        QCOMPARE(other.scalar(S("SELECT COUNT(*) FROM customers WHERE updated_at<>?"), {stamp}).toInt(), 1);
    }
}

TAVRIN_WIDGET_TEST_MAIN(CustomerReimportTest)
#include "tst_customerreimport.moc"
