#pragma once

#include "storage/CustomerQuery.h"

#include <functional>

class QWidget;

namespace tavrin {

class AppContext;

// The export action of the customers page: asks for the file, writes the CSV of the
// customers the filter selects or the workbook of all customers, and reports.
void runCustomerExport(AppContext& context, QWidget* parent, const CustomerQuery& filter);

// The import action: file, options, confirmation and password for a full import, the import
// itself, then `reload` (also after a failure) and the report.
void runCustomerImport(AppContext& context, QWidget* parent, const std::function<void()>& reload);

} // namespace tavrin
