#pragma once

#include "storage/DataService.h"

namespace tavrin {

// Work orders and mould orders of the open book.
class WorkOrdersService : public DataService
{
public:
    using DataService::DataService;
};

} // namespace tavrin
