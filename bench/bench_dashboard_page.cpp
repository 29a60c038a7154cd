// Times the dashboard page on the large book that bench_repositories keeps (100 000 customers,
// 500 000 follow-ups, 50 000 orders), painted: the refresh of a return to the page with the book
// unchanged, and the refresh after an order was saved.
// Usage: bench_dashboard_page <book file> [runs]
//   Build the book first: bench_repositories 1 <book file>; work on a copy: the "saved" order
//   is one order written back unchanged.
//   runs: default 15; prints the median of each.

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "reports/gui/DashboardPage.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlQuery>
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
        = bench::bookArgument(argc, argv, QStringLiteral("bench_dashboard_page <book file made by bench_repositories> [runs]"), out);
    if (bookFile.isEmpty())
        return 1;
    const int runs = bench::runsArgument(argc, argv);

    QTemporaryDir dir;
    const QFileInfo book(bookFile);
    AppContext context;
    if (!bench::openBenchBook(context, book.filePath(), dir.path(), out))
        return 1;

    DashboardPage page(context);
    page.resize(1280, 800);
    page.show();
    page.refresh();
    const double unchanged = medianMs(runs, [&] {
        page.refresh();
        page.grab();
    });
    QSqlQuery touch(context.db->handle());
    const double afterSave = medianMs(runs, [&] {
        touch.exec(QStringLiteral("UPDATE orders SET updated_at=updated_at WHERE id=(SELECT MIN(id) FROM orders)"));
        page.refresh();
        page.grab();
    });
    out << QStringLiteral("dashboard page on %1, %2 runs each, median").arg(book.fileName()).arg(runs) << Qt::endl;
    out << QStringLiteral("refresh and paint, book unchanged      %1 ms (goal <= 100)").arg(unchanged, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("refresh and paint, after an order save %1 ms (goal <= 100)").arg(afterSave, 0, 'f', 1) << Qt::endl;
    return 0;
}
