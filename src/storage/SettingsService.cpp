/*
 * Reads and writes preferences as text rows of app_settings through the connection in db_. The
 * typed calls are thin layers: getBool parses what getString returns, and setBool stores words
 * that getBool recognises. Each write first looks at the table's columns, so the same code serves
 * books with and without updated_at.
 */
#include "storage/SettingsService.h"

#include "common/Timestamp.h"
#include "storage/NullToEmpty.h"
#include "storage/Schema.h"

#include <QSqlQuery>
#include <QVariant>

namespace tavrin {

std::optional<QString> SettingsService::getString(const QString& key) const
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"));
    q.addBindValue(nullToEmpty(key));
    // A failed query, such as one on a missing table, looks to the caller just like an absent key.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool SettingsService::getBool(const QString& key, bool defaultValue) const
{
    const std::optional<QString> stored = getString(key);
    if (!stored)
        return defaultValue;
    // " TRUE " becomes "true" and matches, while "2" matches neither list and yields defaultValue.
    const QString v = stored->trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    return defaultValue;
}

bool SettingsService::setString(const QString& key, const QString& value)
{
    // Older books carry an updated_at column; fill it when it is there, never create it.
    const bool hasUpdatedAt = tableColumns(db_, QStringLiteral("app_settings")).contains(QStringLiteral("updated_at"));
    QSqlQuery q(db_);
    if (hasUpdatedAt) {
        // ON CONFLICT(key) needs a primary key or unique index on key; without one SQLite rejects
        // the statement.
        q.prepare(QStringLiteral(
            "INSERT INTO app_settings(key,value,updated_at) VALUES(?,?,?) "
            "ON CONFLICT(key) DO UPDATE SET value=excluded.value, updated_at=excluded.updated_at"));
        q.addBindValue(nullToEmpty(key));
        q.addBindValue(nullToEmpty(value));
        q.addBindValue(nowTimestampString());
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO app_settings(key,value) VALUES(?,?) "
            "ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
        q.addBindValue(nullToEmpty(key));
        q.addBindValue(nullToEmpty(value));
    }
    return q.exec();
}

bool SettingsService::setBool(const QString& key, bool value)
{
    return setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace tavrin
