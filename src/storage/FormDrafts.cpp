/*
 * Keeps one form's fields as JSON text in a settings row and reads them back. A missing, blank or
 * unreadable value loads as an empty object.
 */
#include "storage/FormDrafts.h"

#include "storage/SettingsService.h"

#include <QJsonDocument>

namespace tavrin {

QJsonObject loadFormDraft(const SettingsService& settings, const QString& key)
{
    const std::optional<QString> value = settings.getString(key);
    if (!value || value->trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
    // Text that fails to parse gives a null document, which is no object either; a JSON array ends
    // the same way.
    return doc.isObject() ? doc.object() : QJsonObject();
}

void saveFormDraft(SettingsService& settings, const QString& key, const QJsonObject& draft)
{
    if (key.trimmed().isEmpty())
        return;
    settings.setString(key, QString::fromUtf8(QJsonDocument(draft).toJson(QJsonDocument::Compact)));
}

void clearFormDraft(SettingsService& settings, const QString& key)
{
    if (key.trimmed().isEmpty())
        return;
    settings.setString(key, QString());
}

} // namespace tavrin
