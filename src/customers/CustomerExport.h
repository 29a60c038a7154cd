#pragma once

#include "storage/CustomerQuery.h"

#include <QString>

#include <functional>

namespace tavrin {

class AppContext;
class CustomersService;

// A step of a long export: what is being done and, when known, how far (done of total).
using ExportProgress = std::function<void(const QString& step, int done, int total)>;

// Every customer that the filter selects (the customer list's keyword and status filter), in
// the list's order, handed over in pages, with no cap on their number. False from visit stops
// the walk; false is also returned when the statement fails.
bool forEachCustomerPage(const CustomersService& customers, const CustomerQuery& filter,
                         const std::function<bool(const QList<Customer>& page, int total)>& visit);

// The CSV export of the customers the filter selects: byte-order mark, header, one line each.
// *written gets the number of customers. Fails with "无法写入文件。" when the file cannot be written.
bool exportCustomersCsv(AppContext& context, const CustomerQuery& filter, const QString& path, int* written,
                        QString* error, const ExportProgress& progress = {});
// The workbook of every customer (sheet 客户) and every follow-up (sheet 跟进记录).
bool exportCustomersWorkbook(AppContext& context, const QString& path, QString* error,
                             const ExportProgress& progress = {});

} // namespace tavrin
