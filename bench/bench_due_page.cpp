// Times the due page on the large book that bench_repositories builds (100 000 customers,
// 500 000 follow-ups): building the page, and one reload as a navigation to it runs, each
// followed by painting the page, so the figure is what the user waits for.
// Usage: bench_repositories 1 BOOK && bench_due_page BOOK [runs]
//   BOOK: the book file bench_repositories kept (its visits are planned around the day it was
//   built, so run both on the same day); runs: default 15; prints the median.

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "followups/gui/DuePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {

QTextStream out(stdout);

} // namespace

int main(int argc, char** argv)
{
    bench::preferOffscreen();
    QApplication app(argc, argv);
    const QString bookFile
        = bench::bookArgument(argc, argv, QStringLiteral("bench_due_page BOOK [runs]  (BOOK: the file kept by bench_repositories)"), out);
    if (bookFile.isEmpty())
        return 1;
    const int runs = bench::runsArgument(argc, argv);

    QTemporaryDir dir;
    AppContext context;
    if (!bench::openBenchBook(context, bookFile, dir.path(), out))
        return 1;

    int rows = 0;
    const double build = medianMs(runs, [&] {
        DuePage page(context);
        page.resize(1200, 800);
        page.grab(); // lays out and paints every visible row
        rows = page.findChild<QTableView*>()->model()->rowCount();
    });
    DuePage page(context);
    page.resize(1200, 800);
    page.grab();
    const double reload = medianMs(runs, [&] {
        page.reload();
        page.grab();
    });
    out << QStringLiteral("DuePage built and painted        %1 ms  (%2 rows; %3 runs, median)")
               .arg(build, 8, 'f', 2).arg(rows).arg(runs)
        << Qt::endl;
    out << QStringLiteral("DuePage::reload and painted      %1 ms").arg(reload, 8, 'f', 2) << Qt::endl;
    return 0;
}
