/*
 * Holds which built-in fields the customer form shows, stored as one JSON array of field keys
 * under a single setting. customerEntryFieldDefs is the source of the known keys and their
 * captions. Loading a stored list and saving one both pass through cleanUp, so a hand-edited list
 * obeys the same rules as one a caller saves.
 */
#include "storage/CustomerEntryFields.h"

#include "storage/JsonSetting.h"
#include "storage/SettingsService.h"

namespace tavrin {

namespace {

const QString kEntryFieldsKey = QStringLiteral("customer_entry_fields_v1");
const QString kCompany = QStringLiteral("company");

QStringList allKeys()
{
    QStringList keys;
    for (const auto& def : customerEntryFieldDefs())
        keys.append(def.first);
    return keys;
}

// Trims each key, drops unknown ones and keeps the first of any repeats, in the order given. For
// example "phone", "x", " phone" becomes "company", "phone": a missing company key goes to the
// front.
QStringList cleanUp(const QStringList& keys)
{
    const QStringList known = allKeys();
    QStringList kept;
    for (const QString& key : keys) {
        const QString k = key.trimmed();
        if (known.contains(k) && !kept.contains(k))
            kept.append(k);
    }
    if (!kept.contains(kCompany))
        kept.prepend(kCompany);
    return kept;
}

} // namespace

QList<QPair<QString, QString>> customerEntryFieldDefs()
{
    return {
        {kCompany, QStringLiteral("公司名称 *")},
        {QStringLiteral("contact"), QStringLiteral("联系人")},
        {QStringLiteral("phone"), QStringLiteral("电话")},
        {QStringLiteral("email"), QStringLiteral("邮箱")},
        {QStringLiteral("wechat"), QStringLiteral("微信/WhatsApp")},
        {QStringLiteral("region"), QStringLiteral("国家/地区")},
        {QStringLiteral("industry"), QStringLiteral("行业")},
        {QStringLiteral("source"), QStringLiteral("来源")},
        {QStringLiteral("quality"), QStringLiteral("客户质量")},
        {QStringLiteral("status"), QStringLiteral("结果状态")},
        {QStringLiteral("progress"), QStringLiteral("跟进进度")},
        {QStringLiteral("address"), QStringLiteral("地址")},
        {QStringLiteral("deal_subject"), QStringLiteral("成交标的")},
        {QStringLiteral("contract"), QStringLiteral("合同号")},
        {QStringLiteral("notes"), QStringLiteral("备注")},
    };
}

QStringList loadCustomerEntryFields(const SettingsService& settings)
{
    const auto stored = readJsonArraySetting(settings, kEntryFieldsKey);
    // Without a stored array every field is shown, while a stored empty array goes on to cleanUp
    // and gives company alone.
    if (!stored)
        return allKeys();
    QStringList keys;
    // An element that is not a string converts to an empty text, which cleanUp drops.
    for (const QJsonValue& value : *stored)
        keys.append(value.toString());
    return cleanUp(keys);
}

void saveCustomerEntryFields(SettingsService& settings, const QStringList& keys)
{
    writeJsonSetting(settings, kEntryFieldsKey, QJsonArray::fromStringList(cleanUp(keys)));
}

} // namespace tavrin
