#pragma once

#include "storage/DataService.h"

namespace tavrin {

// Follow-up records and due visits of the open book.
class FollowupsService : public DataService
{
public:
    using DataService::DataService;
};

} // namespace tavrin
