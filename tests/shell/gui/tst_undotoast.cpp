/*
 * Checks a toast that sits near the bottom of its parent: its size and place, how long it stays,
 * and when its undo button is offered and works. showMessage and showUndo reuse the same label,
 * button and hide timer, so several tests call them in turn to see that the later call replaces
 * what the earlier one left. Where there is a host widget, it is declared before the toast, so the
 * toast is destroyed first and the host never deletes a stack object.
 */
#include "shell/gui/UndoToast.h"
#include "support/gui/WidgetTestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace tavrin;

namespace {

// Finds the button by type alone and takes the first match, so a second button inside the toast
// could be picked instead. The label and timer helpers work the same way.
QPushButton* undoButtonOf(UndoToast* toast)
{
    return toast->findChild<QPushButton*>();
}

QString textOf(UndoToast* toast)
{
    return toast->findChild<QLabel*>()->text();
}

QTimer* hideTimerOf(UndoToast* toast)
{
    return toast->findChild<QTimer*>();
}

} // namespace

class UndoToastTest : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void durationHasAFloor_data();
    void durationHasAFloor();
    void undoRunsOnceAndHides();
    void onShownRunsVisibleAndBeforeTheTimer();
    void emptyUndoShowsNoButton();
    void plainMessageDropsThePendingUndo();
    void withoutParentNothingIsPlaced();
};

void UndoToastTest::placement_data()
{
    QTest::addColumn<int>("parentWidth");
    QTest::addColumn<int>("expectedWidth");
    // The width is the parent's less 40, at most 520: 600 gives 560 and is capped to 520, while
    // 400 gives 360.
    QTest::newRow("wide parent caps at 520") << 600 << 520;
    QTest::newRow("narrow parent leaves 20 each side") << 400 << 360;
}

void UndoToastTest::placement()
{
    QFETCH(int, parentWidth);
    QFETCH(int, expectedWidth);
    QWidget host;
    host.resize(parentWidth, 300);
    host.show();
    UndoToast toast(&host);
    toast.showMessage(QStringLiteral("已删除 3 位客户"), 4000);
    QVERIFY(toast.isVisible());
    QCOMPARE(toast.width(), expectedWidth);
    // Centred: x is 40 for the wide parent and 20 for the narrow one. Below, the toast keeps 24
    // pixels free under it.
    QCOMPARE(toast.x(), (parentWidth - expectedWidth) / 2);
    QCOMPARE(toast.y(), 300 - toast.height() - 24);
    QCOMPARE(toast.height(), toast.sizeHint().height());
}

// Durations under 1000 ms are raised to 1000, negative ones included; longer ones pass unchanged.
// Both ways of showing a toast are held to this.
void UndoToastTest::durationHasAFloor_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 1000;
    QTest::newRow("negative") << -50 << 1000;
    QTest::newRow("just below") << 999 << 1000;
    QTest::newRow("longer stays") << 8000 << 8000;
}

void UndoToastTest::durationHasAFloor()
{
    QFETCH(int, ms);
    QFETCH(int, expected);
    QWidget host;
    host.resize(500, 300);
    host.show();
    UndoToast toast(&host);
    toast.showMessage(QStringLiteral("提示"), ms);
    QCOMPARE(hideTimerOf(&toast)->interval(), expected);
    toast.showUndo(QStringLiteral("提示"), [] {}, ms, nullptr);
    QCOMPARE(hideTimerOf(&toast)->interval(), expected);
    QVERIFY(hideTimerOf(&toast)->isActive());
}

void UndoToastTest::undoRunsOnceAndHides()
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    UndoToast toast(&host);
    int undone = 0;
    toast.showUndo(QStringLiteral("已删除客户"), [&undone] { ++undone; }, 8000, nullptr);
    QPushButton* button = undoButtonOf(&toast);
    QCOMPARE(button->text(), QStringLiteral("撤销"));
    QVERIFY(button->isVisible());
    button->click();
    QCOMPARE(undone, 1);
    QVERIFY(!toast.isVisible());
    // Undoing also stops the timer, so no late timeout is left pending for a toast that is already
    // hidden.
    QVERIFY(!hideTimerOf(&toast)->isActive());
    button->click(); // the hidden button cannot undo a second time
    QCOMPARE(undone, 1);
}

void UndoToastTest::onShownRunsVisibleAndBeforeTheTimer()
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    UndoToast toast(&host);
    toast.showMessage(QStringLiteral("旧消息"), 3000);
    // Each flag starts at the opposite of its expected value, so the test fails if the callback
    // never runs.
    bool visible = false;
    bool timerRestarted = true;
    int placedWidth = 0;
    toast.showUndo(QStringLiteral("新消息"), [] {}, 8000, [&] {
        visible = toast.isVisible();
        placedWidth = toast.width();
        // Inside the callback the interval must still be the old message's 3000. The 8000 is set
        // only afterwards, so time spent in the callback does not shorten the toast's stay.
        timerRestarted = hideTimerOf(&toast)->interval() == 8000;
    });
    QVERIFY(visible);
    QCOMPARE(placedWidth, 520);
    QVERIFY(!timerRestarted);
    QCOMPARE(textOf(&toast), QStringLiteral("新消息"));
}

// A null undo function hides the button, but the toast still appears and the shown callback still
// runs.
void UndoToastTest::emptyUndoShowsNoButton()
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    UndoToast toast(&host);
    bool shown = false;
    toast.showUndo(QStringLiteral("无可撤销"), nullptr, 4000, [&shown] { shown = true; });
    QVERIFY(shown);
    QVERIFY(toast.isVisible());
    QVERIFY(!undoButtonOf(&toast)->isVisible());
}

void UndoToastTest::plainMessageDropsThePendingUndo()
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    UndoToast toast(&host);
    int undone = 0;
    toast.showUndo(QStringLiteral("已删除"), [&undone] { ++undone; }, 8000, nullptr);
    toast.showMessage(QStringLiteral("已恢复"), 4000);
    QVERIFY(!undoButtonOf(&toast)->isVisible());
    QCOMPARE(hideTimerOf(&toast)->interval(), 4000);
    // click() works on a hidden button as long as it is enabled, so this proves the old undo
    // function was dropped and not just put out of sight.
    undoButtonOf(&toast)->click();
    QCOMPARE(undone, 0);

    // The hide timer really hides the toast.
    toast.showMessage(QStringLiteral("短消息"), 0);
    // The 0 ms above is raised to the 1000 ms floor, which leaves about two seconds of slack.
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 3000);
}

// With no parent there is nothing to measure against, so the position stays as it was while the
// text is still set.
void UndoToastTest::withoutParentNothingIsPlaced()
{
    UndoToast toast;
    const QPoint before = toast.pos();
    toast.showMessage(QStringLiteral("独立"), 1000);
    QCOMPARE(toast.pos(), before);
    QCOMPARE(textOf(&toast), QStringLiteral("独立"));
}

TAVRIN_WIDGET_TEST_MAIN(UndoToastTest)
#include "tst_undotoast.moc"
