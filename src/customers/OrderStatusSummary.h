#pragma once

#include "storage/Order.h"

#include <QList>
#include <QString>

namespace tavrin {

// The open items of one order as the list's status column shows them, e.g.
// "A-1：款待清、佣金未付、未开票", "#7：—" (nothing to settle) or "A-1：已完结".
QString orderStatusLine(const Order& order);
// One line per order in the given order (newest first), "—" without orders.
QString orderStatusSummary(const QList<Order>& orders);

} // namespace tavrin
