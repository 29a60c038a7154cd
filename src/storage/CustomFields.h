#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace tavrin {

class SettingsService;

// One field the user added to the customer archive. The id never changes, so renaming a
// field keeps the values stored under it.
struct CustomFieldDef
{
    QString id;
    QString label;
    bool showHome = true;   // a column of the customer list
    bool showEditor = true; // an input of the customer editor
    bool enabled = true;    // false: shown nowhere
};

// Field id to value text, as kept in customers.custom_fields_json.
using CustomFieldValues = QMap<QString, QString>;

QList<CustomFieldDef> loadCustomFieldDefs(const SettingsService& settings);
void saveCustomFieldDefs(SettingsService& settings, const QList<CustomFieldDef>& defs);
CustomFieldValues parseCustomFieldValues(const QString& text);
// Empty text, not "{}", when nothing is left to store.
QString customFieldValuesToJson(const CustomFieldValues& values);

} // namespace tavrin
