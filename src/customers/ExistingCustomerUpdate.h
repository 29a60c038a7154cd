#pragma once

#include "storage/Customer.h"

#include <QString>

namespace tavrin {

class CustomersService;

// Stores an edited customer only while its row still exists: a customer deleted elsewhere
// (another window, another program on the same book) fails with "客户不存在" instead of an
// update that changes nothing and reads as success.
bool updateExistingCustomer(CustomersService& customers, const Customer& customer, QString* error = nullptr);

} // namespace tavrin
