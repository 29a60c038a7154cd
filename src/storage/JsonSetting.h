#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavrin {

class SettingsService;

// Configuration records kept as compact JSON in one app_settings row. Reading never fails:
// a missing, blank or damaged row gives nothing, and the caller keeps its defaults.
std::optional<QJsonArray> readJsonArraySetting(const SettingsService& settings, const QString& key);
std::optional<QJsonObject> readJsonObjectSetting(const SettingsService& settings, const QString& key);
bool writeJsonSetting(SettingsService& settings, const QString& key, const QJsonArray& array);
bool writeJsonSetting(SettingsService& settings, const QString& key, const QJsonObject& object);

} // namespace tavrin
