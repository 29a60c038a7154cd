/*
 * Loads, saves and looks up the display labels of the three customer statuses, kept as one JSON
 * object setting. The default map fixes the set of keys, so loading and saving both walk that map
 * and fall back to its label where one is blank.
 */
#include "storage/CustomerStatusLabels.h"

#include "storage/JsonSetting.h"
#include "storage/SettingsService.h"

namespace tavrin {

namespace {
const QString kLabelsKey = QStringLiteral("customer_status_labels_v1");
}

CustomerStatusLabels defaultCustomerStatusLabels()
{
    return {
        {QStringLiteral("unconverted"), QStringLiteral("跟进中（客户状态）")},
        {QStringLiteral("converted"), QStringLiteral("已成交（客户状态）")},
        {QStringLiteral("blacklisted"), QStringLiteral("已结束（客户状态）")},
    };
}

CustomerStatusLabels loadCustomerStatusLabels(const SettingsService& settings)
{
    CustomerStatusLabels labels = defaultCustomerStatusLabels();
    const auto stored = readJsonObjectSetting(settings, kLabelsKey);
    if (!stored)
        return labels;
    // Stored keys outside the defaults are ignored, and a label that is missing, not a string or
    // blank leaves the default in place.
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        const QString label = stored->value(it.key()).toString().trimmed();
        if (!label.isEmpty())
            it.value() = label;
    }
    return labels;
}

bool saveCustomerStatusLabels(SettingsService& settings, const CustomerStatusLabels& labels)
{
    const CustomerStatusLabels defaults = defaultCustomerStatusLabels();
    QJsonObject object;
    // Walking the defaults rather than the argument writes a complete object even when the caller
    // passes only some of the labels.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QString label = labels.value(it.key()).trimmed();
        object.insert(it.key(), label.isEmpty() ? it.value() : label);
    }
    return writeJsonSetting(settings, kLabelsKey, object);
}

QString customerStatusLabel(const SettingsService& settings, const QString& statusKey)
{
    const CustomerStatusLabels labels = loadCustomerStatusLabels(settings);
    if (labels.contains(statusKey))
        return labels.value(statusKey);
    if (statusKey.isEmpty())
        return labels.value(QStringLiteral("unconverted"));
    return statusKey;
}

} // namespace tavrin
