/*
 * Shows orders in a table under three filters and opens the dialogs that add, edit and delete
 * them. The filter widgets hold the whole filter state: reload() reads them afresh, builds one
 * OrderQuery and hands the result to the table model. Code that refills or resets the combo boxes
 * blocks their signals where a change would start a query of its own, then calls reload() once the
 * boxes are set. Row actions take their ids from column 0 of the model, and adding, editing and
 * deleting each pass the access password prompt before they go on.
 */
#include "orders/gui/OrdersPage.h"

#include "app/AppContext.h"
#include "orders/PlainOrderDeletion.h"
#include "orders/gui/OrderEditor.h"
#include "orders/gui/OrdersTableModel.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/OrdersChangeNotice.h"
#include "shell/gui/PageHeader.h"
#include "shell/gui/UserPrompts.h"
#include "shell/gui/WrapRowLayout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Upper bound on the rows one query asks for. Orders beyond it are reached by narrowing the
// filters, since the page has no paging.
constexpr int kOrderLimit = 500;
// Bounds the customer box in the same way. A customer left out of it can still be shown, because
// showForCustomer() appends the entry it needs.
constexpr int kCustomerLimit = 500;
} // namespace

OrdersPage::OrdersPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 24);
    layout->setSpacing(15);

    QHBoxLayout* header = makePageHeader(this, QStringLiteral("订单收款"),
                                         QStringLiteral("按客户查看订单。不同币种分别展示，金额列右对齐。"));
    auto* addButton = new QPushButton(QStringLiteral("＋ 新增订单"), this);
    auto* editButton = new QPushButton(QStringLiteral("编辑选中"), this);
    editButton->setObjectName(QStringLiteral("secondary"));
    auto* deleteButton = new QPushButton(QStringLiteral("删除选中"), this);
    deleteButton->setObjectName(QStringLiteral("ghost"));
    auto* annualButton = new QPushButton(QStringLiteral("全年回款表"), this);
    annualButton->setObjectName(QStringLiteral("linkBtn"));
    annualButton->setFlat(true);
    annualButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(addButton);
    header->addWidget(editButton);
    header->addWidget(deleteButton);
    header->addWidget(annualButton);
    layout->addLayout(header);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    layout->addWidget(card, 1);

    auto* filterBar = new QWidget(card);
    filterBar->setObjectName(QStringLiteral("filterBar"));
    // Too narrow for all of them, the filters continue on a second line rather than squeeze
    // the boxes below their texts; the customer box stays with its caption.
    auto* filters = new WrapRowLayout(filterBar);
    filters->setContentsMargins(13, 11, 13, 11);
    filters->setSpacing(8);
    searchEdit_ = new QLineEdit(filterBar);
    searchEdit_->setPlaceholderText(QStringLiteral("搜索公司、合同号、标的"));
    searchEdit_->setMaximumWidth(240);
    auto* searchButton = new QPushButton(QStringLiteral("搜索"), filterBar);
    searchButton->setObjectName(QStringLiteral("secondary"));
    auto* clearButton = new QPushButton(QStringLiteral("清空"), filterBar);
    clearButton->setObjectName(QStringLiteral("secondary"));
    paymentFilter_ = new QComboBox(filterBar);
    // The second argument is the value the code tests: reload() and showUnreceived() both look for
    // "unreceived", so that string has to stay the same in all three places, while the visible
    // text may change freely.
    paymentFilter_->addItem(QStringLiteral("全部收款状态"), QStringLiteral("all"));
    paymentFilter_->addItem(QStringLiteral("待收款"), QStringLiteral("unreceived"));
    paymentFilter_->setMinimumWidth(110);
    paymentFilter_->setMaximumWidth(140);
    customerFilter_ = new QComboBox(filterBar);
    customerFilter_->setMinimumWidth(160);
    customerFilter_->setMaximumWidth(240);
    auto* refreshButton = new QPushButton(QStringLiteral("刷新"), filterBar);
    refreshButton->setObjectName(QStringLiteral("secondary"));
    filters->addWidget(searchEdit_);
    filters->addWidget(searchButton);
    filters->addWidget(clearButton);
    filters->addWidget(paymentFilter_);
    filters->addTogether({new QLabel(QStringLiteral("客户"), filterBar), customerFilter_});
    filters->addWidget(refreshButton);
    cardLayout->addWidget(filterBar);

    model_ = new OrdersTableModel(this);
    table_ = new QTableView(card);
    // setModel() also creates the selection model that editSelected() and deleteSelected() read.
    table_->setModel(model_);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for deleting; editing opens just one of them.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // In-place editing is off, which leaves the double click free to open the order editor.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    fitColumnsToContents(table_, {0, 3}); // 公司, 标的
    table_->setShowGrid(false);
    cardLayout->addWidget(table_);

    // Connected after the payment box got its entries, because the first addItem() changes the
    // current index and would already start a query.
    connect(customerFilter_, &QComboBox::currentIndexChanged, this, [this](int) { reload(); });
    connect(paymentFilter_, &QComboBox::currentIndexChanged, this, [this](int) { reload(); });
    connect(searchEdit_, &QLineEdit::returnPressed, this, &OrdersPage::reload);
    connect(searchButton, &QPushButton::clicked, this, &OrdersPage::reload);
    connect(clearButton, &QPushButton::clicked, this, &OrdersPage::clearFilters);
    connect(addButton, &QPushButton::clicked, this, &OrdersPage::addOrder);
    connect(editButton, &QPushButton::clicked, this, &OrdersPage::editSelected);
    connect(deleteButton, &QPushButton::clicked, this, &OrdersPage::deleteSelected);
    connect(annualButton, &QPushButton::clicked, this, [this] { emit navigateRequested(QStringLiteral("annual")); });
    // The customer box is refilled first since reload() takes the customer from it. If the chosen
    // customer is gone, the box has by then fallen back to 全部客户 and the query matches what it
    // shows.
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        reloadCustomerFilter();
        reload();
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { editSelected(); });

    reloadCustomerFilter();
    reload();
}

// The entry 全部客户 carries 0, so that choice sends customerId 0. With 待收款 chosen the data is
// "unreceived" and unpaidOnly becomes true; the other entry gives false.
void OrdersPage::reload()
{
    OrderQuery query;
    query.keyword = searchEdit_->text().trimmed();
    query.customerId = customerFilter_->currentData().toLongLong();
    query.unpaidOnly = paymentFilter_->currentData().toString() == QLatin1String("unreceived");
    query.limit = kOrderLimit;
    // With no order store the model gets an empty list, so old rows don't stay on screen.
    model_->setOrders(context_.orders ? context_.orders->list(query) : QList<OrderListItem>());
}

// Refills the box and keeps the chosen customer by id, as its position may shift. It doesn't query
// orders itself; callers follow it with reload().
void OrdersPage::reloadCustomerFilter()
{
    // Has to be read before clear(), which drops the current entry and its id.
    const qint64 remembered = customerFilter_->currentData().toLongLong();
    // clear(), the first addItem() and setCurrentIndex() would otherwise each emit
    // currentIndexChanged and run a query on a half-filled box.
    const QSignalBlocker block(customerFilter_);
    customerFilter_->clear();
    customerFilter_->addItem(QStringLiteral("全部客户"), QVariant::fromValue<qlonglong>(0));
    if (context_.customers) {
        CustomerQuery query;
        query.status = QStringLiteral("all");
        query.limit = kCustomerLimit;
        query.offset = 0;
        for (const Customer& c : context_.customers->list(query).items) {
            // An entry without an id couldn't be used as a filter, so such a customer is skipped.
            if (c.id)
                customerFilter_->addItem(c.companyName, QVariant::fromValue<qlonglong>(*c.id));
        }
    }
    // The id is searched as qlonglong, the type it was stored with. If 42 was chosen and is no
    // longer listed, findData() gives -1 and the box goes to index 0, 全部客户.
    const int at = customerFilter_->findData(QVariant::fromValue<qlonglong>(remembered));
    customerFilter_->setCurrentIndex(at >= 0 ? at : 0);
}

// Resets all three filters with a single query. Clearing the search text starts none, as only
// Return and the search button are connected, and both boxes are blocked while they change.
void OrdersPage::clearFilters()
{
    searchEdit_->clear();
    {
        const QSignalBlocker blockPayment(paymentFilter_);
        paymentFilter_->setCurrentIndex(0);
    }
    {
        const QSignalBlocker blockCustomer(customerFilter_);
        customerFilter_->setCurrentIndex(0);
    }
    reload();
}

void OrdersPage::showForCustomer(qint64 customerId)
{
    // 0 is the value of 全部客户, so it can't name a single customer.
    if (customerId <= 0)
        return;
    searchEdit_->clear();
    {
        const QSignalBlocker blockPayment(paymentFilter_);
        paymentFilter_->setCurrentIndex(0);
    }
    // Refilled before the search so that a customer added since the last fill is found.
    reloadCustomerFilter();
    const int at = customerFilter_->findData(QVariant::fromValue<qlonglong>(customerId));
    // The customer isn't among the listed ones, for example because the limit cut the list. It
    // gets an entry of its own, since reload() reads the id from the box; the numbered name stands
    // in when the lookup finds nothing.
    if (at < 0) {
        QString name = QStringLiteral("客户 #%1").arg(customerId);
        if (const std::optional<Customer> c = context_.customers->get(customerId))
            name = c->companyName;
        const QSignalBlocker block(customerFilter_);
        customerFilter_->addItem(name, QVariant::fromValue<qlonglong>(customerId));
        customerFilter_->setCurrentIndex(customerFilter_->count() - 1);
    } else {
        customerFilter_->setCurrentIndex(at);
    }
    // Needed even if the customer was already current: setCurrentIndex() then emits nothing, yet
    // the search text and payment filter may have just been reset.
    reload();
}

void OrdersPage::showUnreceived()
{
    searchEdit_->clear();
    reloadCustomerFilter();
    {
        // reloadCustomerFilter() restores the earlier customer, so the box must be set to 全部客户
        // after it, not before.
        const QSignalBlocker blockCustomer(customerFilter_);
        customerFilter_->setCurrentIndex(0);
    }
    {
        const QSignalBlocker blockPayment(paymentFilter_);
        const int at = paymentFilter_->findData(QStringLiteral("unreceived"));
        paymentFilter_->setCurrentIndex(at >= 0 ? at : 0);
    }
    reload();
}

void OrdersPage::addOrder()
{
    // A new order belongs to one customer, so 全部客户 (0) is turned away before the password is asked
    // for.
    const qint64 customerId = customerFilter_->currentData().toLongLong();
    if (customerId == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先在下拉框选择具体客户，再新增订单。"));
        return;
    }
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("查看订单信息需要验证")))
        return;
    // std::nullopt in place of an order id opens the editor for a new order; editSelected() passes
    // the id instead.
    OrderEditor editor(context_, customerId, std::nullopt, this);
    if (editor.exec() == QDialog::Accepted)
        reload();
}

// Also runs on a double click. When several rows are selected, the row of the first selected index
// is the one opened.
void OrdersPage::editSelected()
{
    const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Moves to column 0 whichever cell was selected, because the other columns carry no ids. A row
    // without an order id returns invalid data, which reads as 0 and ends the method below.
    const QModelIndex first = model_->index(selected.first().row(), 0);
    const qint64 orderId = first.data(Qt::UserRole).toLongLong();
    const qint64 customerId = first.data(Qt::UserRole + 1).toLongLong();
    if (orderId == 0 || customerId == 0)
        return;
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("查看订单信息需要验证")))
        return;
    OrderEditor editor(context_, customerId, orderId, this);
    if (editor.exec() == QDialog::Accepted)
        reload();
}

void OrdersPage::deleteSelected()
{
    // The selection lists cells, not rows: two full rows of 15 columns give 30 indexes. The set
    // brings them down to 2, so the question shows the right count and each order is deleted once.
    QSet<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.isEmpty())
        return;
    if (askQuestion(this, QStringLiteral("确认删除"), QStringLiteral("确定删除选中的 %1 条订单吗？").arg(rows.size()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!requireAccessPassword(*context_.settings, this, QStringLiteral("删除订单需要验证")))
        return;

    QList<qint64> ids;
    for (int row : rows) {
        const qint64 id = model_->index(row, 0).data(Qt::UserRole).toLongLong();
        if (id != 0)
            ids.append(id);
    }
    QString error;
    // On failure the table stays as it was and the user sees the text from error.
    if (!deleteOrderRowsOnly(context_.db->handle(), ids, &error)) {
        showWarning(this, QStringLiteral("删除失败"), error);
        return;
    }
    // Looks for notifyOrdersChanged() in the top window's meta-object by its exact signature;
    // indexOfMethod() gives -1 when there is none. In that case, or when this page is itself the
    // window, the page reloads on its own. Renaming the method in the window would switch to this
    // path without a build error.
    QWidget* top = window();
    if (top == this || top->metaObject()->indexOfMethod("notifyOrdersChanged()") < 0)
        reload();
    else
        notifyOrdersChanged(this);
}

} // namespace tavrin
