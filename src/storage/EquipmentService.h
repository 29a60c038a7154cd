#pragma once

#include "storage/DataService.h"

namespace tavrin {

// The equipment catalogue of the open book.
class EquipmentService : public DataService
{
public:
    using DataService::DataService;

    void seedDefaultCategories();
};

} // namespace tavrin
