/*
 * Tests the main window's top and bottom bars, advert popup and advert line, account and new-item
 * menus, clipboard pasting and wheel handling. init() resets the settings these depend on and
 * builds a fresh window with its timers stopped, so the cases call the steps in a fixed order. For
 * adverts, serveFeed() places a feed on a local HTTP server, refreshSponsorAd() fetches it, and
 * the popup and label are checked directly afterwards. Links that would open outside the program
 * are collected in opened_. Bar cases save an item list to the settings first and then have the
 * window rebuild its buttons.
 */
#include "app/AppContext.h"
#include "platform/ExternalOpener.h"
#include "shell/AccessGuard.h"
#include "shell/gui/CornerAdPopup.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BarItems.h"
#include "support/TestHttpServer.h"
#include "support/gui/NextMenuTexts.h"
#include "support/gui/WidgetTestMain.h"
#include "support/gui/WindowSystemWheel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFocusEvent>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace tavrin;

namespace {

// Matches the form in which the popup's dismissal day is stored.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Encodes a one-colour picture in memory, so a single pixel read back from the popup tells which
// advert is on display.
QByteArray png(QColor color)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An empty media or text leaves its key out of the object altogether, while link is always
// written, even when empty.
QJsonObject ad(const QString& type, const QString& media, const QString& link, const QString& text = QString())
{
    QJsonObject o{{QStringLiteral("type"), type}, {QStringLiteral("link"), link}};
    if (!media.isEmpty())
        o.insert(QStringLiteral("media"), media);
    if (!text.isEmpty())
        o.insert(QStringLiteral("text"), text);
    return o;
}

// Sends a lone release without a press, since the labels act on the release. sendEvent() delivers
// it before returning, so the event can live on the stack and the result can be checked on the
// next line.
void release(QWidget* target)
{
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

// Delivers the event without moving the real focus, so the cases do not depend on the window being
// active.
void focusIn(QWidget* target)
{
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(target, &event);
}

// The cast is a static one because qobject_cast needs a meta-object. It is valid as long as the
// "更多" button is a direct child of the bar. Without such a button the result is null, and callers
// use it unchecked.
OverflowBar* topBarOf(QWidget* window)
{
    // The bar has no meta-object of its own: find it by its "更多" button.
    for (QToolButton* b : window->findChild<QWidget*>(QStringLiteral("topbar"))->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("更多"))
            return static_cast<OverflowBar*>(b->parentWidget());
    return nullptr;
}

// Hidden buttons are included, which the folding case relies on. The "更多" button is a QToolButton
// and so is not matched.
QList<QPushButton*> shortcutButtons(QWidget* bar)
{
    QList<QPushButton*> out;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        out << b;
    return out;
}

} // namespace

// Settings outlive a case while the window does not; some cases replace window_ themselves to act
// out a restart.
class MainWindowTopBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void feedShowsThePopupAndRotates();
    void dismissTodayAndForeverLast();
    void dismissedYesterdayShowsAgain();
    void feedLinksOpenOnlyAsWebLinks_data();
    void feedLinksOpenOnlyAsWebLinks();
    void textAdvertsRotateAndOpenTheirLink();
    void textAdvertsOffHideTheLabel();
    void serverDownShowsTheBuiltInText();
    void seededTopItemMakesOneButton();
    void defaultBottomBarAndAllOff();
    void narrowWindowFoldsIntoMore();
    void accountMenuListsItsEntries_data();
    void accountMenuListsItsEntries();
    void newItemMenuListsItsEntries();
    void clearAvatarShowsThePlaceholder();
    void checkListKeepsOrderAndAppendsTheRest();
    void autopaste_data();
    void autopaste();
    void wheelOverAClosedComboScrollsThePage();

private:
    void serveFeed(const QJsonArray& ads, int rotateSeconds = 3, const QString& title = QStringLiteral("本周推荐"));
    // The advert on display is the label's whole text; what it draws depends on the room it has.
    ElidedLabel* newsLabel() const { return window_->findChild<ElidedLabel*>(QStringLiteral("newsLabel")); }

    AppContext ctx_;
    std::unique_ptr<test::TestHttpServer> server_;
    std::unique_ptr<test::ScopedServiceUrl> serviceUrl_;
    std::unique_ptr<MainWindow> window_;
    // Holds the URLs in the order they were opened.
    QList<QUrl> opened_;
};

void MainWindowTopBarTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    ctx_.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    server_ = std::make_unique<test::TestHttpServer>();
    // The feeds name their pictures by paths such as /img/red.png, which reach the local server
    // through this base address.
    serviceUrl_ = std::make_unique<test::ScopedServiceUrl>(server_->baseUrl());
    // Prompts are answered No for the whole class, so no real box can block a case.
    setPromptHandler([](const PromptRecord&) { return QMessageBox::No; });
}

void MainWindowTopBarTest::init()
{
    // Drops the previous case's feed as well, so the two pictures have to be registered again.
    server_->clearRules();
    server_->setReply(QStringLiteral("/img/red.png"), test::TestHttpReply::raw(png(Qt::red), 200, "image/png"));
    server_->setReply(QStringLiteral("/img/blue.png"), test::TestHttpReply::raw(png(Qt::blue), 200, "image/png"));
    // An empty value counts as not set: the popup and the advert line come up in the feed cases
    // without being switched on.
    for (const char* key : {"pref_sponsor_ad_enabled_v1", "pref_sponsor_ad_dismiss_day_v1",
                            "pref_topbar_text_ad_enabled_v1", "toolbar_items_top_v1", "toolbar_items_bottom_v1",
                            "clipboard_autopaste_enabled_v1", "ui_user_avatar_path_v1"})
        ctx_.settings->setString(QLatin1String(key), QString());
    opened_.clear();
    // Returning true reports the link as opened, though nothing is launched.
    setExternalOpenHandler([this](const QUrl& url) {
        opened_.append(url);
        return true;
    });
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers(); // the tests call the steps themselves
}

// The window goes first, so a link opened while it is being destroyed would still be caught by the
// handler.
void MainWindowTopBarTest::cleanup()
{
    window_.reset();
    setExternalOpenHandler({});
}

// Only changes what the server will answer; the window learns of it at the next
// refreshSponsorAd().
void MainWindowTopBarTest::serveFeed(const QJsonArray& ads, int rotateSeconds, const QString& title)
{
    const QJsonObject feed{{QStringLiteral("api"), QStringLiteral("app-ads")},
                           {QStringLiteral("ok"), true},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("rotateSeconds"), rotateSeconds},
                           {QStringLiteral("ads"), ads}};
    // The query is part of the rule, so the window must ask for exactly this path and product.
    server_->setReply(QStringLiteral("/api/app-ads.php?product=tavrin"), test::TestHttpReply::json(feed));
}

void MainWindowTopBarTest::feedShowsThePopupAndRotates()
{
    // Of these four, the two pictures with a server reply survive: /v.mp4 is of another type, and
    // no reply is registered for /img/missing.png.
    serveFeed({ad(QStringLiteral("image"), QStringLiteral("/img/red.png"), QStringLiteral("https://a.example.com/")),
               ad(QStringLiteral("video"), QStringLiteral("/v.mp4"), QStringLiteral("https://v.example.com/")),
               ad(QStringLiteral("image"), QStringLiteral("/img/missing.png"), QStringLiteral("https://m.example.com/")),
               ad(QStringLiteral("image"), QStringLiteral("/img/blue.png"), QStringLiteral("https://b.example.com/"))});
    // The checks follow without waiting, so the feed and its pictures must be loaded by the time
    // this returns.
    window_->refreshSponsorAd();
    CornerAdPopup* popup = window_->cornerAdPopup();
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->titleLabel()->text(), QStringLiteral("本周推荐"));
    QCOMPARE(popup->itemCount(), 2); // the video and the picture that did not load are left out
    const QRect area = window_->screen()->availableGeometry();
    QCOMPARE(popup->x() + popup->width(), area.right() - 23);
    // QRect::bottom() is one less than the true edge. On an area 1080 high starting at 0 it is
    // 1079, so the popup ends at 1032 and leaves 48 pixels free.
    QCOMPARE(popup->y() + popup->height(), area.bottom() - 47);
    // The feed's 3 seconds become 3000 milliseconds.
    QCOMPARE(popup->rotationTimer()->interval(), 3000);
    QCOMPARE(popup->currentLink(), QStringLiteral("https://a.example.com/"));
    QCOMPARE(popup->mediaLabel()->pixmap().toImage().pixelColor(90, 90), QColor(Qt::red));
    // The popup turns by its own timer, which stopTimers() in init() has not silenced. The index
    // counts the kept adverts, so blue is 1 although it stands fourth in the feed.
    QTRY_COMPARE_WITH_TIMEOUT(popup->currentIndex(), 1, 10000);
    QCOMPARE(popup->mediaLabel()->pixmap().toImage().pixelColor(90, 90), QColor(Qt::blue));
}

void MainWindowTopBarTest::dismissTodayAndForeverLast()
{
    serveFeed({ad(QStringLiteral("image"), QStringLiteral("/img/red.png"), QString())});
    window_->refreshSponsorAd();
    CornerAdPopup* popup = window_->cornerAdPopup();
    QVERIFY(popup->isVisible());
    QPushButton* todayButton = nullptr;
    QPushButton* foreverButton = nullptr;
    // The buttons have no accessor and are found by their text.
    for (QPushButton* b : popup->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("今日关闭"))
            todayButton = b;
        if (b->text() == QStringLiteral("彻底关闭"))
            foreverButton = b;
    }
    todayButton->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(ctx_.settings->getString(QStringLiteral("pref_sponsor_ad_dismiss_day_v1")).value_or(QString()), today());
    // A restart on the same day: no popup.
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers();
    window_->refreshSponsorAd();
    QVERIFY(!window_->cornerAdPopup()->isVisible());

    // Emptying the day lifts the dismissal, which shows that the window reads the setting anew at
    // each refresh.
    ctx_.settings->setString(QStringLiteral("pref_sponsor_ad_dismiss_day_v1"), QString());
    window_->refreshSponsorAd();
    QVERIFY(window_->cornerAdPopup()->isVisible());
    // The earlier pointer belonged to the popup of the window replaced above, so the button has to
    // be looked up again.
    foreverButton = nullptr;
    for (QPushButton* b : window_->cornerAdPopup()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("彻底关闭"))
            foreverButton = b;
    foreverButton->click();
    QVERIFY(!window_->cornerAdPopup()->isVisible());
    // The fallback is true, so false proves that the switch was really written.
    QCOMPARE(ctx_.settings->getBool(QStringLiteral("pref_sponsor_ad_enabled_v1"), true), false);
    // A second restart shows that the switch holds beyond the window in which it was clicked.
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers();
    window_->refreshSponsorAd();
    QVERIFY(!window_->cornerAdPopup()->isVisible());
}

void MainWindowTopBarTest::dismissedYesterdayShowsAgain()
{
    serveFeed({ad(QStringLiteral("image"), QStringLiteral("/img/red.png"), QString())});
    // The setting holds a day and not a flag, so a mark from another day must not hold the popup
    // back.
    ctx_.settings->setString(QStringLiteral("pref_sponsor_ad_dismiss_day_v1"),
                             QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    window_->refreshSponsorAd();
    QVERIFY(window_->cornerAdPopup()->isVisible());
}

void MainWindowTopBarTest::feedLinksOpenOnlyAsWebLinks_data()
{
    QTest::addColumn<QString>("link");
    // An empty value means that nothing may open.
    QTest::addColumn<QString>("opens");
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("custom scheme") << QStringLiteral("tavrin://install?pkg=x") << QString();
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("https") << QStringLiteral("https://shop.example.com/item?id=7")
                           << QStringLiteral("https://shop.example.com/item?id=7");
}

void MainWindowTopBarTest::feedLinksOpenOnlyAsWebLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, opens);
    // The same link goes into a picture and a text advert, so both ways of opening it are covered
    // by each row.
    serveFeed({ad(QStringLiteral("image"), QStringLiteral("/img/red.png"), link),
               ad(QStringLiteral("text"), QString(), link, QStringLiteral("春季特价"))});
    window_->show();
    window_->refreshSponsorAd();
    // The popup is released before the label, which fixes the order of the two entries in opened_.
    release(window_->cornerAdPopup()->mediaLabel());
    release(newsLabel());
    if (opens.isEmpty()) {
        QVERIFY(opened_.isEmpty());
        // The cursor must not promise a click that would do nothing.
        QCOMPARE(newsLabel()->cursor().shape(), Qt::ArrowCursor);
    } else {
        QCOMPARE(opened_.size(), 2);
        QCOMPARE(opened_[0].toString(), opens);
        QCOMPARE(opened_[1].toString(), opens);
        QCOMPARE(newsLabel()->cursor().shape(), Qt::PointingHandCursor);
    }
}

void MainWindowTopBarTest::textAdvertsRotateAndOpenTheirLink()
{
    // The tags test that feed text is shown literally. The second advert has no link, so the click
    // target must change with the text.
    serveFeed({ad(QStringLiteral("text"), QString(), QStringLiteral("https://one.example.com/"), QStringLiteral("<b>一</b>")),
               ad(QStringLiteral("text"), QString(), QString(), QStringLiteral("二"))},
              5);
    // Rotation does nothing while the window is hidden, so it has to be on screen first.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->refreshSponsorAd();
    ElidedLabel* label = newsLabel();
    QVERIFY(label->isVisible());
    QCOMPARE(label->fullText(), QStringLiteral("<b>一</b>"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(window_->textAdTimer()->interval(), 5000);
    // The refresh starts this timer again even though init() stopped the timers.
    QVERIFY(window_->textAdTimer()->isActive());
    // Two adverts make the index go 0, 1 and back to 0, so the third text shown is the first one
    // again.
    window_->rotateTopTextAd();
    QCOMPARE(label->fullText(), QStringLiteral("二"));
    release(label); // no link: nothing opens
    QVERIFY(opened_.isEmpty());
    window_->rotateTopTextAd();
    QCOMPARE(label->fullText(), QStringLiteral("<b>一</b>"));
    release(label);
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_.first().toString(), QStringLiteral("https://one.example.com/"));
    // Hidden in the tray: the ticks change nothing.
    window_->hide();
    window_->rotateTopTextAd();
    // The index was 0 before hiding; a rotation would have made it 1.
    QCOMPARE(window_->textAdIndex(), 0);
}

void MainWindowTopBarTest::textAdvertsOffHideTheLabel()
{
    serveFeed({ad(QStringLiteral("text"), QString(), QString(), QStringLiteral("一"))});
    // Set after the window was built, so the refresh itself has to read it.
    ctx_.settings->setBool(QStringLiteral("pref_topbar_text_ad_enabled_v1"), false);
    window_->show();
    window_->refreshSponsorAd();
    QVERIFY(!newsLabel()->isVisible());
    QVERIFY(!window_->textAdTimer()->isActive());
}

void MainWindowTopBarTest::serverDownShowsTheBuiltInText()
{
    // A server that is created and destroyed at once leaves an address with nobody listening, so
    // the request fails without depending on a fixed port.
    QString deadUrl;
    {
        test::TestHttpServer gone;
        deadUrl = gone.baseUrl();
    }
    // Overrides the class-wide address until the end of this case.
    test::ScopedServiceUrl down(deadUrl);
    window_->show();
    window_->refreshSponsorAd();
    QCOMPARE(newsLabel()->fullText(), QStringLiteral("跟进不松，订单不空"));
    QVERIFY(newsLabel()->isVisible());
    QCOMPARE(newsLabel()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!window_->cornerAdPopup()->isVisible());
    // No feed supplies an interval here, so this is the one used with the built-in text.
    QCOMPARE(window_->textAdTimer()->interval(), 8000);
}

void MainWindowTopBarTest::seededTopItemMakesOneButton()
{
    QList<BarItem> top = defaultToolbarItems(QStringLiteral("top"));
    // Switches one item on and all the others off, whatever the defaults are.
    for (BarItem& item : top)
        item.enabled = item.id == QStringLiteral("stats");
    saveToolbarItems(*ctx_.settings, QStringLiteral("top"), top);
    // Saving alone changes nothing on screen; the bar follows when it is rebuilt.
    window_->rebuildToolbarButtons();
    auto* bar = topBarOf(window_.get());

    // Retried, so that the event loop can finish replacing the old buttons before they are
    // counted.
    QTRY_COMPARE(shortcutButtons(bar).size(), 1);
    QPushButton* button = shortcutButtons(bar).first();
    QCOMPARE(button->text(), QStringLiteral("统计"));
    QCOMPARE(button->objectName(), QStringLiteral("ghost"));
    button->click();
    QCOMPARE(window_->currentPageId(), QStringLiteral("stats"));
}

void MainWindowTopBarTest::defaultBottomBarAndAllOff()
{
    window_->show();
    auto* bottom = window_->findChild<QFrame*>(QStringLiteral("bottomBar"));
    QStringList labels;
    for (QPushButton* b : bottom->findChildren<QPushButton*>())
        labels << b->text();
    // findChildren() returns the buttons in the order they were added, so this also checks their
    // order, and the last one is the settings button clicked below.
    QCOMPARE(labels, QStringList({QStringLiteral("待回访"), QStringLiteral("统计"), QStringLiteral("全年回款"),
                                  QStringLiteral("设置")}));
    QVERIFY(bottom->isVisible());
    QVERIFY(shortcutButtons(topBarOf(window_.get())).isEmpty());
    bottom->findChildren<QPushButton*>().last()->click();
    QCOMPARE(window_->currentPageId(), QStringLiteral("settings"));

    QList<BarItem> items = defaultToolbarItems(QStringLiteral("bottom"));
    // With no item left the whole frame has to disappear, not just its buttons.
    for (BarItem& item : items)
        item.enabled = false;
    saveToolbarItems(*ctx_.settings, QStringLiteral("bottom"), items);
    window_->rebuildToolbarButtons();
    QVERIFY(!bottom->isVisible());
}

void MainWindowTopBarTest::narrowWindowFoldsIntoMore()
{
    QList<BarItem> top = defaultToolbarItems(QStringLiteral("top"));
    for (BarItem& item : top)
        item.enabled = true;
    saveToolbarItems(*ctx_.settings, QStringLiteral("top"), top);
    window_->rebuildToolbarButtons();
    // Starts wide so that shrinking to the minimum width is what makes the bar fold.
    window_->resize(1400, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    auto* bar = topBarOf(window_.get());
    window_->resize(window_->minimumWidth(), 800);
    // The resize reaches the layout through the event loop, hence the retry.
    QTRY_VERIFY(bar->moreButton()->isVisible());
    QVERIFY(!bar->overflowMenu()->actions().isEmpty());
    // Every hidden button needs its own entry in the menu: with two hidden there must be two
    // actions, or a shortcut would be out of reach.
    int hidden = 0;
    for (QPushButton* b : shortcutButtons(bar))
        hidden += b->isVisible() ? 0 : 1;
    QCOMPARE(int(bar->overflowMenu()->actions().size()), hidden);
}

void MainWindowTopBarTest::accountMenuListsItsEntries_data()
{
    QTest::addColumn<QString>("bookName");
    QTest::addColumn<QString>("entry");
    // The blanks around the name show that it is trimmed; a name made of blanks alone falls back
    // to "账本".
    QTest::newRow("named book") << QStringLiteral(" 华东账本 ") << QStringLiteral("账本管理 · 华东账本");
    QTest::newRow("blank book") << QStringLiteral("  ") << QStringLiteral("账本管理 · 账本");
}

void MainWindowTopBarTest::accountMenuListsItsEntries()
{
    QFETCH(QString, bookName);
    QFETCH(QString, entry);
    // The paths are shared by all the cases, so the name is put back at the end.
    const QString old = ctx_.paths.activeBookName;
    ctx_.paths.activeBookName = bookName;
    window_->show();
    // The helper is given the call that opens the menu, and the dash marks the breaks between
    // groups of entries.
    const QStringList texts = test::nextMenuTexts([this] { window_->showAccountMenu(); }, QStringLiteral("—"));
    QCOMPARE(texts, QStringList({QStringLiteral("用户中心"), QStringLiteral("设置中心"), QStringLiteral("使用说明"),
                                 QStringLiteral("—"), QStringLiteral("更换头像…"), QStringLiteral("清除头像"),
                                 QStringLiteral("—"), entry}));
    // The name was changed after the window was built, so the button has to be refreshed before
    // its tooltip is checked.
    window_->refreshAccountButton();
    // The tooltip falls back to "默认账本" for a blank name, unlike the menu entry, which uses "账本".
    const QString tip = QStringLiteral("用户中心 · 设置 · 使用说明 · 当前账本：%1")
                            .arg(bookName.trimmed().isEmpty() ? QStringLiteral("默认账本") : bookName.trimmed());
    bool found = false;
    // Text and tooltip must belong to the same button, so both are tested together.
    for (QPushButton* b : window_->findChildren<QPushButton*>())
        found = found || (b->toolTip() == tip && b->text() == QStringLiteral("账户 · 测试员 ▾"));
    QVERIFY(found);
    ctx_.paths.activeBookName = old;
}

void MainWindowTopBarTest::newItemMenuListsItsEntries()
{
    window_->show();
    const QStringList texts = test::nextMenuTexts([this] { window_->showNewItemMenu(); }, QStringLiteral("—"));
    // The result holds no dash, so these entries form a single group.
    QCOMPARE(texts, QStringList({QStringLiteral("新增客户"), QStringLiteral("录跟进"), QStringLiteral("新增订单")}));
}

void MainWindowTopBarTest::clearAvatarShowsThePlaceholder()
{
    auto* avatar = window_->findChild<QToolButton*>(QStringLiteral("userAvatarBtn"));
    const QString file = QDir(ctx_.paths.runtimeDir).filePath(QStringLiteral("avatar_test.png"));
    // The directory may not exist yet, and saving the picture does not create it.
    QDir().mkpath(ctx_.paths.runtimeDir);
    QVERIFY(QImage::fromData(png(Qt::green)).save(file));
    ctx_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), file);
    window_->refreshAccountButton();
    // Icon and text exclude each other: with a picture the text is empty, and without one the icon
    // is null and the placeholder shows.
    QVERIFY(!avatar->icon().isNull());
    QVERIFY(avatar->text().isEmpty());
    window_->clearAvatar();
    QCOMPARE(avatar->text(), QStringLiteral("头"));
    QVERIFY(avatar->icon().isNull());
    QVERIFY(QFile::exists(file)); // the picture stays on disk
    QFile::remove(file);
}

// With the three rows below the result is annual off, stats on, due on, settings on. Listed ids
// come first in list order with their check marks, the unknown id is dropped, and the items
// missing from the list follow in their previous order and state.
void MainWindowTopBarTest::checkListKeepsOrderAndAppendsTheRest()
{
    const QList<BarItem> previous{{QStringLiteral("due"), QStringLiteral("待回访"), true},
                                  {QStringLiteral("stats"), QStringLiteral("统计"), false},
                                  {QStringLiteral("annual"), QStringLiteral("全年回款"), true},
                                  {QStringLiteral("settings"), QStringLiteral("设置"), true}};
    QListWidget list;
    auto row = [&list](const QString& id, const QString& text, bool checked) {
        // Passing the list as parent both appends the row and lets the list delete it.
        auto* item = new QListWidgetItem(text, &list);
        item->setData(Qt::UserRole, id);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    row(QStringLiteral("annual"), QStringLiteral("改过的名字"), false);
    row(QStringLiteral("stats"), QStringLiteral("统计"), true);
    row(QStringLiteral("ghost"), QStringLiteral("不存在"), true);
    const QList<BarItem> out = barItemsFromCheckList(&list, previous);
    QCOMPARE(out.size(), 4);
    QCOMPARE(out[0].id, QStringLiteral("annual"));
    QCOMPARE(out[0].label, QStringLiteral("全年回款")); // labels come from previous
    QCOMPARE(out[0].enabled, false);
    QCOMPARE(out[1].id, QStringLiteral("stats"));
    QCOMPARE(out[1].enabled, true);
    QCOMPARE(out[2].id, QStringLiteral("due"));
    QCOMPARE(out[2].enabled, true);
    QCOMPARE(out[3].id, QStringLiteral("settings"));
}

void MainWindowTopBarTest::autopaste_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // The clipboard text without its surrounding blanks and line break.
    const QString clip = QStringLiteral("上海港机");
    QTest::newRow("empty field") << true << QStringLiteral("line") << clip;
    QTest::newRow("switched off") << false << QStringLiteral("line") << QString();
    QTest::newRow("field with text") << true << QStringLiteral("filled") << QStringLiteral("已有");
    QTest::newRow("read-only field") << true << QStringLiteral("readonly") << QString();
    QTest::newRow("password field") << true << QStringLiteral("password") << QString();
    // An ordinary empty field, refused just because it sits in a dialog.
    QTest::newRow("field in a dialog") << true << QStringLiteral("dialog") << QString();
    QTest::newRow("plain text edit") << true << QStringLiteral("plain") << clip;
}

void MainWindowTopBarTest::autopaste()
{
    QFETCH(bool, enabled);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    ctx_.settings->setBool(QStringLiteral("clipboard_autopaste_enabled_v1"), enabled);
    QGuiApplication::clipboard()->setText(QStringLiteral("  上海港机 \n"));
    QWidget* host = window_->centralWidget();
    // Lives on the stack and is destroyed before its parent window, so it is not deleted twice.
    QDialog dialog(window_.get());
    QWidget* target = nullptr;
    // Captures target by reference, because the widget is chosen further down.
    auto text = [&target]() -> QString {
        if (auto* line = qobject_cast<QLineEdit*>(target))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(target)->toPlainText();
    };
    if (kind == QLatin1String("plain")) {
        target = new QPlainTextEdit(host);
    } else {
        auto* line = new QLineEdit(kind == QLatin1String("dialog") ? static_cast<QWidget*>(&dialog) : host);
        if (kind == QLatin1String("filled"))
            line->setText(QStringLiteral("已有"));
        if (kind == QLatin1String("readonly"))
            line->setReadOnly(true);
        if (kind == QLatin1String("password"))
            line->setEchoMode(QLineEdit::Password);
        target = line;
    }
    focusIn(target);
    QCOMPARE(text(), expected);
    // A field made inside the dialog goes with the dialog; the others would stay in the window's
    // central widget.
    if (target->parent() == host)
        delete target;
}

void MainWindowTopBarTest::wheelOverAClosedComboScrollsThePage()
{
    auto* area = new QScrollArea(window_->centralWidget());
    auto* content = new QWidget;
    // Ten times the height of the scroll area, so there is room for the page to move.
    content->setFixedSize(300, 3000);
    auto* field = new QLineEdit(content);
    field->move(10, 60);
    auto* combo = new QComboBox(content);
    combo->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    // The middle entry is chosen so that a wheel step in either direction would show as a change.
    combo->setCurrentIndex(1);
    combo->move(10, 10);
    // The scroll area takes ownership of the content, so deleting the area at the end removes the
    // field and the box too.
    area->setWidget(content);
    area->resize(320, 300);
    window_->show();
    area->show();
    // A field can hold the focus just in an active window.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Another widget holds the focus beforehand, so that losing it to the box would be noticed.
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    test::turnWheelOver(combo);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    QVERIFY(field->hasFocus()); // the wheel gave the box no focus
    delete area;
}

TAVRIN_WIDGET_TEST_MAIN(MainWindowTopBarTest)
#include "tst_mainwindowtopbar.moc"
