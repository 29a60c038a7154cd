/*
 * Shows the customer list one page at a time, with a filter bar, a toolbar, a pager and a detail
 * panel that floats over the table. The filter widgets, the size box and pageIndex_ together say
 * what is shown; actions change one of them or the stored data and then call reload(), which
 * fetches the page and restores the selection by customer id. The constructor fills its widgets
 * before it connects them, then sets the columns and loads the first rows. Callbacks that can
 * outlive a call hold the page through a QPointer.
 */
#include "customers/gui/CustomersPage.h"

#include "customers/gui/CustomerEditor.h"

#include "app/AppContext.h"
#include "customers/CustomerColumns.h"
#include "customers/CustomerListModel.h"
#include "customers/CustomerListQueries.h"
#include "customers/CustomerListSettings.h"
#include "customers/gui/ColumnSettingsDialog.h"
#include "customers/gui/CustomerDeleteUndo.h"
#include "customers/gui/CustomerDetailPanel.h"
#include "customers/gui/CustomerFileTransfer.h"
#include "customers/gui/CustomersToolbarDialog.h"
#include "customers/gui/GridContextPopup.h"
#include "customers/gui/ImportFromBookDialog.h"
#include "customers/gui/ListFontSizeDialog.h"
#include "followups/gui/FollowupEditor.h"
#include "orders/gui/CustomerOrdersDialog.h"
#include "orders/gui/OrderEditor.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/FirstLineDelegate.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/PageHeader.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BarItems.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

// Stands in when there are no settings to read a size from, or when the size box yields no
// positive number.
constexpr int kFallbackPageSize = 30;
// Lower bound both for dragging a header border and for stored widths that applyColumns() reads
// back.
constexpr int kMinColumnWidth = 40;
constexpr int kSelectSearchLimit = 5000;
// How long a column border must rest before its width is stored.
constexpr int kWidthSaveDelayMs = 400;

// Width for a column that has no stored one. A key not named here gets 110.
int defaultColumnWidth(const QString& key)
{
    if (key == QLatin1String("seq"))
        return 52;
    if (key == QLatin1String("country"))
        return 72;
    if (key == QLatin1String("industry") || key == QLatin1String("contact") || key == QLatin1String("deal_status")
        || key == QLatin1String("quality") || key == QLatin1String("wechat_yes"))
        return 88;
    if (key == QLatin1String("company"))
        return 180;
    if (key == QLatin1String("fu_content") || key == QLatin1String("notes") || key == QLatin1String("address"))
        return 160;
    return 110;
}

// With a null objectName the button keeps an empty name, so style rules that select by object name
// do not apply to it.
QPushButton* toolbarButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    if (objectName)
        button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

CustomersPage::CustomersPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 24);
    root->setSpacing(15);

    QHBoxLayout* header = makePageHeader(this, QStringLiteral("客户列表"), QStringLiteral("选中客户即可查看资料、跟进和订单。"));
    toolbar_ = new OverflowBar(this);
    toolbar_->setMinimumWidth(160);
    header->addWidget(toolbar_, 1);
    root->addLayout(header);

    QPushButton* add = toolbarButton(QStringLiteral("＋ 新增客户"), nullptr, toolbar_);
    QPushButton* edit = toolbarButton(QStringLiteral("编辑"), "secondary", toolbar_);
    QPushButton* followup = toolbarButton(QStringLiteral("录跟进"), "secondary", toolbar_);
    QPushButton* order = toolbarButton(QStringLiteral("录订单"), "secondary", toolbar_);
    QPushButton* more = toolbarButton(QStringLiteral("更多 ▾"), "ghost", toolbar_);
    // The keys must equal the ids of the stored bar items, as applyToolbarVisibility() matches
    // them by text. The 更多 button is left out on purpose of that match: it can't be switched off
    // there, and its menu holds the way back to the toolbar settings.
    actionButtons_.insert(QStringLiteral("add"), add);
    actionButtons_.insert(QStringLiteral("edit"), edit);
    actionButtons_.insert(QStringLiteral("followup"), followup);
    actionButtons_.insert(QStringLiteral("order"), order);
    for (QPushButton* button : {add, edit, followup, order, more})
        toolbar_->addWidget(button);
    applyToolbarVisibility();

    tableHost_ = new QWidget(this);
    auto* hostBox = new QVBoxLayout(tableHost_);
    hostBox->setContentsMargins(0, 0, 0, 0);
    hostBox->setSpacing(0);
    auto* card = new QWidget(tableHost_);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardBox = new QVBoxLayout(card);
    cardBox->setContentsMargins(0, 0, 0, 0);
    cardBox->setSpacing(0);

    auto* filterBar = new QWidget(card);
    filterBar->setObjectName(QStringLiteral("filterBar"));
    auto* filterRow = new QHBoxLayout(filterBar);
    filterRow->setContentsMargins(13, 11, 13, 11);
    filterRow->setSpacing(8);
    searchBox_ = new QLineEdit(filterBar);
    searchBox_->setPlaceholderText(QStringLiteral("搜索公司、联系人、地区"));
    searchBox_->setMaximumWidth(260);
    statusFilter_ = new QComboBox(filterBar);
    statusFilter_->addItem(QStringLiteral("全部状态"), QStringLiteral("all"));
    statusFilter_->addItem(QStringLiteral("未成交"), QStringLiteral("unconverted"));
    statusFilter_->addItem(QStringLiteral("已成交"), QStringLiteral("converted"));
    statusFilter_->addItem(QStringLiteral("已拉黑"), QStringLiteral("blacklisted"));
    statusFilter_->setMinimumWidth(110);
    statusFilter_->setMaximumWidth(140);
    auto* search = toolbarButton(QStringLiteral("搜索"), "secondary", filterBar);
    auto* clear = toolbarButton(QStringLiteral("清空"), "secondary", filterBar);
    filterRow->addWidget(searchBox_);
    filterRow->addWidget(statusFilter_);
    filterRow->addWidget(search);
    filterRow->addWidget(clear);
    filterRow->addStretch(1);
    cardBox->addWidget(filterBar);

    table_ = new QTableView(card);
    model_ = new CustomerListModel(table_);
    // The view gets its selection model from this call, so the selectionChanged connection further
    // down has to come later. Setting another model would replace the selection model and drop
    // that connection.
    table_->setModel(model_);
    // 成交与进度 holds one line per order in a row one line high.
    table_->setItemDelegate(new FirstLineDelegate(table_));
    table_->setStyleSheet(QStringLiteral("QTableView{border:none;border-radius:0;background:transparent;}"));
    QHeaderView* columnsHeader = table_->horizontalHeader();
    columnsHeader->setStretchLastSection(true);
    columnsHeader->setMinimumSectionSize(kMinColumnWidth);
    columnsHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columnsHeader->setSectionsClickable(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(false); // rows are painted by the model
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(34);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setCornerButtonEnabled(false);
    table_->setSortingEnabled(false); // rows keep the customer service's order
    cardBox->addWidget(table_, 1);

    hostBox->addWidget(card);
    // A child of the host but in no layout, so it can lie over the card. Its place comes from
    // layoutDetailPanel() alone.
    detailPanel_ = new CustomerDetailPanel(context_, tableHost_);
    detailPanel_->hide();
    detailPanel_->setGeometry(0, 0, 0, 0);
    root->addWidget(tableHost_, 1);

    auto* pager = new QHBoxLayout;
    pagerLabel_ = new QLabel(this);
    pagerLabel_->setObjectName(QStringLiteral("pageSub"));
    pageSizeBox_ = new QComboBox(this);
    for (int size : pageSizeChoices())
        pageSizeBox_->addItem(QStringLiteral("%1 条/页").arg(size), size);
    auto* previous = toolbarButton(QStringLiteral("上一页"), "ghost", this);
    auto* next = toolbarButton(QStringLiteral("下一页"), "ghost", this);
    pager->addWidget(pagerLabel_, 1);
    pager->addWidget(pageSizeBox_);
    pager->addWidget(previous);
    pager->addWidget(next);
    root->addLayout(pager);

    // Before the connections: choosing the stored size neither stores nor reloads.
    const int storedSize = context_.settings ? loadListPageSize(*context_.settings) : kFallbackPageSize;
    const int sizeIndex = pageSizeBox_->findData(storedSize);
    // A stored size that is not among the choices selects the second entry.
    pageSizeBox_->setCurrentIndex(sizeIndex >= 0 ? sizeIndex : 1);

    // Starting a running timer begins its wait anew, so a drag that sends many resize signals ends
    // in one save, 400 ms after the last of them.
    widthSaveTimer_ = new QTimer(this);
    widthSaveTimer_->setSingleShot(true);
    widthSaveTimer_->setInterval(kWidthSaveDelayMs);
    connect(widthSaveTimer_, &QTimer::timeout, this, &CustomersPage::saveColumnWidths);

    connect(search, &QPushButton::clicked, this, &CustomersPage::runSearch);
    connect(searchBox_, &QLineEdit::returnPressed, this, &CustomersPage::runSearch);
    connect(clear, &QPushButton::clicked, this, &CustomersPage::clearFilters);
    connect(statusFilter_, &QComboBox::currentIndexChanged, this, [this] {
        pageIndex_ = 0;
        reload();
    });
    connect(pageSizeBox_, &QComboBox::currentIndexChanged, this, [this] {
        // The same index means other rows under another size: index 2 begins after 60 customers at
        // 30 a page, but after 100 at 50 a page.
        pageIndex_ = 0;
        if (context_.settings)
            storeListPageSize(*context_.settings, pageSizeBox_->currentData().toInt());
        reload();
    });
    connect(previous, &QPushButton::clicked, this, [this] {
        if (pageIndex_ > 0) {
            --pageIndex_;
            reload();
        }
    });
    connect(next, &QPushButton::clicked, this, [this] {
        // pageIndex_ counts from 0. With 61 customers at 30 a page there are 3 pages, so index 2
        // is the last and 2 + 1 < 3 stops the step.
        if (pageIndex_ + 1 < pageCount()) {
            ++pageIndex_;
            reload();
        }
    });
    connect(add, &QPushButton::clicked, this, &CustomersPage::addCustomer);
    connect(edit, &QPushButton::clicked, this, &CustomersPage::editSelected);
    connect(followup, &QPushButton::clicked, this, &CustomersPage::addFollowup);
    connect(order, &QPushButton::clicked, this, &CustomersPage::addOrder);
    connect(more, &QPushButton::clicked, this, [this, more] {
        QMenu* menu = buildMoreMenu();
        menu->exec(more->mapToGlobal(QPoint(0, more->height())));
        // exec() returns once the menu has closed. The page is the menu's parent, so without this
        // each click would leave one more menu alive until the page goes.
        menu->deleteLater();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CustomersPage::onSelectionChanged);
    connect(table_, &QTableView::doubleClicked, this, &CustomersPage::editSelected);
    connect(table_, &QWidget::customContextMenuRequested, this, &CustomersPage::onContextMenu);
    connect(columnsHeader, &QHeaderView::sectionResized, this, [this] {
        // applyColumns() sets widths too and sends the same signal; the flag keeps those changes
        // from being stored as if the user had dragged them.
        if (!rebuildingColumns_)
            widthSaveTimer_->start();
    });
    connect(detailPanel_, &CustomerDetailPanel::editRequested, this, [this](qlonglong id) {
        // Uses the id the panel sends, not the table selection. Without settings the password
        // can't be asked for, so the editor stays closed.
        if (!context_.settings
            || !requireAccessPassword(*context_.settings, this, QStringLiteral("查看/修改客户信息需要验证")))
            return;
        if (runCustomerEditor(id))
            reload();
    });
    connect(detailPanel_, &CustomerDetailPanel::followupRequested, this, [this](qlonglong id) {
        if (runFollowupEditor(id))
            reload();
    });
    connect(detailPanel_, &CustomerDetailPanel::orderRequested, this, &CustomersPage::showOrdersPaymentsFor);
    // The panel's geometry is relative to the host, so it follows every size the host takes,
    // the first one given when the page is shown included.
    tableHost_->installEventFilter(this);

    applyColumns();
    reload();
}

CustomersPage::~CustomersPage() = default;

// ---- toolbar and columns ----

void CustomersPage::applyToolbarVisibility()
{
    const QList<BarItem> items =
        context_.settings ? loadCustomersActionBar(*context_.settings) : defaultCustomersActionBar();
    for (auto it = actionButtons_.constBegin(); it != actionButtons_.constEnd(); ++it) {
        // A button with no entry among the items stays visible; only an entry that says so can
        // hide it.
        bool enabled = true;
        for (const BarItem& item : items) {
            if (item.id == it.key()) {
                enabled = item.enabled;
                break;
            }
        }
        it.value()->setProperty("tvToolbarOff", !enabled);
        it.value()->setVisible(enabled);
    }
    // After the loop, so that the bar is laid out once, with the state of all its buttons settled.
    toolbar_->relayout();
}

void CustomersPage::applyColumns()
{
    // Held until the last width is set, so that nothing in this method starts the width timer.
    rebuildingColumns_ = true;
    const SettingsService* settings = context_.settings.get();
    columnKeys_ = visibleColumnOrder(settings);
    QMap<QString, QString> titles;
    for (const CustomerColumn& column : customerColumnDefs(settings))
        titles.insert(column.key, column.title);
    const QMap<QString, int> widths = loadTreeColumnWidths(settings);

    QList<CustomerColumn> columns;
    // A key that has no column definition is shown under the key itself as its title.
    for (const QString& key : std::as_const(columnKeys_))
        columns.append({key, titles.value(key, key)});
    model_->setColumns(columns);

    QHeaderView* header = table_->horizontalHeader();
    // Off while the widths are set, so that the last column is handled like the others; on again
    // afterwards so that it fills the room left.
    header->setStretchLastSection(false);
    for (int i = 0; i < columnKeys_.size(); ++i) {
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        const QString& key = columnKeys_.at(i);
        // A stored width of 25 is raised to 40. With nothing stored the default applies, such as
        // 180 for company.
        table_->setColumnWidth(i, qMax(kMinColumnWidth, widths.value(key, defaultColumnWidth(key))));
    }
    header->setStretchLastSection(true);
    rebuildingColumns_ = false;
}

void CustomersPage::rebuildAndReload()
{
    applyColumns();
    reload();
}

void CustomersPage::saveColumnWidths()
{
    if (!context_.settings)
        return;
    // Starts from the stored map and replaces only the columns on screen, so the width of a hidden
    // column is still there when it is shown again.
    QMap<QString, int> widths = loadTreeColumnWidths(context_.settings.get());
    // The smaller of the two counts, so that neither the key list nor the table is read past its
    // end if they differ.
    const int count = qMin(static_cast<int>(columnKeys_.size()), model_->columnCount());
    for (int i = 0; i < count; ++i)
        widths.insert(columnKeys_.at(i), table_->columnWidth(i));
    saveTreeColumnWidths(*context_.settings, widths);
}

// ---- loading a page ----

int CustomersPage::pageSize() const
{
    // An empty selection in the box converts to 0. The fallback keeps the result above zero, which
    // pageCount() needs as it divides by it.
    const int size = pageSizeBox_->currentData().toInt();
    return size > 0 ? size : kFallbackPageSize;
}

int CustomersPage::pageCount() const
{
    const int size = pageSize();
    // Rounds up: 61 customers at 30 a page give (61 + 29) / 30 = 3, and 60 give 2. No customers
    // give 0 pages, which pagerText() handles.
    return (total_ + size - 1) / size;
}

QString CustomersPage::cellText(const Customer& customer, const QString& key, int row) const
{
    // The running number goes on across pages: at 30 a page, row 0 of page index 2 gets 30 * 2 + 0
    // + 1 = 61. reload() hands the model the same start.
    return CustomerListModel::cellText(customer, key, pageSize() * pageIndex_ + row + 1, orderSummaries_);
}

// Keeps pageIndex_ as far as the result allows, so a caller that starts a new search sets it to 0
// first. The selected customer is noted before the model is refilled, since row numbers mean
// nothing afterwards.
void CustomersPage::reload()
{
    const qint64 remembered = currentCustomerId();
    const int size = pageSize();
    CustomerListResult result;
    // Runs again only if the page lies past the end. With index 3 and 61 customers left at 30 a
    // page there are 3 pages, so the index becomes 2 and the list is fetched once more. A retry
    // lowers the index each time, so the loop ends; an empty result leaves it at once.
    for (;;) {
        CustomerQuery query;
        query.keyword = searchBox_->text();
        query.status = statusFilter_->currentData().toString();
        query.limit = size;
        query.offset = size * pageIndex_;
        result = context_.customers ? context_.customers->list(query) : CustomerListResult();
        // Has to be set before pageCount(), which computes from total_.
        total_ = result.total;
        const int pages = pageCount();
        // The filter no longer reaches this page (deletions, a narrower search): show the last one.
        if (pageIndex_ >= 1 && pageIndex_ >= pages && pages >= 1) {
            pageIndex_ = pages - 1;
            continue;
        }
        break;
    }

    // After the loop, so the summaries are looked up only for the customers that will be shown,
    // not for a page that was given up.
    orderSummaries_ = context_.db ? CustomerListQueries(context_.db->handle()).statusSummaries(result.items)
                                  : QHash<qint64, QString>();

    const int px = listFontSize();
    QFont base = font();
    base.setPixelSize(px);
    base.setWeight(QFont::Normal);
    table_->setFont(base);
    QFont headerFont = base;
    headerFont.setWeight(QFont::DemiBold);
    table_->horizontalHeader()->setFont(headerFont);

    const ThemeTokens tokens = context_.settings ? ThemeEngine::loadTokens(*context_.settings) : ThemeTokens();
    // Setting a sheet re-polishes the whole table; only a changed one is worth that.
    const QString sheet = ThemeEngine::tableStyleSheet(tokens, px, true);
    if (table_->styleSheet() != sheet)
        table_->setStyleSheet(sheet);
    // The row height follows the font but stays at 26 or more: 11 px gives 25 and is raised to 26,
    // 16 px gives 30.
    table_->verticalHeader()->setDefaultSectionSize(qMax(px + 14, 26));

    CustomerListModel::RowColors colors{tokens.card, tokens.bg, ThemeEngine::convertedRowColor(tokens)};
    {
        // The selection handler must never see half-built rows.
        const QSignalBlocker blockSelection(table_->selectionModel());
        model_->setPage(result.items, orderSummaries_, size * pageIndex_ + 1, colors, base);
    }

    // The customer selected before stays selected if it is still on this page. Otherwise the first
    // row is taken, and a page without rows hides the panel.
    const int rememberedRow = model_->rowOfCustomer(remembered);
    if (rememberedRow >= 0)
        selectRow(rememberedRow);
    else if (model_->rowCount() == 0)
        detailPanel_->hidePanel();
    else
        selectRow(0);
    // selectRow() sends no signal, so the handler is called by hand. It runs even when the same
    // customer is selected again, because the data behind the panel may have changed.
    onSelectionChanged();

    pagerLabel_->setText(pagerText());
}

QString CustomersPage::pagerText() const
{
    const int pages = pageCount();
    // Without a match this reads page 0 of 0 rather than 1 of 0.
    return QStringLiteral("共 %1 位 · 第 %2/%3 页 · 本页 %4 条")
        .arg(total_)
        .arg(pages == 0 ? 0 : pageIndex_ + 1)
        .arg(pages)
        .arg(model_->rowCount());
}

// ---- selection and the detail panel ----

void CustomersPage::selectRow(int row)
{
    // Sends no selectionChanged, so a caller that wants the detail panel to follow must call
    // onSelectionChanged() itself.
    const QSignalBlocker blockSelection(table_->selectionModel());
    const QModelIndex index = model_->index(row, 0);
    // NoUpdate moves only the current index; the selection itself is changed by the next call,
    // which replaces it with the whole row.
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<qint64> CustomersPage::selectedCustomerIds() const
{
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows(0))
        rows << index.row();
    // The selection model promises no order for its rows. Sorted, the ids follow the table from
    // top to bottom, and currentCustomerId() relies on that.
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    for (int row : std::as_const(rows)) {
        const qint64 id = model_->customerIdAt(row);
        // Drops rows without a positive id, since 0 stands for no customer throughout the page,
        // and keeps each id once.
        if (id > 0 && !ids.contains(id))
            ids << id;
    }
    return ids;
}

// With several rows selected this is the topmost one, not the one clicked last. Returns 0 when
// nothing is selected.
qint64 CustomersPage::currentCustomerId() const
{
    const QList<qint64> ids = selectedCustomerIds();
    return ids.isEmpty() ? 0 : ids.first();
}

void CustomersPage::onSelectionChanged()
{
    const qint64 id = currentCustomerId();
    if (id == 0) {
        detailPanel_->hidePanel();
        return;
    }
    // The panel comes first and its placement second, as layoutDetailPanel() does nothing for a
    // hidden panel.
    detailPanel_->showCustomer(id);
    layoutDetailPanel();
}

// Returns true only if the customer's row was found and selected. Clears the search and sets the
// status to all on the way, because the position looked up below belongs to the list without
// filters.
bool CustomersPage::selectCustomer(qint64 customerId)
{
    // Checked before the filters are touched, so an unknown id leaves the page as it was.
    if (customerId <= 0 || !context_.customers || !context_.customers->get(customerId))
        return false;
    searchBox_->clear();
    const int all = statusFilter_->findData(QStringLiteral("all"));
    if (all >= 0)
        statusFilter_->setCurrentIndex(all); // its handler goes to the first page and reloads
    const int position =
        context_.db ? CustomerListQueries(context_.db->handle()).positionInList(customerId, kSelectSearchLimit) : -1;
    if (position < 0)
        return false;
    // The position counts from 0: 65 at 30 a page gives page index 2, the third page.
    pageIndex_ = position / pageSize();
    reload();
    const int row = model_->rowOfCustomer(customerId);
    if (row < 0)
        return false;
    selectRow(row);
    table_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
    // The reload above may have put another customer in the panel, and selectRow() is silent, so
    // the panel is brought to this one here.
    onSelectionChanged();
    layoutDetailPanel();
    return true;
}

void CustomersPage::layoutDetailPanel()
{
    // isHidden, not isVisible: a panel shown on a page that is not on screen yet must still be
    // placed, or it keeps the size the host had before the page was ever laid out.
    if (!detailPanel_ || !tableHost_ || detailPanel_->isHidden())
        return;
    const QSize host = tableHost_->size();
    // A host this small has no room for the panel yet. The next resize of the host comes back here
    // through eventFilter().
    if (host.width() < 40 || host.height() < 40)
        return;
    detailPanel_->setGeometry(CustomerDetailPanel::placementIn(host));
    // The panel and the card are siblings that overlap, so the panel has to be on top of the
    // stacking order to be seen.
    detailPanel_->raise();
}

void CustomersPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDetailPanel();
}

void CustomersPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutDetailPanel();
}

bool CustomersPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only looks at the event: the base class result is returned, so the host still handles its
    // own resize.
    if (watched == tableHost_ && event->type() == QEvent::Resize)
        layoutDetailPanel();
    return QWidget::eventFilter(watched, event);
}

// ---- list font and row colours ----

int CustomersPage::listFontSize() const
{
    return context_.settings ? loadListFontSize(*context_.settings) : 11;
}

// Stores the size and nothing more; the list takes it up at the next reload().
void CustomersPage::setListFontSize(int px)
{
    if (context_.settings)
        storeListFontSize(*context_.settings, px);
}

void CustomersPage::chooseRowColor()
{
    const qint64 id = selectedCustomerOrHint();
    if (id == 0)
        return;
    // The colour dialog opens on the row's own colour if it has one, otherwise on the theme's
    // primarySoft.
    QString start = context_.settings ? ThemeEngine::loadTokens(*context_.settings).primarySoft : QString();
    if (const std::optional<Customer> c = context_.customers->get(id); c && !c->rowColor.isEmpty())
        start = c->rowColor;
    const QColor chosen = QColorDialog::getColor(QColor(start), this, QStringLiteral("选择行颜色"));
    // A cancelled colour dialog returns an invalid colour; the row is then left alone.
    if (!chosen.isValid())
        return;
    QString error;
    // HexRgb drops the alpha part and gives # with six digits, so red 255, green 204, blue 0 is
    // stored as #FFCC00.
    if (context_.customers->setRowColor(id, chosen.name(QColor::HexRgb).toUpper(), &error))
        reload();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

void CustomersPage::clearRowColor()
{
    const qint64 id = selectedCustomerOrHint();
    if (id == 0)
        return;
    QString error;
    // An empty string stands for no colour, which is also how chooseRowColor() reads it back.
    if (context_.customers->setRowColor(id, QString(), &error))
        reload();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

// ---- actions that open editors ----

bool CustomersPage::runCustomerEditor(qint64 customerId)
{
    // 0 asks for a new customer.
    CustomerEditor editor(context_, customerId > 0 ? std::optional<qint64>(customerId) : std::nullopt, this);
    // Both must hold before the callers reload: the dialog was accepted and the editor says that
    // it saved.
    return editor.exec() == QDialog::Accepted && editor.wasSaved();
}

bool CustomersPage::runFollowupEditor(qint64 customerId)
{
    FollowupEditor editor(context_, customerId, std::nullopt, this);
    return editor.exec() == QDialog::Accepted;
}

// On 0 the user has already been told to select a customer, so callers just return.
qint64 CustomersPage::selectedCustomerOrHint()
{
    const qint64 id = currentCustomerId();
    if (id == 0)
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中客户。"));
    return id;
}

bool CustomersPage::orderAccessGranted()
{
    // Without settings the password can't be checked, and the answer is no.
    return context_.settings && requireAccessPassword(*context_.settings, this, QStringLiteral("查看订单信息需要验证"));
}

void CustomersPage::addCustomer()
{
    if (runCustomerEditor(0))
        reload();
}

void CustomersPage::editSelected()
{
    const qint64 id = currentCustomerId();
    // Returns without a hint when nothing is selected, unlike the actions that go through
    // selectedCustomerOrHint().
    if (id == 0 || !context_.settings)
        return;
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("查看/修改客户信息需要验证")))
        return;
    if (runCustomerEditor(id))
        reload();
}

void CustomersPage::openCustomer(qint64 customerId)
{
    if (customerId <= 0 || !context_.settings)
        return;
    // Asked before selectCustomer(), which clears the filters and fills the detail panel; a
    // refusal leaves the page as it was.
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("查看客户信息需要验证")))
        return;
    // The result is not needed: the editor opens by id, even if the row could not be brought into
    // view.
    selectCustomer(customerId);
    if (runCustomerEditor(customerId))
        reload();
}

void CustomersPage::addFollowup()
{
    const qint64 id = selectedCustomerOrHint();
    if (id == 0)
        return;
    if (runFollowupEditor(id))
        reload();
}

void CustomersPage::addFollowupFor(qint64 customerId)
{
    if (customerId < 1)
        return;
    // Moves the list to the customer if it can. The follow-up editor works from the id and opens
    // either way.
    selectCustomer(customerId);
    if (runFollowupEditor(customerId))
        reload();
}

void CustomersPage::addOrder()
{
    const qint64 id = selectedCustomerOrHint();
    if (id == 0)
        return;
    // Comes after the selection check, so no password is asked for when there is no customer to
    // add an order to.
    if (!orderAccessGranted())
        return;
    OrderEditor editor(context_, id, std::nullopt, this);
    // An order can have been saved although the dialog was not accepted in the end; the list must
    // be reloaded then as well.
    if (editor.exec() == QDialog::Accepted || editor.wasSaved())
        reload();
}

// ---- the 更多 ▾ menu: files, other books, columns ----

QMenu* CustomersPage::buildMoreMenu()
{
    // A new menu for each call. The page is its parent, but the caller is expected to delete it
    // after use.
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("导入…"), this, &CustomersPage::importCustomers);
    menu->addAction(QStringLiteral("从其他帐套导入…"), this, &CustomersPage::importFromOtherBook);
    menu->addAction(QStringLiteral("导出…"), this, &CustomersPage::exportCustomers);
    menu->addSeparator();
    menu->addAction(QStringLiteral("列设置"), this, &CustomersPage::openColumnSettings);
    QAction* toolbar = menu->addAction(QStringLiteral("自定义工具条"));
    toolbar->setObjectName(QStringLiteral("customizeToolbarAction"));
    connect(toolbar, &QAction::triggered, this, &CustomersPage::customizeToolbar);
    return menu;
}

void CustomersPage::openColumnSettings()
{
    ColumnSettingsDialog dialog(context_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The columns are set before the rows are loaded again, in the same order as in the
    // constructor.
    applyColumns();
    reload();
}

void CustomersPage::importFromOtherBook()
{
    ImportFromBookDialog dialog(context_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog can end in two ways. Either it has imported customers itself and the list only
    // needs a reload, or it hands over one picked customer, which merely prefills the editor for a
    // new one and is kept only if the user saves there.
    if (dialog.importedCount > 0) {
        pageIndex_ = 0;
        reload();
        return;
    }
    if (!dialog.pickedCustomer)
        return;
    CustomerEditor editor(context_, std::nullopt, this);
    editor.prefillFrom(*dialog.pickedCustomer);
    if (editor.exec() == QDialog::Accepted && editor.wasSaved()) {
        pageIndex_ = 0;
        reload();
    }
}

void CustomersPage::exportCustomers()
{
    // Takes keyword and status as they stand in the filter bar. Limit and offset keep the defaults
    // of CustomerQuery, so the page shown on screen does not bound the export.
    CustomerQuery filter;
    filter.keyword = searchBox_->text();
    filter.status = statusFilter_->currentData().toString();
    runCustomerExport(context_, this, filter);
}

void CustomersPage::importCustomers()
{
    // The callback is used only while this call runs, so a plain this is enough. The page index is
    // kept; reload() lowers it if the import leaves fewer pages.
    runCustomerImport(context_, this, [this] { reload(); });
}

void CustomersPage::runSearch()
{
    pageIndex_ = 0;
    reload();
}

void CustomersPage::clearFilters()
{
    searchBox_->clear();
    const int all = statusFilter_->findData(QStringLiteral("all"));
    if (all >= 0) {
        // Without the block the filter's own handler would reload here, and the call below would
        // do it a second time.
        const QSignalBlocker block(statusFilter_);
        statusFilter_->setCurrentIndex(all);
    }
    pageIndex_ = 0;
    reload();
}

// ---- the context popup and its actions ----

void CustomersPage::onContextMenu(const QPoint& pos)
{
    // Gives -1 below the last row, where no popup is opened.
    const int row = table_->rowAt(pos.y());
    if (row < 0)
        return;
    // A row inside a multi-row selection keeps the whole selection.
    if (!table_->selectionModel()->isRowSelected(row, QModelIndex())) {
        // Selecting is silent, so the panel is updated by the next call. The ids collected further
        // down then belong to the row under the mouse.
        selectRow(row);
        onSelectionChanged();
    }
    const qint64 id = currentCustomerId();
    if (id == 0)
        return;
    const QList<qint64> ids = selectedCustomerIds();
    const std::optional<Customer> customer = context_.customers ? context_.customers->get(id) : std::nullopt;
    const bool blacklisted = customer && customer->status == QLatin1String("blacklisted");

    QPointer<CustomersPage> page(this);
    // Wraps an action so that it does nothing once the page is gone. Bodies that capture id act on
    // the customer found here; the others read the selection again when they run.
    const auto act = [page](auto body) {
        return [page, body] {
            if (page)
                body(page.data());
        };
    };
    const GridContextItem separator{QString(), {}, true, false};
    const QList<GridContextItem> items{
        {QStringLiteral("编辑"), act([](CustomersPage* p) { p->editSelected(); })},
        {QStringLiteral("录跟进"), act([](CustomersPage* p) { p->addFollowup(); })},
        {QStringLiteral("录订单"), act([](CustomersPage* p) { p->addOrder(); })},
        {QStringLiteral("订单/收款"), act([](CustomersPage* p) { p->showOrdersPayments(); })},
        separator,
        {QStringLiteral("上移"), act([id](CustomersPage* p) { p->moveUp(id); })},
        {QStringLiteral("下移"), act([id](CustomersPage* p) { p->moveDown(id); })},
        {QStringLiteral("置顶"), act([id](CustomersPage* p) { p->setPinGroup(id, 1); })},
        {QStringLiteral("置底"), act([id](CustomersPage* p) { p->setPinGroup(id, -1); })},
        {QStringLiteral("取消置顶/置底"), act([id](CustomersPage* p) { p->setPinGroup(id, 0); })},
        separator,
        {blacklisted ? QStringLiteral("取消拉黑") : QStringLiteral("拉黑"),
         act([id, blacklisted](CustomersPage* p) { p->setBlacklisted(id, !blacklisted); })},
        separator,
        {QStringLiteral("设置行颜色…"), act([](CustomersPage* p) { p->chooseRowColor(); })},
        {QStringLiteral("清除行颜色"), act([](CustomersPage* p) { p->clearRowColor(); })},
        {QStringLiteral("字号设置…"), act([](CustomersPage* p) { p->fontSizeDialog(); })},
        separator,
        {ids.size() < 2 ? QStringLiteral("删除客户…") : QStringLiteral("删除选中的 %1 位客户…").arg(ids.size()),
         act([ids, customer, id](CustomersPage* p) { p->deleteSelected(ids, customer, id); }), false, true},
    };
    // The table reports pos in viewport coordinates, so it is mapped from the viewport; mapping
    // from the table would be off by the height of the header.
    showGridContextPopup(this, table_->viewport()->mapToGlobal(pos), items);
}

// The arguments are those gathered when the popup was built, so the question and the deletion
// concern the same customers even if the selection has changed since. The customer record serves
// only for the name in the question, with the id number in its place if there is none.
void CustomersPage::deleteSelected(const QList<qint64>& ids, const std::optional<Customer>& customer, qint64 id)
{
    if (ids.isEmpty() || !context_.settings || !context_.deleteUndo)
        return;
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("删除客户需要验证")))
        return;
    const QString text =
        ids.size() < 2
            ? QStringLiteral("确定删除客户「%1」及其跟进、订单、工作单吗？\n删除后数秒内可点「撤销」恢复。")
                  .arg(customer ? customer->companyName : QString::number(id))
            : QStringLiteral("确定删除选中的 %1 位客户及其跟进、订单、工作单吗？\n删除后数秒内可点「撤销」整批恢复。")
                  .arg(ids.size());
    // No is the default button, so pressing Enter by habit deletes nothing.
    if (askQuestion(this, QStringLiteral("删除确认"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;

    QString error;
    const DeleteResult result = context_.deleteUndo->deleteCustomers(ids, &error);
    if (result.failed) {
        showWarning(this, QStringLiteral("删除失败"), error.isEmpty() ? QStringLiteral("删除失败") : error);
        return;
    }
    reload();
    MainWindow* mainWindow = owningMainWindow(this);
    if (!mainWindow)
        return; // deleted all the same, only without the offer to undo
    // The toast can outlast this page. The pointer turns null then, and a click on undo does
    // nothing.
    QPointer<CustomersPage> page(this);
    const QString token = result.token;
    mainWindow->showUndoToast(
        result.message,
        [page, token, mainWindow] {
            if (page)
                page->undoDelete(token, mainWindow);
        },
        kCustomerUndoToastMs, undoToastExtendCallback(context_, token));
}

void CustomersPage::undoDelete(const QString& token, MainWindow* mainWindow)
{
    QString message;
    const bool ok = context_.deleteUndo && context_.deleteUndo->undoLastDelete(token, &message);
    // Runs whether or not the undo worked, and before the toast, so the list is current when the
    // message appears.
    reload();
    if (!mainWindow)
        return;
    // Also covers a missing undo service, which counts as a failure and leaves the message empty.
    if (!ok && message.isEmpty())
        message = QStringLiteral("撤销失败");
    mainWindow->showToast(message, kCustomerUndoResultToastMs);
}

void CustomersPage::move(qint64 customerId, bool up)
{
    if (!context_.customers)
        return;
    QString error;
    if (context_.customers->move(customerId, up, &error)) {
        reload();
        return;
    }
    // A refusal without an error text is reported as the end of the way in that direction; any
    // text from the service is shown as it is.
    if (error.isEmpty())
        error = up ? QStringLiteral("已经无法再上移。") : QStringLiteral("已经无法再下移。");
    showInformation(this, QStringLiteral("提示"), error);
}

void CustomersPage::moveUp(qint64 customerId)
{
    move(customerId, true);
}

void CustomersPage::moveDown(qint64 customerId)
{
    move(customerId, false);
}

// The popup passes 1 for the top, -1 for the bottom and 0 to take the customer out of either
// group.
void CustomersPage::setPinGroup(qint64 customerId, int pinGroup)
{
    if (!context_.customers)
        return;
    QString error;
    const bool ok = context_.customers->setPinGroup(customerId, pinGroup, &error);
    reload();
    // A customer deleted meanwhile must not look pinned.
    if (!ok)
        showWarning(this, QStringLiteral("失败"), error);
}

void CustomersPage::setBlacklisted(qint64 customerId, bool blacklisted)
{
    if (!context_.customers)
        return;
    QString error;
    // Taking a customer off the blacklist always makes it unconverted, whatever it was before.
    const bool ok = context_.customers->setStatus(
        customerId, blacklisted ? QStringLiteral("blacklisted") : QStringLiteral("unconverted"), &error);
    // Comes before the warning, so the list behind the message box already shows what is stored.
    reload();
    if (!ok)
        showWarning(this, QStringLiteral("失败"), error);
}

void CustomersPage::fontSizeDialog()
{
    const qint64 id = currentCustomerId();
    const int global = listFontSize();
    // Stays 0 if no customer is selected or the record is gone.
    int rowSize = 0;
    if (id != 0 && context_.customers) {
        if (const std::optional<Customer> c = context_.customers->get(id))
            rowSize = c->rowFontSize;
    }
    ListFontSizeDialog dialog(global, rowSize, id != 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.resetRequested()) {
        setListFontSize(11);
        reload();
    }
    const int size = dialog.chosenSize();
    // Without the row-only choice the size goes into the settings and holds for the whole list;
    // with it, the size is stored on the one customer.
    if (!dialog.onlySelectedRow()) {
        setListFontSize(size);
        reload();
        return;
    }
    if (id == 0 || !context_.customers) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中客户。"));
        return;
    }
    QString error;
    if (context_.customers->setRowFontSize(id, size, &error))
        reload();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

void CustomersPage::customizeToolbar()
{
    if (!context_.settings)
        return;
    CustomersToolbarDialog dialog(loadCustomersActionBar(*context_.settings), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Saved first, because applyToolbarVisibility() reads the items back from the settings.
    saveCustomersActionBar(*context_.settings, dialog.chosenItems());
    applyToolbarVisibility();
}

void CustomersPage::showOrdersPayments()
{
    const qint64 id = selectedCustomerOrHint();
    if (id != 0)
        showOrdersPaymentsFor(id);
}

void CustomersPage::showOrdersPaymentsFor(qint64 customerId)
{
    // The id is checked before the password, so an invalid one opens no password prompt. Both the
    // popup action and the panel's order request pass through here.
    if (customerId <= 0 || !orderAccessGranted())
        return;
    // The dialog over the page; no reload here: every order change made in it reaches this
    // page through the window's order-change reload.
    CustomerOrdersDialog dialog(context_, customerId, this);
    dialog.exec();
}

} // namespace tavrin
