/*
 * Shows the day at a glance: a banner, clickable figure cards, a paged summary of received
 * payments and commissions, due visits, recent activity and a trend chart. The constructor builds
 * the widgets and connections with placeholders, and refresh() fills them. It takes the banner and
 * card figures from a single DashboardFigures value, then runs the five reload methods, which
 * fetch their own rows. Those methods use context_ without testing it and rely on the guard at the
 * top of refresh(). Clicks that lead elsewhere only emit navigateRequested, orderOpenRequested or
 * followupRequested; moving to the other page is left to whoever is connected.
 */
#include "reports/gui/DashboardPage.h"

#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "reports/DashboardService.h"
#include "reports/gui/TrendBarsWidget.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/BodyScrollArea.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/TextTableModel.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// These two must agree with the roles under which TextTableModel returns a row's key and
// secondKey: orderRow() fills those fields and openOrderOfRow() reads them back through these
// roles.
constexpr int OrderIdRole = Qt::UserRole;
constexpr int CustomerIdRole = Qt::UserRole + 1;

// A read-only view over a TextTableModel of its own.
QTableView* makeTable(QWidget* parent, const QStringList& headers)
{
    auto* table = new QTableView(parent);
    // A view does not take ownership of its model, so the table is made the model's parent and the
    // two are deleted together. modelOf() relies on this exact model type.
    table->setModel(new TextTableModel(headers, table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    fitColumnsToContents(table);
    table->setShowGrid(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Column 1 holds the customer or company name in the tables built here and takes up the spare
    // width. The section has to exist when its mode is set, so the model comes first and headers
    // needs at least two entries.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Long lists scroll inside the table instead of pushing the cards below them down the page.
    table->setMaximumHeight(280);
    table->setStyleSheet(QStringLiteral("QTableView{border:0;border-radius:0;background:transparent;}"));
    return table;
}

TextTableModel* modelOf(const QTableView* table)
{
    // The cast is unchecked, so pass only tables that came from makeTable() and still have the
    // model it gave them.
    return static_cast<TextTableModel*>(table->model());
}

// A summary row: the order and customer ids on its first cell, which opens the order.
TextTableRow orderRow(QStringList cells, qint64 orderId, qint64 customerId)
{
    TextTableRow row;
    // The cells arrive by value, so the temporary list built for a row is moved here and not
    // copied again.
    row.cells = std::move(cells);
    row.key = orderId;
    row.secondKey = customerId;
    row.toolTip = QStringLiteral("点击打开订单 #%1").arg(orderId);
    return row;
}

QLabel* namedLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The object name selects the style rule. It stands for a look and not for one widget: many
    // labels share "pageSub", so it cannot be used to find a particular label.
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QPushButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("linkBtn"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// QDate counts Monday as 1 and Sunday as 7, so 7 reads index 6, 星期日. An invalid date gives 0,
// which is clamped to 1 and reads as 星期一 instead of running off the array.
QString weekdayName(int dayOfWeek)
{
    static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    return QString::fromUtf8(names[qBound(1, dayOfWeek, 7) - 1]);
}

} // namespace

DashboardPage::DashboardPage(AppContext& context, QWidget* parent, PageFirstLoad firstLoad)
    : QWidget(parent)
    , context_(context)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // makeBodyScrollArea() hands back through this pointer the widget inside the scroll area. The
    // sections below are added to its layout, so that the page scrolls as a whole.
    QWidget* content = nullptr;
    outer->addWidget(makeBodyScrollArea(this, &content));
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(28, 22, 28, 24);
    root->setSpacing(15);

    // Hero banner.
    auto* hero = new QFrame(content);
    hero->setObjectName(QStringLiteral("heroBanner"));
    hero->setMinimumHeight(104);
    auto* heroLayout = new QHBoxLayout(hero);
    heroLayout->setContentsMargins(21, 18, 21, 18);
    heroLayout->setSpacing(16);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(6);
    // The date and the tip stay empty until refresh() writes them.
    heroDate_ = namedLabel(QString(), "heroDate", hero);
    heroTitle_ = namedLabel(QStringLiteral("今日概览"), "heroTitle", hero);
    heroTip_ = namedLabel(QString(), "heroTip", hero);
    heroTip_->setWordWrap(true);
    heroText->addWidget(heroDate_);
    heroText->addWidget(heroTitle_);
    heroText->addWidget(heroTip_);
    heroLayout->addLayout(heroText, 1);
    auto* heroButtons = new QHBoxLayout;
    heroButtons->setSpacing(8);
    auto* dailyButton = new QPushButton(QStringLiteral("编辑日报"), hero);
    dailyButton->setObjectName(QStringLiteral("ghost"));
    auto* dueButton = new QPushButton(QStringLiteral("处理待回访 →"), hero);
    auto* refreshButton = new QPushButton(QStringLiteral("刷新"), hero);
    refreshButton->setObjectName(QStringLiteral("ghost"));
    heroButtons->addWidget(dailyButton);
    heroButtons->addWidget(dueButton);
    heroButtons->addWidget(refreshButton);
    heroLayout->addLayout(heroButtons, 0);
    root->addWidget(hero);

    // Stat cards.
    auto* cards = new QGridLayout;
    cards->setHorizontalSpacing(12);
    cards->setVerticalSpacing(12);
    // The second argument is the page id emitted when the card is clicked, and the two addresses
    // receive the labels that refresh() writes to. Two cards share the id "orders", while the
    // unreceived card has an id of its own; whoever handles navigateRequested must know each of
    // them.
    cards->addWidget(makeStatCard(QStringLiteral("待回访"), QStringLiteral("due"), &dueValue_, &dueSub_), 0, 0);
    cards->addWidget(makeStatCard(QStringLiteral("今日新增客户"), QStringLiteral("customers"), &newValue_, &newSub_), 0, 1);
    cards->addWidget(makeStatCard(QStringLiteral("本月成交"), QStringLiteral("orders"), &dealValue_, &dealSub_), 0, 2);
    cards->addWidget(makeStatCard(QStringLiteral("待收款"), QStringLiteral("orders_unreceived"), &unreceivedValue_,
                                  &unreceivedSub_),
                     0, 3);
    cards->addWidget(makeStatCard(QStringLiteral("质保临期"), QStringLiteral("orders"), &warrantyValue_, &warrantySub_),
                     0, 4);
    root->addLayout(cards);

    // Summary card with its two pages.
    auto* summary = new QWidget(content);
    summary->setObjectName(QStringLiteral("pageCard"));
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(10, 10, 10, 12);
    summaryLayout->setSpacing(6);
    auto* pager = new QHBoxLayout;
    pager->setContentsMargins(5, 0, 5, 0);
    pager->setSpacing(8);
    summaryPrev_ = new QPushButton(QStringLiteral("‹"), summary);
    summaryNext_ = new QPushButton(QStringLiteral("›"), summary);
    // A braced list needs elements of one type, and both pairs deduce to QPushButton* with const
    // char*. The tips are therefore plain UTF-8 bytes and go through fromUtf8().
    for (auto [button, tip] : {std::pair{summaryPrev_, "上一张汇总卡片"}, std::pair{summaryNext_, "下一张汇总卡片"}}) {
        button->setObjectName(QStringLiteral("secondary"));
        button->setFixedSize(32, 28);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QString::fromUtf8(tip));
    }
    // Placeholder text only: showSummaryCard(0) at the end of the constructor writes the real
    // name, position and count.
    summaryPager_ = namedLabel(QStringLiteral("回款汇总 · 1 / 2"), "pageSub", summary);
    summaryPager_->setAlignment(Qt::AlignCenter);
    pager->addWidget(summaryPrev_, 0, Qt::AlignVCenter);
    pager->addWidget(summaryPager_, 1, Qt::AlignVCenter);
    pager->addWidget(summaryNext_, 0, Qt::AlignVCenter);
    summaryLayout->addLayout(pager);
    summaryStack_ = new QStackedWidget(summary);
    // The order of the two pages matters, since showSummaryCard() picks the name 回款汇总 for index 0
    // and 佣金汇总 for index 1. The caption passed here explains how the figures are counted and is
    // replaced by the first reload.
    summaryStack_->addWidget(makeSummaryPage(
        QStringLiteral("今年回款与到帐汇总"), &receivedTotal_, QStringLiteral("全年回款表 →"), QStringLiteral("annual"),
        &receivedCaption_, QStringLiteral("口径：到账日在本年 1 月 1 日～12 月 31 日；当年未到账计入实际到账年"),
        &receivedTable_,
        {QStringLiteral("到账日"), QStringLiteral("客户 / 合同"), QStringLiteral("金额"), QStringLiteral("备注"),
         QStringLiteral("出处")}));
    summaryStack_->addWidget(makeSummaryPage(
        QStringLiteral("全年佣金支出与扣留汇总"), &commissionTotal_, QStringLiteral("订单总览 →"), QStringLiteral("orders"),
        &commissionCaption_, QStringLiteral("口径：订单时间在本年；税后佣金 = 结给客户 + 扣留"), &commissionTable_,
        {QStringLiteral("订单日"), QStringLiteral("客户 / 合同"), QStringLiteral("税前佣金"), QStringLiteral("税后佣金"),
         QStringLiteral("结给客户"), QStringLiteral("扣留"), QStringLiteral("支付")}));
    summaryLayout->addWidget(summaryStack_);
    // Amounts are right-aligned so that their digits line up. They sit in column 2 of the payments
    // table and columns 2 to 5 of the commission table; the numbers must be changed along with the
    // headers above and the cell lists in the reload methods.
    const Qt::Alignment amount = Qt::AlignRight | Qt::AlignVCenter;
    modelOf(receivedTable_)->setColumnAlignment(2, amount);
    for (int column = 2; column <= 5; ++column)
        modelOf(commissionTable_)->setColumnAlignment(column, amount);
    root->addWidget(summary);

    // Due visits and recent activity.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(12);
    auto* dueCard = new QWidget(content);
    dueCard->setObjectName(QStringLiteral("pageCard"));
    auto* dueLayout = new QVBoxLayout(dueCard);
    dueLayout->setContentsMargins(15, 13, 15, 15);
    dueLayout->setSpacing(6);
    auto* dueHeader = new QHBoxLayout;
    dueHeader->setContentsMargins(0, 0, 0, 0);
    dueHeader->setSpacing(8);
    dueHeader->addWidget(namedLabel(QStringLiteral("回访待办"), "cardTitle", dueCard), 0, Qt::AlignVCenter);
    dueHeader->addStretch();
    auto* allDue = linkButton(QStringLiteral("查看全部 →"), dueCard);
    dueHeader->addWidget(allDue, 0, Qt::AlignVCenter);
    dueLayout->addLayout(dueHeader);
    dueLayout->addWidget(namedLabel(QStringLiteral("按约定回访时间排列 · 双击录跟进"), "pageSub", dueCard));
    // reloadDueList() supplies its cells in this order and colours column 3, the status, so a
    // column added or moved here has to be followed there.
    dueTable_ = makeTable(dueCard, {QStringLiteral("回访日"), QStringLiteral("公司"), QStringLiteral("联系人"),
                                    QStringLiteral("状态")});
    dueLayout->addWidget(dueTable_);
    lower->addWidget(dueCard, 3);

    auto* activityCard = new QWidget(content);
    activityCard->setObjectName(QStringLiteral("pageCard"));
    auto* activityCardLayout = new QVBoxLayout(activityCard);
    activityCardLayout->setContentsMargins(15, 13, 15, 15);
    activityCardLayout->setSpacing(6);
    activityCardLayout->addWidget(namedLabel(QStringLiteral("最近动态"), "cardTitle", activityCard));
    // The activity rows get a host of their own, so reloadRecentActivity() can empty the whole
    // layout without touching the card's title.
    activityHost_ = new QWidget(activityCard);
    activityLayout_ = new QVBoxLayout(activityHost_);
    activityLayout_->setContentsMargins(0, 8, 0, 0);
    activityLayout_->setSpacing(8);
    activityCardLayout->addWidget(activityHost_, 1);
    lower->addWidget(activityCard, 2);
    root->addLayout(lower);

    // Trend.
    auto* trendCard = new QWidget(content);
    trendCard->setObjectName(QStringLiteral("pageCard"));
    auto* trendLayout = new QVBoxLayout(trendCard);
    trendLayout->setContentsMargins(15, 13, 15, 15);
    trendLayout->setSpacing(8);
    trendLayout->addWidget(namedLabel(QStringLiteral("成交趋势"), "cardTitle", trendCard));
    trend_ = new TrendBarsWidget(trendCard);
    trendLayout->addWidget(trend_);
    root->addWidget(trendCard);
    // Takes the height left over on a tall window, so the cards above are not stretched apart.
    root->addStretch(1);

    // A single click on any column opens the order, because only the row number is passed on. The
    // list of due visits below needs a double click instead.
    connect(receivedTable_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { openOrderOfRow(receivedTable_, index.row()); });
    connect(commissionTable_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { openOrderOfRow(commissionTable_, index.row()); });
    // Adding count - 1 steps back without going negative: from page 0 of 2, (0 + 2 - 1) % 2 gives
    // 1, the last page. The test on count keeps the remainder from dividing by zero.
    connect(summaryPrev_, &QPushButton::clicked, this, [this] {
        const int count = summaryStack_->count();
        if (count >= 1)
            showSummaryCard((summaryStack_->currentIndex() + count - 1) % count);
    });
    // Wraps forward in the same way: from page 1 of 2, (1 + 1) % 2 gives 0.
    connect(summaryNext_, &QPushButton::clicked, this, [this] {
        const int count = summaryStack_->count();
        if (count >= 1)
            showSummaryCard((summaryStack_->currentIndex() + 1) % count);
    });
    connect(refreshButton, &QPushButton::clicked, this, &DashboardPage::refresh);
    connect(dueButton, &QPushButton::clicked, this, [this] { emit navigateRequested(QStringLiteral("due")); });
    connect(allDue, &QPushButton::clicked, this, [this] { emit navigateRequested(QStringLiteral("due")); });
    connect(dailyButton, &QPushButton::clicked, this, [this] { emit navigateRequested(QStringLiteral("daily")); });
    connect(dueTable_, &QTableView::doubleClicked, this, [this] {
        // Works from the selection and not from the clicked index. Whole rows are selected, so the
        // first selected index only tells which row it is.
        const QModelIndexList selected = dueTable_->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return;
        // The customer id hangs on column 0, put there by reloadDueList() as the row's key. A cell
        // without an id converts to 0, and then no signal is sent.
        const qint64 customerId = dueTable_->model()->index(selected.first().row(), 0).data(Qt::UserRole).toLongLong();
        if (customerId != 0)
            emit followupRequested(customerId);
    });

    // Has to follow the creation of the pager label, both arrow buttons and the stack, all of
    // which it uses.
    showSummaryCard(0);
    // With any other value the page keeps its dashes and empty lists until someone calls
    // refresh().
    if (firstLoad == PageFirstLoad::InConstructor)
        refresh();
}

// The two output pointers must not be null: the labels are stored through them and used again at
// once. The value shows a dash until the first refresh.
QWidget* DashboardPage::makeStatCard(const QString& caption, const QString& pageId, QLabel** valueOut, QLabel** subOut)
{
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("statCard"));
    card->setCursor(Qt::PointingHandCursor);
    // The property and the event filter work together. eventFilter() reads the page id from here,
    // so a widget with the filter but no "navPage" does nothing on a click. Labels let mouse
    // events they do not use pass to their parent, so clicks on the text reach the card too.
    card->setProperty("navPage", pageId);
    card->installEventFilter(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(13, 12, 13, 12);
    layout->setSpacing(6);
    layout->addWidget(namedLabel(caption, "statCaption", card));
    *valueOut = namedLabel(QStringLiteral("—"), "statValue", card);
    layout->addWidget(*valueOut);
    *subOut = namedLabel(QString(), "pageSub", card);
    (*subOut)->setWordWrap(true);
    layout->addWidget(*subOut);
    // Keeps the labels at the top when a neighbour whose text wraps makes the row of cards taller.
    layout->addStretch(1);
    return card;
}

QWidget* DashboardPage::makeSummaryPage(const QString& title, QLabel** totalOut, const QString& linkText,
                                        const QString& linkPage, QLabel** captionOut, const QString& caption,
                                        QTableView** tableOut, const QStringList& headers)
{
    // Created without a parent; the stacked widget takes ownership when the constructor adds the
    // page.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(5, 3, 5, 3);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(namedLabel(title, "cardTitle", page), 0, Qt::AlignVCenter);
    header->addStretch();
    *totalOut = namedLabel(QStringLiteral("—"), "statValue", page);
    header->addWidget(*totalOut, 0, Qt::AlignVCenter);
    auto* link = linkButton(linkText, page);
    header->addWidget(link, 0, Qt::AlignVCenter);
    // linkPage is captured by copy, because the lambda outlives this call while the parameter is
    // only a reference.
    connect(link, &QPushButton::clicked, this, [this, linkPage] { emit navigateRequested(linkPage); });
    layout->addLayout(header);
    *captionOut = namedLabel(caption, "pageSub", page);
    (*captionOut)->setWordWrap(true);
    layout->addWidget(*captionOut);
    *tableOut = makeTable(page, headers);
    (*tableOut)->setMinimumHeight(180);
    layout->addWidget(*tableOut);
    return page;
}

// Turns a mouse release on a stat card into navigation. Returning true ends the event there;
// everything else, including widgets with a missing or empty "navPage", goes on to QWidget.
bool DashboardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        const QVariant page = watched->property("navPage");
        if (page.isValid() && !page.toString().isEmpty()) {
            emit navigateRequested(page.toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardPage::showSummaryCard(int index)
{
    const int count = summaryStack_->count();
    if (count < 1)
        return;
    // Accepts any index, also a negative one. A C++ remainder keeps the sign of the dividend,
    // hence the added count: with two pages, -1 becomes (2 - 1) % 2 = 1, and 5 becomes (2 + 1) % 2
    // = 1.
    index = (count + index % count) % count;
    summaryStack_->setCurrentIndex(index);
    // The names go by position and must follow the order in which the constructor adds the pages.
    // A further page would be called plain 汇总.
    const QString name = index == 0 ? QStringLiteral("回款汇总")
                         : index == 1 ? QStringLiteral("佣金汇总")
                                      : QStringLiteral("汇总");
    summaryPager_->setText(QStringLiteral("%1 · %2 / %3").arg(name).arg(index + 1).arg(count));
    // With a single page there is nowhere to turn to, so both arrows go grey.
    summaryPrev_->setEnabled(count > 1);
    summaryNext_->setEnabled(count > 1);
}

void DashboardPage::openOrderOfRow(const QTableView* table, int row)
{
    // The row number comes from the view, so it is checked against the model as it is now.
    if (row < 0 || row >= table->model()->rowCount())
        return;
    // The ids are attached to the first cell only, whichever column was clicked.
    const QModelIndex first = table->model()->index(row, 0);
    const qint64 orderId = first.data(OrderIdRole).toLongLong();
    const qint64 customerId = first.data(CustomerIdRole).toLongLong();
    // Both ids must be positive, so a row without an order or customer does nothing when clicked.
    // The signal takes the customer first and the order second, the reverse of orderRow().
    if (orderId > 0 && customerId > 0)
        emit orderOpenRequested(customerId, orderId);
}

// Does nothing while the database or the settings are absent, leaving the previous contents on
// screen. The reload methods at the end dereference both, so this test has to stay ahead of them.
void DashboardPage::refresh()
{
    if (!context_.db || !context_.settings)
        return;
    const QDate today = QDate::currentDate();
    const QString unit = MoneyUnit::globalUnit(*context_.settings);
    // The banner and the cards are all written from this one result, so the overdue count in the
    // tip and the one on the due card agree.
    const DashboardFigures f = DashboardService(context_.db->handle()).figures(today);

    heroTitle_->setText(QStringLiteral("今日概览"));
    heroDate_->setText(QStringLiteral("%1 年 %2 月 %3 日 · %4")
                           .arg(today.year())
                           .arg(today.month())
                           .arg(today.day())
                           .arg(weekdayName(today.dayOfWeek())));
    heroTip_->setText(f.overdueCount >= 1 ? QStringLiteral("有 %1 项回访已逾期。").arg(f.overdueCount)
                                          : QStringLiteral("当前没有逾期回访。"));

    dueValue_->setText(QString::number(f.dueCount));
    // Overdue visits take precedence on this card: today's count appears only when nothing is
    // overdue. The object name is switched as well, to choose the red or the amber badge rule.
    if (f.overdueCount >= 1) {
        dueSub_->setText(QStringLiteral("%1 项逾期").arg(f.overdueCount));
        dueSub_->setObjectName(QStringLiteral("badgeRed"));
    } else {
        dueSub_->setText(QStringLiteral("今日 %1").arg(f.dueTodayCount));
        dueSub_->setObjectName(QStringLiteral("badgeAmber"));
    }
    // Qt does not match style rules again just because an object name changed; removing and
    // reapplying the style makes it do so.
    dueSub_->style()->unpolish(dueSub_);
    dueSub_->style()->polish(dueSub_);
    // Polishing alone repaints the new colours, but a label takes the border and padding of its
    // new rule as its margins only on a style change.
    QEvent styleChange(QEvent::StyleChange);
    // sendEvent() delivers before it returns, so the event may live on the stack. A posted event
    // would have to be allocated with new.
    QCoreApplication::sendEvent(dueSub_, &styleChange);

    newValue_->setText(QString::number(f.newCustomersToday));
    newSub_->setText(QStringLiteral("客户总数 %1").arg(f.customersTotal));
    dealValue_->setText(MoneyUnit::formatAmount(f.monthDeal, unit));
    dealSub_->setText(QStringLiteral("%1 笔 · 本年 %2").arg(f.monthOrderCount).arg(MoneyUnit::formatAmount(f.yearDeal, unit)));
    unreceivedValue_->setText(MoneyUnit::formatAmount(f.unreceivedSum, unit));
    unreceivedSub_->setText(QStringLiteral("%1 笔待收").arg(f.unreceivedCount));
    warrantyValue_->setText(QString::number(f.warrantyDueCount));
    // This period is fixed text, while the count comes from the service. If the counted span
    // changes, the text must be changed by hand.
    warrantySub_->setText(QStringLiteral("未来 30 天内"));

    reloadReceivedSummary();
    reloadCommissionSummary();
    reloadDueList();
    reloadRecentActivity();
    reloadTrend();
}

void DashboardPage::reloadReceivedSummary()
{
    const int year = QDate::currentDate().year();
    const QString unit = MoneyUnit::globalUnit(*context_.settings);
    const QList<ReceivedRow> rows = received_.rows(context_.db->handle(), year);
    // Adds up the stored amounts over all rows, shown or not, and formats only the result, so the
    // money unit does not enter the sum.
    double total = 0;
    for (const ReceivedRow& r : rows)
        total += r.amount;
    receivedTable_->setCursor(Qt::PointingHandCursor);
    // A year's payments are tens of thousands of rows: each is made when it is shown.
    modelOf(receivedTable_)->setRowSource(int(rows.size()), [rows, unit](int i) {
        // The lambda runs later, whenever a row is needed, and so holds copies of the list and the
        // unit. Copying a QList shares its data and costs little. Rows keep the unit captured here
        // until the next reload.
        const ReceivedRow& r = rows.at(i);
        return orderRow({r.receivedDate, r.label, MoneyUnit::formatAmount(r.amount, unit), r.note, r.source},
                        r.orderId, r.customerId);
    });
    const QString formatted = MoneyUnit::formatAmount(total, unit);
    receivedTotal_->setText(formatted);
    // %1 is the year and appears three times; for 2024 the range reads 2024-01-01～2024-12-31.
    // Passing the strings in one arg() call replaces them in a single pass, so the inserted text
    // is not searched for markers again.
    receivedCaption_->setText(QStringLiteral("%1 年合计 %2（%3 笔）· 到账日 %1-01-01～%1-12-31 · 未到账不计入本年")
                                  .arg(QString::number(year), formatted, QString::number(rows.size())));
}

void DashboardPage::reloadCommissionSummary()
{
    const int year = QDate::currentDate().year();
    const QString unit = MoneyUnit::globalUnit(*context_.settings);
    const QList<CommissionRow> rows = DashboardService(context_.db->handle()).commissionRows(year);
    // Four separate sums for the caption. The post-tax figure is added up from its own field and
    // not derived from the settled and withheld amounts.
    double preTax = 0, postTax = 0, settled = 0, withheld = 0;
    for (const CommissionRow& r : rows) {
        preTax += r.preTax;
        postTax += r.postTax;
        settled += r.settled;
        withheld += r.withheld;
    }
    commissionTable_->setCursor(Qt::PointingHandCursor);
    // Rows are made on demand here too, from copies of the list and the unit. The cells must keep
    // the order of the seven headers given in the constructor.
    modelOf(commissionTable_)->setRowSource(int(rows.size()), [rows, unit](int i) {
        const CommissionRow& r = rows.at(i);
        return orderRow({r.orderDate, r.label, MoneyUnit::formatAmount(r.preTax, unit),
                         MoneyUnit::formatAmount(r.postTax, unit), MoneyUnit::formatAmount(r.settled, unit),
                         MoneyUnit::formatAmount(r.withheld, unit), r.paidText},
                        r.orderId, r.customerId);
    });
    // The headline is the amount settled with customers, not the whole commission: with 800
    // settled and 200 withheld it shows 800, and the caption lists the other sums.
    commissionTotal_->setText(MoneyUnit::formatAmount(settled, unit));
    commissionCaption_->setText(QStringLiteral("%1 年有佣金 %2 笔 · 税前 %3 · 税后 %4 · 结给 %5 · 扣留 %6（税后=结给+扣留）")
                                    .arg(QString::number(year), QString::number(rows.size()),
                                         MoneyUnit::formatAmount(preTax, unit), MoneyUnit::formatAmount(postTax, unit),
                                         MoneyUnit::formatAmount(settled, unit),
                                         MoneyUnit::formatAmount(withheld, unit)));
}

void DashboardPage::reloadDueList()
{
    const QDate today = QDate::currentDate();
    const QList<DueFollowup> due = context_.followups->listDue(today.toString(QStringLiteral("yyyy-MM-dd")), 80);
    // Fetched once before the loop, since the overdue rows share the same colours.
    const ThemeTokens tokens = ThemeEngine::currentTokens();
    QList<TextTableRow> rows;
    rows.reserve(due.size());
    for (const DueFollowup& entry : due) {
        // Keeps the date part: "2024-03-05 14:30" becomes "2024-03-05". Text that is no valid date
        // is still shown as it stands.
        const QString dateText = entry.nextVisitTime.left(10);
        const QDate d = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
        // This status remains for future dates and for those that cannot be read. A visit due on
        // the 5th and seen on the 8th of the same month is 逾期 3 天, because daysTo() counts from
        // the due day to today.
        QString status = QStringLiteral("待回访");
        const bool overdue = d.isValid() && d < today;
        if (d.isValid() && d == today)
            status = QStringLiteral("今日");
        else if (overdue)
            status = QStringLiteral("逾期 %1 天").arg(d.daysTo(today));
        TextTableRow row;
        row.cells = QStringList{dateText, entry.companyName, entry.contactName, status};
        // The double-click handler reads this back from column 0 as the customer to follow up.
        row.key = entry.customerId;
        if (overdue) {
            // Column 3 is the status, the last of the cells above. The tone is worked out now and
            // stored in the row, so it suits the theme in force at the time of the reload.
            row.accentColumn = 3;
            row.accentColour = QColor(ThemeEngine::readableTone(tokens, QStringLiteral("#C2413B")));
        }
        rows.append(std::move(row));
    }
    modelOf(dueTable_)->setRows(std::move(rows));
}

void DashboardPage::reloadRecentActivity()
{
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. It returns null once the layout is empty, which ends the loop. The trailing
    // stretch has no widget and only its item is deleted.
    while (QLayoutItem* item = activityLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() acts only when control returns to the event loop. Hiding the old row
            // first keeps it from showing among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<ActivityEntry> entries = DashboardService(context_.db->handle()).recentActivity();
    for (const ActivityEntry& entry : entries) {
        auto* row = new QWidget(activityHost_);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(namedLabel(entry.title, "activityTitle", row));
        QLabel* detail = namedLabel(entry.detail, "activitySub", row);
        detail->setWordWrap(true);
        layout->addWidget(detail);
        // Cuts the time to the minute: "2024-03-05 14:30:59" becomes "2024-03-05 14:30".
        layout->addWidget(namedLabel(entry.when.left(16), "activityWhen", row));
        activityLayout_->addWidget(row);
    }
    if (entries.isEmpty())
        activityLayout_->addWidget(namedLabel(QStringLiteral("暂无最近动态"), "pageSub", activityHost_));
    // The loop at the top removed the earlier stretch as well, so it is added anew after the rows
    // to hold them at the top.
    activityLayout_->addStretch(1);
}

void DashboardPage::reloadTrend()
{
    // The chart receives the service's points unchanged, without the money unit that the cards are
    // formatted with.
    trend_->setPoints(DashboardService(context_.db->handle()).trend(QDate::currentDate()));
}

} // namespace tavrin
