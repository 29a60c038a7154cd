#pragma once

#include "storage/Customer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <utility>

namespace tavrin {

class CustomersService;

// Stores an edited customer only while its row still exists: a customer deleted elsewhere
// (another window, another program on the same book) fails with "客户不存在" instead of an
// update that changes nothing and reads as success.
bool updateExistingCustomer(CustomersService& customers, const Customer& customer, QString* error = nullptr);

// One text column of a customer and the text to store in it.
using CustomerColumnValue = std::pair<QString, QString>;

// Writes only the given text columns of one stored customer and stamps its update time;
// every other column of the row stays as it is. The columns are those a customer file can
// fill (company_name … files_folder_path, status); any other name is refused without a
// write. An empty list writes nothing, not even the update time.
bool updateCustomerColumns(QSqlDatabase db, qint64 id, const QList<CustomerColumnValue>& values,
                           QString* error = nullptr);

} // namespace tavrin
