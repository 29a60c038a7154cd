#pragma once

#include "storage/DataService.h"

namespace tavrin {

// Deletes customers or orders with their dependent rows and can take the last deletion back.
class DeleteUndoService : public DataService
{
public:
    using DataService::DataService;
};

} // namespace tavrin
