/*
 * Shows the main window and places it on named screens for layout tests. Window changes take
 * effect through the event loop, so each step waits for its result and gives false when it does
 * not come.
 */
#include "support/gui/ScreenPlacement.h"

#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/ScreenFit.h"
#include "storage/SettingsService.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace tavrin::test {

namespace {

// The main window's opening and least sizes.
constexpr QSize kOpening(1360, 860);
constexpr QSize kLeast(880, 560);

// Stores the message if the caller wants one and gives false, so a check can report and return in
// one statement.
bool failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool showMainWindow(AppContext& ctx, std::unique_ptr<MainWindow>& window)
{
    if (!screenNamed(QStringLiteral("1366x768")) || !screenNamed(QStringLiteral("1600x1000")))
        return false;
    ctx.settings->setBool(QStringLiteral("startup_knowledge_enabled_v1"), false);
    prepareApplicationLook(*qApp);
    // The caller's pointer keeps the new window even when the exposure wait below fails.
    window = std::make_unique<MainWindow>(ctx);
    window->stopTimers();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    window->stopTimers();
    return true;
}

bool placeMainWindow(QWidget* window, const QString& screen, int width, QString* error)
{
    QScreen* target = screenNamed(screen);
    if (!target)
        return failed(error, QStringLiteral("no screen %1").arg(screen));
    // A window already on the target screen keeps its position and only has its size set below.
    if (window->screen() != target) {
        window->move(target->availableGeometry().topLeft() + QPoint(10, 10));
        screen_fit::fitMainWindow(window, kOpening, kLeast);
        if (!QTest::qWaitFor([window, target] { return window->screen() == target; }))
            return failed(error, QStringLiteral("the window did not move to %1").arg(screen));
    }
    // Only the height is taken from the fitted size; the width is the caller's.
    const QSize fitted = screen_fit::fittedSize(kOpening, kLeast, window, 28);
    window->resize(width, fitted.height());
    // Layouts, the labels' eliding and the columns' fitting run as posted steps.
    if (!QTest::qWaitFor([window, width] { return window->width() == width; }))
        return failed(error, QStringLiteral("the window is %1 px wide, not %2").arg(window->width()).arg(width));
    // One posted step may post another, so the loop gives them four rounds with 20 ms each, about
    // 80 ms in all.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    return true;
}

} // namespace tavrin::test
