#include "storage/CustomerChangeLog.h"

#include "storage/SqliteHandle.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace tavrin {

namespace {

void countChange(void* arg, int, const char* database, const char* table, sqlite3_int64)
{
    auto* counts = static_cast<CustomerChangeLog::Counts*>(arg);
    ++counts->rows;
    if (std::strcmp(table, "customers") == 0 && std::strcmp(database, "main") == 0)
        ++counts->customerRows;
}

// One counter per connection handle, kept for the life of the program: the hook may still
// point at it after the service that asked is gone, and a handle's address may be reused by a
// later connection (the hook's argument then differs, and the watch starts again).
std::mutex registryLock;
std::map<const sqlite3*, std::unique_ptr<CustomerChangeLog::Counts>> registry;

} // namespace

std::optional<CustomerChangeLog::Counts> CustomerChangeLog::read(const QSqlDatabase& db, bool* started)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle || !db.driver()->subscribedToNotifications().isEmpty())
        return std::nullopt;
    CustomerChangeLog::Counts* counts = nullptr;
    {
        const std::lock_guard<std::mutex> guard(registryLock);
        std::unique_ptr<Counts>& slot = registry[handle];
        if (!slot)
            slot = std::make_unique<Counts>();
        counts = slot.get();
    }
    // Setting the hook returns the one before: ours means it has counted all along.
    void* previous = sqlite3_update_hook(handle, &countChange, counts);
    *started = previous != counts;
    if (*started)
        *counts = Counts();
    return *counts;
}

} // namespace tavrin
