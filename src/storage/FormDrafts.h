#pragma once

#include <QJsonObject>
#include <QString>

namespace tavrin {

class SettingsService;

// Unsaved editor fields kept as compact JSON under "form_draft:…" keys of app_settings.
// An unreadable draft is an empty draft; writes are as silent as setString.
QJsonObject loadFormDraft(const SettingsService& settings, const QString& key);
void saveFormDraft(SettingsService& settings, const QString& key, const QJsonObject& draft);
void clearFormDraft(SettingsService& settings, const QString& key);

} // namespace tavrin
