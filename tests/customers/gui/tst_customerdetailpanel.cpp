/*
 * Checks the customer panel that lies over the right side of its host widget. Each test starts
 * from empty tables and a new host with its own panel, inserts rows by SQL, calls showCustomer and
 * reads the title, the text of the tabs, the signals or the geometry. Access checks are skipped
 * for the current day, so a reveal goes through at once. The rows must be written before
 * showCustomer, because a later change becomes visible only through refresh or another
 * showCustomer.
 */
#include "app/AppContext.h"
#include "customers/gui/CustomerDetailPanel.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "support/gui/WidgetTestMain.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QUrl>

using namespace tavrin;

namespace {

// A tab page is either the text view itself or a widget that contains one. The index follows the
// tab order: 0 is the overview, 1 the follow-ups, 2 the orders and 3 the attachments.
QString viewText(const CustomerDetailPanel& panel, int tab)
{
    QWidget* page = panel.findChild<QTabWidget*>()->widget(tab);
    auto* view = qobject_cast<QPlainTextEdit*>(page);
    if (!view)
        view = page->findChild<QPlainTextEdit*>();
    return view->toPlainText();
}

QString titleOf(const CustomerDetailPanel& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("cardTitle"))->text();
}

// Needs the exact text and returns null when nothing matches. A button whose text changes, such as
// the one that reveals the contacts, must be looked up by its new text after a click.
QPushButton* buttonOf(const CustomerDetailPanel& panel, const QString& text)
{
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class CustomerDetailPanelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void placement_data();
    void placement();
    void titleOfBlankAndEmptyNames_data();
    void titleOfBlankAndEmptyNames();
    void emptyPhoneIsADashEvenRevealed();
    void ordersAreSummedPerCurrency();
    void withoutOrdersAndFollowups();
    void followupsNewestFirst();
    void actionsCarryTheCustomerAndNothingWithout();
    void folderShortcutOpensTheCustomersFolderAsALocalUrl();
    void goneCustomerHidesThePanel();

private:
    qint64 addCustomer(const QString& company, const QString& phone = QString());
    void exec(const QString& sql, const QVariantList& values = {});

    AppContext ctx_;
    std::unique_ptr<QWidget> host_;
    // Owned by host_ as a Qt child. It is replaced together with the host in init() and must not
    // be deleted on its own.
    CustomerDetailPanel* panel_ = nullptr;
};

void CustomerDetailPanelTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    // The check is skipped today: reveals go through without a dialog.
    QVERIFY(storeAccessPassword(*ctx_.settings, QStringLiteral("1234")));
    QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
}

// Customers are deleted after the rows that refer to them. Assigning a new host destroys the
// previous one along with its panel, so no state is carried from test to test.
void CustomerDetailPanelTest::init()
{
    exec(QStringLiteral("DELETE FROM orders"));
    exec(QStringLiteral("DELETE FROM followups"));
    exec(QStringLiteral("DELETE FROM customers"));
    host_ = std::make_unique<QWidget>();
    host_->resize(1000, 600);
    panel_ = new CustomerDetailPanel(ctx_, host_.get());
    host_->show();
}

void CustomerDetailPanelTest::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // On failure this leaves exec() only; the calling test is marked as failed and goes on.
    QVERIFY(q.exec());
}

qint64 CustomerDetailPanelTest::addCustomer(const QString& company, const QString& phone)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name, phone) VALUES(?, ?)"));
    // A null QString would be bound as SQL NULL, so it is turned into an empty string. The tests
    // can then leave the phone out and still store an empty text.
    q.addBindValue(company.isNull() ? QStringLiteral("") : company);
    q.addBindValue(phone.isNull() ? QStringLiteral("") : phone);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

// The panel keeps 8 pixels from the top, right and bottom, so its height is the host's less 16 and
// its left edge is host width - panel width - 8. At 1000x600 it is 380 wide: x = 1000 - 380 - 8 =
// 612, height = 600 - 16 = 584. The narrow hosts get 300 and the widest gets 420.
void CustomerDetailPanelTest::placement_data()
{
    QTest::addColumn<QSize>("host");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("1000x600") << QSize(1000, 600) << QRect(612, 8, 380, 584);
    QTest::newRow("narrow") << QSize(600, 600) << QRect(292, 8, 300, 584);
    QTest::newRow("700 wide") << QSize(700, 500) << QRect(392, 8, 300, 484);
    QTest::newRow("wide") << QSize(2000, 600) << QRect(1572, 8, 420, 584);
}

void CustomerDetailPanelTest::placement()
{
    QFETCH(QSize, host);
    QFETCH(QRect, geometry);
    // The pure calculation is checked first, then the panel itself. The host is resized before
    // showCustomer, so the panel has to take up its place when it is shown.
    QCOMPARE(CustomerDetailPanel::placementIn(host), geometry);
    host_->resize(host);
    panel_->showCustomer(addCustomer(QStringLiteral("甲")));
    QCOMPARE(panel_->geometry(), geometry);
    QVERIFY(panel_->isVisible());
}

void CustomerDetailPanelTest::titleOfBlankAndEmptyNames_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("title");
    // An empty name and one made of blanks are different cases: the first gets a text saying that
    // no company was entered, the second is reduced to a dash.
    QTest::newRow("empty") << QString("") << QStringLiteral("（未填公司）");
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("—");
}

void CustomerDetailPanelTest::titleOfBlankAndEmptyNames()
{
    QFETCH(QString, company);
    QFETCH(QString, title);
    panel_->showCustomer(addCustomer(company));
    QCOMPARE(titleOf(*panel_), title);
}

// A dash stands for the missing phone in both states. The title serves as the control: it changes
// from the masked to the full name, which proves that the reveal took place.
void CustomerDetailPanelTest::emptyPhoneIsADashEvenRevealed()
{
    const qint64 id = addCustomer(QStringLiteral("远东贸易公司"));
    panel_->showCustomer(id);
    QVERIFY(viewText(*panel_, 0).contains(QStringLiteral("电话\n—\n")));
    QCOMPARE(titleOf(*panel_), QStringLiteral("远东贸***"));
    buttonOf(*panel_, QStringLiteral("验证后查看完整联系方式"))->click();
    QVERIFY(panel_->contactsRevealed());
    QCOMPARE(titleOf(*panel_), QStringLiteral("远东贸易公司"));
    QVERIFY(viewText(*panel_, 0).contains(QStringLiteral("电话\n—\n")));
    // Masking again needs no password.
    buttonOf(*panel_, QStringLiteral("已验证，当前显示完整信息（点击隐藏）"))->click();
    QVERIFY(!panel_->contactsRevealed());
}

// The two USD orders are added up: 100 + 50.5 = 150.50 in total, 60 + 50.5 = 110.50 received, 40 +
// 0 = 40.00 open and 5.00 warranty. The order without a currency is counted as CNY and kept out of
// the USD sums.
void CustomerDetailPanelTest::ordersAreSummedPerCurrency()
{
    const qint64 id = addCustomer(QStringLiteral("外贸客户"));
    const QString insert = QStringLiteral(
        "INSERT INTO orders(customer_id, contract_no, currency, amount_total, amount_received, amount_unreceived, "
        "warranty_amount) VALUES(?, ?, ?, ?, ?, ?, ?)");
    exec(insert, {id, QStringLiteral("U-1"), QStringLiteral("USD"), 100.0, 60.0, 40.0, 5.0});
    exec(insert, {id, QStringLiteral("U-2"), QStringLiteral("USD"), 50.5, 50.5, 0.0, 0.0});
    exec(insert, {id, QStringLiteral(""), QStringLiteral(""), 1000.0, 0.0, 1000.0, 0.0});
    panel_->showCustomer(id);
    const QString overview = viewText(*panel_, 0);
    QVERIFY2(overview.contains(QStringLiteral("\nUSD · 2 笔\n总额 150.50  已收 110.50\n未收 40.00  质保 5.00\n")),
             qPrintable(overview));
    QVERIFY(overview.contains(QStringLiteral("\nCNY · 1 笔\n总额 1000.00  已收 0.00\n未收 1000.00  质保 0.00\n")));
    const QString orders = viewText(*panel_, 2);
    // The order inserted last comes first, and its empty contract number is replaced by a text.
    QVERIFY(orders.startsWith(QStringLiteral("未填合同号\n")));
    QVERIFY(orders.contains(QStringLiteral("CNY  总额 1000.00\n已收 0.00  未收 1000.00")));
    // Separators stand between the entries, so three orders have two.
    QCOMPARE(orders.count(QStringLiteral("────────────────")), 2);
}

void CustomerDetailPanelTest::withoutOrdersAndFollowups()
{
    panel_->showCustomer(addCustomer(QStringLiteral("新客户")));
    QVERIFY(viewText(*panel_, 0).contains(QStringLiteral("订单与回款（分币种）\n暂无订单\n\n备注\n暂无备注")));
    QCOMPARE(viewText(*panel_, 1), QStringLiteral("还没有跟进记录，点击上方「记跟进」开始。"));
    QCOMPARE(viewText(*panel_, 2), QStringLiteral("暂无订单，点击上方「订单 / 收款」新增。"));
    QVERIFY(viewText(*panel_, 3).startsWith(QStringLiteral("暂无跟进附件。")));
}

// The later visit is inserted second and must come out first. An empty next_visit_time is shown as
// 未安排 and not left blank.
void CustomerDetailPanelTest::followupsNewestFirst()
{
    const qint64 id = addCustomer(QStringLiteral("跟进客户"));
    const QString insert = QStringLiteral(
        "INSERT INTO followups(customer_id, content, followup_time, next_visit_time, method) VALUES(?, ?, ?, ?, ?)");
    exec(insert, {id, QStringLiteral("首次电话"), QStringLiteral("2024-01-02 10:00"), QStringLiteral(""), QStringLiteral("电话")});
    exec(insert, {id, QStringLiteral("发报价"), QStringLiteral("2024-02-03 09:00"), QStringLiteral("2024-02-10 09:00"),
                  QStringLiteral("微信")});
    panel_->showCustomer(id);
    QCOMPARE(viewText(*panel_, 1),
             QStringLiteral("2024-02-03 09:00  微信\n发报价\n下次回访：2024-02-10 09:00"
                            "\n\n────────────────\n\n"
                            "2024-01-02 10:00  电话\n首次电话\n下次回访：未安排"));
}

void CustomerDetailPanelTest::actionsCarryTheCustomerAndNothingWithout()
{
    QSignalSpy edits(panel_, &CustomerDetailPanel::editRequested);
    QSignalSpy followups(panel_, &CustomerDetailPanel::followupRequested);
    QSignalSpy closes(panel_, &CustomerDetailPanel::closeRequested);
    // No customer has been shown yet, so the click must not send a signal with a made-up id.
    buttonOf(*panel_, QStringLiteral("编辑资料"))->click();
    QCOMPARE(edits.count(), 0);
    const qint64 id = addCustomer(QStringLiteral("甲"));
    panel_->showCustomer(id);
    buttonOf(*panel_, QStringLiteral("编辑资料"))->click();
    buttonOf(*panel_, QStringLiteral("录跟进"))->click();
    // QList::value gives a default for a missing entry. If no signal came, this compares 0 with
    // the id and fails in the normal way where an index would be out of range.
    QCOMPARE(edits.value(0).value(0).toLongLong(), id);
    QCOMPARE(followups.value(0).value(0).toLongLong(), id);
    buttonOf(*panel_, QStringLiteral("×"))->click();
    QCOMPARE(closes.count(), 1);
    QVERIFY(!panel_->isVisible());
    QVERIFY(!panel_->currentCustomer());
    // Closing also gives up the area, so the hidden panel covers nothing of the host.
    QCOMPARE(panel_->geometry(), QRect(0, 0, 0, 0));
}

void CustomerDetailPanelTest::folderShortcutOpensTheCustomersFolderAsALocalUrl()
{
    QList<QUrl> opened;
    // The handler records the URL and reports success, so no file manager is started. It captures
    // a local by reference and must be removed before this function ends.
    setExternalOpenHandler([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const qint64 id = addCustomer(QStringLiteral("带目录客户"));
    panel_->showCustomer(id);
    buttonOf(*panel_, QStringLiteral("合同目录"))->click();
    // An imported path naming something else than a folder never opens as a link.
    exec(QStringLiteral("UPDATE customers SET files_folder_path=? WHERE id=?"),
         {QStringLiteral("https://example.invalid/x"), id});
    buttonOf(*panel_, QStringLiteral("附件目录"))->click();
    // Removed before the first check in this function, because a failing check returns at once and
    // would leave a handler that points to a dead local.
    setExternalOpenHandler({});

    QCOMPARE(opened.size(), 2);
    for (const QUrl& url : opened) {
        QVERIFY(url.isLocalFile());
        // The test creates no directory, so the panel has to make the folder before it opens it.
        QVERIFY(QFileInfo(url.toLocalFile()).isDir());
        QVERIFY(url.toLocalFile().startsWith(QDir(ctx_.paths.attachmentsDir).absolutePath()));
    }
    QVERIFY(opened.at(0).toLocalFile().endsWith(QStringLiteral("contracts/带目录客户")));
    // The web address stored in files_folder_path was passed over in favour of the customer's own
    // folder under the attachments directory.
    QVERIFY(opened.at(1).toLocalFile().endsWith(QStringLiteral("files/带目录客户")));
}

void CustomerDetailPanelTest::goneCustomerHidesThePanel()
{
    const qint64 id = addCustomer(QStringLiteral("将删除"));
    panel_->showCustomer(id);
    QVERIFY(panel_->isVisible());
    exec(QStringLiteral("DELETE FROM customers WHERE id=?"), {id});
    // Covers both ways to meet a deleted customer: refreshing a panel that still shows it, and
    // asking for its id anew. Neither may leave an empty panel on the screen.
    panel_->refresh();
    QVERIFY(!panel_->isVisible());
    panel_->showCustomer(id);
    QVERIFY(!panel_->isVisible());
}

TAVRIN_WIDGET_TEST_MAIN(CustomerDetailPanelTest)
#include "tst_customerdetailpanel.moc"
