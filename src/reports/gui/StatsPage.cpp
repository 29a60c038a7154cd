/*
 * Builds the statistics page and fills it with a report for the chosen range of days. A change of
 * date, a preset or the refresh button reads the report at once on the page's own connection; the
 * background path first tries the kept report, then reads the book file on a thread and posts the
 * result back to the GUI thread. Both paths end in showReport(), and a generation counter decides
 * whether a thread's result is still wanted. Widgets, the cache and the counters are touched only
 * on the GUI thread, and reader_ must be joined before it is assigned again or destroyed.
 */
#include "reports/gui/StatsPage.h"

#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "reports/StatsService.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/PageHeader.h"
#include "shell/gui/UserPrompts.h"
#include "shell/gui/BodyScrollArea.h"
#include "shell/gui/EvenGridLayout.h"
#include "shell/gui/WrapRowLayout.h"
#include "storage/CustomerStatusLabels.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Makes a read-only table whose rows are selected whole. The number of headers sets the number of
// columns, so the cells written in showReport() must follow the same order.
void setUpTable(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->horizontalHeader()->setStretchLastSection(true);
    fitColumnsToContents(table);
}

// The format is fixed, so dates look the same whatever the system locale is.
QDateEdit* makeDateEdit(const QDate& date, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

// The signals are connected only after the widgets exist and the dates have their first values, so
// building the page sets off no reload of its own. The first range runs from 1 January to today.
StatsPage::StatsPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    // On a low screen at the narrowest width the cards take more rows than the page has room
    // for: the page then scrolls rather than cut them.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* body = nullptr;
    // Sets body to the widget inside the scroll area; everything below is parented to it, so this
    // call has to come first.
    outer->addWidget(makeBodyScrollArea(this, &body));
    auto* root = new QVBoxLayout(body);
    root->setContentsMargins(28, 22, 28, 24);
    root->setSpacing(15);

    // Also hands back the label under rangeNoteLabel_, which showReport() rewrites with a note on
    // the range.
    QHBoxLayout* header = makePageHeader(body, QStringLiteral("统计分析"),
                                         QStringLiteral("选择统计周期，查看按日汇总和跟进活跃客户。"), nullptr,
                                         &rangeNoteLabel_);
    auto* exportButton = new QPushButton(QStringLiteral("导出 CSV"), body);
    header->addWidget(exportButton);
    root->addLayout(header);

    auto* filterCard = new QWidget(body);
    filterCard->setObjectName(QStringLiteral("pageCard"));
    auto* filterCardLayout = new QVBoxLayout(filterCard);
    filterCardLayout->setContentsMargins(0, 0, 0, 0);
    filterCardLayout->setSpacing(0);
    auto* filterBar = new QWidget(filterCard);
    filterBar->setObjectName(QStringLiteral("filterBar"));
    // Too narrow for all of them, the filters continue on a second line rather than squeeze
    // the dates; each date stays with its caption.
    auto* filterLayout = new WrapRowLayout(filterBar);
    filterLayout->setContentsMargins(13, 11, 13, 11);
    filterLayout->setSpacing(8);
    QList<QPushButton*> presets;
    // The order matters: the connections below pick these buttons by position, 0 for the first to
    // 4 for the last. A new preset in the middle shifts the ones after it.
    for (const char* text : {"近7天", "近30天", "本月", "本年", "全部"}) {
        auto* button = new QPushButton(QString::fromUtf8(text), filterBar);
        button->setObjectName(QStringLiteral("ghost"));
        filterLayout->addWidget(button);
        presets << button;
    }
    const QDate today = QDate::currentDate();
    fromDateEdit_ = makeDateEdit(QDate(today.year(), 1, 1), filterBar);
    toDateEdit_ = makeDateEdit(today, filterBar);
    filterLayout->addTogether({new QLabel(QStringLiteral("起"), filterBar), fromDateEdit_});
    filterLayout->addTogether({new QLabel(QStringLiteral("止"), filterBar), toDateEdit_});
    auto* refreshButton = new QPushButton(QStringLiteral("刷新"), filterBar);
    refreshButton->setObjectName(QStringLiteral("secondary"));
    filterLayout->addWidget(refreshButton);
    filterCardLayout->addWidget(filterBar);

    // Six cards in a row; where a figure would not read whole, in two rows of three (or three of two).
    auto* stats = new EvenGridLayout;
    stats->setContentsMargins(12, 12, 12, 12);
    stats->setSpacing(10);
    stats->addWidget(makeStatCard(filterCard, QStringLiteral("新增客户"), &newCustomersValue_));
    stats->addWidget(makeStatCard(filterCard, QStringLiteral("跟进次数"), &followupsValue_));
    stats->addWidget(makeStatCard(filterCard, QStringLiteral("订单笔数"), &ordersValue_));
    stats->addWidget(makeStatCard(filterCard, QStringLiteral("成交总额"), &dealValue_));
    stats->addWidget(makeStatCard(filterCard, QStringLiteral("已收款"), &receivedValue_));
    stats->addWidget(makeStatCard(filterCard, QStringLiteral("未收款"), &unreceivedValue_));
    filterCardLayout->addLayout(stats);
    root->addWidget(filterCard);

    auto* tables = new QHBoxLayout;
    tables->setSpacing(12);
    auto* dailyCard = new QWidget(body);
    dailyCard->setObjectName(QStringLiteral("pageCard"));
    auto* dailyLayout = new QVBoxLayout(dailyCard);
    dailyLayout->setContentsMargins(12, 12, 12, 12);
    auto* dailyTitle = new QLabel(QStringLiteral("按日汇总"), dailyCard);
    dailyTitle->setObjectName(QStringLiteral("pageTitle"));
    dailyLayout->addWidget(dailyTitle);
    dailyTable_ = new QTableWidget(dailyCard);
    setUpTable(dailyTable_, {QStringLiteral("日期"), QStringLiteral("新增客户"), QStringLiteral("跟进"),
                             QStringLiteral("回款(CNY)")});
    dailyLayout->addWidget(dailyTable_);
    // Stretch factors 3 and 2: of 1000 px left for the two cards, the daily table gets about 600
    // and the customers about 400, as far as their minimum sizes allow.
    tables->addWidget(dailyCard, 3);
    auto* activeCard = new QWidget(body);
    activeCard->setObjectName(QStringLiteral("pageCard"));
    auto* activeLayout = new QVBoxLayout(activeCard);
    activeLayout->setContentsMargins(12, 12, 12, 12);
    auto* activeTitle = new QLabel(QStringLiteral("跟进活跃客户"), activeCard);
    activeTitle->setObjectName(QStringLiteral("pageTitle"));
    activeLayout->addWidget(activeTitle);
    activeCustomersTable_ = new QTableWidget(activeCard);
    setUpTable(activeCustomersTable_, {QStringLiteral("公司"), QStringLiteral("状态"), QStringLiteral("跟进次数")});
    // The company column stretches along with the last one, so the two share the width that the
    // status column leaves.
    activeCustomersTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    activeLayout->addWidget(activeCustomersTable_);
    tables->addWidget(activeCard, 2);
    root->addLayout(tables, 1);

    connect(refreshButton, &QPushButton::clicked, this, &StatsPage::reload);
    connect(fromDateEdit_, &QDateEdit::dateChanged, this, &StatsPage::reload);
    connect(toDateEdit_, &QDateEdit::dateChanged, this, &StatsPage::reload);
    connect(exportButton, &QPushButton::clicked, this, &StatsPage::exportCsv);
    connect(presets.at(0), &QPushButton::clicked, this, [this] { presetLastDays(7); });
    connect(presets.at(1), &QPushButton::clicked, this, [this] { presetLastDays(30); });
    connect(presets.at(2), &QPushButton::clicked, this, &StatsPage::presetThisMonth);
    connect(presets.at(3), &QPushButton::clicked, this, &StatsPage::presetThisYear);
    connect(presets.at(4), &QPushButton::clicked, this, &StatsPage::presetAllTime);

    // The window builds every page before it shows; the figures of a page not yet shown need
    // not hold it up.
    reloadInBackground();
}

// Destroying a std::thread that is still joinable ends the program, so closing the page waits for
// a running read. The result that read has posted may still be queued; it finds its QPointer null
// and does nothing.
StatsPage::~StatsPage()
{
    if (reader_.joinable())
        reader_.join();
}

// Returns the card and hands its value label back through valueOut, which must not be null. The
// label shows a dash until the first report arrives.
QWidget* StatsPage::makeStatCard(QWidget* parent, const QString& caption, QLabel** valueOut)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("statCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto* captionLabel = new QLabel(caption, card);
    captionLabel->setObjectName(QStringLiteral("statCaption"));
    layout->addWidget(captionLabel);
    *valueOut = new QLabel(QStringLiteral("—"), card);
    (*valueOut)->setObjectName(QStringLiteral("statValue"));
    layout->addWidget(*valueOut);
    return card;
}

// Sets both dates as one change and reloads once. With signals on, going from January to March
// would first give 1 March to 31 January, which orderedRange() would swap, and the range would end
// up as 31 January to 31 March.
void StatsPage::setRange(const QDate& from, const QDate& to)
{
    {
        const QSignalBlocker blockFrom(fromDateEdit_);
        const QSignalBlocker blockTo(toDateEdit_);
        fromDateEdit_->setDate(from);
        toDateEdit_->setDate(to);
    }
    reload();
}

// Both ends count, hence days - 1: for 7 days on the 10th the range is the 4th to the 10th.
void StatsPage::presetLastDays(int days)
{
    const QDate today = QDate::currentDate();
    setRange(today.addDays(-(days - 1)), today);
}

void StatsPage::presetThisMonth()
{
    const QDate today = QDate::currentDate();
    setRange(QDate(today.year(), today.month(), 1), today);
}

void StatsPage::presetThisYear()
{
    const QDate today = QDate::currentDate();
    setRange(QDate(today.year(), 1, 1), today);
}

void StatsPage::presetAllTime()
{
    if (!context_.db)
        return;
    setRange(StatsService(context_.db->handle()).allTimeStart(), QDate::currentDate());
}

// Besides returning the range, this may rewrite the date edits: 10 May to 3 May becomes 3 May to
// 10 May in both. The blockers keep that rewrite from emitting dateChanged and so entering
// reload() again.
std::pair<QDate, QDate> StatsPage::orderedRange()
{
    QDate from = fromDateEdit_->date();
    QDate to = toDateEdit_->date();
    if (from > to) {
        std::swap(from, to);
        const QSignalBlocker blockFrom(fromDateEdit_);
        const QSignalBlocker blockTo(toDateEdit_);
        fromDateEdit_->setDate(from);
        toDateEdit_->setDate(to);
    }
    return {from, to};
}

// Reads on the calling thread and blocks until the figures are shown. It does not consult the kept
// report, so the refresh button always reads anew.
void StatsPage::reload()
{
    if (!context_.db || !context_.settings)
        return;
    const auto [from, to] = orderedRange();
    // Makes any read still running on the thread out of date, so that it cannot overwrite these
    // figures later.
    ++generation_;
    // The stamp is taken before the report. If the book changes between the two, the report is
    // kept under the older stamp and is read again next time, rather than passing for current.
    const std::optional<ConnectionStamp> stamp = readConnectionStamp(context_.db->handle());
    const StatsReport report = StatsService(context_.db->handle()).report(from, to);
    kept_.store(stamp, from, to, report);
    showReport(report, from, to);
}

void StatsPage::reloadInBackground()
{
    if (!context_.db || !context_.settings)
        return;
    const auto [from, to] = orderedRange();
    const QSqlDatabase db = context_.db->handle();
    const std::optional<ConnectionStamp> stamp = readConnectionStamp(db);
    // A kept report is shown at once. The generation still moves on, because a thread may be
    // reading for an earlier request.
    if (const StatsReport* kept = kept_.find(stamp, from, to)) {
        ++generation_;
        showReport(*kept, from, to);
        return;
    }
    // A database connection may be used only in the thread that created it, so the thread gets the
    // path and not db. An in-memory database has no file to open, and without a stamp the result
    // could not be matched to a state of the book; both cases read here instead.
    const QString bookPath = db.databaseName();
    if (!stamp || bookPath.isEmpty() || bookPath == QLatin1String(":memory:")) {
        reload();
        return;
    }
    // Only one read runs at a time, since assigning to a joinable std::thread ends the program.
    // The request is remembered, and finishBackgroundReport() takes it up with the dates as they
    // are then. The generation stays as it is, so the running read may still be shown first.
    if (reader_.joinable()) {
        readAgain_ = true;
        return;
    }
    const int generation = ++generation_;
    QPointer<StatsPage> page(this);
    // The lambda holds copies of all it needs and never touches the page. from and to are named
    // again because they are structured bindings, which older C++ standards do not let a lambda
    // capture directly.
    reader_ = std::thread([page, generation, bookPath, stamp, from = from, to = to] {
        bool read = false;
        const StatsReport report = statsReportFromFile(bookPath, from, to, &read);
        // Posted to qApp, which outlasts the page, so the inner lambda runs on the GUI thread. The
        // page is destroyed on that thread too, so it cannot vanish between the check and the
        // call.
        QMetaObject::invokeMethod(
            qApp,
            [page, generation, report, read, stamp, from, to] {
                if (page)
                    page->finishBackgroundReport(generation, report, read, stamp, from, to);
            },
            Qt::QueuedConnection);
    });
}

void StatsPage::finishBackgroundReport(int generation, const StatsReport& report, bool read,
                                       const std::optional<ConnectionStamp>& stamp, const QDate& from, const QDate& to)
{
    // Posting this call was the thread's last step, so the wait is short. After it isReading() is
    // false and reader_ can take a new thread.
    if (reader_.joinable())
        reader_.join();
    // If the read began as generation 4 and a new date made it 5 meanwhile, the result is neither
    // kept nor shown.
    const bool current = generation == generation_;
    if (current && read) {
        kept_.store(stamp, from, to, report);
        showReport(report, from, to);
    }
    // Asked again while this read ran: the book or the range may have moved since.
    if (readAgain_) {
        // Cleared before the call, or the next read to finish would ask for yet another. If
        // neither book nor range has changed, the report just stored answers the request without a
        // new thread.
        readAgain_ = false;
        reloadInBackground();
    } else if (current && !read) {
        // The file could not be read on the thread, so the page's own connection is used; a result
        // that is out of date needs no such second try.
        reload();
    }
}

// Needs context_.settings, which reload() and reloadInBackground() check before any report is
// read. The unit is looked up at each showing, so a kept report follows a changed unit.
void StatsPage::showReport(const StatsReport& report, const QDate& from, const QDate& to)
{
    const QString unit = MoneyUnit::globalUnit(*context_.settings);
    const StatsFigures& f = report.figures;
    rangeNoteLabel_->setText(StatsService::rangeNote(from, to, f, unit));
    newCustomersValue_->setText(QString::number(f.newCustomers));
    followupsValue_->setText(QString::number(f.followups));
    ordersValue_->setText(QString::number(f.orderCount));
    dealValue_->setText(MoneyUnit::formatAmount(f.dealTotal, unit));
    receivedValue_->setText(MoneyUnit::formatAmount(f.received, unit));
    unreceivedValue_->setText(MoneyUnit::formatAmount(f.unreceived, unit));

    const QList<StatsDayRow>& days = report.days;
    // Rows are reused: setRowCount() drops the surplus ones, and setItem() takes ownership of the
    // new item and deletes the one it replaces.
    dailyTable_->setRowCount(int(days.size()));
    for (int i = 0; i < days.size(); ++i) {
        const StatsDayRow& d = days.at(i);
        dailyTable_->setItem(i, 0, new QTableWidgetItem(d.day));
        dailyTable_->setItem(i, 1, new QTableWidgetItem(QString::number(d.newCustomers)));
        dailyTable_->setItem(i, 2, new QTableWidgetItem(QString::number(d.followups)));
        dailyTable_->setItem(i, 3, new QTableWidgetItem(MoneyUnit::formatAmount(d.received, unit)));
    }

    const QList<ActiveCustomer>& active = report.activeCustomers;
    activeCustomersTable_->setRowCount(0);
    activeCustomersTable_->setRowCount(int(active.size()));
    for (int i = 0; i < active.size(); ++i) {
        const ActiveCustomer& c = active.at(i);
        activeCustomersTable_->setItem(i, 0, new QTableWidgetItem(c.companyName));
        activeCustomersTable_->setItem(i, 1, new QTableWidgetItem(customerStatusLabel(*context_.settings, c.status)));
        activeCustomersTable_->setItem(i, 2, new QTableWidgetItem(QString::number(c.followups)));
    }
}

// Exports the daily table as it is shown, with amounts as formatted text, and runs no query. The
// header labels are not among the rows, so the count reported at the end is that of the days.
void StatsPage::exportCsv()
{
    const QString path = chooseSaveFile(this, QStringLiteral("导出统计 CSV"), QStringLiteral("stats.csv"),
                                        QStringLiteral("CSV (*.csv)"));
    // An empty path means no file was chosen, and nothing is written or reported.
    if (path.isEmpty())
        return;
    QList<QStringList> rows;
    for (int r = 0; r < dailyTable_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < dailyTable_->columnCount(); ++c) {
            const QTableWidgetItem* item = dailyTable_->item(r, c);
            // item() gives null for a cell that was never set; an empty string keeps the later
            // cells in their columns.
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    QString error;
    if (!writeStatsCsv(path, rows, &error)) {
        showWarning(this, QStringLiteral("导出失败"), error);
        return;
    }
    showInformation(this, QStringLiteral("导出完成"), QStringLiteral("已导出 %1 行。").arg(rows.size()));
}

} // namespace tavrin
