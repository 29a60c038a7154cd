/*
 * Checks where the corner reminder toasts and the advert popup place themselves, how the toasts
 * make room for the popup, and what the buttons, links and rotation timer do. Each test gets a new
 * parent widget, which owns the toasts and is destroyed afterwards. The list of open toasts and
 * the height reserved by the popup are read from the classes, not from one window, so a toast left
 * open would shift the positions the next test expects. Links that would open outside the program
 * go to a handler that records them.
 */
#include "platform/ExternalOpener.h"
#include "shell/gui/CornerAdPopup.h"
#include "shell/gui/CornerReminderToast.h"
#include "support/gui/WidgetTestMain.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

using namespace tavrin;

namespace {

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Paints columns below w / 2 in the left colour and the rest in the right one, so a test can tell
// from one pixel which part of a picture was kept. With w = 360, columns 0 to 179 are left.
QPixmap solid(int w, int h, QColor left, QColor right)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            image.setPixelColor(x, y, x < w / 2 ? left : right);
    return QPixmap::fromImage(image);
}

// Sends a lone release, with no press before it, so the target has to act on the release itself.
// sendEvent returns after delivery, and the caller can check the outcome at once.
void release(QWidget* target)
{
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

} // namespace

// Qt Test runs init and cleanup around each test, and again for each row of a _data slot.
class CornerPopupsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void singleToastSitsAtTheCorner();
    void toastsStackAndCloseTheGap();
    void buttonsRunTheirCallbackThenTheClosedOne_data();
    void buttonsRunTheirCallbackThenTheClosedOne();
    void fullColumnsOpenANewColumnToTheLeft();
    void toastsKeepClearOfTheAdvertPopup();
    void destroyingTheParentSkipsTheClosedCallbacks();
    void rotationPeriod_data();
    void rotationPeriod();
    void singleItemDoesNotRotate();
    void showItemWraps();
    void picturesAreCroppedFromTheTopLeft();
    void captionAndTitleFallbacks();
    void onlyWebLinksAreClickable_data();
    void onlyWebLinksAreClickable();
    void closeButtonsOnlySignal();

private:
    std::unique_ptr<QWidget> parent_;
    QList<QUrl> opened_;
};

void CornerPopupsTest::init()
{
    parent_ = std::make_unique<QWidget>();
    opened_.clear();
    setExternalOpenHandler([this](const QUrl& url) {
        opened_.append(url);
        return true;
    });
}

void CornerPopupsTest::cleanup()
{
    // The parent goes first because it takes its remaining toasts with it; the check on the open
    // list below relies on that.
    parent_.reset();
    // The handler captures this test object, so it must not stay installed after the test.
    setExternalOpenHandler({});
    QCOMPARE(CornerReminderToast::openToastList().size(), 0);
}

void CornerPopupsTest::singleToastSitsAtTheCorner()
{
    auto* toast = CornerReminderToast::showReminder(parent_.get(), QStringLiteral("回访提醒"), QStringLiteral("华东机械"),
                                                    {}, {}, {});
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->titleLabel()->text(), QStringLiteral("回访提醒"));
    QCOMPARE(toast->objectName(), QStringLiteral("cornerReminderToast"));
    QVERIFY(toast->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(toast->width() >= 340 && toast->height() >= 120);
    const QRect a = area();
    // QRect::right() and bottom() name the last column and row inside the area. On a 1920 x 1080
    // area at 0,0 a 340 x 120 toast lands at x = 1919 - 23 - 340 = 1556 and y = 1079 - 47 - 120 =
    // 912, leaving 24 free columns and 48 free rows.
    QCOMPARE(toast->x(), a.right() - 23 - toast->width());
    QCOMPARE(toast->y(), a.bottom() - 47 - toast->height());
    // Body text from the book is never read as markup.
    QCOMPARE(toast->bodyLabel()->textFormat(), Qt::PlainText);
    toast->dismiss();
}

void CornerPopupsTest::toastsStackAndCloseTheGap()
{
    QList<CornerReminderToast*> toasts;
    for (int i = 0; i < 3; ++i)
        toasts << CornerReminderToast::showReminder(parent_.get(), QStringLiteral("回访提醒"),
                                                    QStringLiteral("客户 %1").arg(i), {}, {}, {});
    QCOMPARE(CornerReminderToast::openToastList(), toasts);
    // Upwards with 10 free rows between cards, one shared column.
    QCOMPARE(toasts[1]->geometry().bottom() + 11, toasts[0]->y());
    // bottom() is the card's last row, hence 11 for a gap of 10: a card ending at row 819 leaves
    // 820 to 829 free and the next starts at 830.
    QCOMPARE(toasts[2]->geometry().bottom() + 11, toasts[1]->y());
    const int lowestY = toasts[0]->y();
    const int middleY = toasts[1]->y();

    QPointer<CornerReminderToast> gone = toasts[0];
    toasts[0]->laterButton()->click();
    // The deletion may come only once events are processed, so this waits for it. Afterwards
    // toasts[0] dangles and must not be used.
    QTRY_VERIFY(gone.isNull());
    // Comparing y alone works because the cards are equally high: their bodies differ in one digit
    // only.
    QCOMPARE(toasts[1]->y(), lowestY);
    QCOMPARE(toasts[2]->y(), middleY);
    toasts[1]->dismiss();
    toasts[2]->dismiss();
}

void CornerPopupsTest::buttonsRunTheirCallbackThenTheClosedOne_data()
{
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("withCallbacks");
    QTest::newRow("查看") << true << true;
    QTest::newRow("稍后") << false << true;
    QTest::newRow("查看 without callbacks") << true << false;
    QTest::newRow("稍后 without callbacks") << false << false;
}

void CornerPopupsTest::buttonsRunTheirCallbackThenTheClosedOne()
{
    QFETCH(bool, view);
    QFETCH(bool, withCallbacks);
    QStringList calls;
    // Makes a callback that appends its name to the shared list, so the list shows both the order
    // and the number of calls.
    auto record = [&calls](const char* name) { return [&calls, name] { calls << QLatin1String(name); }; };
    QPointer<CornerReminderToast> toast = withCallbacks
        ? CornerReminderToast::showReminder(parent_.get(), QStringLiteral("t"), QStringLiteral("b"), record("view"),
                                            record("later"), record("closed"))
        : CornerReminderToast::showReminder(parent_.get(), QStringLiteral("t"), QStringLiteral("b"), {}, {}, {});
    (view ? toast->viewButton() : toast->laterButton())->click();
    // The toast must still exist here, so a click may not delete it on the spot.
    toast->dismiss(); // a second dismiss runs nothing again
    // The calls are compared only after the toast is gone, so a callback run during its deletion
    // would be noticed too.
    QTRY_VERIFY(toast.isNull());
    if (withCallbacks)
        QCOMPARE(calls, QStringList({view ? QStringLiteral("view") : QStringLiteral("later"), QStringLiteral("closed")}));
    else
        QVERIFY(calls.isEmpty());
}

void CornerPopupsTest::fullColumnsOpenANewColumnToTheLeft()
{
    const QRect a = area();
    QList<CornerReminderToast*> toasts;
    // n cards of 120 with gaps of 10 take 130 * n - 10 rows, which is why 10 is added before
    // dividing. An area 768 high gives (696 + 10) / 130 = 5 cards, and the sixth must start a new
    // column. A very low area still counts as one card.
    const int perColumn = std::max(1, (std::max(120, a.height() - 72) + 10) / 130);
    for (int i = 0; i < perColumn + 1; ++i)
        toasts << CornerReminderToast::showReminder(parent_.get(), QStringLiteral("t"), QStringLiteral("b"), {}, {}, {});
    CornerReminderToast* last = toasts.last();
    CornerReminderToast* first = toasts.first();
    QVERIFY2(last->x() < first->x(), "the extra card opened a column to the left");
    QVERIFY(last->x() >= a.left());
    QVERIFY(last->y() >= a.top());
    // The new column starts at the bottom again, at the height a single toast would have.
    QCOMPARE(last->y(), std::max(a.top(), a.bottom() - 47 - last->height()));
    for (CornerReminderToast* t : toasts)
        t->dismiss();
}

void CornerPopupsTest::toastsKeepClearOfTheAdvertPopup()
{
    // Being on the stack, the popup is destroyed before cleanup deletes the parent, so the parent
    // never deletes it as a child.
    CornerAdPopup popup(parent_.get());
    QCOMPARE(CornerAdPopup::reservedHeight(), 0);
    auto* toast = CornerReminderToast::showReminder(parent_.get(), QStringLiteral("t"), QStringLiteral("b"), {}, {}, {});
    const int freeY = toast->y();
    popup.showAds(QStringLiteral("赞助"), {SponsorAdItem{solid(200, 200, Qt::red, Qt::blue), QString(), QString()}}, 8);
    QVERIFY(popup.isVisible());
    QCOMPARE(CornerAdPopup::reservedHeight(), popup.height() + 10);
    const QRect a = area();
    QCOMPARE(popup.x(), std::max(a.left(), a.right() - (popup.width() + 23)));
    QCOMPARE(popup.y(), std::max(a.top(), a.bottom() - (popup.height() + 47)));
    // The toast moves up by exactly the reserved height: a popup 300 high reserves 310, which
    // leaves 10 free rows between the two.
    QCOMPARE(toast->geometry().bottom() + 11, popup.y());

    popup.clearAndHide();
    QCOMPARE(CornerAdPopup::reservedHeight(), 0);
    QCOMPARE(toast->y(), freeY);
    toast->dismiss();
}

void CornerPopupsTest::destroyingTheParentSkipsTheClosedCallbacks()
{
    int closed = 0;
    QPointer<CornerReminderToast> a =
        CornerReminderToast::showReminder(parent_.get(), QStringLiteral("t"), QStringLiteral("b"), {}, {}, [&closed] { ++closed; });
    QPointer<CornerReminderToast> b =
        CornerReminderToast::showReminder(parent_.get(), QStringLiteral("t"), QStringLiteral("b"), {}, {}, [&closed] { ++closed; });
    parent_.reset();
    // No waiting here: a widget deletes its children within its own destructor.
    QVERIFY(a.isNull() && b.isNull());
    QCOMPARE(closed, 0);
}

// The period is held between 3 and 300 seconds, then turned into milliseconds.
void CornerPopupsTest::rotationPeriod_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("ms");
    QTest::newRow("8 s") << 8 << 8000;
    QTest::newRow("1 s is raised") << 1 << 3000;
    QTest::newRow("1000 s is capped") << 1000 << 300000;
}

void CornerPopupsTest::rotationPeriod()
{
    QFETCH(int, seconds);
    QFETCH(int, ms);
    CornerAdPopup popup(parent_.get());
    const QPixmap p = solid(180, 180, Qt::red, Qt::red);
    popup.showAds(QString(), {SponsorAdItem{p, QStringLiteral("https://a.example/"), QString()},
                              SponsorAdItem{p, QStringLiteral("https://b.example/"), QString()}},
                  seconds);
    QVERIFY(popup.rotationTimer()->isActive());
    QCOMPARE(popup.rotationTimer()->interval(), ms);
}

void CornerPopupsTest::singleItemDoesNotRotate()
{
    CornerAdPopup popup(parent_.get());
    const QPixmap p = solid(180, 180, Qt::red, Qt::red);
    popup.showAds(QString(), {SponsorAdItem{p, QString(), QString()}, SponsorAdItem{p, QString(), QString()}}, 5);
    // Two items must start the timer first, or the check after the switch to one item would prove
    // nothing.
    QVERIFY(popup.rotationTimer()->isActive());
    popup.showAds(QString(), {SponsorAdItem{p, QString(), QString()}}, 5);
    QVERIFY(!popup.rotationTimer()->isActive());
    popup.showAds(QString(), {}, 5);
    QVERIFY(!popup.isVisible());
}

void CornerPopupsTest::showItemWraps()
{
    CornerAdPopup popup(parent_.get());
    QList<SponsorAdItem> items;
    for (const char* link : {"https://a.example/", "https://b.example/", "https://c.example/"})
        items << SponsorAdItem{QPixmap(), QString::fromLatin1(link), QString()};
    // Three seconds is the shortest period allowed, which keeps the wait for the timed step at the
    // end short.
    popup.showAds(QString(), items, 3);
    popup.showItem(-1);
    QCOMPARE(popup.currentIndex(), 2);
    QCOMPARE(popup.currentLink(), QStringLiteral("https://c.example/"));
    popup.showItem(3);
    QCOMPARE(popup.currentIndex(), 0);
    // The timer's step is a showItem of the next one.
    QTRY_COMPARE_WITH_TIMEOUT(popup.currentIndex(), 1, 10000);
}

void CornerPopupsTest::picturesAreCroppedFromTheTopLeft()
{
    CornerAdPopup popup(parent_.get());
    popup.showAds(QString(), {SponsorAdItem{solid(360, 180, Qt::red, Qt::blue), QString(), QString()}}, 8);
    QImage shown = popup.mediaLabel()->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(180, 180));
    // At 180 high the picture needs no scaling, so source columns 0 to 179 are shown. A centred
    // crop would start at column 90 and show blue at 170, from source column 260.
    QCOMPARE(shown.pixelColor(10, 90), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(170, 90), QColor(Qt::red)); // the left half only

    QImage tall(100, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            tall.setPixelColor(x, y, y < 100 ? Qt::green : Qt::blue);
    popup.showAds(QString(), {SponsorAdItem{QPixmap::fromImage(tall), QString(), QString()}}, 8);
    shown = popup.mediaLabel()->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(180, 180));
    // Enlarged 1.8 times, row 170 comes from about source row 94, still green. A centred crop
    // would show about row 144, which is blue.
    QCOMPARE(shown.pixelColor(90, 170), QColor(Qt::green)); // enlarged to 180 x 360, top part
}

void CornerPopupsTest::captionAndTitleFallbacks()
{
    CornerAdPopup popup(parent_.get());
    popup.showAds(QStringLiteral("   "), {SponsorAdItem{QPixmap(), QString(), QString()}}, 8);
    QCOMPARE(popup.titleLabel()->text(), QStringLiteral("赞助商广告"));
    QCOMPARE(popup.mediaLabel()->text(), QStringLiteral("广告"));
    // Blanks around the title are trimmed, but the tags stay as typed: with its default text
    // format a QLabel would render them as bold.
    popup.showAds(QStringLiteral(" <b>春季</b> "), {SponsorAdItem{QPixmap(), QString(), QStringLiteral("新品")}}, 8);
    QCOMPARE(popup.titleLabel()->text(), QStringLiteral("<b>春季</b>"));
    QCOMPARE(popup.titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(popup.mediaLabel()->text(), QStringLiteral("新品"));
}

void CornerPopupsTest::onlyWebLinksAreClickable_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://ads.example.com/p?id=3") << true;
    QTest::newRow("http") << QStringLiteral("http://ads.example.com/") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("custom scheme") << QStringLiteral("tavrin-update://run") << false;
    // The scheme alone is not enough; a link without a host stays inert.
    QTest::newRow("no host") << QStringLiteral("https:///x") << false;
    QTest::newRow("empty") << QString() << false;
}

void CornerPopupsTest::onlyWebLinksAreClickable()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    CornerAdPopup popup(parent_.get());
    popup.showAds(QString(), {SponsorAdItem{solid(180, 180, Qt::red, Qt::red), link, QString()}}, 8);
    QCOMPARE(popup.mediaLabel()->cursor().shape(), opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    release(popup.mediaLabel());
    if (opens) {
        QCOMPARE(opened_.size(), 1);
        // The recorded URL is compared as text, so the rows that open must be spelled the way QUrl
        // writes them back.
        QCOMPARE(opened_.first().toString(), link);
    } else {
        QVERIFY(opened_.isEmpty());
    }
}

void CornerPopupsTest::closeButtonsOnlySignal()
{
    CornerAdPopup popup(parent_.get());
    popup.showAds(QString(), {SponsorAdItem{QPixmap(), QString(), QString()}}, 8);
    int today = 0;
    int forGood = 0;
    connect(&popup, &CornerAdPopup::dismissTodayRequested, this, [&today] { ++today; });
    connect(&popup, &CornerAdPopup::dismissForeverRequested, this, [&forGood] { ++forGood; });
    // Clicks every button without knowing which is which, so a further button sending either
    // signal would change the counts below.
    for (QPushButton* b : popup.findChildren<QPushButton*>())
        b->click();
    QCOMPARE(today, 2); // "×" and "今日关闭"
    QCOMPARE(forGood, 1);
    QVERIFY(popup.isVisible()); // hiding is the receiver's business
}

TAVRIN_WIDGET_TEST_MAIN(CornerPopupsTest)
#include "tst_cornerpopups.moc"
