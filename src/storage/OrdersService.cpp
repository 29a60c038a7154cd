#include "storage/OrdersService.h"

namespace tavrin {

Order orderFromRecord(const QSqlRecord&) { return {}; }

std::optional<Order> OrdersService::get(qint64) const { return std::nullopt; }
QList<Order> OrdersService::listForCustomer(qint64) const { return {}; }
QList<OrderListItem> OrdersService::list(const OrderQuery&) const { return {}; }
QList<OrderListItem> OrdersService::listRecent(int) const { return {}; }
double OrdersService::totalAmount() const { return 0; }
double OrdersService::monthTotal(const QString&) const { return 0; }
bool OrdersService::save(Order&, QString*) { return false; }

} // namespace tavrin
