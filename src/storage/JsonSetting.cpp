/*
 * Reads and writes whole JSON documents as the text of one settings row. The public readers share
 * one parsing step and then insist on an array or an object; the writers wrap their value in a
 * document and share one compare-then-store step.
 */
#include "storage/JsonSetting.h"

#include "storage/SettingsService.h"

#include <QJsonDocument>

namespace tavrin {

namespace {
std::optional<QJsonDocument> readDocument(const SettingsService& settings, const QString& key)
{
    const std::optional<QString> text = settings.getString(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // Damaged text yields a null document here, not nullopt; the isArray and isObject checks of
    // the callers turn it away.
    return QJsonDocument::fromJson(text->toUtf8());
}

bool writeDocument(SettingsService& settings, const QString& key, const QJsonDocument& doc)
{
    // A row that already reads as this document stays as it is, whatever its spacing or
    // member order: rewriting it would change nothing that a reader sees.
    if (const std::optional<QString> text = settings.getString(key)) {
        const QJsonDocument stored = QJsonDocument::fromJson(text->toUtf8());
        // Text that does not parse gives a null document, so a damaged row is overwritten. A row
        // holding { "a": 1 } equals a new {"a":1} and reports success without a write.
        if (!stored.isNull() && stored == doc)
            return true;
    }
    return settings.setString(key, QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}
} // namespace

std::optional<QJsonArray> readJsonArraySetting(const SettingsService& settings, const QString& key)
{
    const auto doc = readDocument(settings, key);
    if (!doc || !doc->isArray())
        return std::nullopt;
    return doc->array();
}

std::optional<QJsonObject> readJsonObjectSetting(const SettingsService& settings, const QString& key)
{
    const auto doc = readDocument(settings, key);
    if (!doc || !doc->isObject())
        return std::nullopt;
    return doc->object();
}

bool writeJsonSetting(SettingsService& settings, const QString& key, const QJsonArray& array)
{
    return writeDocument(settings, key, QJsonDocument(array));
}

bool writeJsonSetting(SettingsService& settings, const QString& key, const QJsonObject& object)
{
    return writeDocument(settings, key, QJsonDocument(object));
}

} // namespace tavrin
