// Times the settings page on the large book that bench_repositories keeps (100 000 customers,
// 50 000 orders): building it, and the refresh every navigation to it runs.
// Usage: bench_settings_page <book file> [runs]
//   Build the book first: bench_repositories 1 <book file>; work on a copy, the page reads only.
//   runs: default 15; prints the median of each operation.

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "settings/gui/SettingsPage.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using namespace tavrin;
using tavrin::bench::medianMs;

int main(int argc, char** argv)
{
    QTextStream out(stdout);
    bench::preferOffscreen();
    QApplication app(argc, argv);
    const QString bookFile
        = bench::bookArgument(argc, argv, QStringLiteral("bench_settings_page <book file made by bench_repositories> [runs]"), out);
    if (bookFile.isEmpty())
        return 1;
    const int runs = bench::runsArgument(argc, argv);

    // No service address: the AI balance answers at once instead of waiting on a network.
    qunsetenv("TAVRIN_SERVICE_URL");
    QTemporaryDir dir;
    const QFileInfo book(bookFile);
    AppContext context;
    if (!bench::openBenchBook(context, book.filePath(), dir.path(), out))
        return 1;

    const double built = medianMs(runs, [&] {
        SettingsPage page(context);
        page.resize(1280, 800);
        page.show();
        page.grab();
    });
    SettingsPage page(context);
    page.resize(1280, 800);
    page.show();
    const double refresh = medianMs(runs, [&] {
        page.refresh();
        page.selectTab(QStringLiteral("settings"));
        page.grab();
    });

    out << QStringLiteral("settings page on %1, %2 runs each, median").arg(book.fileName()).arg(runs) << Qt::endl;
    out << QStringLiteral("build, show and paint   %1 ms").arg(built, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("refresh and paint       %1 ms").arg(refresh, 0, 'f', 1) << Qt::endl;
    return 0;
}
