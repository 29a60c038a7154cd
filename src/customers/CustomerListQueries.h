#pragma once

#include "storage/Customer.h"
#include "storage/DataService.h"
#include "storage/Order.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tavrin {

// The reads of the customer list page that the customer service has no call for: the orders
// of one page, in one statement for the whole page rather than one per row, and where a
// customer stands in the unfiltered list.
class CustomerListQueries : public DataService
{
public:
    using DataService::DataService;

    // Each customer's orders, newest (highest id) first; customers without orders are absent.
    // A failed statement gives nothing.
    QHash<qint64, QList<Order>> ordersOf(const QList<qint64>& customerIds) const;

    // The order-status summary of every customer of the page whose status is exactly
    // "converted", keyed by id.
    QHash<qint64, QString> statusSummaries(const QList<Customer>& page) const;

    // The 0-based position of the customer in the unfiltered list order, looked for among
    // the first `limit` customers; -1 when it is not there.
    int positionInList(qint64 customerId, int limit) const;
};

} // namespace tavrin
