// Times the annual page on the large book that bench_repositories builds (50 000 orders): the
// first display (the ledger filled from the orders), and every later display, as a navigation
// to the page runs it (sync, then the three tables of the year), each followed by a paint.
// Usage: bench_repositories 1 BOOK && bench_annual_page BOOK [runs]

#include "BenchBook.h"
#include "app/AppContext.h"
#include "orders/AnnualDatabase.h"
#include "orders/AnnualSync.h"
#include "orders/gui/AnnualPage.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace tavrin;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2 || !QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        out << "usage: bench_annual_page BOOK [runs]  (BOOK: the file kept by bench_repositories)" << Qt::endl;
        return 1;
    }
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 7;

    // The ledger file lives in the per-user folder: keep it in a folder of its own.
    QTemporaryDir dir;
    qputenv("LOCALAPPDATA", dir.filePath(QStringLiteral("local")).toUtf8());
    AppContext context;
    if (!bench::openBenchBook(context, QString::fromLocal8Bit(argv[1]), dir.path(), out))
        return 1;
    const AppPaths& paths = context.paths;
    QString error;

    QElapsedTimer first;
    first.start();
    AnnualPage page(context);
    page.resize(1400, 900);
    page.grab();
    const double firstMs = first.nsecsElapsed() / 1e6;

    // A display syncs on a thread of its own and fills the tables when that is done: timed
    // until the page is idle again (its sync button enabled), the time the window stays
    // responsive apart.
    QPushButton* syncButton = nullptr;
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("从订单同步"))
            syncButton = b;
    std::vector<double> times;
    std::vector<double> blocked;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        page.reload();
        blocked.push_back(t.nsecsElapsed() / 1e6);
        while (!syncButton->isEnabled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        page.grab();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(blocked.begin(), blocked.end());
    std::sort(times.begin(), times.end());
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        // The two halves of a later display: the sync that finds nothing changed, and the fill.
        AnnualStore store;
        openAnnualDatabase(store, paths.dataDir, &error);
        std::vector<double> sync, fill, reread;
        auto* years = page.findChild<QComboBox*>();
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            syncAnnualFromCrm(store.db, context.db->handle(), &error);
            sync.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            page.fillTables();
            page.grab();
            fill.push_back(t.nsecsElapsed() / 1e6);
            // Back from another year: the year's rows are read again.
            const int current = years->currentIndex();
            years->setCurrentIndex(current + 1);
            t.restart();
            years->setCurrentIndex(current);
            page.grab();
            reread.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(reread.begin(), reread.end());
        std::sort(sync.begin(), sync.end());
        std::sort(fill.begin(), fill.end());
        out << QStringLiteral("  sync, nothing changed: %1 ms; fill + paint: %2 ms; year read again + paint: %3 ms")
                   .arg(sync[sync.size() / 2], 0, 'f', 1)
                   .arg(fill[fill.size() / 2], 0, 'f', 1)
                   .arg(reread[reread.size() / 2], 0, 'f', 1)
            << Qt::endl;
        closeAnnualDatabase(store);
    }
    const int rows = page.findChild<QTableView*>()->model()->rowCount();
    out << QStringLiteral("first display (ledger built from the orders)  %1 ms").arg(firstMs, 9, 'f', 1) << Qt::endl;
    out << QStringLiteral("later display (sync + tables), median of %1   %2 ms  (%3 rows in 业绩)")
               .arg(runs)
               .arg(times[times.size() / 2], 9, 'f', 1)
               .arg(rows)
        << Qt::endl;
    out << QStringLiteral("  of which the window waits (reload returns)   %1 ms").arg(blocked[blocked.size() / 2], 9, 'f', 1)
        << Qt::endl;
    return 0;
}
