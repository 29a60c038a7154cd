/*
 * Shows one customer's follow-ups in a table and opens the editor to add or change one. The
 * customer box drives the page: each entry carries a customer id, and a changed selection reloads
 * the table for that id. The box is filled first and the table second, because filling the box is
 * silent and does not reload the table. Both edit paths run the editor modally and, once it is
 * accepted, refresh the table and then announce the save by signal.
 */
#include "followups/gui/FollowupsPage.h"

#include "app/AppContext.h"
#include "followups/gui/CustomerFollowupsModel.h"
#include "followups/gui/FollowupEditor.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/PageHeader.h"
#include "shell/gui/UserPrompts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Page size for the customer box, which is filled from a single request starting at offset 0.
constexpr int kCustomerLimit = 500;

} // namespace

FollowupsPage::FollowupsPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 24);
    layout->setSpacing(15);

    QHBoxLayout* header = makePageHeader(this, QStringLiteral("跟进记录"), QStringLiteral("按客户查看、补充或编辑跟进。"));
    auto* add = new QPushButton(QStringLiteral("＋ 新增跟进"), this);
    auto* edit = new QPushButton(QStringLiteral("编辑选中"), this);
    edit->setObjectName(QStringLiteral("secondary"));
    header->addWidget(add);
    header->addWidget(edit);
    layout->addLayout(header);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    auto* filter = new QWidget(card);
    filter->setObjectName(QStringLiteral("filterBar"));
    auto* filterLayout = new QHBoxLayout(filter);
    filterLayout->setContentsMargins(13, 11, 13, 11);
    filterLayout->setSpacing(8);
    auto* caption = new QLabel(QStringLiteral("客户"), filter);
    customer_ = new QComboBox(filter);
    customer_->setMinimumWidth(180);
    customer_->setMaximumWidth(280);
    caption->setBuddy(customer_);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), filter);
    refresh->setObjectName(QStringLiteral("secondary"));
    filterLayout->addWidget(caption);
    filterLayout->addWidget(customer_);
    filterLayout->addWidget(refresh);
    filterLayout->addStretch();
    cardLayout->addWidget(filter);

    model_ = new CustomerFollowupsModel(this);
    table_ = new QTableView(card);
    table_->setModel(model_);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    fitColumnsToContents(table_);
    table_->setShowGrid(false);
    cardLayout->addWidget(table_);
    layout->addWidget(card, 1);

    // Fires when the selected index changes, so picking the customer already shown does not query
    // again; the refresh button does.
    connect(customer_, &QComboBox::currentIndexChanged, this, &FollowupsPage::reload);
    connect(refresh, &QPushButton::clicked, this, [this] {
        reloadCustomers();
        reload();
    });
    connect(add, &QPushButton::clicked, this, &FollowupsPage::addFollowup);
    connect(edit, &QPushButton::clicked, this, &FollowupsPage::editSelected);
    connect(table_, &QTableView::doubleClicked, this, &FollowupsPage::editSelected);

    // Runs last because it needs the box and the model to exist, and the table needs its own
    // reload since the box was filled with signals blocked.
    reloadCustomers();
    reload();
}

void FollowupsPage::reloadCustomers()
{
    // Without the blocker, clearing the box (index to -1) and adding the first entry (index to 0)
    // would each trigger a reload.
    const QSignalBlocker blocker(customer_);
    customer_->clear();
    if (!context_.customers)
        return;
    CustomerQuery query;
    query.keyword.clear();
    query.status = QStringLiteral("all");
    query.limit = kCustomerLimit;
    query.offset = 0;
    for (const Customer& c : context_.customers->list(query).items) {
        // Customers without an id are skipped, so the current entry's data can be read as an id
        // without a further check.
        if (c.id)
            customer_->addItem(c.companyName, QVariant::fromValue<qint64>(*c.id));
    }
}

void FollowupsPage::reload()
{
    // Emptied before the checks, so rows of an earlier customer do not stay when none is selected
    // or there is no follow-up store.
    model_->setRows({});
    if (customer_->currentIndex() < 0 || !context_.followups)
        return;
    model_->setRows(context_.followups->listForCustomer(customer_->currentData().toLongLong()));
}

void FollowupsPage::addFollowup()
{
    if (customer_->currentIndex() < 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择客户。"));
        return;
    }
    // No follow-up id means a new record.
    FollowupEditor editor(context_, customer_->currentData().toLongLong(), std::nullopt, this);
    if (editor.exec() == QDialog::Accepted) {
        // Reloads before the signal, so the table is already current when listeners run.
        reload();
        emit followupSaved();
    }
}

void FollowupsPage::editSelected()
{
    // A double click arrives here too, so the row comes from the selection, not from the clicked
    // index. With several rows selected, only the row of the first listed index is edited.
    const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || customer_->currentIndex() < 0)
        return;
    // The view shows the model directly, so its row numbers fit the model; a sorting proxy in
    // between would need mapping here. The follow-up id sits in column 0 under the user role,
    // whichever cell was selected.
    const QVariant id = model_->index(selected.first().row(), 0).data(Qt::UserRole);
    if (!id.isValid())
        return;
    FollowupEditor editor(context_, customer_->currentData().toLongLong(), id.toLongLong(), this);
    if (editor.exec() == QDialog::Accepted) {
        reload();
        emit followupSaved();
    }
}

} // namespace tavrin
