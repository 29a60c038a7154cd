#pragma once

#include "storage/DataService.h"

#include <QString>
#include <optional>

namespace tavrin {

// Typed key/value preferences in the open book's app_settings table. No cache:
// every call reads or writes the table, so a book switch changes every preference.
class SettingsService : public DataService
{
public:
    using DataService::DataService;

    std::optional<QString> getString(const QString& key) const;
    bool getBool(const QString& key, bool defaultValue) const;
    // False when the statement fails; the old value then stays.
    bool setString(const QString& key, const QString& value);
    bool setBool(const QString& key, bool value);
};

} // namespace tavrin
