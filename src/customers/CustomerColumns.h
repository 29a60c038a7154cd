#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrin {

class SettingsService;

// One column the customer list can show: its stable key (kept in the settings) and its title.
struct CustomerColumn
{
    QString key;
    QString title;
};

// Keys of custom-field columns: this prefix and the field's id.
inline const QString kCustomFieldColumnPrefix = QStringLiteral("cf:");

// The sixteen built-in columns, then one per enabled custom field shown on the home list.
// Without settings only the built-in ones.
QList<CustomerColumn> customerColumnDefs(const SettingsService* settings);
QStringList customerColumnKeys(const SettingsService* settings);
QSet<QString> defaultVisibleColumns();

// Trimmed, non-empty string elements of a JSON array; anything else gives an empty list.
QStringList parseJsonStringList(const QString& text);
QString toJsonStringList(const QStringList& items);

// The stored layout of the list, each read afresh and falling back when unreadable.
QStringList loadColumnLayout(const SettingsService* settings);
QSet<QString> loadHiddenColumns(const SettingsService* settings);
QMap<QString, int> loadTreeColumnWidths(const SettingsService* settings);
void saveColumnLayout(SettingsService& settings, const QStringList& keys);
void saveHiddenColumns(SettingsService& settings, const QSet<QString>& hidden);
void saveTreeColumnWidths(SettingsService& settings, const QMap<QString, int>& widths);
QStringList visibleColumnOrder(const SettingsService* settings);

// The text of a status code in the list and the customer files.
QString customerStatusText(const QString& status);

} // namespace tavrin
