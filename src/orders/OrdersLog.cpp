/*
 * Defines the logging category behind lcOrders, under the name tavrin.orders.
 */
#include "orders/OrdersLog.h"

namespace tavrin {

Q_LOGGING_CATEGORY(lcOrders, "tavrin.orders")

} // namespace tavrin
