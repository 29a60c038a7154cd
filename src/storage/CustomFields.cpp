/*
 * Stores the field definitions as a JSON array under one settings key, and converts a customer's
 * field values between a map and JSON object text. Loading and saving definitions apply the same
 * rule: id and label are trimmed, and an entry with either one empty is skipped. Values are
 * handled apart from the definitions, so a value whose id has no definition survives parsing and
 * writing.
 */
#include "storage/CustomFields.h"

#include "storage/JsonSetting.h"
#include "storage/SettingsService.h"

#include <QJsonDocument>
#include <QLocale>

namespace tavrin {

namespace {
const QString kDefsKey = QStringLiteral("customer_custom_fields_def_v1");

// Anything but a real JSON boolean counts as true.
bool flagOf(const QJsonObject& object, const QString& member)
{
    const QJsonValue value = object.value(member);
    return value.isBool() ? value.toBool() : true;
}
} // namespace

QList<CustomFieldDef> loadCustomFieldDefs(const SettingsService& settings)
{
    QList<CustomFieldDef> defs;
    const auto stored = readJsonArraySetting(settings, kDefsKey);
    if (!stored)
        return defs;
    for (const QJsonValue& value : *stored) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        CustomFieldDef def;
        def.id = object.value(QStringLiteral("id")).toString().trimmed();
        def.label = object.value(QStringLiteral("label")).toString().trimmed();
        if (def.id.isEmpty() || def.label.isEmpty())
            continue;
        // A flag missing from the stored object reads as true, which matches the defaults of
        // CustomFieldDef.
        def.showHome = flagOf(object, QStringLiteral("show_home"));
        def.showEditor = flagOf(object, QStringLiteral("show_editor"));
        def.enabled = flagOf(object, QStringLiteral("enabled"));
        defs.append(def);
    }
    return defs;
}

// The array is built from defs alone, so a caller changing one field has to pass the others too.
void saveCustomFieldDefs(SettingsService& settings, const QList<CustomFieldDef>& defs)
{
    QJsonArray array;
    for (const CustomFieldDef& def : defs) {
        const QString id = def.id.trimmed();
        const QString label = def.label.trimmed();
        if (id.isEmpty() || label.isEmpty())
            continue;
        array.append(QJsonObject{
            {QStringLiteral("enabled"), def.enabled},
            {QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("show_editor"), def.showEditor},
            {QStringLiteral("show_home"), def.showHome},
        });
    }
    writeJsonSetting(settings, kDefsKey, array);
}

CustomFieldValues parseCustomFieldValues(const QString& text)
{
    CustomFieldValues values;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return values;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
    // Malformed text and a top-level array both end here and give no values.
    if (!doc.isObject())
        return values;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        // Null, array and object members match none of the tests below and keep their key with
        // empty text. A number becomes its shortest exact text, so 12.50 gives "12.5", and
        // customFieldValuesToJson later writes that back as a string.
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isDouble())
            text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        values.insert(it.key(), text);
    }
    return values;
}

QString customFieldValuesToJson(const CustomFieldValues& values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Only a blank key drops an entry; an empty value is kept. A map with " " to "x" and "a"
        // to "" becomes {"a":""}.
        if (!it.key().trimmed().isEmpty())
            object.insert(it.key(), it.value().isNull() ? QStringLiteral("") : it.value());
    }
    if (object.isEmpty())
        return QStringLiteral("");
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace tavrin
