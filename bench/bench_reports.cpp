// Times the dashboard refresh, a whole year of statistics and the daily report on a large book.
// Usage: bench_reports BOOK [runs]
//   BOOK: a book file, e.g. the one `bench_repositories 1 BOOK` keeps (100 000 customers,
//   500 000 follow-ups, 50 000 orders). runs: default 15; prints the median of each.

#include "BenchTiming.h"
#include "reports/DailyReportService.h"
#include "reports/DashboardService.h"
#include "reports/StatsService.h"
#include "storage/AppPaths.h"
#include "storage/Database.h"
#include "storage/FollowupsService.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {

// Times the report services directly on a book's database, with no page or painting involved. main
// opens the database first and then creates the services on its handle. The refresh figure covers
// six queries run one after the other; statistics and the two forms of the daily report are
// measured separately. All calls use the one date taken at the start.
QTextStream out(stdout);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The file has to exist beforehand, because SQLite would otherwise create an empty one under a
    // mistyped name. Wrong usage ends with 2, a book that cannot be opened with 1.
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_reports BOOK [runs]" << Qt::endl;
        return 2;
    }
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 15;
    AppPaths paths;
    paths.databasePath = QString::fromLocal8Bit(argv[1]);
    Database database(paths);
    QString error;
    if (!database.open(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return 1;
    }
    // Read once, so that a measurement running past midnight does not change its day halfway.
    const QDate today = QDate::currentDate();
    const DashboardService dashboard(database.handle());
    const StatsService stats(database.handle());
    const FollowupsService followups(database.handle());

    // Being set is enough, even to an empty value. Each query is then also measured on its own;
    // these medians come from separate runs, so they need not add up to the refresh figure.
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        out << "figures " << medianMs(runs, [&] { dashboard.figures(today); }) << Qt::endl;
        out << "received " << medianMs(runs, [&] { dashboard.receivedRows(today.year()); }) << Qt::endl;
        out << "commission " << medianMs(runs, [&] { dashboard.commissionRows(today.year()); }) << Qt::endl;
        out << "due80 " << medianMs(runs, [&] { followups.listDue(today.toString(QStringLiteral("yyyy-MM-dd")), 80); }) << Qt::endl;
        out << "activity " << medianMs(runs, [&] { dashboard.recentActivity(); }) << Qt::endl;
        out << "trend " << medianMs(runs, [&] { dashboard.trend(today); }) << Qt::endl;
        const QDate ys(today.year(), 1, 1);
    }
    // The same six calls as in the detail block, with the same arguments. A call added to one
    // belongs in the other, or the detail no longer breaks down this figure.
    const double refresh = medianMs(runs, [&] {
        dashboard.figures(today);
        dashboard.receivedRows(today.year());
        dashboard.commissionRows(today.year());
        followups.listDue(today.toString(QStringLiteral("yyyy-MM-dd")), 80);
        dashboard.recentActivity();
        dashboard.trend(today);
    });
    // The range ends today, so the statistics cover more days the later in the year this runs: a
    // single day on 1 January, a whole year on 31 December.
    const QDate yearStart(today.year(), 1, 1);
    const double year = medianMs(runs, [&] {
        stats.report(yearStart, today);
    });
    const DailyReportService daily(database.handle());
    const DailyReportOptions options;
    // The second argument selects the form: false gives the normal report, true the full one.
    const double dailyNormal = medianMs(runs, [&] { daily.dailyReport(today, false, options); });
    const double dailyFull = medianMs(runs, [&] { daily.dailyReport(today, true, options); });
    // This line and the next end in a plain line break and may wait in the stream's buffer;
    // Qt::endl on the last line flushes them all.
    out << QStringLiteral("daily report, normal: %1 ms; full: %2 ms (goal <= 100)\n")
               .arg(dailyNormal, 0, 'f', 1)
               .arg(dailyFull, 0, 'f', 1);
    out << QStringLiteral("dashboard refresh (all panels): %1 ms (goal <= 100)\n").arg(refresh, 0, 'f', 1);
    out << QStringLiteral("statistics, this year: %1 ms (goal <= 200)").arg(year, 0, 'f', 1) << Qt::endl;
    return 0;
}
