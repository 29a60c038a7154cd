/*
 * Shows one customer's orders in a read-only table with a totals line, and starts adding, editing,
 * deleting and undoing from there. The table is the only list kept: reload() reads the orders
 * again and stores each order's id in the row's first cell, and selectedOrderId() reads it back
 * for the edit and delete actions. Adding and editing are handed to OrderEditor, and reload()
 * follows when it reports a save. Deleting goes through the shared deleteUndo service, whose token
 * lets the toast take the deletion back for a limited time.
 */
#include "orders/gui/CustomerOrdersDialog.h"

#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "common/PrivacyMask.h"
#include "customers/gui/CompanyNameBanner.h"
#include "customers/gui/RevealCompanyNameGuard.h"
#include "orders/OrderCommission.h"
#include "orders/gui/OrderEditor.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/OrdersChangeNotice.h"
#include "shell/gui/UndoToast.h"
#include "shell/gui/UserPrompts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

// One caption per column, in the same order as the cell list built in reload(). A column added,
// removed or moved here needs the same change there, and in the column numbers used below and in
// the constructor.
const QStringList kHeaders{QStringLiteral("序号"),     QStringLiteral("合同号"),   QStringLiteral("客户合同号"),
                           QStringLiteral("订单时间"), QStringLiteral("标的"),     QStringLiteral("币种"),
                           QStringLiteral("总额"),     QStringLiteral("已收"),     QStringLiteral("未收"),
                           QStringLiteral("税前佣金"), QStringLiteral("佣金税后"), QStringLiteral("结给客户"),
                           QStringLiteral("扣留"),     QStringLiteral("佣金支付"), QStringLiteral("交货日")};

// Right-aligned columns, counted from 0 with both ends included: 总额 is column 6 and 扣留 is column
// 12.
constexpr int kAmountsFrom = 6;
constexpr int kAmountsTo = 12;

} // namespace

CustomerOrdersDialog::CustomerOrdersDialog(AppContext& context, qint64 customerId, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , customerId_(customerId)
{
    // A customer that can't be read doesn't stop the dialog: the id stands in for the name, so id
    // 42 gives "客户 #42".
    const std::optional<Customer> customer = context_.customers->get(customerId_);
    const QString name = customer ? customer->companyName : QStringLiteral("客户 #%1").arg(customerId_);
    // The window title gets the masked name; the full name goes to the banner below, together with
    // its reveal guard.
    setWindowTitle(QStringLiteral("订单/收款 - %1").arg(PrivacyMask::maskName(name)));
    resize(1100, 560);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* banner = new CompanyNameBanner(this, QStringLiteral("公司"));
    banner->setRevealGuard(revealCompanyNameGuard(*context_.settings, this));
    banner->setCompanyName(name, false);
    layout->addWidget(banner);

    auto* row = new QHBoxLayout;
    caption_ = new QLabel(QStringLiteral("该客户的订单与收款明细"), this);
    caption_->setObjectName(QStringLiteral("pageSub"));
    row->addWidget(caption_, 1);
    auto* addButton = new QPushButton(QStringLiteral("新增订单"), this);
    auto* editButton = new QPushButton(QStringLiteral("编辑选中"), this);
    editButton->setObjectName(QStringLiteral("secondary"));
    auto* deleteButton = new QPushButton(QStringLiteral("删除选中"), this);
    deleteButton->setObjectName(QStringLiteral("ghost"));
    for (QPushButton* b : {addButton, editButton, deleteButton}) {
        // No OK button here: Return must not fire an action by surprise.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);

    table_ = new QTableWidget(0, int(kHeaders.size()), this);
    table_->setHorizontalHeaderLabels(kHeaders);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Column 4 is the subject (标的).
    table_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    fitColumnsToContents(table_);
    table_->setShowGrid(false);
    layout->addWidget(table_, 1);

    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("pageSub"));
    totals_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(totals_);

    toast_ = new UndoToast(this);

    connect(addButton, &QPushButton::clicked, this, [this] { addOrder(); });
    connect(editButton, &QPushButton::clicked, this, [this] { editSelected(); });
    // The cells can't be edited in place, so a double click opens the order editor instead. The
    // clicked row is the selected one by then, which is why the cell position is ignored.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { editSelected(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteSelected(); });

    // Comes last because reload() writes to table_ and totals_, which must exist by then.
    reload();
}

CustomerOrdersDialog::~CustomerOrdersDialog() = default;

// Rebuilds the rows and the totals from the stored orders. Call it after any change to this
// customer's orders, since nothing here updates a single row.
void CustomerOrdersDialog::reload()
{
    const QList<Order> orders = context_.orders->listForCustomer(customerId_);
    table_->clearContents();
    table_->setRowCount(int(orders.size()));
    double total = 0;
    double received = 0;
    double unreceived = 0;
    for (int i = 0; i < orders.size(); ++i) {
        const Order& o = orders.at(i);
        // Each row is formatted in its own order's unit, while the totals line uses the global
        // unit. The sums are taken from the raw amounts, so mixed units among the rows don't
        // disturb them.
        const QString unit = MoneyUnit::normalize(o.amountDisplayUnit);
        const OrderCommissionCells commission = orderCommissionCells(o);
        const QStringList cells{QString::number(i + 1),
                                o.contractNo,
                                o.customerContractNo,
                                o.orderTime.left(10),
                                o.subject,
                                o.currency.isEmpty() ? QStringLiteral("CNY") : o.currency,
                                MoneyUnit::formatAmount(o.amountTotal, unit),
                                MoneyUnit::formatAmount(o.amountReceived, unit),
                                MoneyUnit::formatAmount(o.amountUnreceived, unit),
                                MoneyUnit::formatAmount(o.commissionPreTax, unit),
                                commission.postTax,
                                commission.settled,
                                commission.withheld,
                                commission.paid,
                                o.deliveryDueDate.left(10)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            if (column >= kAmountsFrom && column <= kAmountsTo)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Only the first cell carries the order id; 0 stands for an order without one, which
            // selectedOrderId() reports just like an empty selection.
            if (column == 0)
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(o.id.value_or(0)));
            table_->setItem(i, column, item);
        }
        total += o.amountTotal;
        received += o.amountReceived;
        unreceived += o.amountUnreceived;
    }
    const QString unit = MoneyUnit::globalUnit(*context_.settings);
    totals_->setText(QStringLiteral("订单数：%1\u3000总额：%2\u3000已收：%3\u3000未收：%4")
                         .arg(QString::number(orders.size()), MoneyUnit::formatAmount(total, unit),
                              MoneyUnit::formatAmount(received, unit), MoneyUnit::formatAmount(unreceived, unit)));
}

// Returns 0 when nothing is selected. Whole rows are selected, so the first selected item gives
// the row, and the id is then read from column 0 of that row.
qint64 CustomerOrdersDialog::selectedOrderId() const
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return 0;
    const QTableWidgetItem* first = table_->item(selected.first()->row(), 0);
    return first ? first->data(Qt::UserRole).toLongLong() : 0;
}

void CustomerOrdersDialog::addOrder()
{
    // No order id makes the editor start a new order for this customer.
    OrderEditor editor(context_, customerId_, std::nullopt, this);
    // wasSaved() is asked as well as the dialog result, so a stored order shows up in the table
    // however the editor was closed.
    if (editor.exec() == QDialog::Accepted || editor.wasSaved())
        reload();
}

void CustomerOrdersDialog::editSelected()
{
    const qint64 id = selectedOrderId();
    if (id == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中一条订单。"));
        return;
    }
    OrderEditor editor(context_, customerId_, id, this);
    if (editor.exec() == QDialog::Accepted || editor.wasSaved())
        reload();
}

// Checks run from cheap to demanding: a selected row, a confirmation, then the access password.
// Leaving at any of them changes nothing, because the deletion is the first step that writes.
void CustomerOrdersDialog::deleteSelected()
{
    const qint64 id = selectedOrderId();
    if (id == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中一条订单。"));
        return;
    }
    if (!askYesNo(this, QStringLiteral("删除确认"), QStringLiteral("确定删除选中订单及其工作单/模具单吗？"), false))
        return;
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("删除订单需要验证")))
        return;
    QString error;
    const DeleteResult result = context_.deleteUndo->deleteOrders({id}, &error);
    if (result.failed) {
        showWarning(this, QStringLiteral("删除失败"), error.isEmpty() ? QStringLiteral("删除失败") : error);
        return;
    }
    reload();
    // Tells the rest of the program; reload() above refreshes only this dialog.
    notifyOrdersChanged(this);

    // Copied into the callbacks below, which run after this method has returned and its result is
    // gone.
    const QString token = result.token;
    // The toast stays for the time left until the undo expires, held between 1 and 60 seconds:
    // 30000 ms left gives 30000, an expiry already passed gives 1000, and 120000 gives 60000.
    // Clamping before the cast also keeps the value within int.
    const int ms = int(std::clamp<qint64>(result.expiresAtMs - QDateTime::currentMSecsSinceEpoch(), 1000, 60000));
    toast_->showUndo(result.message, [this, token] { undoDeletion(token); }, ms,
                     [this, token, ms] { context_.deleteUndo->extendUndoWindow(token, ms); });
}

// Runs from the toast with the token of the deletion it announced. On failure the table is left as
// it is and the service's message is shown; on success the list is read again, the rest of the
// program is told, and the same message variable supplies the confirmation.
void CustomerOrdersDialog::undoDeletion(const QString& token)
{
    QString message;
    const bool restored = context_.deleteUndo->undoLastDelete(token, &message);
    if (!restored) {
        showWarning(this, QStringLiteral("撤销失败"), message);
        return;
    }
    reload();
    notifyOrdersChanged(this);
    toast_->showMessage(message, 2000);
}

} // namespace tavrin
