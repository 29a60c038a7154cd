// Times the work orders page on the large book of bench_repositories (50 000 orders) with
// 5 000 work orders: opening, reloading, 从订单生成 of an order that has one, and writing the
// two formal documents. Usage: bench_workorders_page [runs] [book file]
//   runs: default 15; prints the median of each step.
//   book file: a book kept by "bench_repositories RUNS FILE"; without it that program builds one
//   in a temporary folder first (it lies beside this one).

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "storage/SqlTransaction.h"
#include "workorders/MoldOrderXlsx.h"
#include "workorders/WorkOrderDocx.h"
#include "workorders/gui/WorkOrdersPage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {

QTextStream out(stdout);
// The newest tenth of the book's 50 000 orders gets a work order.
constexpr int kWorkOrders = 5000;

} // namespace

int main(int argc, char** argv)
{
    // Drops the messages that mention propagateSizeHints and sends the rest to stderr, away from
    // the results on stdout. It is installed before the QApplication so that messages from its
    // start pass through it too. The lambda captures nothing, as Qt takes a plain function pointer
    // here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            QTextStream(stderr) << (type == QtDebugMsg ? "" : "warning: ") << text << Qt::endl;
    });
    // A platform set by the caller wins, so the benchmark can also run on a real screen. Qt reads
    // the variable while constructing the QApplication, so it has to be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QString book = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (book.isEmpty()) {
        book = dir.filePath(QStringLiteral("bench.db"));
        // Qt::endl flushes, so this line appears before the output of the child process.
        out << "building the book with bench_repositories…" << Qt::endl;
        // Blocks until the child ends. It gets 1 as its run count because only the book it leaves
        // behind matters here, and the path must not exist yet, since that program refuses an
        // existing file.
        const int code = QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_repositories"),
                                           {QStringLiteral("1"), book});
        // execute gives a negative code when the program cannot start or crashes, so this covers a
        // missing executable as well as a failed build.
        if (code != 0 || !QFile::exists(book)) {
            out << "bench_repositories could not build the book" << Qt::endl;
            return 1;
        }
    }

    AppContext context;
    if (!bench::openBenchBook(context, book, dir.path(), out))
        return 1;

    // Work orders for the newest orders, once per book.
    QList<qint64> orderIds;
    {
        // The ids are collected first and the query goes out of scope with this block, so no read
        // is open on orders while the work orders are written.
        QSqlQuery q(context.db->handle());
        q.exec(QStringLiteral("SELECT id FROM orders ORDER BY id DESC LIMIT %1").arg(kWorkOrders));
        while (q.next())
            orderIds.append(q.value(0).toLongLong());
    }
    QString error;
    // One transaction around the 5 000 calls spares a commit for each of them.
    runInTransaction(
        context.db->handle(),
        [&](QString*) {
            for (qint64 id : orderIds)
                context.workOrders->createWorkOrder(id);
            return true;
        },
        &error);

    // Kept outside the callable, so the page opened by the last run serves the steps below.
    std::unique_ptr<WorkOrdersPage> page;
    const double open = medianMs(runs, [&] { page.reset(); }, [&] {
        page = std::make_unique<WorkOrdersPage>(context);
        page->resize(1400, 800);
        page->show();
        // Handles the events queued by show, so that they count towards opening the page.
        QCoreApplication::processEvents();
    });
    // findChild returns the first match or null, and the page owns both widgets. The pointers hold
    // as long as the page is not reset again.
    auto* table = page->findChild<QTableWidget*>();
    auto* combo = page->findChild<QComboBox*>();
    out << QStringLiteral("rows: %1, orders in the combo: %2").arg(table->rowCount()).arg(combo->count()) << Qt::endl;

    const double reload = medianMs(runs, [] {}, [&] { page->reload(); });
    // Selecting the first entry again gives each run the same order, whatever the run before left
    // in the combo.
    const double generate = medianMs(runs, [&] { combo->setCurrentIndex(0); }, [&] { page->generateFromOrder(); });

    // Takes whatever work order the page has selected after the steps above, so the documents
    // depend on the selection they leave.
    const qint64 workOrderId = page->selectedWorkOrderId();
    // Without a matching work order an empty one is used, and the document timing then covers an
    // empty form.
    const WorkOrder order = context.workOrders->getWorkOrder(workOrderId).value_or(WorkOrder());
    // The mould order is looked up by the id of the order behind the work order, not by the work
    // order's own id.
    const MoldOrder mold = context.workOrders->getMoldOrder(order.order_id).value_or(MoldOrder());
    // Both documents go to the temporary folder, under the same name in each run, and vanish with
    // it.
    const QString docx = dir.filePath(QStringLiteral("w.docx"));
    const QString xlsx = dir.filePath(QStringLiteral("m.xlsx"));
    const double writeDocx = medianMs(runs, [] {}, [&] { writeWorkOrderDocx(order, docx, WorkOrderDocOptions()); });
    const double writeXlsx = medianMs(runs, [] {}, [&] { writeMoldOrderXlsx(mold, xlsx, QString()); });

    // Pads the name to 44 characters so that the times line up in a column.
    const auto line = [](const QString& name, double ms) {
        out << QStringLiteral("%1  %2 ms").arg(name, -44).arg(ms, 8, 'f', 2) << Qt::endl;
    };
    out << QStringLiteral("%1 runs each, median").arg(runs) << Qt::endl;
    line(QStringLiteral("open the page"), open);
    line(QStringLiteral("reload (200 orders, 500 work orders)"), reload);
    line(QStringLiteral("从订单生成 of an order that has one"), generate);
    line(QStringLiteral("formal work-order DOCX"), writeDocx);
    line(QStringLiteral("formal mould-order XLSX"), writeXlsx);
    return 0;
}
