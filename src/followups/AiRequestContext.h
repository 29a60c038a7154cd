#pragma once

#include "followups/AiAssistRecords.h"
#include "storage/Customer.h"
#include "storage/Order.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrin {

class CustomersService;
class OrdersService;

// The plain texts that describe a customer to the AI assistant. Nothing is masked: the
// service is told the customer as stored.

// One "label：value" line per filled field; company and status always. Empty without a customer.
QString customerProfileText(const std::optional<Customer>& customer);
// One line per order of the first twelve (newest first), then how many were left out.
QString ordersSummaryText(const QList<Order>& newestFirst);

// The request for one customer as the database holds it now; style tags and custom
// requirements stay empty. historyText and customerReply are trimmed here.
AiAssistRequest buildAiContextRequest(const CustomersService& customers, const OrdersService& orders,
                                      qint64 customerId, const QString& historyText, const QString& customerReply);

} // namespace tavrin
