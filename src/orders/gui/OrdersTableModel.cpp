/*
 * Presents a list of orders as a flat, read-only table. setOrders() swaps the whole list, data()
 * finds the order through orderAt(), and cellText() makes the text for a column. Column numbers
 * link headers() to the switch in cellText(), so both must keep the same order.
 */
#include "orders/gui/OrdersTableModel.h"

#include "common/MoneyUnit.h"
#include "orders/OrderCommission.h"

#include <QStringList>

namespace tavrin {

namespace {

// Its length is also the column count, so a new title needs a matching case in cellText() or its
// column stays blank.
const QStringList& headers()
{
    static const QStringList h{QStringLiteral("公司"),     QStringLiteral("合同号"),   QStringLiteral("时间"),
                               QStringLiteral("标的"),     QStringLiteral("数量"),     QStringLiteral("总额"),
                               QStringLiteral("已收"),     QStringLiteral("未收"),     QStringLiteral("税前佣金"),
                               QStringLiteral("佣金税后"), QStringLiteral("结给客户"), QStringLiteral("扣留"),
                               QStringLiteral("佣金支付"), QStringLiteral("交货日"),   QStringLiteral("币种")};
    return h;
}

} // namespace

OrdersTableModel::OrdersTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void OrdersTableModel::setOrders(QList<OrderListItem> orders)
{
    // The reset makes views drop their indexes and selection, which could point past the end of a
    // shorter list.
    beginResetModel();
    orders_ = std::move(orders);
    endResetModel();
}

const OrderListItem* OrdersTableModel::orderAt(int row) const
{
    // The pointer leads into orders_ and holds only until the next setOrders().
    return row >= 0 && row < orders_.size() ? &orders_.at(row) : nullptr;
}

int OrdersTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(orders_.size());
}

int OrdersTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers().size());
}

QVariant OrdersTableModel::data(const QModelIndex& index, int role) const
{
    const OrderListItem* order = index.isValid() ? orderAt(index.row()) : nullptr;
    if (!order)
        return {};
    if (role == Qt::DisplayRole)
        return cellText(*order, index.column());
    // An order without an id yields neither id, not even its customer's.
    if (index.column() == 0 && order->id) {
        if (role == Qt::UserRole)
            return QVariant::fromValue<qlonglong>(*order->id);
        if (role == Qt::UserRole + 1)
            return QVariant::fromValue<qlonglong>(order->customerId);
    }
    return {};
}

QVariant OrdersTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers().size())
        return headers().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString OrdersTableModel::cellText(const OrderListItem& o, int column) const
{
    // The unit belongs to the order, so two rows may show amounts in different units.
    const QString& unit = o.amountDisplayUnit;
    switch (column) {
    case 0: return o.companyName;
    case 1: return o.contractNo;
    // Ten characters are the length of yyyy-MM-dd; a time after them is cut off.
    case 2: return o.orderTime.left(10);
    case 3: return o.subject;
    case 4: return o.orderQuantity;
    case 5: return MoneyUnit::formatAmount(o.amountTotal, unit);
    case 6: return MoneyUnit::formatAmount(o.amountReceived, unit);
    case 7: return MoneyUnit::formatAmount(o.amountUnreceived, unit);
    case 8: return MoneyUnit::formatAmount(o.commissionPreTax, unit);
    case 9: return orderCommissionCells(o).postTax;
    case 10: return orderCommissionCells(o).settled;
    case 11: return orderCommissionCells(o).withheld;
    case 12: return orderCommissionCells(o).paid;
    case 13: return o.deliveryDueDate.left(10);
    case 14: return o.currency;
    default: return {};
    }
}

} // namespace tavrin
