/*
 * Shows the list of work orders with a sales order chooser and a bar of action buttons. reload
 * fills both the chooser and the table and stores two ids on the first item of each table row; the
 * edit and export actions start by reading one of these back through selectedId. Work order
 * actions use the work order id, mould order actions the sales order id. Generating a work order
 * or confirming an editor ends in another reload, and exports go to a short-lived
 * WorkOrderExports.
 */
#include "workorders/gui/WorkOrdersPage.h"

#include "app/AppContext.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/GiveWayRow.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/UserPrompts.h"
#include "workorders/gui/MoldOrderEditorDialog.h"
#include "workorders/gui/WorkOrderEditorDialog.h"
#include "workorders/gui/WorkOrderExports.h"
#include "workorders/gui/WorkOrderItemsTable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Passed to listRecent when the chooser is filled; independent of the limit for the table.
constexpr int kOrderLimit = 200;
// Passed to listSummaries. generateFromOrder looks for its new row only among the rows loaded
// under this limit.
constexpr int kSummaryLimit = 500;
} // namespace

// Builds the header with its button bar, then the table card, and loads the data last: reload uses
// orderCombo_ and table_ without testing them, so both must exist by then.
WorkOrdersPage::WorkOrdersPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(14);

    // The titles keep their width while the buttons fold; only when the bar is down to the
    // chooser and "更多" are they cut, so the chooser that 从订单生成 acts on always shows.
    auto* header = new QWidget(this);
    auto* headerRow = new GiveWayRow(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(14);
    auto* titles = new QWidget(header);
    auto* titlesLayout = new QVBoxLayout(titles);
    titlesLayout->setContentsMargins(0, 0, 0, 0);
    titlesLayout->setSpacing(14);
    auto* title = new ElidedLabel(QStringLiteral("工作单 / 模具单"), titles);
    title->setObjectName(QStringLiteral("pageTitle"));
    auto* subtitle = new ElidedLabel(QStringLiteral("从销售订单生成，维护发货计划与模具信息"), titles);
    subtitle->setObjectName(QStringLiteral("pageSub"));
    titlesLayout->addWidget(title);
    titlesLayout->addWidget(subtitle);
    headerRow->addWidget(titles, 0);
    headerRow->addGap();
    // The bar's own minimum holds the chooser and "更多".
    bar_ = new OverflowBar(header);
    // The bar has the stretch factor and the titles have none, so spare width goes to the buttons.
    headerRow->addWidget(bar_, 1);
    layout->addWidget(header, 0);

    orderCombo_ = new QComboBox(this);
    orderCombo_->setMinimumWidth(220);
    orderCombo_->setMaximumWidth(320);
    bar_->addWidget(orderCombo_);

    // One button of the bar: its label, an optional object name and the method it calls.
    struct Action
    {
        const char* text;
        const char* objectName;
        void (WorkOrdersPage::*slot)();
    };
    // The buttons are added to the bar in this order, after the chooser. A null object name leaves
    // the button unnamed. To add an action, add a row here whose method takes no arguments and
    // returns void.
    const Action actions[] = {
        {"从订单生成", nullptr, &WorkOrdersPage::generateFromOrder},
        {"编辑工作单", "secondary", &WorkOrdersPage::onEditWorkOrder},
        {"编辑模具单", "secondary", &WorkOrdersPage::onEditMoldOrder},
        {"预览/打印", "ghost", &WorkOrdersPage::previewWorkOrder},
        {"导出工作单CSV", "ghost", &WorkOrdersPage::exportWorkOrderCsv},
        {"导出模具单CSV", "ghost", &WorkOrdersPage::exportMoldOrderCsv},
        {"导出工作单XLSX", "ghost", &WorkOrdersPage::exportWorkOrderXlsx},
        {"正式模具单XLSX", "ghost", &WorkOrdersPage::exportMoldOrderXlsx},
        {"正式工作单DOCX", "ghost", &WorkOrdersPage::exportWorkOrderDocx},
        {"正式工作单PDF", "ghost", &WorkOrdersPage::exportWorkOrderPdf},
        {"导出模具单DOCX", "ghost", &WorkOrdersPage::exportMoldOrderDocx},
        {"正式模具单PDF", "ghost", &WorkOrdersPage::exportMoldOrderPdf},
        {"刷新", "ghost", &WorkOrdersPage::reload},
    };
    for (const Action& a : actions) {
        // The labels are plain char literals with Chinese text, so they are decoded explicitly as
        // UTF-8.
        auto* button = new QPushButton(QString::fromUtf8(a.text), this);
        if (a.objectName)
            button->setObjectName(QLatin1String(a.objectName));
        // The method pointer is copied into the lambda, because the actions array is gone once the
        // constructor returns, long before a click. The lambda also drops the checked flag that
        // clicked sends.
        connect(button, &QPushButton::clicked, this, [this, slot = a.slot] { (this->*slot)(); });
        bar_->addWidget(button);
    }
    // Done once, after the chooser and all buttons have been added.
    bar_->relayout();

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 10, 10, 10);
    table_ = new QTableWidget(0, 7, card);
    table_->setHorizontalHeaderLabels({QStringLiteral("公司"), QStringLiteral("合同号"), QStringLiteral("单号"),
                                       QStringLiteral("任务日"), QStringLiteral("计划发货"), QStringLiteral("联系人"),
                                       QStringLiteral("模具单")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Whole rows are selected and editing in place is off; changes go through the editor dialogs,
    // opened by button or double click.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    fitColumnsToContents(table_);
    table_->setShowGrid(false);
    cardLayout->addWidget(table_);
    layout->addWidget(card, 1);

    // The cell position is ignored: the editor opens for the selected row, just as with the
    // button.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { onEditWorkOrder(); });

    reload();
}

// Rebuilds the chooser and the table from the stores; a store that is absent counts as an empty
// list. The chosen sales order is kept where possible, but the selection in the table is lost, so
// a caller that wants a row selected must do it afterwards.
void WorkOrdersPage::reload()
{
    // Must be read before the chooser is cleared. With no entry chosen it is 0.
    const qint64 remembered = orderCombo_->currentData().toLongLong();
    {
        // Keeps the chooser from signalling the passing index changes while it is emptied and
        // refilled. The block ends with this scope, before the table is filled.
        const QSignalBlocker block(orderCombo_);
        orderCombo_->clear();
        const QList<OrderListItem> orders = context_.orders ? context_.orders->listRecent(kOrderLimit)
                                                            : QList<OrderListItem>();
        for (const OrderListItem& order : orders) {
            // The id is the data of the entry and the key for generating a work order, so an order
            // without one cannot be offered.
            if (!order.id)
                continue;
            const QString company = order.companyName.isEmpty() ? QStringLiteral("(无公司)") : order.companyName;
            // An order without a contract number is shown by its id: order 42 with neither company
            // nor contract reads "(无公司) · #42".
            const QString contract =
                order.contractNo.isEmpty() ? QStringLiteral("#%1").arg(*order.id) : order.contractNo;
            orderCombo_->addItem(company + QStringLiteral(" · ") + contract, QVariant::fromValue<qlonglong>(*order.id));
        }
        // Searched by id and not by position, since orders may have moved. If the order is no
        // longer listed, findData returns -1 and the chooser stays on its first entry.
        const int at = orderCombo_->findData(QVariant::fromValue<qlonglong>(remembered));
        if (at >= 0)
            orderCombo_->setCurrentIndex(at);
    }

    const QList<WorkOrderSummary> summaries = context_.workOrders ? context_.workOrders->listSummaries(kSummaryLimit)
                                                                  : QList<WorkOrderSummary>();
    // Deletes the old items and clears the selection before the row count changes; every cell is
    // then given a new item.
    table_->clearContents();
    table_->setRowCount(summaries.size());
    for (int row = 0; row < summaries.size(); ++row) {
        const WorkOrderSummary& s = summaries.at(row);
        // Must stay in the order of the seven header labels. The two dates are cut to their first
        // 10 characters, which drops a time of day that follows the day.
        const QStringList cells{s.company_name,      s.sales_contract_no,       s.sheet_no,
                                s.task_date.left(10), s.plan_ship_date.left(10), s.contact_person,
                                s.has_mold_order ? QStringLiteral("有") : QStringLiteral("无")};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // The ids sit on the first column only: Qt::UserRole holds the work order id and the
            // next role the sales order id. selectedId and generateFromOrder depend on this
            // placement.
            if (column == 0) {
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(s.id));
                item->setData(Qt::UserRole + 1, QVariant::fromValue<qlonglong>(s.order_id));
            }
            table_->setItem(row, column, item);
        }
    }
}

void WorkOrdersPage::generateFromOrder()
{
    // The index is -1 when the chooser is empty, for instance when no orders were loaded.
    if (orderCombo_->currentIndex() < 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择销售订单。"));
        return;
    }
    const qint64 orderId = orderCombo_->currentData().toLongLong();
    QString error;
    // An id of 0 stands for failure, and a missing store is treated the same way.
    const qint64 id = context_.workOrders ? context_.workOrders->createWorkOrder(orderId, &error) : 0;
    if (id == 0) {
        showWarning(this, QStringLiteral("生成失败"), error);
        return;
    }
    // The reload has to come before the search: it creates the row for the new work order and
    // would clear a selection made earlier. If the id is not among the loaded rows, nothing is
    // selected.
    reload();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* item = table_->item(row, 0);
        if (item && item->data(Qt::UserRole).toLongLong() == id) {
            table_->selectRow(row);
            break;
        }
    }
}

void WorkOrdersPage::onEditWorkOrder()
{
    const qint64 id = selectedWorkOrderId();
    if (id == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中工作单。"));
        return;
    }
    // Reloads only after a change was stored, so cancelling leaves the table and its selection as
    // they were.
    if (editWorkOrder(this, context_, id))
        reload();
}

void WorkOrdersPage::onEditMoldOrder()
{
    // The mould order is addressed by the sales order of the selected row, not by the work order
    // id. A row whose sales order id is 0 gets the same hint as no selection.
    const qint64 orderId = selectedOrderId();
    if (orderId == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中工作单。"));
        return;
    }
    if (editMoldOrder(this, context_, orderId))
        reload();
}

// Works from any selected cell: it takes the row of the first one and reads the id from that row's
// first column. No selection or a missing item gives 0, which callers treat as no row.
qint64 WorkOrdersPage::selectedId(int role) const
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return 0;
    const QTableWidgetItem* first = table_->item(table_->row(selected.first()), 0);
    return first ? first->data(role).toLongLong() : 0;
}

qint64 WorkOrdersPage::selectedWorkOrderId() const
{
    return selectedId(Qt::UserRole);
}

qint64 WorkOrdersPage::selectedOrderId() const
{
    return selectedId(Qt::UserRole + 1);
}

// Static, with parent and context passed in, so the editor can be run without a page; the caller
// does its own reload.
bool WorkOrdersPage::editWorkOrder(QWidget* parent, AppContext& ctx, qint64 workOrderId)
{
    return WorkOrderEditorDialog::edit(parent, ctx, workOrderId);
}

bool WorkOrdersPage::editMoldOrder(QWidget* parent, AppContext& ctx, qint64 orderId)
{
    return MoldOrderEditorDialog::edit(parent, ctx, orderId);
}

// This and the next two functions only forward to WorkOrderItemsTable and touch no page state.
void WorkOrdersPage::fillItemsTable(QTableWidget* table, const QString& itemsJson)
{
    WorkOrderItemsTable::fill(table, itemsJson);
}

QString WorkOrdersPage::itemsTableToJson(QTableWidget* table)
{
    return WorkOrderItemsTable::toJson(table);
}

void WorkOrdersPage::removeSelectedItemRows(QTableWidget* table)
{
    WorkOrderItemsTable::removeSelectedRows(table);
}

// The id is passed on unchecked: WorkOrderExports shows the hint itself when it is 0. The exporter
// holds just the page and the context, so a temporary one per call is enough.
void WorkOrdersPage::previewWorkOrder()
{
    WorkOrderExports(this, context_).previewWorkOrder(selectedWorkOrderId());
}

void WorkOrdersPage::exportWorkOrderCsv()
{
    WorkOrderExports(this, context_).exportWorkOrderCsv(selectedWorkOrderId());
}

// Mould order exports take the sales order id. Both ids are plain qint64, so the compiler would
// not notice if the wrong one were passed.
void WorkOrdersPage::exportMoldOrderCsv()
{
    WorkOrderExports(this, context_).exportMoldOrderCsv(selectedOrderId());
}

void WorkOrdersPage::exportWorkOrderXlsx()
{
    WorkOrderExports(this, context_).exportWorkOrderXlsx(selectedWorkOrderId());
}

void WorkOrdersPage::exportMoldOrderXlsx()
{
    WorkOrderExports(this, context_).exportMoldOrderXlsx(selectedOrderId());
}

void WorkOrdersPage::exportWorkOrderDocx()
{
    WorkOrderExports(this, context_).exportWorkOrderDocx(selectedWorkOrderId());
}

void WorkOrdersPage::exportWorkOrderPdf()
{
    WorkOrderExports(this, context_).exportWorkOrderPdf(selectedWorkOrderId());
}

// Goes by the sales order id, like the other mould order exports.
void WorkOrdersPage::exportMoldOrderDocx()
{
    WorkOrderExports(this, context_).exportMoldOrderDocx(selectedOrderId());
}

void WorkOrdersPage::exportMoldOrderPdf()
{
    WorkOrderExports(this, context_).exportMoldOrderPdf(selectedOrderId());
}

} // namespace tavrin
