#pragma once

#include "storage/Order.h"

#include <QAbstractTableModel>
#include <QList>

namespace tavrin {

// One page of the orders list (at most the page's limit of rows). Column 0 carries the order
// id in Qt::UserRole and the customer id in Qt::UserRole + 1.
class OrdersTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit OrdersTableModel(QObject* parent = nullptr);

    void setOrders(QList<OrderListItem> orders);
    const OrderListItem* orderAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString cellText(const OrderListItem& order, int column) const;

    QList<OrderListItem> orders_;
};

} // namespace tavrin
