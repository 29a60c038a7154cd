#pragma once

#include "storage/DataService.h"
#include "storage/Order.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

// Sales orders of the open book. Only save reports errors; reads treat a failed
// statement as nothing found.
class OrdersService : public DataService
{
public:
    using DataService::DataService;

    std::optional<Order> get(qint64 id) const;
    QList<Order> listForCustomer(qint64 customerId) const;
    QList<OrderListItem> list(const OrderQuery& query) const;
    QList<OrderListItem> listRecent(int limit) const;
    double totalAmount() const;
    double monthTotal(const QString& month) const;

    // Inserts a new order (sets its id) or updates the stored one of the same customer.
    bool save(Order& order, QString* error = nullptr);
};

} // namespace tavrin
