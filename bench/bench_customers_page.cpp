// Times the customers page on the large book of bench_repositories (100 000 customers,
// 500 000 follow-ups, 50 000 orders): from the user's input until the list model holds the rows.
// Usage: bench_customers_page [runs] [book file]
//   runs: default 15; prints the median of each step.
//   book file: a book kept by "bench_repositories RUNS FILE"; without it that program builds one
//   in a temporary folder first (it lies beside this one).

#include "BenchBook.h"
#include "BenchTiming.h"
#include "app/AppContext.h"
#include "customers/CustomerListModel.h"
#include "customers/gui/CustomersPage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace tavrin;
using tavrin::bench::medianMs;

namespace {

// Drives a real CustomersPage through its own widgets and prints the median time of each step.
// main takes the book from the command line or has bench_repositories build one, opens it in an
// AppContext and creates the page on that context. The last page built by the opening step stays
// alive for all later steps. Each later step other than the reload hands medianMs a click on 清空 as
// a separate callable, so the runs start from the same state. The pager text read after each step
// is printed beside its time and shows what the step found.
QTextStream out(stdout);

// The match is on the exact caption and the first hit wins, so a caption changed on the page has
// to be changed in main too. Gives null when no button matches.
QPushButton* buttonOf(QWidget* page, const QString& text)
{
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The filter is recognised by its item data, not its position or caption: it is the first combo
// box with an item whose data is "converted".
QComboBox* statusFilterOf(QWidget* page)
{
    for (QComboBox* box : page->findChildren<QComboBox*>())
        if (box->findData(QStringLiteral("converted")) >= 0)
            return box;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform warns about every window it cannot size; nothing to learn here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Other messages go to stderr, which keeps stdout for the figures.
        if (!text.contains(QLatin1String("propagateSizeHints")))
            QTextStream(stderr) << (type == QtDebugMsg ? "" : "warning: ") << text << Qt::endl;
    });
    // QApplication picks its platform plugin while it is constructed, so the variable has to be
    // set before that. A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 and is raised to 1, so "abc" gives one run and not the
    // default 15.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    // Needed even when a book is given, because openBenchBook takes this folder as well. Declared
    // before the context and the page, it is destroyed, and the folder removed, after them.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "no temporary folder" << Qt::endl;
        return 1;
    }
    QString book = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (book.isEmpty()) {
        book = dir.filePath(QStringLiteral("bench.db"));
        out << "building the book with bench_repositories…" << Qt::endl;
        // Blocks until the child has ended. Its "1" asks for a single run, since just the book is
        // wanted here.
        const int code = QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_repositories"),
                                           {QStringLiteral("1"), book});
        if (code != 0 || !QFile::exists(book)) {
            out << "bench_repositories could not build the book" << Qt::endl;
            return 1;
        }
    } else if (!QFile::exists(book)) {
        out << "no such book file: " << book << Qt::endl;
        return 1;
    }

    AppContext context;
    if (!bench::openBenchBook(context, book, dir.path(), out))
        return 1;

    std::unique_ptr<CustomersPage> page;
    // The old page is destroyed in the set-up callable, which leaves building, sizing and showing
    // the new one as the step.
    const double open = medianMs(runs, [&] { page.reset(); }, [&] {
        page = std::make_unique<CustomersPage>(context);
        page->resize(1400, 800);
        page->show();
        // show() leaves events in the queue; handling them here makes them part of the step.
        QCoreApplication::processEvents();
    });
    out << QStringLiteral("rows on the first page: %1, %2").arg(page->listModel()->rowCount()).arg(page->pagerText())
        << Qt::endl;

    const double reload = medianMs(runs, [] {}, [&] { page->reload(); });

    QPushButton* next = buttonOf(page.get(), QStringLiteral("下一页"));
    QPushButton* clear = buttonOf(page.get(), QStringLiteral("清空"));
    QPushButton* search = buttonOf(page.get(), QStringLiteral("搜索"));
    QComboBox* status = statusFilterOf(page.get());
    // Without a name findChild gives the first line edit it meets, so this relies on the keyword
    // field coming first.
    auto* keyword = page->findChild<QLineEdit*>();
    // Without this the runs would not repeat the same work: setting a combo box to the index it
    // already has, for one, sends no change signal.
    const auto reset = [&] { clear->click(); };

    const double nextPage = medianMs(runs, reset, [&] { next->click(); });
    // Has to be read before the next medianMs call, whose reset changes the page again.
    const QString nextAnswer = page->pagerText();
    const double filter = medianMs(runs, reset, [&] { status->setCurrentIndex(status->findData(QStringLiteral("converted"))); });
    const QString filterAnswer = page->pagerText();
    const double rare = medianMs(runs, reset, [&] {
        keyword->setText(QStringLiteral("稀有"));
        search->click();
    });
    const QString rareAnswer = page->pagerText();
    const double common = medianMs(runs, reset, [&] {
        keyword->setText(QStringLiteral("有限公司"));
        search->click();
    });
    const QString commonAnswer = page->pagerText();

    const auto line = [](const QString& name, double ms, const QString& answer) {
        out << QStringLiteral("%1  %2 ms  (%3)").arg(name, -44).arg(ms, 8, 'f', 2).arg(answer) << Qt::endl;
    };
    out << QStringLiteral("%1 runs each, median").arg(runs) << Qt::endl;
    line(QStringLiteral("open the page and show the first page"), open, QString());
    line(QStringLiteral("reload (navigating to the page)"), reload, QString());
    line(QStringLiteral("下一页"), nextPage, nextAnswer);
    line(QStringLiteral("status filter 已成交"), filter, filterAnswer);
    line(QStringLiteral("keyword \"稀有\" + 搜索"), rare, rareAnswer);
    line(QStringLiteral("keyword \"有限公司\" + 搜索 (most match)"), common, commonAnswer);
    return 0;
}
