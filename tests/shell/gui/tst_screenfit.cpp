/*
 * Checks how windows are sized and placed within the available screen area, first as plain
 * arithmetic and then on real windows. The table tests pass made-up areas, sizes and minimums to
 * the calculating functions and compare exact numbers, so the screen of the machine plays no part
 * in them. The window tests compare against screen_, which initTestCase() fills before any test
 * runs. It also installs the application-wide filter that fits dialogs when they are shown, and
 * the tests with shown dialogs depend on it. That fit is posted, not done inside show(), so they
 * let events run before they look at the result.
 */
#include "shell/gui/ScreenFit.h"
#include "support/gui/WidgetTestMain.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using namespace tavrin;

// Lets the optional columns of dialogs_data() be stored in and fetched from the test table.
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

class ScreenFitTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fittedSizes_data();
    void fittedSizes();
    void mainWindow_data();
    void mainWindow();
    void dialogs_data();
    void dialogs();
    void placementBand();
    void compactWidth_data();
    void compactWidth();
    void mainWindowIsFittedAndCentred();
    void shownDialogsAreFitted();
    void childDialogIsLeftAlone();
    void dialogGoneBeforeTheFitIsNotTouched();

private:
    // Available area of the primary screen, set once in initTestCase() and only read afterwards.
    // Positions in the window tests are given relative to its corner, which need not be (0, 0).
    QRect screen_;
};

void ScreenFitTest::initTestCase()
{
    // Installed first: a null target changes nothing, the first real target takes the
    // one filter, and a second target gets none.
    const int before = qApp->children().size();
    screen_fit::installDialogAutoFit(nullptr);
    QCOMPARE(qApp->children().size(), before);
    // The filter is a child of its target, so one more child of the application is the visible
    // sign that it was installed.
    screen_fit::installDialogAutoFit(qApp);
    QCOMPARE(qApp->children().size(), before + 1);
    QObject other;
    screen_fit::installDialogAutoFit(&other);
    screen_fit::installDialogAutoFit(qApp);
    QVERIFY(other.children().isEmpty());
    QCOMPARE(qApp->children().size(), before + 1);

    screen_ = QGuiApplication::primaryScreen()->availableGeometry();
    // Without a widget to ask, the primary screen is the one used.
    QCOMPARE(screen_fit::availableGeometry(nullptr), screen_);
}

void ScreenFitTest::fittedSizes_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("preferred");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QSize>("expected");
    // Room enough that the margins do not matter in the rows using it; just the preferred and
    // minimum sizes decide there.
    const QRect big(0, 0, 1920, 1040);
    QTest::newRow("fits as asked") << big << QSize(800, 600) << QSize(400, 300) << 20 << QSize(800, 600);
    // QSize() is (-1, -1), which is not the same as a small minimum: here 200x150 grows to
    // 320x240, while the next row sets 200x130 and keeps it.
    QTest::newRow("unset minimum counts as 320x240") << big << QSize(200, 150) << QSize() << 20 << QSize(320, 240);
    QTest::newRow("explicit small minimum holds") << big << QSize(200, 130) << QSize(200, 130) << 20
                                                  << QSize(200, 130);
    // The margin counts on both sides: 1000 - 2 * 20 = 960 and 700 - 2 * 20 = 660.
    QTest::newRow("capped by the area less margins") << QRect(0, 0, 1000, 700) << QSize(1500, 900) << QSize() << 20
                                                     << QSize(960, 660);
    // The area less margins would be 160x60, so the cap is raised to 320x240 and the result is
    // larger than the area itself.
    QTest::newRow("tiny area: caps do not go below 320x240") << QRect(0, 0, 200, 100) << QSize(500, 500)
                                                             << QSize(50, 50) << 20 << QSize(320, 240);
    // Even a minimum that was set is not followed below 160x120.
    QTest::newRow("minimum floor 160x120") << big << QSize(100, 80) << QSize(100, 80) << 0 << QSize(160, 120);
    // Zero and negative lengths both count as no wish, and the minimum fills in for each.
    QTest::newRow("no preferred takes the minimum") << big << QSize(0, -1) << QSize(500, 400) << 20
                                                    << QSize(500, 400);
    // 1360 - 2 * 28 = 1304 and 860 - 2 * 28 = 804; to this function it is an area like any other.
    QTest::newRow("no screen area") << QRect(0, 0, 1360, 860) << QSize(2000, 2000) << QSize() << 28
                                    << QSize(1304, 804);
}

void ScreenFitTest::fittedSizes()
{
    QFETCH(QRect, area);
    QFETCH(QSize, preferred);
    QFETCH(QSize, minimum);
    QFETCH(int, margin);
    QFETCH(QSize, expected);
    QCOMPARE(screen_fit::fittedSizeIn(area, preferred, minimum, margin), expected);
}

// The main window keeps 28 pixels free on each side and is centred in what the area offers. The
// minimum is capped less strictly, by 28 once: in the last row it becomes 800 - 28 = 772 wide,
// while the size becomes 800 - 56 = 744. Placed at x = 28, a window 772 wide ends exactly at 800.
void ScreenFitTest::mainWindow_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("preferred");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("expectedMinimum");
    QTest::addColumn<QRect>("expectedGeometry");
    // Centred: (1920 - 1360) / 2 = 280 and (1040 - 860) / 2 = 90.
    QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << QSize(1360, 860) << QSize(880, 560) << QSize(880, 560)
                               << QRect(280, 90, 1360, 860);
    QTest::newRow("1280x680") << QRect(0, 0, 1280, 680) << QSize(1360, 860) << QSize(880, 560) << QSize(880, 560)
                              << QRect(28, 28, 1224, 624);
    // With no preferred size the window takes 88 percent: 880x616, centred at (60, 42). The caps
    // of 944x644 are not reached, and a zero minimum stays zero.
    QTest::newRow("88 percent of 1000x700") << QRect(0, 0, 1000, 700) << QSize(0, 0) << QSize(0, 0) << QSize(0, 0)
                                            << QRect(60, 42, 880, 616);
    // The offset of the area is added to the centred corner: 1920 + 280 = 2200 and 40 + 90 = 130.
    QTest::newRow("second screen offset") << QRect(1920, 40, 1920, 1040) << QSize(1360, 860) << QSize(880, 560)
                                          << QSize(880, 560) << QRect(2200, 130, 1360, 860);
    // The minimum stays above the fitted size there; the widget then keeps its minimum,
    // which still ends inside the area from the centred corner.
    QTest::newRow("small screen lowers the minimum") << QRect(0, 0, 800, 560) << QSize(1360, 860) << QSize(880, 560)
                                                     << QSize(772, 532) << QRect(28, 28, 744, 504);
}

void ScreenFitTest::mainWindow()
{
    QFETCH(QRect, area);
    QFETCH(QSize, preferred);
    QFETCH(QSize, minimum);
    QFETCH(QSize, expectedMinimum);
    QFETCH(QRect, expectedGeometry);
    const screen_fit::MainWindowFit fit = screen_fit::mainWindowFitIn(area, preferred, minimum);
    QCOMPARE(fit.minimum, expectedMinimum);
    QCOMPARE(fit.geometry, expectedGeometry);
}

// In the two optional columns an empty value means "leave it as it is", which differs from setting
// the same value again. The rows use a margin of 20 and no window frame, so the caps are the area
// less 40 each way.
void ScreenFitTest::dialogs_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<std::optional<QSize>>("newMinimum");
    QTest::addColumn<QSize>("newSize");
    QTest::addColumn<std::optional<QPoint>>("moveTo");
    const QRect a(0, 0, 1920, 1040);
    const std::optional<QSize> keep;
    const std::optional<QPoint> stay;
    QTest::newRow("inside stays") << a << QSize(600, 400) << QSize() << QSize() << QPoint(100, 100) << keep
                                  << QSize(600, 400) << stay;
    // 1321 + 600 = 1921 is one past the edge at 1920. The dialog is then centred, (1920 - 600) / 2
    // = 660 and (1040 - 400) / 2 = 320, not pushed back by the one pixel.
    QTest::newRow("one pixel out on the right is centred")
        << a << QSize(600, 400) << QSize() << QSize() << QPoint(1321, 100) << keep << QSize(600, 400)
        << std::optional<QPoint>(QPoint(660, 320));
    QTest::newRow("touching the right edge stays") << a << QSize(600, 400) << QSize() << QSize() << QPoint(1320, 100)
                                                   << keep << QSize(600, 400) << stay;
    // Only the top is out, yet both coordinates are centred.
    QTest::newRow("above the top is centred") << a << QSize(600, 400) << QSize() << QSize() << QPoint(100, -1) << keep
                                              << QSize(600, 400) << std::optional<QPoint>(QPoint(660, 320));
    QTest::newRow("in the corner, inside, stays")
        << a << QSize(320, 240) << QSize() << QSize(320, 240) << QPoint(0, 0) << keep << QSize(320, 240) << stay;
    QTest::newRow("tiny size starts from the hint") << a << QSize(50, 40) << QSize(700, 500) << QSize()
                                                    << QPoint(10, 10) << keep << QSize(700, 500) << stay;
    // The hint is taken or dropped as a whole: its width of 70 is too small, so its usable height
    // of 500 is not kept and the height becomes 420.
    QTest::newRow("tiny size and hint start from 520x420") << a << QSize(50, 40) << QSize(70, 500) << QSize()
                                                           << QPoint(10, 10) << keep << QSize(520, 420) << stay;
    QTest::newRow("520x420 capped by a small area")
        << QRect(0, 0, 400, 300) << QSize(0, 0) << QSize(0, 0) << QSize() << QPoint(0, 0) << keep << QSize(360, 260)
        << stay;
    // The cap is 1000 - 40 = 960 by 600 - 40 = 560. A minimum height of 900 exceeds it and comes
    // down to 560, and the missing width is set to 960, which in turn widens the dialog from 500.
    // From (10, 10) it ends at (970, 570), still inside.
    QTest::newRow("too tall minimum is lowered, no minimum width gets maxW")
        << QRect(0, 0, 1000, 600) << QSize(500, 900) << QSize() << QSize(0, 900) << QPoint(10, 10)
        << std::optional<QSize>(QSize(960, 560)) << QSize(960, 560) << stay;
    // From y = 50 the new height ends at 610, past 600, so the dialog goes to (20, 20). Placement
    // therefore has to work with the fitted size, not the one passed in.
    QTest::newRow("lowered, then sticking out below is centred")
        << QRect(0, 0, 1000, 600) << QSize(500, 900) << QSize() << QSize(0, 900) << QPoint(10, 50)
        << std::optional<QSize>(QSize(960, 560)) << QSize(960, 560) << std::optional<QPoint>(QPoint(20, 20));
    // The caps of 260x180 are raised to 280x200 for the minimum and to 320x240 for the size. That
    // is larger than the area, so centring would give (-10, -10); the area's corner is used
    // instead.
    QTest::newRow("lowered minimum not below 280x200")
        << QRect(0, 0, 300, 220) << QSize(500, 500) << QSize() << QSize(500, 500) << QPoint(0, 0)
        << std::optional<QSize>(QSize(280, 200)) << QSize(320, 240) << std::optional<QPoint>(QPoint(0, 0));
}

void ScreenFitTest::dialogs()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QSize, hint);
    QFETCH(QSize, minimum);
    QFETCH(QPoint, position);
    QFETCH(std::optional<QSize>, newMinimum);
    QFETCH(QSize, newSize);
    QFETCH(std::optional<QPoint>, moveTo);
    screen_fit::DialogState state;
    state.size = size;
    state.sizeHint = hint;
    // A widget without a minimum reports (0, 0), so an unset column is turned into that before the
    // call.
    state.minimum = minimum.isValid() ? minimum : QSize(0, 0);
    state.position = position;
    state.frameExtra = QSize(0, 0);
    const screen_fit::DialogFit fit = screen_fit::dialogFitIn(area, state, 20);
    QCOMPARE(fit.minimum, newMinimum);
    QCOMPARE(fit.size, newSize);
    QCOMPARE(fit.position, moveTo);
}

void ScreenFitTest::placementBand()
{
    // The inner area starts at y = 50 + 8 = 58. From y = 51 a height of 6 covers rows 51 to 56 and
    // misses it, while a height of 8 covers row 58 and counts as visible. The centre in the first
    // case is 100 + (1000 - 200) / 2 = 500 and 50 + (600 - 6) / 2 = 347.
    const QRect a(100, 50, 1000, 600);
    // Inside the area but only within its 8-pixel border band: centred.
    QCOMPARE(screen_fit::dialogPlacementIn(a, QPoint(300, 51), QSize(200, 6)), std::optional<QPoint>(QPoint(500, 347)));
    // Reaching one pixel into the inner area: stays.
    QCOMPARE(screen_fit::dialogPlacementIn(a, QPoint(300, 51), QSize(200, 8)), std::optional<QPoint>());
    // Larger than the area: the top-left corner of the area.
    QCOMPARE(screen_fit::dialogPlacementIn(a, QPoint(90, 50), QSize(1200, 700)), std::optional<QPoint>(a.topLeft()));
}

// Compact covers the widths 1 to 1179. Zero and negative widths lie below the limit as well but
// are not compact.
void ScreenFitTest::compactWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::newRow("1179") << 1179 << true;
    QTest::newRow("1180") << 1180 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("negative") << -5 << false;
}

void ScreenFitTest::compactWidth()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    QCOMPARE(screen_fit::isCompactWidth(width), compact);
}

void ScreenFitTest::mainWindowIsFittedAndCentred()
{
    QWidget window;
    screen_fit::fitMainWindow(&window, QSize(1360, 860), QSize(880, 560));
    const screen_fit::MainWindowFit fit =
        screen_fit::mainWindowFitIn(screen_, QSize(1360, 860), QSize(880, 560));
    QCOMPARE(window.minimumSize(), fit.minimum);
    // A widget never gets smaller than its minimum, and on a small screen the fitted size can lie
    // below it, so the larger of the two is expected.
    QCOMPARE(window.size(), fit.geometry.size().expandedTo(fit.minimum));
    QCOMPARE(window.pos(), fit.geometry.topLeft());
    // A null window must be accepted; coming back from the call is the whole check.
    screen_fit::fitMainWindow(nullptr, QSize(1, 1), QSize(1, 1));
}

void ScreenFitTest::shownDialogsAreFitted()
{
    QDialog small;
    small.resize(200, 150);
    small.move(screen_.topLeft() + QPoint(30, 30));
    small.show();
    // The fit runs after show() has returned, so the size is polled. The position below stays, as
    // the enlarged dialog is still inside the screen.
    QTRY_COMPARE(small.size(), QSize(320, 240));
    QCOMPARE(small.pos(), screen_.topLeft() + QPoint(30, 30));

    QDialog fixedSmall;
    fixedSmall.setMinimumSize(200, 130);
    fixedSmall.resize(200, 130);
    fixedSmall.move(screen_.topLeft() + QPoint(40, 40));
    fixedSmall.show();
    // Nothing is expected to change here, so polling would succeed at once, before the fit had
    // run. A fixed wait gives it the time to do something wrong.
    QTest::qWait(20);
    QCOMPARE(fixedSmall.size(), QSize(200, 130));

    // Too big for the screen: minimum and size come down, and it is centred.
    QDialog huge;
    // Just the height gets a minimum. The fit must supply a width as well, which is checked below,
    // as in the table row with no minimum width.
    huge.setMinimumHeight(screen_.height() + 300);
    huge.resize(400, screen_.height() + 300);
    huge.move(screen_.topLeft() + QPoint(10, 50));
    huge.show();
    QTRY_COMPARE(huge.minimumHeight(), std::max(screen_.height() - 40, 200));
    QCOMPARE(huge.minimumWidth(), std::max(screen_.width() - 40, 280));
    QCOMPARE(huge.height(), huge.minimumHeight());
    // Centred by the outer frame, so the title bar and borders count where the platform draws
    // them.
    QCOMPARE(huge.pos(), QPoint(screen_.left() + (screen_.width() - huge.frameGeometry().width()) / 2,
                                screen_.top() + (screen_.height() - huge.frameGeometry().height()) / 2));

    // Fitted again at every show, not only the first.
    small.hide();
    // Made too small again while hidden, so that 320x240 can come only from a second fit.
    small.resize(100, 100);
    small.show();
    QTRY_COMPARE(small.size(), QSize(320, 240));
}

void ScreenFitTest::childDialogIsLeftAlone()
{
    QWidget host;
    host.resize(600, 500);
    auto* embedded = new QDialog(&host);
    // A dialog with a parent is still a window of its own by default; this flag turns it into an
    // ordinary child widget. The host owns it and deletes it.
    embedded->setWindowFlags(Qt::Widget);
    // Far below the 320x240 that a fit would enforce, so a fit by mistake would be noticed.
    embedded->setGeometry(5, 5, 100, 90);
    host.show();
    QTest::qWait(20);
    QVERIFY(!embedded->isWindow());
    QCOMPARE(embedded->geometry(), QRect(5, 5, 100, 90));
    // Called directly as well, because the function itself must refuse a dialog that is not a
    // window, not just the filter in front of it.
    screen_fit::fitDialog(embedded, 20);
    QCOMPARE(embedded->geometry(), QRect(5, 5, 100, 90));
}

void ScreenFitTest::dialogGoneBeforeTheFitIsNotTouched()
{
    QPointer<QDialog> dialog = new QDialog;
    dialog->resize(100, 100);
    dialog->show();
    // Deleted before any events are processed, so the fit posted by show() is still waiting when
    // its dialog disappears.
    delete dialog.data();
    QVERIFY(dialog.isNull());
    QTest::qWait(20); // the posted fit must not run on the freed dialog (the sanitizer build checks)
}

TAVRIN_WIDGET_TEST_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
