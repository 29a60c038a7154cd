/*
 * Decides which columns the customer list has, in what order, how wide and which are hidden, and
 * turns status codes into text. The catalogue of columns is rebuilt on each call from the fixed
 * built-in list and the custom field definitions, and stored layout and hidden keys are filtered
 * against it. Layout, hidden set and widths live as JSON text under three separate settings keys,
 * so each can be missing or unreadable without affecting the others. visibleColumnOrder combines
 * layout and hidden set into what is shown.
 */
#include "customers/CustomerColumns.h"

#include "storage/CustomFields.h"
#include "storage/SettingsService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace tavrin {

namespace {

const QString kLayoutKey = QStringLiteral("home_base_columns_layout_v1");
const QString kHiddenKey = QStringLiteral("home_base_columns_hidden_v1");
const QString kWidthsKey = QStringLiteral("home_tree_column_widths_v1");

// Widths at or below this are a collapsed column, never a width the user chose.
constexpr int kMinStoredWidth = 20;

// The order here is also the default layout. The keys are written into the stored layout and
// hidden list, so a renamed key would no longer match what users have saved.
const QList<CustomerColumn>& builtInColumns()
{
    static const QList<CustomerColumn> columns{
        {QStringLiteral("seq"), QStringLiteral("序号")},
        {QStringLiteral("country"), QStringLiteral("地区")},
        {QStringLiteral("industry"), QStringLiteral("行业")},
        {QStringLiteral("company"), QStringLiteral("公司")},
        {QStringLiteral("contact"), QStringLiteral("联系人")},
        {QStringLiteral("deal_status"), QStringLiteral("成交与进度")},
        {QStringLiteral("fu_progress"), QStringLiteral("跟进进度")},
        {QStringLiteral("first_contact"), QStringLiteral("首次接触")},
        {QStringLiteral("quality"), QStringLiteral("质量")},
        {QStringLiteral("phone"), QStringLiteral("电话")},
        {QStringLiteral("wechat_yes"), QStringLiteral("微信")},
        {QStringLiteral("address"), QStringLiteral("地址")},
        {QStringLiteral("last_followup_time"), QStringLiteral("最后跟进")},
        {QStringLiteral("fu_content"), QStringLiteral("跟进内容")},
        {QStringLiteral("notes"), QStringLiteral("备注")},
        {QStringLiteral("updated_at"), QStringLiteral("更新时间")},
    };
    return columns;
}

// Null settings and a key that was never saved both give no value, so the loaders need just one
// fallback path.
std::optional<QString> stored(const SettingsService* settings, const QString& key)
{
    return settings ? settings->getString(key) : std::nullopt;
}

} // namespace

QList<CustomerColumn> customerColumnDefs(const SettingsService* settings)
{
    QList<CustomerColumn> columns = builtInColumns();
    if (!settings)
        return columns;
    for (const CustomFieldDef& def : loadCustomFieldDefs(*settings)) {
        // A field needs both flags to become a column. Switching either one off takes its key out
        // of the catalogue, and the loaders then ignore that key in the stored lists.
        if (def.enabled && def.showHome)
            columns.append({kCustomFieldColumnPrefix + def.id, def.label});
    }
    return columns;
}

QStringList customerColumnKeys(const SettingsService* settings)
{
    QStringList keys;
    for (const CustomerColumn& column : customerColumnDefs(settings))
        keys << column.key;
    return keys;
}

// Ten of the sixteen built-in keys. The other six (first_contact, quality, phone, wechat_yes,
// address and notes) start hidden.
QSet<QString> defaultVisibleColumns()
{
    return {QStringLiteral("seq"),         QStringLiteral("country"),     QStringLiteral("industry"),
            QStringLiteral("company"),     QStringLiteral("contact"),     QStringLiteral("deal_status"),
            QStringLiteral("fu_progress"), QStringLiteral("last_followup_time"), QStringLiteral("fu_content"),
            QStringLiteral("updated_at")};
}

QStringList parseJsonStringList(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QStringList items;
    if (!doc.isArray())
        return items;
    for (const QJsonValue& value : doc.array()) {
        // toString gives an empty string for an element that is no string, so [" a ",3,""] yields
        // just a.
        const QString item = value.toString().trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

QString toJsonStringList(const QStringList& items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

// Stored keys come first, without unknown or repeated ones, then the rest of the catalogue. A
// stored ["phone","gone","phone"] gives phone followed by the other fifteen built-in columns in
// their default order and then any custom ones.
QStringList loadColumnLayout(const SettingsService* settings)
{
    const QStringList catalogue = customerColumnKeys(settings);
    const std::optional<QString> text = stored(settings, kLayoutKey);
    if (!text)
        return catalogue;
    const QSet<QString> known(catalogue.cbegin(), catalogue.cend());
    QStringList result;
    for (const QString& key : parseJsonStringList(*text)) {
        if (known.contains(key) && !result.contains(key))
            result << key;
    }
    // Columns added since the layout was saved (a newly shown custom field) go last.
    for (const QString& key : catalogue) {
        if (!result.contains(key))
            result << key;
    }
    return result.isEmpty() ? catalogue : result;
}

QSet<QString> loadHiddenColumns(const SettingsService* settings)
{
    const QStringList catalogue = customerColumnKeys(settings);
    QSet<QString> hidden;
    const std::optional<QString> text = stored(settings, kHiddenKey);
    // With nothing stored, the built-in columns outside the default set are hidden, while custom
    // fields stay visible. This differs from a stored empty list, which hides nothing; text that
    // cannot be parsed also counts as an empty list.
    if (!text) {
        const QSet<QString> visible = defaultVisibleColumns();
        for (const QString& key : catalogue) {
            if (!key.startsWith(kCustomFieldColumnPrefix) && !visible.contains(key))
                hidden.insert(key);
        }
        return hidden;
    }
    const QSet<QString> known(catalogue.cbegin(), catalogue.cend());
    for (const QString& key : parseJsonStringList(*text)) {
        if (known.contains(key))
            hidden.insert(key);
    }
    return hidden;
}

QMap<QString, int> loadTreeColumnWidths(const SettingsService* settings)
{
    QMap<QString, int> widths;
    const std::optional<QString> text = stored(settings, kWidthsKey);
    if (!text)
        return widths;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return widths;
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        int width = 0;
        if (it.value().isDouble()) {
            const double v = it.value().toDouble();
            // Accepts whole numbers that fit an int, as converting a double outside that range is
            // undefined. Anything else leaves width at 0, which the check below drops: 120 is
            // kept, while 120.5 and the string "120" are not.
            if (std::floor(v) == v && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                width = static_cast<int>(v);
        }
        // The limit is exclusive: 20 is dropped and 21 kept. A dropped column is simply absent
        // from the map, so the caller has to supply a width for it.
        if (width > kMinStoredWidth)
            widths.insert(it.key(), width);
    }
    return widths;
}

void saveColumnLayout(SettingsService& settings, const QStringList& keys)
{
    settings.setString(kLayoutKey, toJsonStringList(keys));
}

void saveHiddenColumns(SettingsService& settings, const QSet<QString>& hidden)
{
    // Walks the catalogue rather than the set, whose iteration order is not fixed, so the same
    // hidden columns always save as the same text. Keys outside the current catalogue are not
    // written.
    QStringList keys;
    for (const QString& key : customerColumnKeys(&settings)) {
        if (hidden.contains(key))
            keys << key;
    }
    settings.setString(kHiddenKey, toJsonStringList(keys));
}

void saveTreeColumnWidths(SettingsService& settings, const QMap<QString, int>& widths)
{
    QJsonObject object;
    for (auto it = widths.constBegin(); it != widths.constEnd(); ++it) {
        // Uses the same limit as loading, so a collapsed column is left out of the stored object,
        // which replaces the earlier one as a whole.
        if (it.value() > kMinStoredWidth)
            object.insert(it.key(), it.value());
    }
    settings.setString(kWidthsKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QStringList visibleColumnOrder(const SettingsService* settings)
{
    const QSet<QString> hidden = loadHiddenColumns(settings);
    QStringList result;
    for (const QString& key : loadColumnLayout(settings)) {
        if (!hidden.contains(key))
            result << key;
    }
    // When every column is hidden, the list would have nothing to show. The fallback is the
    // default columns plus all custom ones, in catalogue order and not in the stored layout.
    if (!result.isEmpty())
        return result;
    const QSet<QString> visible = defaultVisibleColumns();
    for (const QString& key : customerColumnKeys(settings)) {
        if (key.startsWith(kCustomFieldColumnPrefix) || visible.contains(key))
            result << key;
    }
    return result;
}

QString customerStatusText(const QString& status)
{
    if (status == QLatin1String("converted"))
        return QStringLiteral("已成交");
    if (status == QLatin1String("blacklisted"))
        return QStringLiteral("已拉黑");
    // A customer without a status counts as unconverted. Codes not handled here are returned as
    // they are, so they still show up in the list and in exports.
    if (status == QLatin1String("unconverted") || status.isEmpty())
        return QStringLiteral("未成交");
    return status;
}

} // namespace tavrin
