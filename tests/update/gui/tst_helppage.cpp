/*
 * Tests the help page inside a real main window: the guide text, its links and the button that
 * asks for an upgrade. The context is opened once for the whole run, while each test gets a new
 * window already moved to the help page. Prompts and opened addresses are caught by handlers and
 * land in two lists, which the tests read afterwards instead of a dialog or a browser appearing.
 */
#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/TestHttpServer.h"
#include "support/gui/WidgetTestMain.h"
#include "update/HelpText.h"
#include "update/gui/HelpPage.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

class HelpPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placeholdersFilledOnce_data();
    void placeholdersFilledOnce();
    void pageShowsTheGuide();
    void linkOpensInTheBrowser();
    void checkUpgradeAsksTheService();

private:
    // Looked up anew on each call, so the pointer is good between init() and cleanup(), while
    // window_ is alive.
    HelpPage* page() const { return window_->findChild<HelpPage*>(); }

    // Declared before window_, so that on destruction a window still alive goes before the context
    // it was built from.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    QList<PromptRecord> prompts_;
    QList<QUrl> opened_;
};

void HelpPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

// Qt Test calls this before each test and each data row, so records from one case can't leak into
// the next.
void HelpPageTest::init()
{
    prompts_.clear();
    opened_.clear();
    // Answers OK at once, so a prompt is recorded and no test waits for a click.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return QMessageBox::Ok;
    });
    setExternalOpenHandler([this](const QUrl& url) {
        opened_ << url;
        return true;
    });
    // Built after both handlers are in place, so that anything raised while the window is
    // constructed is recorded as well.
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->navigateTo(QStringLiteral("help"));
    QVERIFY(page());
}

void HelpPageTest::cleanup()
{
    // The window goes first, while the handlers are still set. They capture this object and are
    // cleared after it.
    window_.reset();
    setPromptHandler({});
    setExternalOpenHandler({});
}

// The rows put placeholder-like text and markup into the values. A value must come out as typed,
// even when it holds %1 or %3 itself.
void HelpPageTest::placeholdersFilledOnce_data()
{
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("developer");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("supportText");
    QTest::newRow("plain") << "https://www.example.com" << "林泉居" << "123456"
                           << "官网：https://www.example.com\n开发者：林泉居 · QQ群：123456";
    // If the values were filled in one after another, the %2 in "a%2b" would take the developer
    // and the %3 the group 42. The expected text keeps both as they are.
    QTest::newRow("percent in the website") << "https://example.com/a%2b%3" << "林泉居" << "42"
                                            << "官网：https://example.com/a%2b%3\n开发者：林泉居 · QQ群：42";
    QTest::newRow("percent in the developer") << "https://x.example" << "100%1工作室" << "%3%2"
                                              << "官网：https://x.example\n开发者：100%1工作室 · QQ群：%3%2";
    // The tags must be shown as characters, not turned into bold text, and the & in the address
    // must survive.
    QTest::newRow("markup in a value") << "https://x.example/?a=1&b=2" << "<b>林</b>" << "—"
                                       << "官网：https://x.example/?a=1&b=2\n开发者：<b>林</b> · QQ群：—";
}

void HelpPageTest::placeholdersFilledOnce()
{
    QFETCH(QString, website);
    QFETCH(QString, developer);
    QFETCH(QString, group);
    QFETCH(QString, supportText);
    QTextDocument doc;
    // Goes through a text document, so the comparison is with what a reader sees and not with the
    // HTML source.
    doc.setHtml(helpGuideHtml(website, developer, group));
    const QString text = doc.toPlainText();
    for (const QString& line : supportText.split(QLatin1Char('\n')))
        QVERIFY2(text.contains(line), qPrintable(line));
    // The link target is checked in the HTML, where & is written as &amp;, hence the escaping of
    // the expected value.
    QVERIFY(doc.toHtml().contains(QStringLiteral("href=\"%1\"").arg(website.toHtmlEscaped())));
}

void HelpPageTest::pageShowsTheGuide()
{
    // isVisibleTo() asks whether the page would show along with its window, so the window itself
    // need not be on screen.
    QVERIFY(page()->isVisibleTo(window_.get()));
    QCOMPARE(page()->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("使用说明"));
    QVERIFY(page()->findChild<QLabel*>(QStringLiteral("pageSub"))->text().startsWith(QStringLiteral("沐衡AI · 销售客户档案跟进系统 · ")));
    QVERIFY(page()->findChild<QLabel*>(QStringLiteral("pageSub"))->text().endsWith(appVersion()));
    auto* browser = page()->findChild<QTextBrowser*>();
    QVERIFY(browser);
    const QString text = browser->toPlainText();
    for (const QString& part : {QStringLiteral("快速上手"), QStringLiteral("「用户中心」可设置署名、访问密码。"),
                                QStringLiteral("数据位置"), QStringLiteral("runtime_location.json"), QStringLiteral("支持"),
                                QStringLiteral("官网：") + appWebsite(), QStringLiteral("开发者：林泉居 · QQ群：") + appSupportGroup()})
        QVERIFY2(text.contains(part), qPrintable(part));
    // The Linux build names the places it really uses.
    QVERIFY(!text.contains(QStringLiteral("LOCALAPPDATA")));
    QVERIFY(text.contains(QStringLiteral("CORVELLO_DATA_DIR")));
    QVERIFY(!text.contains(QStringLiteral("%1")) && !text.contains(QStringLiteral("%3")));
}

void HelpPageTest::linkOpensInTheBrowser()
{
    auto* browser = page()->findChild<QTextBrowser*>();
    // With both off, the browser widget neither follows nor opens a link itself. It just emits
    // anchorClicked, and the page decides.
    QVERIFY(!browser->openExternalLinks());
    QVERIFY(!browser->openLinks());
    // Emitting the signal takes the place of a mouse click, which would need the link's position
    // in the text.
    emit browser->anchorClicked(QUrl(QStringLiteral("https://www.example.com/help")));
    QCOMPARE(opened_, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/help"))});
    // Only web links leave the program.
    emit browser->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    QCOMPARE(opened_.size(), 1);
}

void HelpPageTest::checkUpgradeAsksTheService()
{
    TestHttpServer server;
    ScopedServiceUrl address(server.baseUrl());
    const QJsonObject announcement{{"latest_version", "1.0.0"}, {"download_url", server.url("/p.zip")}};
    // Both addresses give the same announcement, so the result doesn't depend on which one the
    // check asks.
    server.setReply(QStringLiteral("/?action=query_update"), TestHttpReply::json(announcement));
    server.setReply(QStringLiteral("/update"), TestHttpReply::json(announcement));
    QPushButton* check = nullptr;
    for (QPushButton* b : page()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("检查升级…"))
            check = b;
    QVERIFY(check);
    QCOMPARE(check->objectName(), QStringLiteral("secondary"));
    check->click();
    // Shows that the "up to date" answer came after a request. The results are read straight after
    // click(), so the check must finish within it.
    QVERIFY(!server.requests().isEmpty());
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("已是最新"));
    QCOMPARE(prompts_.first().text, QStringLiteral("当前版本 1.0.0，未发现可用更新。"));
}

TAVRIN_WIDGET_TEST_MAIN(HelpPageTest)
#include "tst_helppage.moc"
