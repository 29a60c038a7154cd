#pragma once

#include "storage/DataService.h"

namespace tavrin {

// Web bookmarks and their categories in the open book.
class BookmarksService : public DataService
{
public:
    using DataService::DataService;
};

} // namespace tavrin
