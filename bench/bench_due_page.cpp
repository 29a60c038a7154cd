// Times the due page on the large book that bench_repositories builds (100 000 customers,
// 500 000 follow-ups): building the page, and one reload as a navigation to it runs, each
// followed by painting the page, so the figure is what the user waits for.
// Usage: bench_repositories 1 BOOK && bench_due_page BOOK [runs]
//   BOOK: the book file bench_repositories kept (its visits are planned around the day it was
//   built, so run both on the same day); runs: default 15; prints the median.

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_due_page BOOK [runs]  (BOOK: the file kept by bench_repositories)" << Qt::endl;
        return 1;
    }
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    QTemporaryDir dir;
    AppPaths paths;
    paths.dataDir = dir.path();
    paths.databasePath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    paths.attachmentsDir = dir.filePath(QStringLiteral("attachments"));
    AppContext context;
    context.setPaths(paths);
    QString error;
    if (!context.openServices(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return 1;
    }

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
