#include "app/AppContext.h"

namespace tavrin {

AppContext::~AppContext()
{
    // An upload still under way ends before the book it reads; it is noted as cancelled.
    if (cloudSync)
        cloudSync->cancelUpload();
    cloudSync.reset();
    deleteUndo.reset();
    equipment.reset();
    workOrders.reset();
    bookmarks.reset();
    settings.reset();
    followups.reset();
    orders.reset();
    customers.reset();
    db.reset();
}

bool AppContext::open(QString* error)
{
    setPaths(resolveAppPaths());
    if (!paths.startupError.isEmpty()) {
        if (error)
            *error = paths.startupError;
        return false;
    }
    return openServices(error);
}

bool AppContext::reopen(QString* error)
{
    close();
    return open(error);
}

void AppContext::close()
{
    if (cloudSync) {
        cloudSync->setActive(false);
        // An upload still under way ends before the book it reads; it is noted as cancelled.
        cloudSync->cancelUpload();
        cloudSync.reset();
    }
    deleteUndo.reset();
    // Services drop their connection handles before the connection itself is removed.
    equipment.reset();
    workOrders.reset();
    bookmarks.reset();
    settings.reset();
    followups.reset();
    orders.reset();
    customers.reset();
    if (db) {
        db->close();
        db.reset();
    }
}

void AppContext::setPaths(const AppPaths& p)
{
    paths = p;
}

bool AppContext::openServices(QString* error)
{
    db = std::make_unique<Database>(paths);
    if (!db->open(error))
        return false;
    customers = std::make_unique<CustomersService>(db->handle());
    orders = std::make_unique<OrdersService>(db->handle());
    followups = std::make_unique<FollowupsService>(db->handle());
    settings = std::make_unique<SettingsService>(db->handle());
    bookmarks = std::make_unique<BookmarksService>(db->handle());
    workOrders = std::make_unique<WorkOrdersService>(db->handle());
    equipment = std::make_unique<EquipmentService>(db->handle());
    equipment->seedDefaultCategories();
    deleteUndo = std::make_unique<DeleteUndoService>(db->handle());
    cloudSync = std::make_unique<CloudDbSyncService>(*settings, *db, paths);
    return true;
}

} // namespace tavrin
