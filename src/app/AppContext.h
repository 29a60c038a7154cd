#pragma once

#include "bookmarks/BookmarksService.h"
#include "storage/AppPaths.h"
#include "storage/CloudDbSyncService.h"
#include "storage/CustomersService.h"
#include "storage/Database.h"
#include "storage/DeleteUndoService.h"
#include "storage/EquipmentService.h"
#include "storage/FollowupsService.h"
#include "storage/OrdersService.h"
#include "storage/SettingsService.h"
#include "workorders/WorkOrdersService.h"

#include <memory>

namespace tavrin {

// Ties the running program to the open book. Created once by main and handed by reference
// to every page and dialog; a book switch closes and reopens it in place.
// Every pointer is null while the context is closed.
class AppContext
{
public:
    AppContext() = default;
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    bool open(QString* error);
    bool reopen(QString* error);
    void close();
    void setPaths(const AppPaths& p);
    bool openServices(QString* error);

    AppPaths paths;
    std::unique_ptr<Database> db;
    std::unique_ptr<CustomersService> customers;
    std::unique_ptr<OrdersService> orders;
    std::unique_ptr<FollowupsService> followups;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<BookmarksService> bookmarks;
    std::unique_ptr<WorkOrdersService> workOrders;
    std::unique_ptr<EquipmentService> equipment;
    std::unique_ptr<DeleteUndoService> deleteUndo;
    std::unique_ptr<CloudDbSyncService> cloudSync;
};

} // namespace tavrin
