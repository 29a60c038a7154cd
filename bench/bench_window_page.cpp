// Times the main window on the large book that bench_repositories keeps (100 000 customers,
// 500 000 follow-ups, 50 000 orders): opening the book, building each page, the window up to
// its first paint, and every page switch through the sidebar's navigation, painted.
// Usage: bench_window_page <book file> [runs]
//   Build the book first: bench_repositories 1 <book file>. runs: default 15 (switches).

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "bookmarks/gui/BookmarksPage.h"
#include "customers/gui/CustomersPage.h"
#include "followups/gui/DuePage.h"
#include "followups/gui/FollowupsPage.h"
#include "orders/gui/AnnualPage.h"
#include "orders/gui/OrdersPage.h"
#include "reports/gui/DailyPage.h"
#include "reports/gui/DashboardPage.h"
#include "reports/gui/StatsPage.h"
#include "settings/gui/BackupPage.h"
#include "settings/gui/SettingsPage.h"
#include "shell/gui/MainWindow.h"
#include "update/gui/HelpPage.h"
#include "workorders/gui/EquipmentPage.h"
#include "workorders/gui/WorkOrdersPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <memory>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {

// Times a single call, for steps whose first, cold pass is the figure wanted; a median over
// repeats would hide it.
double onceMs(const std::function<void()>& op)
{
    QElapsedTimer t;
    t.start();
    op();
    return t.nsecsElapsed() / 1e6;
}

// Times the constructor of Page alone: the widget is neither shown nor painted. It is held as a
// QWidget, whose virtual destructor deletes the real page type correctly.
template <typename Page>
double buildMs(AppContext& context)
{
    // Declared outside the timed callable, so the page is destroyed after the clock has stopped.
    std::unique_ptr<QWidget> page;
    const double ms = onceMs([&] { page = std::make_unique<Page>(context); });
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QTextStream out(stdout);
    // Comes before the QApplication, since Qt picks its platform plugin while that object is
    // constructed.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    const QString bookFile
        = bench::bookArgument(argc, argv, QStringLiteral("bench_window_page <book file made by bench_repositories> [runs]"), out);
    // An empty path stands for a missing or unusable argument and ends the program before a
    // context is set up.
    if (bookFile.isEmpty())
        return 1;
    const int runs = bench::runsArgument(argc, argv);

    // Declared before context, so the folder outlives the objects that were opened with its path.
    QTemporaryDir dir;
    AppContext context;
    // onceMs returns the time only, so the outcome of opening leaves the callable through this
    // captured flag.
    bool opened = false;
    const double openMs = onceMs([&] { opened = bench::openBenchBook(context, bookFile, dir.path(), out); });
    if (!opened)
        return 1;
    out << QStringLiteral("open the book                 %1 ms").arg(openMs, 0, 'f', 1) << Qt::endl;

    out << QStringLiteral("build each page alone:") << Qt::endl;
    // Pairs a printed name with a callable that hides the page type, so one loop can build them
    // all. The order affects the figures: a page further down may find parts of the book already
    // cached by those above it.
    const QList<std::pair<const char*, std::function<double()>>> builds = {
        {"dashboard", [&] { return buildMs<DashboardPage>(context); }},
        {"stats", [&] { return buildMs<StatsPage>(context); }},
        {"customers", [&] { return buildMs<CustomersPage>(context); }},
        {"due", [&] { return buildMs<DuePage>(context); }},
        {"orders", [&] { return buildMs<OrdersPage>(context); }},
        {"annual", [&] { return buildMs<AnnualPage>(context); }},
        {"workorders", [&] { return buildMs<WorkOrdersPage>(context); }},
        {"equipment", [&] { return buildMs<EquipmentPage>(context); }},
        {"followups", [&] { return buildMs<FollowupsPage>(context); }},
        {"daily", [&] { return buildMs<DailyPage>(context); }},
        {"bookmarks", [&] { return buildMs<BookmarksPage>(context); }},
        {"backup", [&] { return buildMs<BackupPage>(context); }},
        {"settings", [&] { return buildMs<SettingsPage>(context); }},
    };
    // The first build of each page reads from a cold book, the second as a later start would
    // within the same process.
    for (const auto& [name, build] : builds) {
        const double first = build();
        // buildMs has destroyed the first page by now, so this builds a second one from scratch
        // and does not reuse the widget.
        const double second = build();
        out << QStringLiteral("  %1 %2 ms, again %3 ms").arg(QString::fromLatin1(name), -12).arg(first, 0, 'f', 1).arg(second, 0, 'f', 1)
            << Qt::endl;
    }

    // Lives outside the callable because the switches below use the same window. On return it is
    // destroyed before context, which it was built with.
    std::unique_ptr<MainWindow> window;
    const double windowMs = onceMs([&] {
        window = std::make_unique<MainWindow>(context);
        window->resize(1600, 1000);
        window->show();
        // grab renders the window into a pixmap at once, so the painting falls inside the measured
        // time even on a platform without a screen.
        window->grab();
    });
    out << QStringLiteral("window built, shown, painted  %1 ms").arg(windowMs, 0, 'f', 1) << Qt::endl;

    out << QStringLiteral("page switch from the dashboard, painted, median of %1:").arg(runs) << Qt::endl;
    for (const char* id : {"dashboard", "stats", "customers", "due", "orders", "annual", "workorders", "equipment",
                           "followups", "daily", "bookmarks", "backup", "help", "settings"}) {
        const QString page = QString::fromLatin1(id);
        const double ms = medianMs(
            runs, [&] { window->navigateTo(QStringLiteral("help")); QApplication::processEvents(); },
            [&] {
                // Grabbing the whole window after the switch adds the paint of the sidebar and
                // frame to that of the page, the same way for each id.
                window->navigateTo(page);
                window->grab();
            });
        out << QStringLiteral("  %1 %2 ms").arg(page, -12).arg(ms, 0, 'f', 1) << Qt::endl;
    }
    // Stops the window's timers before the destruction of window, context and application begins
    // on return.
    window->stopTimers();
    return 0;
}
