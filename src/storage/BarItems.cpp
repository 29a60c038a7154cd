/*
 * Loads and saves the configurable button rows as JSON arrays in the settings. The action bar and
 * the toolbars share one merge and one save helper and differ only in settings key, defaults and
 * skipped ids. Saving writes the items as given; unknown or repeated ids are sorted out at the
 * next load.
 */
#include "storage/BarItems.h"

#include "storage/JsonSetting.h"
#include "storage/SettingsService.h"

#include <QHash>
#include <QSet>

namespace tavrin {

namespace {

const QString kActionBarKey = QStringLiteral("customers_action_bar_v1");
const QString kTopBar = QStringLiteral("top");

// Places the known stored entries first, in stored order, then the remaining defaults. With
// defaults due, stats, annual, settings and stored stats, x, stats, due, the result is stats, due,
// annual, settings.
QList<BarItem> mergeOverDefaults(const QList<BarItem>& defaults, const SettingsService& settings, const QString& key,
                                 const QSet<QString>& retired)
{
    const auto stored = readJsonArraySetting(settings, key);
    if (!stored)
        return defaults;
    // The defaults not placed yet. A hash has no order, so the leftovers are taken later by
    // walking the defaults again.
    QHash<QString, BarItem> pending;
    for (const BarItem& item : defaults)
        pending.insert(item.id, item);

    QList<BarItem> result;
    for (const QJsonValue& value : *stored) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QString id = object.value(QStringLiteral("id")).toString();
        if (retired.contains(id))
            continue;
        // an id no longer pending is foreign or a repeat: the first occurrence decides
        auto it = pending.find(id);
        if (it == pending.end())
            continue;
        BarItem item = it.value();
        pending.erase(it);
        const QString label = object.value(QStringLiteral("label")).toString().trimmed();
        if (!label.isEmpty())
            item.label = label;
        const QJsonValue enabled = object.value(QStringLiteral("enabled"));
        // An entry without a true or false here is switched on, whatever its default: a stored
        // "due" in the top bar with no enabled value comes out on, though the built-in one is off.
        item.enabled = enabled.isBool() ? enabled.toBool() : true;
        result.append(item);
    }
    for (const BarItem& item : defaults) {
        if (pending.contains(item.id))
            result.append(item);
    }
    return result;
}

void saveItems(SettingsService& settings, const QString& key, const QList<BarItem>& items)
{
    QJsonArray array;
    for (const BarItem& item : items) {
        // The caption is stored even when it is the built-in one, so a caption changed in the
        // defaults does not reach a row that has been saved.
        array.append(QJsonObject{
            {QStringLiteral("enabled"), item.enabled},
            {QStringLiteral("id"), item.id},
            {QStringLiteral("label"), item.label},
        });
    }
    writeJsonSetting(settings, key, array);
}

} // namespace

// Stored rows are matched by these ids: a renamed id loses its stored place, caption and switch,
// and comes back after the stored buttons with its defaults.
QList<BarItem> defaultCustomersActionBar()
{
    return {
        {QStringLiteral("add"), QStringLiteral("新增客户"), true},
        {QStringLiteral("edit"), QStringLiteral("编辑"), true},
        {QStringLiteral("followup"), QStringLiteral("录跟进"), true},
        {QStringLiteral("order"), QStringLiteral("录订单"), true},
        {QStringLiteral("columns"), QStringLiteral("列设置"), true},
        {QStringLiteral("export"), QStringLiteral("导出"), true},
        {QStringLiteral("import"), QStringLiteral("导入"), true},
        {QStringLiteral("toolbar"), QStringLiteral("工具条设置"), true},
    };
}

QList<BarItem> loadCustomersActionBar(const SettingsService& settings)
{
    return mergeOverDefaults(defaultCustomersActionBar(), settings, kActionBarKey, {});
}

void saveCustomersActionBar(SettingsService& settings, const QList<BarItem>& items)
{
    saveItems(settings, kActionBarKey, items);
}

// Every bar id other than "top" gets the second list. The top bar's buttons are off until a stored
// row switches them on.
QList<BarItem> defaultToolbarItems(const QString& barId)
{
    if (barId == kTopBar) {
        return {
            {QStringLiteral("due"), QStringLiteral("待回访"), false},
            {QStringLiteral("stats"), QStringLiteral("统计"), false},
            {QStringLiteral("annual"), QStringLiteral("全年回款"), false},
            {QStringLiteral("upgrade"), QStringLiteral("检查升级"), false},
        };
    }
    return {
        {QStringLiteral("due"), QStringLiteral("待回访"), true},
        {QStringLiteral("stats"), QStringLiteral("统计"), true},
        {QStringLiteral("annual"), QStringLiteral("全年回款"), true},
        {QStringLiteral("settings"), QStringLiteral("设置"), true},
    };
}

QList<BarItem> loadToolbarItems(const SettingsService& settings, const QString& barId)
{
    static const QSet<QString> retiredTopIds = {
        QStringLiteral("toolbar_settings"), QStringLiteral("status_labels"),
        QStringLiteral("field_defs"), QStringLiteral("home_cols"),
    };
    return mergeOverDefaults(defaultToolbarItems(barId), settings, toolbarItemsKey(barId),
                             barId == kTopBar ? retiredTopIds : QSet<QString>());
}

void saveToolbarItems(SettingsService& settings, const QString& barId, const QList<BarItem>& items)
{
    saveItems(settings, toolbarItemsKey(barId), items);
}

QString toolbarItemsKey(const QString& barId)
{
    // Loading and saving must build the same key: "top" gives "toolbar_items_top_v1".
    return QStringLiteral("toolbar_items_%1_v1").arg(barId);
}

} // namespace tavrin
