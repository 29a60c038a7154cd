#pragma once

#include "storage/DataService.h"

namespace tavrin {

// Sales orders of the open book.
class OrdersService : public DataService
{
public:
    using DataService::DataService;
};

} // namespace tavrin
