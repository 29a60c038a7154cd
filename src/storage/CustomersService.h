#pragma once

#include "storage/DataService.h"

namespace tavrin {

// Customer records, writes and queries of the open book.
class CustomersService : public DataService
{
public:
    using DataService::DataService;
};

} // namespace tavrin
