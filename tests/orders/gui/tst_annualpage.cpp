#include "app/AppContext.h"
#include "orders/AnnualDatabase.h"
#include "orders/gui/AnnualPage.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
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

QString inYear(const char* monthDay)
{
    return QStringLiteral("%1-%2").arg(thisYear()).arg(QLatin1String(monthDay));
}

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
    void exportWritesThreeSheets();
    void emptyYearExportsNothing();

private:
    QSqlDatabase annual();
    qint64 addManual(const QString& date, const QString& customer, double total);

    AppContext ctx_;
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
    QVERIFY(b.exec(QStringLiteral("DELETE FROM orders")));
    QVERIFY(b.exec(QStringLiteral("DELETE FROM customers")));
    QVERIFY(b.exec(QStringLiteral("DELETE FROM app_settings WHERE key='report_user_name_v1'")));
    prompts_.clear();
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    setExternalOpenHandler([](const QUrl&) { return true; });
}

void AnnualPageTest::cleanup()
{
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
    r.source = QStringLiteral("manual");
    QString error;
    return insertPerformanceRecord(annual(), r, &error);
}

void AnnualPageTest::yearChoices()
{
    AnnualPage page(ctx_);
    auto* combo = page.findChild<QComboBox*>();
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
    QCOMPARE(rowsOf(t), 17 + 3);
    const QStringList first{QStringLiteral("年度合计"), QStringLiteral("一月份合计"), QStringLiteral("二月份合计"),
                            QStringLiteral("三月份合计")};
    for (int i = 0; i < first.size(); ++i)
        QCOMPARE(cellText(t, i, 0), first.at(i));
    QCOMPARE(cellText(t, 4, 1), QStringLiteral("%1").arg(thisYear()) + QStringLiteral("0305"));
    QCOMPARE(cellText(t, 4, 5), QStringLiteral("1200.50"));
    QCOMPARE(cellText(t, 5, 1), QString::number(thisYear()) + QStringLiteral("0320"));
    QCOMPARE(cellText(t, 6, 0), QStringLiteral("1-3月份合计"));
    QCOMPARE(cellText(t, 7, 0), QStringLiteral("四月份合计"));
    QCOMPARE(cellText(t, 8, 1), QString::number(thisYear()) + QStringLiteral("0402"));
    QCOMPARE(cellText(t, 8, 5), QString()); // zero shows empty
    QCOMPARE(cellText(t, 0, 5), QStringLiteral("1300.50"));
    QCOMPARE(cellText(t, 1, 5), QString());
    // Quarter rows carry the stronger tint, month rows the lighter one; both bold.
    QVERIFY(cellData(t, 6, 0, Qt::BackgroundRole).value<QBrush>().color()
            != cellData(t, 3, 0, Qt::BackgroundRole).value<QBrush>().color());
    QCOMPARE(cellData(t, 6, 0, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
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
    r.pay2_date = QStringLiteral("   ");
    QString error;
    QVERIFY(insertPerformanceRecord(annual(), r, &error) > 0);
    AnnualPage page(ctx_);
    QTableView* t = tableOf(page, 1);
    QCOMPARE(rowsOf(t), 1);
    QCOMPARE(cellText(t, 0, 6), QString::number(thisYear()) + QStringLiteral("0602"));
    QCOMPARE(cellText(t, 0, 8), QString());
    QCOMPARE(cellText(t, 0, 10), QString());
    QCOMPARE(cellText(t, 0, 11), QStringLiteral("700"));
}

void AnnualPageTest::syncTwiceKeepsManualRows()
{
    QSqlQuery b(ctx_.db->handle());
    QVERIFY(b.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")));
    const qint64 c = b.lastInsertId().toLongLong();
    b.prepare(QStringLiteral("INSERT INTO orders(customer_id, contract_no, order_time, amount_total) VALUES(?,?,?,?)"));
    b.addBindValue(c);
    b.addBindValue(QStringLiteral("HT-1"));
    b.addBindValue(inYear("05-05") + QStringLiteral(" 10:00:00"));
    b.addBindValue(5000.0);
    QVERIFY(b.exec());
    const qint64 manual = addManual(inYear("05-06"), QStringLiteral("手录客户"), 10);

    AnnualPage page(ctx_);
    childWithText<QPushButton>(&page, QStringLiteral("从订单同步"))->click();
    childWithText<QPushButton>(&page, QStringLiteral("从订单同步"))->click();
    QSqlQuery q(annual());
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
    QSqlQuery b(ctx_.db->handle());
    QVERIFY(b.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")));
    const qint64 c = b.lastInsertId().toLongLong();
    auto addOrder = [&](const QString& contract) {
        b.prepare(QStringLiteral("INSERT INTO orders(customer_id, contract_no, order_time, amount_total) VALUES(?,?,?,?)"));
        b.addBindValue(c);
        b.addBindValue(contract);
        b.addBindValue(inYear("05-05") + QStringLiteral(" 10:00:00"));
        b.addBindValue(5000.0);
        return b.exec();
    };
    QVERIFY(addOrder(QStringLiteral("HT-1")));
    AnnualPage page(ctx_);
    QCOMPARE(rowsOf(tableOf(page, 1)), 1);

    QVERIFY(addOrder(QStringLiteral("HT-2")));
    QPushButton* sync = childWithText<QPushButton>(&page, QStringLiteral("从订单同步"));
    page.reload();
    // The page stays usable and shows that it is busy until the rows are in.
    QVERIFY(!sync->isEnabled());
    QTRY_VERIFY(sync->isEnabled());
    QCOMPARE(rowsOf(tableOf(page, 1)), 2);
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(1) FROM performance_records WHERE source='crm'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    q.finish(); // an open read would hold the sync's writes back

    // A page closed while its sync runs waits for it; nothing reaches the closed page.
    QVERIFY(addOrder(QStringLiteral("HT-3")));
    {
        AnnualPage closing(ctx_);
        QVERIFY(addOrder(QStringLiteral("HT-4")));
        closing.reload();
    }
    QCoreApplication::processEvents();
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(1) FROM performance_records WHERE source='crm'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 4);
}

void AnnualPageTest::windowSyncsTheLedgerAfterItIsBuilt()
{
    QSqlQuery b(ctx_.db->handle());
    QVERIFY(b.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")));
    const qint64 c = b.lastInsertId().toLongLong();
    b.prepare(QStringLiteral("INSERT INTO orders(customer_id, contract_no, order_time, amount_total) VALUES(?,?,?,?)"));
    b.addBindValue(c);
    b.addBindValue(QStringLiteral("HT-1"));
    b.addBindValue(inYear("05-05") + QStringLiteral(" 10:00:00"));
    b.addBindValue(5000.0);
    QVERIFY(b.exec());

    // The window's annual page leaves the sync to its thread: the window is built first, the
    // ledger follows the orders without the page being opened.
    MainWindow window(ctx_);
    auto* page = window.findChild<AnnualPage*>();
    QVERIFY(page);
    QPushButton* sync = childWithText<QPushButton>(page, QStringLiteral("从订单同步"));
    QTRY_VERIFY(sync->isEnabled());
    QCOMPARE(rowsOf(tableOf(*page, 1)), 1);
    QSqlQuery q(annual());
    QVERIFY(q.exec(QStringLiteral("SELECT customer_name FROM performance_records WHERE source='crm'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("远东"));
}

void AnnualPageTest::titleAndTabCarryTheSigner()
{
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("销售部")));
    AnnualPage page(ctx_);
    const QString title = QStringLiteral("%1年全年销售回款表（销售部/编号Y）").arg(thisYear());
    bool found = false;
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
        MainWindow window(ctx_);
        window.navigateTo(QStringLiteral("annual"));
    }
    QVERIFY(!ctx_.settings->getString(QStringLiteral("report_user_name_v1")).has_value()
            || ctx_.settings->getString(QStringLiteral("report_user_name_v1"))->isEmpty());
    QVERIFY(reportUserName(*ctx_.settings) == QStringLiteral("用户名未设置"));
}

void AnnualPageTest::clearedSignerBecomesWork()
{
    AnnualPage page(ctx_);
    auto edits = page.findChildren<QLineEdit*>();
    QLineEdit* signer = nullptr;
    for (QLineEdit* e : edits)
        if (e->placeholderText() == QStringLiteral("署名"))
            signer = e;
    QVERIFY(signer);
    signer->clear();
    emit signer->editingFinished();
    QCOMPARE(signer->text(), QStringLiteral("工作"));
    QCOMPARE(page.findChild<QTabWidget*>()->tabText(2), QStringLiteral("工作到账记录"));
    QCOMPARE(ctx_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString()), QStringLiteral("工作"));
    QCOMPARE(annualSetting(annual(), QStringLiteral("report_signer_v1"), QString()), QStringLiteral("工作"));
}

void AnnualPageTest::manualRecordDialog_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("stored");
    QTest::newRow("blank customer") << QStringLiteral("   ") << QStringLiteral("20260315") << false;
    QTest::newRow("compact date") << QStringLiteral(" 远东 ") << QString::number(thisYear()) + QStringLiteral("0315")
                                  << true;
}

void AnnualPageTest::manualRecordDialog()
{
    QFETCH(QString, customer);
    QFETCH(QString, date);
    QFETCH(bool, stored);
    AnnualPage page(ctx_);
    whenShown([customer, date] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        // Creation order: code, date, customer, product, quantity, ...
        edits.at(1)->setText(date);
        edits.at(2)->setText(customer);
        dialog->findChildren<QDoubleSpinBox*>().first()->setValue(88);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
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
    QVERIFY(q.exec(QStringLiteral("DELETE FROM performance_records")));
    QVERIFY(insertPerformanceRecord(annual(), r, &error) > 0);
    page.fillTables();
    QTableView* t = tableOf(page, 0);
    int row = -1;
    for (int i = 0; i < rowsOf(t); ++i)
        if (cellText(t, i, 2) == QStringLiteral("同步客户"))
            row = i;
    QVERIFY(row >= 0);
    t->selectRow(row);
    page.editSelectedPerformanceRecord();
    QCOMPARE(prompts_.last().text, QStringLiteral("CRM 同步行请到订单页修改；此处仅可改手录。"));
    page.deletePerformanceRecord();
    QCOMPARE(prompts_.last().text, QStringLiteral("仅可删除手录记录。"));
    t->selectRow(0); // a total row
    page.editSelectedPerformanceRecord();
    QCOMPARE(prompts_.last().text, QStringLiteral("请选手录业绩明细行。"));
}

void AnnualPageTest::exportWritesThreeSheets()
{
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("销售部")));
    addManual(inYear("03-05"), QStringLiteral("甲"), 1200.5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("年表.xlsx"));
    QString proposed;
    setFileDialogHandler([&](const FileDialogRequest& r) {
        proposed = r.startPath;
        return path;
    });
    AnnualPage page(ctx_);
    page.exportExcel();
    QCOMPARE(proposed, QStringLiteral("%1年回款业绩表.xlsx").arg(thisYear()));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\n"
                                 "print('|'.join(wb.sheetnames))\nprint(wb['业绩'].max_row)\nprint(wb['业绩']['F6'].value)"),
                  path});
    QVERIFY(python.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 3, qPrintable(QString::fromUtf8(python.readAllStandardError())));
    QCOMPARE(lines.at(0), QStringLiteral("业绩|合同|销售部到账记录"));
    QCOMPARE(lines.at(1), QStringLiteral("19")); // header + 17 totals + 1 record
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
    QVERIFY(!asked);
    QCOMPARE(prompts_.last().text, QStringLiteral("当前年份没有可导出的数据。"));
}

TAVRIN_WIDGET_TEST_MAIN(AnnualPageTest)
#include "tst_annualpage.moc"
