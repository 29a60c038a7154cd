// The top bar of the real window under the application style sheet, from the window's minimum
// width up: every text whole or cut with "…" (whole in its tooltip), the buttons whole, no widget
// over another, nothing outside the bar, and the parts giving way one after the other.
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BarItems.h"
#include "support/TestHttpServer.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using namespace tavrin;

namespace {

const char kWideScreen[] = R"({"screens":[{"name":"wide","x":0,"y":0,"width":1920,"height":1200,)"
                           R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

const QString kLongName = QStringLiteral("华东大区销售部客户经理欧阳明远");
const QString kLongAdvert = QStringLiteral("春季设备展销会：全线机型九折起，预约现场演示送安装调试");

QList<int> widths()
{
    QList<int> out;
    for (int w = 880; w <= 1600; w += 20)
        out << w;
    out << 1179 << 1366; // the last compact width of the sidebar, a laptop screen
    return out;
}

OverflowBar* shortcutBarOf(QWidget* topbar)
{
    // The bar has no meta-object of its own: find it by its "更多" button.
    for (QToolButton* b : topbar->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("更多"))
            return static_cast<OverflowBar*>(b->parentWidget());
    return nullptr;
}

QRect inBar(const QWidget* widget, const QWidget* topbar)
{
    return QRect(widget->mapTo(topbar, QPoint(0, 0)), widget->size());
}

bool isElided(const QLabel* label)
{
    const auto* elided = qobject_cast<const ElidedLabel*>(label);
    return elided && label->text() != elided->fullText();
}

} // namespace

class TopBarGeometryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTextFitsAtEveryWidth_data();
    void everyTextFitsAtEveryWidth();

private:
    AppContext ctx_;
    std::unique_ptr<test::TestHttpServer> server_;
    std::unique_ptr<test::ScopedServiceUrl> serviceUrl_;
};

void TopBarGeometryTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    QList<BarItem> top = defaultToolbarItems(QStringLiteral("top"));
    for (BarItem& item : top)
        item.enabled = true;
    saveToolbarItems(*ctx_.settings, QStringLiteral("top"), top);
    server_ = std::make_unique<test::TestHttpServer>();
    serviceUrl_ = std::make_unique<test::ScopedServiceUrl>(server_->baseUrl());
    setPromptHandler([](const PromptRecord&) { return QMessageBox::No; });
}

void TopBarGeometryTest::everyTextFitsAtEveryWidth_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("crumb");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("advert");
    const QList<std::pair<QString, QString>> pages{{QStringLiteral("annual"), QStringLiteral("全年回款表")},
                                                   {QStringLiteral("daily"), QStringLiteral("编辑日报")}};
    // No name stored and no feed first ("用户名未设置", the built-in slogan): the annual page
    // takes a signer it keeps as the user name.
    for (const auto& [page, crumb] : pages)
        QTest::addRow("%s, no name, built-in slogan", qPrintable(page)) << page << crumb << QString() << QString();
    for (const auto& [page, crumb] : pages)
        QTest::addRow("%s, long name and advert", qPrintable(page)) << page << crumb << kLongName << kLongAdvert;
}

void TopBarGeometryTest::everyTextFitsAtEveryWidth()
{
    QFETCH(QString, page);
    QFETCH(QString, crumb);
    QFETCH(QString, userName);
    QFETCH(QString, advert);

    QVERIFY(storeReportUserName(*ctx_.settings, userName));
    server_->clearRules();
    if (!advert.isEmpty()) {
        const QJsonObject ad{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), advert}};
        const QJsonObject feed{{QStringLiteral("api"), QStringLiteral("app-ads")},
                               {QStringLiteral("ok"), true},
                               {QStringLiteral("ads"), QJsonArray{ad}}};
        server_->setReply(QStringLiteral("/api/app-ads.php?product=tavrin"), test::TestHttpReply::json(feed));
    }
    const QString shownAdvert = advert.isEmpty() ? QStringLiteral("跟进不松，订单不空") : advert;

    auto window = std::make_unique<MainWindow>(ctx_);
    window->stopTimers(); // the first-use setup and the reminders are not what this is about
    window->resize(1400, 860);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->stopTimers();
    QCOMPARE(window->minimumWidth(), 880);
    window->navigateTo(page);
    window->refreshSponsorAd();

    auto* topbar = window->findChild<QWidget*>(QStringLiteral("topbar"));
    QVERIFY(topbar);
    auto* root = topbar->findChild<QLabel*>(QStringLiteral("crumbRoot"));
    auto* sep = topbar->findChild<QLabel*>(QStringLiteral("crumbSep"));
    auto* crumbPage = topbar->findChild<QLabel*>(QStringLiteral("crumbPage"));
    auto* news = topbar->findChild<QLabel*>(QStringLiteral("newsLabel"));
    OverflowBar* shortcuts = shortcutBarOf(topbar);
    QAbstractButton* account = nullptr;
    for (QAbstractButton* b : topbar->findChildren<QAbstractButton*>())
        if (b->text().startsWith(QStringLiteral("账户 · ")))
            account = b;
    QVERIFY(root && sep && crumbPage && news && shortcuts && account);
    QVERIFY(news->isVisible());

    for (const int width : widths()) {
        window->resize(width, 860);
        QTest::qWait(30); // the posted layout steps and the bar's queued fitting
        QCOMPARE(window->width(), width);
        const QString at = QStringLiteral("%1 px: ").arg(width);

        // What the sheet and the page say the labels are, whole or cut with "…".
        const QList<std::pair<QLabel*, QString>> texts{
            {root, QStringLiteral("沐衡AI工作台")}, {sep, QStringLiteral("/")}, {crumbPage, crumb}, {news, shownAdvert}};
        for (const auto& [label, whole] : texts) {
            const QString shown = label->text();
            if (label == news && label->width() == 0)
                continue; // given way: nothing drawn
            if (shown == whole)
                continue;
            QVERIFY2(isElided(label) && shown.endsWith(QStringLiteral("…"))
                         && whole.startsWith(shown.chopped(1)) && label->toolTip().contains(whole),
                     qPrintable(at + label->objectName() + QStringLiteral(" shows \"%1\"").arg(shown)));
        }

        QList<QWidget*> leaves;
        for (QLabel* label : topbar->findChildren<QLabel*>())
            if (label->isVisible() && label->width() > 0)
                leaves << label;
        for (QAbstractButton* button : topbar->findChildren<QAbstractButton*>())
            if (button->isVisible())
                leaves << button;

        for (QWidget* leaf : std::as_const(leaves)) {
            const QString name = at + leaf->metaObject()->className() + QLatin1Char(' ')
                                 + (qobject_cast<QLabel*>(leaf) ? qobject_cast<QLabel*>(leaf)->text()
                                                                : qobject_cast<QAbstractButton*>(leaf)->text());
            QVERIFY2(topbar->rect().contains(inBar(leaf, topbar)), qPrintable(name + QStringLiteral(" outside the bar")));
            if (auto* label = qobject_cast<QLabel*>(leaf)) {
                const int room = label->contentsRect().width() - 2 * label->margin();
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(needed <= room, qPrintable(name + QStringLiteral(": %1 px for %2").arg(room).arg(needed)));
            } else if (leaf->minimumWidth() != leaf->maximumWidth()) { // the round avatar has its own size
                QVERIFY2(leaf->width() >= leaf->sizeHint().width(),
                         qPrintable(name + QStringLiteral(": %1 px for %2").arg(leaf->width()).arg(leaf->sizeHint().width())));
            }
        }
        // The row fills the bar: the account button ends at the bar's right margin.
        QCOMPARE(inBar(account, topbar).right(), topbar->width() - 24 - 1);
        for (qsizetype i = 0; i < leaves.size(); ++i)
            for (qsizetype j = i + 1; j < leaves.size(); ++j)
                QVERIFY2(!inBar(leaves[i], topbar).intersects(inBar(leaves[j], topbar)),
                         qPrintable(at + leaves[i]->objectName() + QStringLiteral(" over ") + leaves[j]->objectName()));

        // Giving way in order: the advert, then the shortcuts fold, then the breadcrumb's root,
        // its page label last.
        const bool folded = shortcuts->moreButton()->isVisible();
        int shownShortcuts = 0;
        for (QAbstractButton* b : shortcuts->findChildren<QPushButton*>())
            shownShortcuts += b->isVisible() ? 1 : 0;
        if (folded)
            QVERIFY2(news->width() == 0, qPrintable(at + QStringLiteral("shortcuts fold beside the advert")));
        if (isElided(root))
            QVERIFY2(shownShortcuts == 0, qPrintable(at + QStringLiteral("the breadcrumb is cut beside shortcuts")));
        if (isElided(crumbPage))
            QVERIFY2(root->width() == root->minimumSizeHint().width(),
                     qPrintable(at + QStringLiteral("the page label is cut before the root")));
        QVERIFY2(shownShortcuts + shortcuts->overflowMenu()->actions().size() == 4,
                 qPrintable(at + QStringLiteral("a shortcut is out of reach")));
    }
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(TopBarGeometryTest, kWideScreen)

#include "tst_topbargeometry.moc"
