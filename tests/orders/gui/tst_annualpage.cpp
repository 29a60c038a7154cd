/*
 * Tests the annual page against two databases: the main one with customers and orders, and a
 * ledger file with performance records and bank receipts. Orders reach the ledger through a sync
 * as crm rows, while rows typed by hand are marked manual, and only those may be edited or deleted
 * on the page. Tests put rows into either database, drive AnnualPage alone or inside a MainWindow,
 * and then read both the tables shown and the ledger file. Dialogs are modal, so a test registers
 * what to do in them before it triggers them. init() empties the tables and installs handlers that
 * record message boxes; cleanup() takes the handlers away again.
 */
#include "OrderGuiTestSupport.h"

#include "app/AppContext.h"
#include "orders/AnnualDatabase.h"
#include "orders/gui/AnnualPage.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/PrivateMounts.h"
#include "support/OtherConnection.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/TypedLines.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;
using tavrin::test::whenShown;

namespace {

int thisYear()
{
    return QDate::currentDate().year();
}

// Builds a date such as 2025-03-05 from 03-05 in the running year. The page opens on the current
// year, so rows dated this way show without a change of the year box.
QString inYear(const char* monthDay)
{
    return QStringLiteral("%1-%2").arg(thisYear()).arg(QLatin1String(monthDay));
}

// The CRM customer the synced orders belong to.
qint64 addCustomer(AppContext& ctx)
{
    QSqlQuery q(ctx.db->handle());
    return q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")) ? q.lastInsertId().toLongLong()
                                                                                      : 0;
}

// A CRM order of 5000 on 05-05 this year.
bool addOrder(AppContext& ctx, qint64 customer, const QString& contract)
{
    return test::insertOrder(ctx, customer,
                             {{QStringLiteral("contract_no"), contract},
                              {QStringLiteral("order_time"), inYear("05-05") + QStringLiteral(" 10:00:00")},
                              {QStringLiteral("amount_total"), 5000.0}})
        > 0;
}

// Tab 0 lists the ledger with its total rows, tab 1 has one row per record without totals, and tab
// 2 holds the bank receipts.
QTableView* tableOf(AnnualPage& page, int tab)
{
    return page.findChild<QTabWidget*>()->widget(tab)->findChild<QTableView*>();
}

QVariant cellData(const QTableView* table, int row, int column, int role = Qt::DisplayRole)
{
    return table->model()->index(row, column).data(role);
}

QString cellText(const QTableView* table, int row, int column)
{
    return cellData(table, row, column).toString();
}

int rowsOf(const QTableView* table)
{
    return table->model()->rowCount();
}

// The field of a dialog's form row, counted from 0 (the payment dates have no label).
template <typename T>
T* formRow(QDialog* dialog, int row)
{
    // Gives null when the dialog has no form or the field is of another kind. Asking for QWidget
    // accepts whatever field the row has.
    auto* form = dialog->findChild<QFormLayout*>();
    return form ? qobject_cast<T*>(form->itemAt(row, QFormLayout::FieldRole)->widget()) : nullptr;
}

// Types over what a field shows, as a user does.
void typeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Key clicks carry Latin-1 only; Chinese arrives as an input method commits it.
        line->selectAll();
        // insert() replaces the selection, so an empty text clears the field.
        line->insert(text);
        return;
    }
    // The old number is selected first, so the keys replace it rather than add digits to it.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    QTest::keyClicks(field, text);
}

// A stamp far in the past: once a save renews updated_at, the value can no longer be equal to this
// one.
QString ledgerStamp()
{
    return QStringLiteral("2020-01-01 00:00:00");
}

// The closing bracket is left out on purpose of the comparison: the message may go on after this
// text, and the tests check only how it starts.
const QString kReadOnlyText = QStringLiteral("数据库文件是只读的，无法保存修改。\n（attempt to write a readonly database");

} // namespace

class AnnualPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void yearChoices();
    void ledgerRowsAndTotals();
    void blankPaymentDateStaysBlank();
    void syncTwiceKeepsManualRows();
    void windowSyncsTheLedgerAfterItIsBuilt();
    void displaySyncsInTheBackground();
    void titleAndTabCarryTheSigner();
    void unnamedBookKeepsItsNameEmpty();
    void clearedSignerBecomesWork();
    void manualRecordDialog_data();
    void manualRecordDialog();
    void crmRowsAreNotEditedHere();
    void missingCustomerKeepsTheDialogOpen_data();
    void missingCustomerKeepsTheDialogOpen();
    void refusedWriteKeepsTheDialogOpen_data();
    void refusedWriteKeepsTheDialogOpen();
    void readOnlyLedgerIsToldInChinese();
    void unchangedManualRowStaysByteIdentical_data();
    void unchangedManualRowStaysByteIdentical();
    void oneChangeTouchesOnlyItsColumn_data();
    void oneChangeTouchesOnlyItsColumn();
    void exportWritesThreeSheets();
    void emptyYearExportsNothing();

private:
    QSqlDatabase annual();
    qint64 addManual(const QString& date, const QString& customer, double total);
    // Awkward manual rows written straight into the ledger file: more decimals than the boxes
    // show, amounts outside their range, blanks around texts, a payment date with a time.
    qint64 addAwkwardRow(const QString& table);
    // Opens the row's dialog from the annual page of the real window and runs `inDialog` on it
    // (which presses OK or leaves it to the caller).
    void editInWindow(const QString& table, qint64 id, const std::function<void(QDialog*)>& inDialog);

    // Opened once in initTestCase() and shared by the tests, so what a test leaves in the settings
    // or tables stays until init() deletes it.
    AppContext ctx_;
    // Filled by the handler that init() installs, in the order the boxes came up; a test may clear
    // it to count only later ones.
    QList<PromptRecord> prompts_;
};

void AnnualPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

QSqlDatabase AnnualPageTest::annual()
{
    const QString name = QStringLiteral("annual_test");
    // The named connection is opened and its schema ensured on the first call; later calls get the
    // same one back. Calling addDatabase() again under this name would replace the connection
    // while queries may still use it.
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(annualDatabasePath(ctx_.paths.dataDir));
        db.open();
        QString error;
        ensureAnnualSchema(db, &error);
    }
    return QSqlDatabase::database(name);
}

void AnnualPageTest::init()
{
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM performance_records")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM bank_receipts")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings")));
    QSqlQuery b(ctx_.db->handle());
    // Orders are deleted before the customers they refer to. Both files have to be emptied,
    // because an order left here would come back into the ledger with the next sync.
    QVERIFY(b.exec(QStringLiteral("DELETE FROM orders")));
    QVERIFY(b.exec(QStringLiteral("DELETE FROM customers")));
    QVERIFY(b.exec(QStringLiteral("DELETE FROM app_settings WHERE key='report_user_name_v1'")));
    prompts_.clear();
    // Questions are answered with Yes and other boxes with Ok, so no message box waits for a user
    // and blocks the run.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    // Reports each address as opened without starting a program.
    setExternalOpenHandler([](const QUrl&) { return true; });
}

void AnnualPageTest::cleanup()
{
    // The handlers capture the test object, and the file dialog handlers also capture locals of
    // their test by reference. They must not be called after the test has ended.
    setPromptHandler({});
    setFileDialogHandler({});
    setExternalOpenHandler({});
}

qint64 AnnualPageTest::addManual(const QString& date, const QString& customer, double total)
{
    PerformanceRecord r;
    r.order_date = date;
    r.customer_name = customer;
    r.amount_total = total;
    // The source decides how the row is treated: a manual one survives a sync and may be edited on
    // the page.
    r.source = QStringLiteral("manual");
    QString error;
    return insertPerformanceRecord(annual(), r, &error);
}

void AnnualPageTest::yearChoices()
{
    AnnualPage page(ctx_);
    auto* combo = page.findChild<QComboBox*>();
    // Next year, this year and the ten years before it make twelve entries, newest first. The page
    // selects this year, the second entry, not the first.
    QCOMPARE(combo->count(), 12);
    QCOMPARE(combo->itemText(0), QString::number(thisYear() + 1));
    QCOMPARE(combo->itemText(11), QString::number(thisYear() - 10));
    QCOMPARE(page.selectedYear(), thisYear());
}

void AnnualPageTest::ledgerRowsAndTotals()
{
    addManual(inYear("03-05"), QStringLiteral("甲"), 1200.5);
    addManual(inYear("03-20"), QStringLiteral("乙"), 100);
    addManual(inYear("04-02"), QStringLiteral("丙"), 0);
    AnnualPage page(ctx_);
    QTableView* t = tableOf(page, 0);
    // The 17 total rows are one for the year, twelve for the months and four for the quarters.
    // They are there whether or not a month has records; the three records come on top.
    QCOMPARE(rowsOf(t), 17 + 3);
    const QStringList first{QStringLiteral("年度合计"), QStringLiteral("一月份合计"), QStringLiteral("二月份合计"),
                            QStringLiteral("三月份合计")};
    for (int i = 0; i < first.size(); ++i)
        QCOMPARE(cellText(t, i, 0), first.at(i));
    // Records follow the total of their month, so the two of March stand in rows 4 and 5. The
    // quarter's total comes after its last month, in row 6, which moves April's total to row 7 and
    // its record to row 8.
    QCOMPARE(cellText(t, 4, 1), QStringLiteral("%1").arg(thisYear()) + QStringLiteral("0305"));
    QCOMPARE(cellText(t, 4, 5), QStringLiteral("1200.50"));
    QCOMPARE(cellText(t, 5, 1), QString::number(thisYear()) + QStringLiteral("0320"));
    QCOMPARE(cellText(t, 6, 0), QStringLiteral("1-3月份合计"));
    QCOMPARE(cellText(t, 7, 0), QStringLiteral("四月份合计"));
    QCOMPARE(cellText(t, 8, 1), QString::number(thisYear()) + QStringLiteral("0402"));
    QCOMPARE(cellText(t, 8, 5), QString()); // zero shows empty
    // 1200.50 + 100 + 0. January has no records, and its sum of zero shows empty like the zero
    // amount above.
    QCOMPARE(cellText(t, 0, 5), QStringLiteral("1300.50"));
    QCOMPARE(cellText(t, 1, 5), QString());
    // Quarter rows carry the stronger tint, month rows the lighter one; both bold.
    QVERIFY(cellData(t, 6, 0, Qt::BackgroundRole).value<QBrush>().color()
            != cellData(t, 3, 0, Qt::BackgroundRole).value<QBrush>().color());
    QCOMPARE(cellData(t, 6, 0, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    // Column 0 carries the record's id under Qt::UserRole and its source one role higher. Total
    // rows have no id, and that is how they are told apart from records.
    QCOMPARE(cellData(t, 4, 0, Qt::UserRole + 1).toString(), QStringLiteral("manual"));
    QVERIFY(!cellData(t, 0, 0, Qt::UserRole).isValid());
}

void AnnualPageTest::blankPaymentDateStaysBlank()
{
    PerformanceRecord r;
    r.order_date = inYear("06-01");
    r.customer_name = QStringLiteral("甲");
    r.amount_total = 1000;
    r.pay1 = 300;
    r.pay1_date = inYear("06-02");
    // A date of blanks only has to show as empty, just like the third payment date, which is never
    // set.
    r.pay2_date = QStringLiteral("   ");
    QString error;
    QVERIFY(insertPerformanceRecord(annual(), r, &error) > 0);
    AnnualPage page(ctx_);
    QTableView* t = tableOf(page, 1);
    QCOMPARE(rowsOf(t), 1);
    QCOMPARE(cellText(t, 0, 6), QString::number(thisYear()) + QStringLiteral("0602"));
    QCOMPARE(cellText(t, 0, 8), QString());
    QCOMPARE(cellText(t, 0, 10), QString());
    // What is still owed is 1000 less the first payment of 300.
    QCOMPARE(cellText(t, 0, 11), QStringLiteral("700"));
}

void AnnualPageTest::syncTwiceKeepsManualRows()
{
    const qint64 c = addCustomer(ctx_);
    QVERIFY(c > 0);
    QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-1")));
    const qint64 manual = addManual(inYear("05-06"), QStringLiteral("手录客户"), 10);

    AnnualPage page(ctx_);
    // The page already syncs while it is built, so these clicks repeat the sync. The order must
    // still end up as one crm row and not as one for each run.
    childWithText<QPushButton>(&page, QStringLiteral("从订单同步"))->click();
    childWithText<QPushButton>(&page, QStringLiteral("从订单同步"))->click();
    QSqlQuery q(annual());
    // Sorting by source puts crm before manual, so the two result rows can be checked in a fixed
    // order.
    QVERIFY(q.exec(QStringLiteral("SELECT source, COUNT(1) FROM performance_records GROUP BY source ORDER BY source")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("crm"));
    QCOMPARE(q.value(1).toInt(), 1);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("manual"));
    QCOMPARE(q.value(1).toInt(), 1);
    QVERIFY(q.exec(QStringLiteral("SELECT customer_name FROM performance_records WHERE id=%1").arg(manual)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("手录客户"));
    QCOMPARE(rowsOf(tableOf(page, 1)), 2);
}

void AnnualPageTest::displaySyncsInTheBackground()
{
    const qint64 c = addCustomer(ctx_);
    QVERIFY(c > 0);
    QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-1")));
    AnnualPage page(ctx_);
    // A page built on its own has synced by the time its constructor returns, so the row is there
    // without waiting. Only reload() further down works in the background.
    QCOMPARE(rowsOf(tableOf(page, 1)), 1);

    QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-2")));
    QPushButton* sync = childWithText<QPushButton>(&page, QStringLiteral("从订单同步"));
    page.reload();
    // The page stays usable and shows that it is busy until the rows are in.
    QVERIFY(!sync->isEnabled());
    // QTRY_VERIFY keeps the event loop running while it waits, which the end of the background
    // sync needs in order to reach the page.
    QTRY_VERIFY(sync->isEnabled());
    QCOMPARE(rowsOf(tableOf(page, 1)), 2);
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(1) FROM performance_records WHERE source='crm'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    q.finish(); // an open read would hold the sync's writes back

    // A page closed while its sync runs waits for it; nothing reaches the closed page.
    QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-3")));
    {
        // Building this page takes in HT-3. HT-4 is added afterwards, so only the sync started by
        // reload() can bring it into the ledger.
        AnnualPage closing(ctx_);
        QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-4")));
        closing.reload();
    }
    // Runs events still queued from the closed page's sync; one that touched the destroyed page
    // would show here.
    QCoreApplication::processEvents();
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(1) FROM performance_records WHERE source='crm'")));
    QVERIFY(q.next());
    // HT-1 to HT-4. The fourth row proves that the sync was finished and not dropped when the page
    // went away.
    QCOMPARE(q.value(0).toInt(), 4);
}

void AnnualPageTest::windowSyncsTheLedgerAfterItIsBuilt()
{
    const qint64 c = addCustomer(ctx_);
    QVERIFY(c > 0);
    QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-1")));

    // The window's annual page leaves the sync to its thread: the window is built first, the
    // ledger follows the orders without the page being opened.
    MainWindow window(ctx_);
    auto* page = window.findChild<AnnualPage*>();
    QVERIFY(page);
    QPushButton* sync = childWithText<QPushButton>(page, QStringLiteral("从订单同步"));
    // The button is disabled while the sync runs, so its being enabled again means that the rows
    // can be checked.
    QTRY_VERIFY(sync->isEnabled());
    QCOMPARE(rowsOf(tableOf(*page, 1)), 1);
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT customer_name FROM performance_records WHERE source='crm'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("远东"));
}

void AnnualPageTest::titleAndTabCarryTheSigner()
{
    // The name is stored before the page is built, which must then show it in the title and in the
    // third tab.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("销售部")));
    AnnualPage page(ctx_);
    const QString title = QStringLiteral("%1年全年销售回款表（销售部/编号Y）").arg(thisYear());
    bool found = false;
    // Several labels may share this object name, so each one's text is compared.
    for (QLabel* l : page.findChildren<QLabel*>(QStringLiteral("pageSub")))
        found = found || l->text() == title;
    QVERIFY2(found, qPrintable(title));
    QCOMPARE(page.findChild<QTabWidget*>()->tabText(2), QStringLiteral("销售部到账记录"));
}

void AnnualPageTest::unnamedBookKeepsItsNameEmpty()
{
    // The whole window builds the annual page and syncs once; the book stays unnamed, so
    // the first-use setup still offers a name.
    {
        // The inner block destroys the window before the setting is read, so the check also covers
        // what the window does while closing.
        MainWindow window(ctx_);
        window.navigateTo(QStringLiteral("annual"));
    }
    // A missing setting and an empty one both count as unnamed.
    QVERIFY(!ctx_.settings->getString(QStringLiteral("report_user_name_v1")).has_value()
            || ctx_.settings->getString(QStringLiteral("report_user_name_v1"))->isEmpty());
    // For an unnamed book reportUserName() gives a placeholder to show. The check above makes sure
    // that this placeholder was not stored as the name.
    QVERIFY(reportUserName(*ctx_.settings) == QStringLiteral("用户名未设置"));
}

void AnnualPageTest::clearedSignerBecomesWork()
{
    AnnualPage page(ctx_);
    auto edits = page.findChildren<QLineEdit*>();
    QLineEdit* signer = nullptr;
    // The page has several line edits, and the placeholder text is what marks the signer's field.
    for (QLineEdit* e : edits)
        if (e->placeholderText() == QStringLiteral("署名"))
            signer = e;
    QVERIFY(signer);
    signer->clear();
    // clear() changes the text but does not emit editingFinished, which a user causes with Enter
    // or by leaving the field. The test emits it to make the page take the value.
    emit signer->editingFinished();
    QCOMPARE(signer->text(), QStringLiteral("工作"));
    QCOMPARE(page.findChild<QTabWidget*>()->tabText(2), QStringLiteral("工作到账记录"));
    QCOMPARE(ctx_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString()), QStringLiteral("工作"));
    // The name is kept twice, in the settings of the main database and in the ledger's own, and
    // the two must agree.
    QCOMPARE(annualSetting(annual(), QStringLiteral("report_signer_v1"), QString()), QStringLiteral("工作"));
}

void AnnualPageTest::manualRecordDialog_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("stored");
    // The customer is made of blanks only and counts as missing. The year in this row does not
    // matter, since nothing gets stored.
    QTest::newRow("blank customer") << QStringLiteral("   ") << QStringLiteral("20260315") << false;
    // Blanks around the name are trimmed, and the date typed as eight digits must be stored with
    // dashes, as in 2025-03-15.
    QTest::newRow("compact date") << QStringLiteral(" 远东 ") << QString::number(thisYear()) + QStringLiteral("0315")
                                  << true;
}

void AnnualPageTest::manualRecordDialog()
{
    QFETCH(QString, customer);
    QFETCH(QString, date);
    QFETCH(bool, stored);
    AnnualPage page(ctx_);
    // Registered before addPerformanceRecord(), which returns only after its dialog has closed.
    whenShown([customer, date] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        const QList<QLineEdit*> edits = test::typedLines(dialog);
        // Creation order: code, date, customer, product, quantity, ...
        edits.at(1)->setText(date);
        edits.at(2)->setText(customer);
        dialog->findChildren<QDoubleSpinBox*>().first()->setValue(88);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // A refused entry keeps the dialog open; the user gives up here.
        if (dialog->isVisible())
            dialog->reject();
        return true;
    });
    page.addPerformanceRecord();
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT order_date, source, customer_name, amount_total FROM performance_records")));
    if (!stored) {
        QVERIFY(!q.next());
        QCOMPARE(prompts_.last().text, QStringLiteral("客户单位不能为空。"));
        return;
    }
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("%1-03-15").arg(thisYear()));
    QCOMPARE(q.value(1).toString(), QStringLiteral("manual"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("远东"));
    QCOMPARE(q.value(3).toDouble(), 88.0);
    // The page's own write shows at once.
    QCOMPARE(rowsOf(tableOf(page, 1)), 1);
    QCOMPARE(cellText(tableOf(page, 1), 0, 1), QStringLiteral("远东"));
}

void AnnualPageTest::crmRowsAreNotEditedHere()
{
    PerformanceRecord r;
    r.order_date = inYear("07-01");
    r.customer_name = QStringLiteral("同步客户");
    r.source = QStringLiteral("crm");
    QString error;
    QVERIFY(insertPerformanceRecord(annual(), r, &error) > 0);
    // A sync would remove a crm row without its order; fill the tables from the file alone.
    AnnualPage page(ctx_);
    QSqlQuery q(annual());
    // The sync during the building of the page may have removed the row. Deleting what is left and
    // inserting again gives exactly one crm row, and fillTables() then shows it without another
    // sync.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM performance_records")));
    QVERIFY(insertPerformanceRecord(annual(), r, &error) > 0);
    page.fillTables();
    QTableView* t = tableOf(page, 0);
    int row = -1;
    // The row is looked up by customer because the total rows before it shift its place.
    for (int i = 0; i < rowsOf(t); ++i)
        if (cellText(t, i, 2) == QStringLiteral("同步客户"))
            row = i;
    QVERIFY(row >= 0);
    t->selectRow(row);
    page.editSelectedPerformanceRecord();
    QCOMPARE(prompts_.last().text, QStringLiteral("CRM 同步行请到订单页修改；此处仅可改手录。"));
    page.deletePerformanceRecord();
    QCOMPARE(prompts_.last().text, QStringLiteral("仅可删除手录记录。"));
    // A total row has no record behind it, so the page asks for a detail row instead of naming the
    // source.
    t->selectRow(0); // a total row
    page.editSelectedPerformanceRecord();
    QCOMPARE(prompts_.last().text, QStringLiteral("请选手录业绩明细行。"));
}

qint64 AnnualPageTest::addAwkwardRow(const QString& table)
{
    const test::OtherConnection ledger(annualDatabasePath(ctx_.paths.dataDir));
    if (table == QLatin1String("performance_records")) {
        // QString("") stores an empty text where a null QString would store NULL, and a changed
        // one of the two would count as a difference. Both stamps are set to the old fixed time,
        // so a later save can be recognised.
        const bool ok = ledger.exec(
            QStringLiteral("INSERT INTO performance_records(record_code,order_date,customer_name,product_name,quantity,"
                           "amount_total,amount_received,amount_re_received,amount_balance,amount_prior_year,"
                           "warranty_amount,commission,note,address,invoice_no,debug_status,pay1,pay1_date,pay2,"
                           "pay2_date,pay3,pay3_date,source,created_at,updated_at) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'manual',?,?)"),
            {QStringLiteral(" HT-1 "), inYear("03-15"), QStringLiteral(" 远东机械 "), QStringLiteral("压片机").repeated(50),
             QStringLiteral("2台"), 123456.785, 2e12, -50.0, 0.004, 12345.675, 33.333, 1e-7,
             QStringLiteral("备注很长").repeated(250), QStringLiteral(" 苏州 "), QString(""), QStringLiteral("已调试"),
             100.005, inYear("03-16") + QStringLiteral(" 10:00:00"), 0.0, QString(""), 7.0, QStringLiteral("  "),
             ledgerStamp(), ledgerStamp()});
        // init() has emptied the table, so the highest id is that of the row just inserted.
        return ok ? ledger.scalar(QStringLiteral("SELECT MAX(id) FROM performance_records")).toLongLong() : 0;
    }
    const bool ok = ledger.exec(
        QStringLiteral("INSERT INTO bank_receipts(receipt_date,account,amount,customer_name,purpose,source,created_at,"
                       "updated_at) VALUES(?,?,?,?,?,'manual',?,?)"),
        {inYear("03-20"), QStringLiteral(" 基本户 "), 123456.785, QStringLiteral(" 远东 "),
         QStringLiteral("货款").repeated(300), ledgerStamp(), ledgerStamp()});
    return ok ? ledger.scalar(QStringLiteral("SELECT MAX(id) FROM bank_receipts")).toLongLong() : 0;
}

void AnnualPageTest::editInWindow(const QString& table, qint64 id, const std::function<void(QDialog*)>& inDialog)
{
    // With a name stored, the book is no longer one that the first-use setup offers to name, so no
    // setup gets in the way of the window.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    MainWindow window(ctx_);
    window.show();
    window.navigateTo(QStringLiteral("annual"));
    auto* page = window.findChild<AnnualPage*>();
    QVERIFY(page && page->isVisible());
    QPushButton* sync = childWithText<QPushButton>(page, QStringLiteral("从订单同步"));
    // Waits for the window's background sync, so the tables are filled before a row is looked for
    // and selected.
    QTRY_VERIFY(sync->isEnabled());
    const bool receipts = table == QLatin1String("bank_receipts");
    const int tab = receipts ? 2 : 0;
    page->findChild<QTabWidget*>()->setCurrentIndex(tab);
    QTableView* view = tableOf(*page, tab);
    // Total rows have no id, which reads as 0 and so cannot match; ids of inserted rows are above
    // 0.
    int row = -1;
    for (int r = 0; r < rowsOf(view); ++r)
        if (cellData(view, r, 0, Qt::UserRole).toLongLong() == id)
            row = r;
    QVERIFY(row >= 0);
    view->selectRow(row);
    bool opened = false;
    const QString title = receipts ? QStringLiteral("编辑手录到账") : QStringLiteral("编辑手录业绩");
    // Capturing locals by reference works here because click() returns only after the modal dialog
    // has closed.
    test::onModal(title, [&](QDialog* dialog) {
        opened = true;
        inDialog(dialog);
    });
    childWithText<QPushButton>(page->findChild<QTabWidget*>()->widget(tab), QStringLiteral("编辑手录"))->click();
    // Without this, an edit button that opened nothing would leave inDialog uncalled, and its
    // checks would be missed without notice.
    QVERIFY(opened);
}

void AnnualPageTest::missingCustomerKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("customerRow");
    QTest::addColumn<QString>("message");
    // The customer's form row differs between the two dialogs: 2 for a performance record, 3 for a
    // receipt.
    QTest::newRow("performance") << QStringLiteral("performance_records") << QStringLiteral("新增手录业绩") << 2
                                 << QStringLiteral("客户单位不能为空。");
    QTest::newRow("receipt") << QStringLiteral("bank_receipts") << QStringLiteral("新增手录到账") << 3
                             << QStringLiteral("单位不能为空。");
}

void AnnualPageTest::missingCustomerKeepsTheDialogOpen()
{
    QFETCH(QString, table);
    QFETCH(QString, title);
    QFETCH(int, customerRow);
    QFETCH(QString, message);
    const bool receipts = table == QLatin1String("bank_receipts");
    AnnualPage page(ctx_);
    // What happens in the dialog is kept in locals and checked after it has closed. A QVERIFY that
    // failed inside the lambda would only return from the lambda, leaving the dialog open and the
    // test waiting in exec().
    QStringList keptTexts;
    bool stayedOpen = false;
    test::onModal(title, [&](QDialog* dialog) {
        // Everything but the customer typed, then OK.
        const QList<QLineEdit*> lines = test::typedLines(dialog);
        // The first two lines keep what the dialog put in them, and the customer stays blank so
        // that OK is refused. The others get a text with their own index, so a value that moved to
        // another field would be noticed.
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i) != formRow<QLineEdit>(dialog, customerRow) && i > 1) // not the dates or the account
                lines.at(i)->setText(QStringLiteral("填写%1").arg(i));
        for (QDoubleSpinBox* box : dialog->findChildren<QDoubleSpinBox*>())
            box->setValue(12.34);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        stayedOpen = dialog->isVisible();
        // Read before the customer is filled in, so these are the texts as the refusal left them.
        for (QLineEdit* line : lines)
            keptTexts << line->text();
        // Told what is missing, the user fills it in and confirms again.
        formRow<QLineEdit>(dialog, customerRow)->setText(QStringLiteral(" 补上的客户 "));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    if (receipts)
        page.addBankReceipt();
    else
        page.addPerformanceRecord();
    QVERIFY(stayedOpen);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("提示"));
    QCOMPARE(prompts_.first().text, message);
    QVERIFY(keptTexts.size() >= 4);
    // Starts at 2 like the loop that typed the texts. The empty ones are passed over, among them
    // the customer, which was still blank at that moment.
    for (int i = 2; i < keptTexts.size(); ++i)
        if (!keptTexts.at(i).isEmpty())
            QCOMPARE(keptTexts.at(i), QStringLiteral("填写%1").arg(i));
    const test::OtherConnection ledger(annualDatabasePath(ctx_.paths.dataDir));
    // OK was pressed twice, but the refused attempt must not have left a row of its own.
    QCOMPARE(ledger.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
    QCOMPARE(ledger.scalar(QStringLiteral("SELECT customer_name FROM %1").arg(table)).toString(),
             QStringLiteral("补上的客户"));
    const QString amountColumn = receipts ? QStringLiteral("amount") : QStringLiteral("commission");
    QCOMPARE(ledger.scalar(QStringLiteral("SELECT %1 FROM %2").arg(amountColumn, table)).toDouble(), 12.34);
    const QString textColumn = receipts ? QStringLiteral("purpose") : QStringLiteral("note");
    // The text typed before the refusal has reached the file with the second OK.
    QVERIFY(ledger.scalar(QStringLiteral("SELECT %1 FROM %2").arg(textColumn, table)).toString().startsWith(QStringLiteral("填写")));
}

void AnnualPageTest::refusedWriteKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("editing");
    QTest::newRow("new record") << QStringLiteral("performance_records") << false;
    QTest::newRow("edited record") << QStringLiteral("performance_records") << true;
    QTest::newRow("new receipt") << QStringLiteral("bank_receipts") << false;
    QTest::newRow("edited receipt") << QStringLiteral("bank_receipts") << true;
}

void AnnualPageTest::refusedWriteKeepsTheDialogOpen()
{
    QFETCH(QString, table);
    QFETCH(bool, editing);
    const bool receipts = table == QLatin1String("bank_receipts");
    const int tab = receipts ? 2 : 0;
    const int customerRow = receipts ? 3 : 2;
    const int amountRow = receipts ? 2 : 5;
    const QString amountColumn = receipts ? QStringLiteral("amount") : QStringLiteral("amount_total");
    qint64 id = 0;
    if (editing) {
        // The record is in the file before the page is built, so the page lists it and its row can
        // be selected by id.
        id = receipts ? addAwkwardRow(table) : addManual(inYear("03-05"), QStringLiteral("甲"), 10);
        QVERIFY(id > 0);
    }
    AnnualPage page(ctx_);
    if (editing) {
        QTableView* view = tableOf(page, tab);
        for (int r = 0; r < rowsOf(view); ++r)
            if (cellData(view, r, 0, Qt::UserRole).toLongLong() == id)
                view->selectRow(r);
    }
    // The ledger refuses every write of the table, as a full or read-only file would.
    const test::OtherConnection ledger(annualDatabasePath(ctx_.paths.dataDir));
    // One trigger for each kind of write, named refuse_INSERT and refuse_UPDATE, since arg() fills
    // both places of %1. RAISE(ABORT) undoes the statement and hands over its text, which the
    // message box must pass on to the user.
    for (const char* event : {"INSERT", "UPDATE"})
        QVERIFY(ledger.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 BEGIN "
                                           "SELECT RAISE(ABORT, '账本拒绝写入'); END")
                                .arg(QLatin1String(event), table)));
    // The rows as they are ahead of the dialog; the same list is expected while the refused dialog
    // is still open.
    const QStringList before = ledger.rows(table);

    bool stayedOpen = false;
    QString keptCustomer;
    double keptAmount = 0;
    QStringList storedWhileOpen;
    bool closedOnRetry = false;
    const QString title = editing ? (receipts ? QStringLiteral("编辑手录到账") : QStringLiteral("编辑手录业绩"))
                                  : (receipts ? QStringLiteral("新增手录到账") : QStringLiteral("新增手录业绩"));
    test::onModal(title, [&](QDialog* dialog) {
        typeInto(formRow<QWidget>(dialog, customerRow), QStringLiteral("新客户"));
        formRow<QDoubleSpinBox>(dialog, amountRow)->setValue(321.5);
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ok->click();
        stayedOpen = dialog->isVisible();
        keptCustomer = formRow<QLineEdit>(dialog, customerRow)->text();
        keptAmount = formRow<QDoubleSpinBox>(dialog, amountRow)->value();
        // Read over the test's own connection, so it shows what is in the file and not what the
        // page believes it has stored.
        storedWhileOpen = ledger.rows(table);
        // The cause gone, the same OK stores what was typed.
        for (const char* event : {"INSERT", "UPDATE"})
            ledger.exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(QLatin1String(event)));
        ok->click();
        closedOnRetry = !dialog->isVisible();
        // A dialog that is still open would keep exec() from returning. Rejecting it lets the test
        // go on and fail at closedOnRetry.
        if (!closedOnRetry)
            dialog->reject();
    });
    if (receipts)
        editing ? page.editSelectedBankReceipt() : page.addBankReceipt();
    else
        editing ? page.editSelectedPerformanceRecord() : page.addPerformanceRecord();

    QVERIFY(stayedOpen);
    QCOMPARE(keptCustomer, QStringLiteral("新客户"));
    QCOMPARE(keptAmount, 321.5);
    QCOMPARE(storedWhileOpen, before);
    // Just one box: the refused write gave it, and the successful retry adds none.
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("失败"));
    QVERIFY2(prompts_.first().text.contains(QStringLiteral("账本拒绝写入")), qPrintable(prompts_.first().text));
    QVERIFY(closedOnRetry);
    // Together with the count of the whole table below, this shows that an edit changed its row in
    // place and that a new record was stored once, not once for each press of OK.
    QCOMPARE(ledger.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_name='新客户'").arg(table)).toInt(), 1);
    QCOMPARE(ledger.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE customer_name='新客户'").arg(amountColumn, table))
                 .toDouble(),
             321.5);
    QCOMPARE(ledger.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
    // The page shows the stored row at once.
    QTableView* view = tableOf(page, receipts ? 2 : 1);
    // Performance records are looked for in tab 1, which has no total rows and keeps the customer
    // in column 1; receipts have it in column 3 of tab 2.
    const int customerColumn = receipts ? 3 : 1;
    bool shown = false;
    for (int r = 0; r < rowsOf(view); ++r)
        shown = shown || cellText(view, r, customerColumn) == QStringLiteral("新客户");
    QVERIFY(shown);
}

void AnnualPageTest::readOnlyLedgerIsToldInChinese()
{
    // A ledger file on a read-only mount needs a mount namespace of its own: this test runs
    // again there.
    TAVRIN_IN_PRIVATE_MOUNTS();

    // An order the sync has to write into the ledger, which the user can only read.
    const qint64 c = addCustomer(ctx_);
    QVERIFY(c > 0);
    QVERIFY(addOrder(ctx_, c, QStringLiteral("HT-1")));
    const QString path = annualDatabasePath(ctx_.paths.dataDir);
    QVERIFY(QFileInfo::exists(path));
    // Binding the file onto itself makes it a mount of its own, so it alone can be made read-only
    // while the folder around it stays writable.
    if (!test::runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), path, path}))
        QSKIP("mounting is not permitted here");
    // Set up right after the first mount, so the file is unmounted even if a later check ends the
    // test.
    const auto unmount = qScopeGuard([&path] { test::runCommand(QStringLiteral("umount"), {path}); });
    // The read-only flag is given in a second step, as a remount of the bind mount.
    QVERIFY(test::runCommand(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path}));
    QFile probe(path);
    // Confirms that the file really refuses writing. Unlike permission bits, a read-only mount
    // also holds for root.
    QVERIFY2(!probe.open(QIODevice::ReadWrite), "the ledger is writable");

    MainWindow window(ctx_);
    window.show();
    window.navigateTo(QStringLiteral("annual"));
    auto* page = window.findChild<AnnualPage*>();
    QVERIFY(page);
    QPushButton* sync = childWithText<QPushButton>(page, QStringLiteral("从订单同步"));
    QTRY_VERIFY(sync->isEnabled());
    // The window's own sync has met the read-only file too. Boxes it may have raised are dropped,
    // so the count below is for the click alone.
    prompts_.clear();
    sync->click();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("同步失败"));
    QVERIFY2(prompts_.first().text.startsWith(kReadOnlyText), qPrintable(prompts_.first().text));

    // A manual row typed into the read-only ledger: told why, and nothing typed is lost.
    prompts_.clear();
    bool stayedOpen = false;
    QString kept;
    test::onModal(QStringLiteral("新增手录业绩"), [&](QDialog* dialog) {
        typeInto(formRow<QWidget>(dialog, 2), QStringLiteral("远东"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        stayedOpen = dialog->isVisible();
        kept = formRow<QLineEdit>(dialog, 2)->text();
        // No retry can succeed on a read-only file, so the dialog is given up to let exec()
        // return.
        dialog->reject();
    });
    childWithText<QPushButton>(page->findChild<QTabWidget*>()->widget(0), QStringLiteral("新增手录"))->click();
    QVERIFY(stayedOpen);
    QCOMPARE(kept, QStringLiteral("远东"));
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("失败"));
    QVERIFY2(prompts_.first().text.startsWith(kReadOnlyText), qPrintable(prompts_.first().text));
}

void AnnualPageTest::unchangedManualRowStaysByteIdentical_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("shown"); // form row: text shown
    // Each item is a form row and the text shown there. The stored 123456.785 is rounded to two
    // decimals, 2e12 is held at the top of the box's range, -50 shows as its lowest value, 0.00,
    // and the payment date loses its time. None of this may be written back.
    QTest::newRow("performance") << QStringLiteral("performance_records")
                                 << QStringList{QStringLiteral("5:123456.79"), QStringLiteral("6:1000000000000.00"),
                                                QStringLiteral("7:0.00"), QStringLiteral("13:") + inYear("03-16")};
    // The blanks around the account are shown as stored, and pressing OK must not trim them.
    QTest::newRow("receipt") << QStringLiteral("bank_receipts")
                             << QStringList{QStringLiteral("1: 基本户 "), QStringLiteral("2:123456.79")};
}

void AnnualPageTest::unchangedManualRowStaysByteIdentical()
{
    QFETCH(QString, table);
    QFETCH(QStringList, shown);
    const qint64 id = addAwkwardRow(table);
    QVERIFY(id > 0);
    const test::OtherConnection ledger(annualDatabasePath(ctx_.paths.dataDir));
    // updated_at is left out because a save renews it even when nothing else changes.
    const QStringList before = ledger.rows(table, {QStringLiteral("updated_at")});
    QStringList seen;
    editInWindow(table, id, [&](QDialog* dialog) {
        for (const QString& item : shown) {
            // Takes the part before the first colon: 5:123456.79 leads to form row 5. The item is
            // then built again from the text found there, so the two lists can be compared as they
            // are.
            const QString row = item.section(QLatin1Char(':'), 0, 0);
            QWidget* field = formRow<QWidget>(dialog, row.toInt());
            // A form row holds either a line edit or a spin box; both are read as the text the
            // user sees.
            const QString text = qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field)->text()
                                                                : qobject_cast<QAbstractSpinBox*>(field)->text();
            seen << row + QLatin1Char(':') + text;
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QCOMPARE(seen, shown);
    QCOMPARE(ledger.rows(table, {QStringLiteral("updated_at")}), before);
    // The renewed stamp proves that OK did write the row, so the equal columns above are not just
    // the result of a save that never happened.
    QVERIFY(ledger.scalar(QStringLiteral("SELECT updated_at FROM %1 WHERE id=?").arg(table), {id}).toString()
            != ledgerStamp());
}

void AnnualPageTest::oneChangeTouchesOnlyItsColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    const QString performance = QStringLiteral("performance_records");
    const QString receipts = QStringLiteral("bank_receipts");
    QTest::newRow("total") << performance << 5 << QStringLiteral("88.5") << QStringLiteral("amount_total")
                           << QVariant(88.5);
    // Typed with blanks around it and expected without them: a field that was changed is trimmed,
    // whereas the untouched texts of the same row keep their blanks.
    QTest::newRow("customer") << performance << 2 << QStringLiteral(" 新客户 ") << QStringLiteral("customer_name")
                              << QVariant(QStringLiteral("新客户"));
    // The stored value carried a time of day. Once a new date is typed, the plain date takes its
    // place.
    QTest::newRow("payment date") << performance << 13 << inYear("03-17") << QStringLiteral("pay1_date")
                                  << QVariant(inYear("03-17"));
    QTest::newRow("note") << performance << 21 << QStringLiteral("新备注") << QStringLiteral("note")
                          << QVariant(QStringLiteral("新备注"));
    QTest::newRow("receipt amount") << receipts << 2 << QStringLiteral("66.5") << QStringLiteral("amount")
                                    << QVariant(66.5);
    // An emptied account is not stored as empty; the dialog puts in 公司户 instead.
    QTest::newRow("account emptied") << receipts << 1 << QString() << QStringLiteral("account")
                                     << QVariant(QStringLiteral("公司户"));
    QTest::newRow("purpose") << receipts << 4 << QStringLiteral("定金") << QStringLiteral("purpose")
                             << QVariant(QStringLiteral("定金"));
}

void AnnualPageTest::oneChangeTouchesOnlyItsColumn()
{
    QFETCH(QString, table);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    const qint64 id = addAwkwardRow(table);
    QVERIFY(id > 0);
    const test::OtherConnection ledger(annualDatabasePath(ctx_.paths.dataDir));
    const QStringList before = ledger.rows(table, {QStringLiteral("updated_at")});
    editInWindow(table, id, [&](QDialog* dialog) {
        typeInto(formRow<QWidget>(dialog, row), typed);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // A dialog that wrote back all it shows would alter other columns as well: amount_received,
    // for one, would fall from 2e12 to the 1e12 its box can hold. So the list of changed columns
    // must be exactly the one typed into.
    QCOMPARE(test::changedColumns(before, ledger.rows(table, {QStringLiteral("updated_at")})), QStringList{column});
    const QVariant stored = ledger.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id=?").arg(column, table), {id});
    // Amounts are compared as numbers, since their text form could differ; the rest is compared as
    // text.
    if (value.typeId() == QMetaType::Double)
        QCOMPARE(stored.toDouble(), value.toDouble());
    else
        QCOMPARE(stored.toString(), value.toString());
}

void AnnualPageTest::exportWritesThreeSheets()
{
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("销售部")));
    addManual(inYear("03-05"), QStringLiteral("甲"), 1200.5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("年表.xlsx"));
    QString proposed;
    // Stands in for the file dialog: it notes the name the page proposes and answers with a path
    // in the temporary folder.
    setFileDialogHandler([&](const FileDialogRequest& r) {
        proposed = r.startPath;
        return path;
    });
    AnnualPage page(ctx_);
    page.exportExcel();
    QCOMPARE(proposed, QStringLiteral("%1年回款业绩表.xlsx").arg(thisYear()));
    QProcess python;
    // openpyxl reads the workbook independently of the code that wrote it. In F6, row 6 comes
    // after the header, the year's total and those of January to March, and F is the sixth column,
    // the total amount.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\n"
                                 "print('|'.join(wb.sheetnames))\nprint(wb['业绩'].max_row)\nprint(wb['业绩']['F6'].value)"),
                  path});
    QVERIFY(python.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    // If Python or openpyxl fails, there are fewer lines than expected, and Python's error output
    // is shown as the reason.
    QVERIFY2(lines.size() >= 3, qPrintable(QString::fromUtf8(python.readAllStandardError())));
    QCOMPARE(lines.at(0), QStringLiteral("业绩|合同|销售部到账记录"));
    QCOMPARE(lines.at(1), QStringLiteral("19")); // header + 17 totals + 1 record
    // Printed with both decimals, so the cell holds the text shown on the page; a number would
    // print as 1200.5.
    QCOMPARE(lines.at(2), QStringLiteral("1200.50"));
}

void AnnualPageTest::emptyYearExportsNothing()
{
    bool asked = false;
    setFileDialogHandler([&](const FileDialogRequest&) {
        asked = true;
        return QString();
    });
    AnnualPage page(ctx_);
    page.exportExcel();
    // The page has to notice that the year is empty before it asks for a file name. The handler
    // would note a request and answer it with an empty path.
    QVERIFY(!asked);
    QCOMPARE(prompts_.last().text, QStringLiteral("当前年份没有可导出的数据。"));
}

TAVRIN_WIDGET_TEST_MAIN(AnnualPageTest)
#include "tst_annualpage.moc"
