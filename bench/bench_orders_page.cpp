// Times the orders page on the large book that bench_repositories keeps (100 000 customers,
// 50 000 orders): building and showing the page, and its reloads with each filter.
// Usage: bench_orders_page <book file> [runs]
//   Build the book first: bench_repositories 1 <book file>
//   runs: default 15; prints the median of each operation.

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "orders/gui/OrdersPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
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
        = bench::bookArgument(argc, argv, QStringLiteral("bench_orders_page <book file made by bench_repositories> [runs]"), out);
    if (bookFile.isEmpty())
        return 1;
    const int runs = bench::runsArgument(argc, argv);

    const QFileInfo book(bookFile);
    AppContext context;
    AppPaths paths;
    paths.dataDir = book.absolutePath();
    paths.databasePath = book.absoluteFilePath();
    paths.attachmentsDir = book.absolutePath() + QStringLiteral("/attachments");
    context.setPaths(paths);
    QString error;
    if (!context.openServices(&error)) {
        out << "cannot open the book: " << error << Qt::endl;
        return 1;
    }
    const qint64 customer = context.orders->listRecent(1).value(0).customerId;

    int rows = 0;
    const double shown = medianMs(runs, [&] {
        OrdersPage page(context);
        page.resize(1280, 800);
        page.show();
        page.grab(); // one full paint of the page with its table
        rows = page.findChild<QTableView*>()->model()->rowCount();
    });
    OrdersPage page(context);
    page.resize(1280, 800);
    page.show();
    const double reload = medianMs(runs, [&] {
        page.reload();
        page.grab();
    });
    const double unreceived = medianMs(runs, [&] {
        page.showUnreceived();
        page.grab();
    });
    const double oneCustomer = medianMs(runs, [&] {
        page.showForCustomer(customer);
        page.grab();
    });

    out << QStringLiteral("orders page on %1, %2 runs each, median").arg(book.fileName()).arg(runs) << Qt::endl;
    out << QStringLiteral("build, show and paint (%1 rows)  %2 ms").arg(rows).arg(shown, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("reload and paint                 %1 ms").arg(reload, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("showUnreceived and paint         %1 ms").arg(unreceived, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("showForCustomer and paint        %1 ms").arg(oneCustomer, 0, 'f', 1) << Qt::endl;
    return 0;
}
