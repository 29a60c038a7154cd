#pragma once

#include "storage/Customer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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

// The columns of the customer editor whose values differ between two records, in the order
// of the full update.
QStringList changedCustomerColumns(const Customer& before, const Customer& after);

// A digest of the editor's columns of a record: equal digests, nothing the editor shows has changed.
QString editorColumnsStamp(const Customer& customer);

// Writes only the columns in which `edited` differs from `shown` (the record the form was
// filled from) and stamps updated_at; a column the user did not change keeps its stored value
// and type, and a change made elsewhere meanwhile is not written over. With nothing changed
// nothing is written. A row that is gone fails with "客户不存在", as above.
bool updateChangedCustomerColumns(CustomersService& customers, const Customer& shown, const Customer& edited,
                                  QString* error = nullptr);

} // namespace tavrin
