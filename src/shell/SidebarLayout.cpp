/*
 * Merges the sidebar layout stored in the settings over a built-in catalogue of pages, and writes
 * an edited layout back. Loading starts from the catalogue, reads one settings key that may hold
 * any of three JSON forms, then forces locked and core entries to be shown and replaces outdated
 * default labels. Saving writes just the newest form, sections that hold their entries. The
 * catalogue decides which ids exist: a stored id it lacks is dropped, and a page the store lacks
 * is added. Nothing here outlives a call except constant tables.
 */
#include "shell/SidebarLayout.h"

#include "storage/SettingsService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tavrin {

namespace {

// The three stored forms share this key, so the reader tells them apart by the shape of the JSON.
const QString kLayoutKey = QStringLiteral("admin_sidebar_items_v1");

SidebarNavItem navItem(const char* id, const char* sectionId, const char* sectionTitle, const char* label,
                       bool enabled, bool locked)
{
    return {QString::fromUtf8(id), QString::fromUtf8(sectionId), QString::fromUtf8(sectionTitle),
            QString::fromUtf8(label), enabled, locked};
}

int indexOfId(const QList<SidebarNavItem>& layout, const QString& id)
{
    for (int i = 0; i < layout.size(); ++i) {
        if (layout.at(i).id == id)
            return i;
    }
    return -1;
}

bool isSectionId(const QString& id)
{
    for (const SidebarSection& s : sidebarSections()) {
        if (s.id == id)
            return true;
    }
    return false;
}

// Locked and core entries can never be hidden, whatever a stored layout says.
void applyEnablingRule(SidebarNavItem& item)
{
    if (item.locked || isCoreNavItem(item.id))
        item.enabled = true;
}

// A blank label keeps the one already there, and the dashboard keeps its own whatever was stored.
void applyStoredLabel(SidebarNavItem& item, const QString& label)
{
    const QString trimmed = label.trimmed();
    if (!trimmed.isEmpty() && item.id != QLatin1String("dashboard"))
        item.label = trimmed;
}

// A missing or non-boolean value counts as shown, even for a page the catalogue hides: "equipment"
// stored without "enabled" comes back visible.
bool storedEnabled(const QJsonValue& value)
{
    return value.isBool() ? value.toBool() : true;
}

// Keeps the stored order and takes each catalogue id once. Stored values are laid over a copy of
// the catalogue entry, so fields the store does not set, such as locked, come from the catalogue.
QList<SidebarNavItem> layoutFromSections(const QJsonArray& sections)
{
    const QList<SidebarNavItem> catalog = navItemCatalog();
    QList<SidebarNavItem> layout;
    QSet<QString> taken;
    for (const QJsonValue& sectionValue : sections) {
        if (!sectionValue.isObject())
            continue;
        const QJsonObject section = sectionValue.toObject();
        QString sectionId = section.value(QStringLiteral("id")).toString();
        // A section without an id is recognised by its exact title. If that fails too, the id
        // stays empty and its entries keep their catalogue section.
        if (sectionId.isEmpty()) {
            const QString title = section.value(QStringLiteral("title")).toString();
            for (const SidebarSection& s : sidebarSections()) {
                if (s.title == title) {
                    sectionId = s.id;
                    break;
                }
            }
        }
        const QJsonArray items = section.value(QStringLiteral("items")).toArray();
        for (const QJsonValue& itemValue : items) {
            if (!itemValue.isObject())
                continue;
            const QJsonObject stored = itemValue.toObject();
            const QString id = canonicalNavId(stored.value(QStringLiteral("id")).toString());
            const int catalogIndex = indexOfId(catalog, id);
            // The first occurrence wins here, after old ids are mapped: with "settings_center"
            // before "settings", the second one is skipped.
            if (catalogIndex < 0 || taken.contains(id))
                continue;
            taken.insert(id);
            SidebarNavItem item = catalog.at(catalogIndex);
            if (!sectionId.isEmpty()) {
                item.sectionId = sectionId;
                item.sectionTitle = sidebarSectionTitle(sectionId);
            }
            applyStoredLabel(item, stored.value(QStringLiteral("label")).toString());
            item.enabled = storedEnabled(stored.value(QStringLiteral("enabled")));
            // Has to follow the stored state, which could otherwise hide a locked or core entry.
            applyEnablingRule(item);
            layout.append(item);
        }
    }
    // Entries the stored layout does not know yet (new pages) keep their catalogue place.
    for (const SidebarNavItem& item : catalog) {
        if (!taken.contains(item.id))
            layout.append(item);
    }
    return layout;
}

// One object with an "items" key is enough. An empty array is not sectioned and ends up as the
// plain catalogue.
bool isSectionedForm(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        if (v.isObject() && v.toObject().contains(QStringLiteral("items")))
            return true;
    }
    return false;
}

QList<SidebarNavItem> readStoredLayout(SettingsService* settings)
{
    QList<SidebarNavItem> layout = navItemCatalog();
    const std::optional<QString> stored = settings ? settings->getString(kLayoutKey) : std::nullopt;
    if (!stored || stored->trimmed().isEmpty())
        return layout;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    // Text that fails to parse gives a document that is neither array nor object, so the untouched
    // catalogue is returned.
    if (doc.isArray()) {
        const QJsonArray array = doc.array();
        if (isSectionedForm(array))
            return layoutFromSections(array);
        // Older flat list: catalogue order and sections, later elements win.
        for (const QJsonValue& v : array) {
            if (!v.isObject())
                continue;
            const QJsonObject o = v.toObject();
            applyStoredNavItem(layout, o.value(QStringLiteral("id")).toString(),
                               storedEnabled(o.value(QStringLiteral("enabled"))),
                               o.value(QStringLiteral("label")).toString());
        }
    } else if (doc.isObject()) {
        // Oldest form: id -> shown. QJsonObject iterates in ascending key order.
        const QJsonObject o = doc.object();
        // The key order decides between an old and a current id: "settings" comes before
        // "settings_center", so the old key's value is applied last and stays.
        for (auto it = o.begin(); it != o.end(); ++it)
            applyStoredNavItem(layout, it.key(), storedEnabled(it.value()), QString());
    }
    return layout;
}

bool writeLayout(SettingsService* settings, const QList<SidebarNavItem>& layout)
{
    const QList<SidebarSection> sections = sidebarSections();
    QHash<QString, QJsonArray> itemsBySection;
    for (const SidebarNavItem& item : layout) {
        // An entry in an unknown section is left out of the stored text. The next load finds its
        // id missing and appends it with its catalogue section, label and state.
        if (!isSectionId(item.sectionId))
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("id"), item.id);
        o.insert(QStringLiteral("label"), item.label);
        // The forced state is written too, so the stored text agrees with what a load would show.
        o.insert(QStringLiteral("enabled"), item.enabled || item.locked || isCoreNavItem(item.id));
        o.insert(QStringLiteral("locked"), item.locked);
        o.insert(QStringLiteral("kind"), QStringLiteral("embed"));
        itemsBySection[item.sectionId].append(o);
    }
    QJsonArray top;
    // Sections are written in their fixed order, empty ones included. Of the layout's own order,
    // only the sequence within each section survives.
    for (const SidebarSection& s : sections) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), s.id);
        o.insert(QStringLiteral("title"), s.title);
        o.insert(QStringLiteral("items"), itemsBySection.value(s.id));
        top.append(o);
    }
    if (!settings)
        return false;
    return settings->setString(kLayoutKey,
                               QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact)));
}

} // namespace

// The order here is the order shown when nothing is stored, and new pages are appended in it. An
// id must stay stable once released, since stored layouts refer to it; a renamed one needs a
// mapping in canonicalNavId.
QList<SidebarNavItem> navItemCatalog()
{
    return {
        navItem("dashboard", "workspace", "工作台", "今日概览", true, true),
        navItem("customers", "customers", "客户", "客户列表", true, true),
        navItem("add_customer", "customers", "客户", "新增客户", true, false),
        navItem("due", "followups", "跟进", "待回访", true, false),
        navItem("followups", "followups", "跟进", "跟进记录", true, false),
        navItem("orders", "orders", "订单与收款", "订单总览", true, false),
        navItem("annual", "orders", "订单与收款", "全年回款表", true, false),
        navItem("workorders", "workorders", "工单", "工作单 / 模具单", true, false),
        navItem("stats", "reports", "报表", "统计分析", true, false),
        navItem("daily", "reports", "报表", "编辑日报", true, false),
        navItem("equipment", "tools", "工具", "设备库", false, false),
        navItem("bookmarks", "tools", "工具", "网址收藏", true, false),
        navItem("backup", "tools", "工具", "备份 / 恢复", true, false),
        navItem("help", "tools", "工具", "使用说明", false, false),
        navItem("settings", "tools", "工具", "设置中心", false, false),
        navItem("user_center", "tools", "工具", "用户中心", false, false),
    };
}

QList<SidebarSection> defaultSidebarSections()
{
    return {
        {QStringLiteral("workspace"), QStringLiteral("工作台")},
        {QStringLiteral("customers"), QStringLiteral("客户")},
        {QStringLiteral("followups"), QStringLiteral("跟进")},
        {QStringLiteral("orders"), QStringLiteral("订单与收款")},
        {QStringLiteral("workorders"), QStringLiteral("工单")},
        {QStringLiteral("reports"), QStringLiteral("报表")},
        {QStringLiteral("tools"), QStringLiteral("工具")},
    };
}

QList<SidebarSection> sidebarSections()
{
    return defaultSidebarSections();
}

QString sidebarSectionTitle(const QString& sectionId)
{
    for (const SidebarSection& s : sidebarSections()) {
        if (s.id == sectionId)
            return s.title;
    }
    return sectionId;
}

// Core is wider than locked: "orders" is not locked, yet it can't be hidden. Old ids are mapped
// before the lookup.
bool isCoreNavItem(const QString& id)
{
    static const QSet<QString> core = {
        QStringLiteral("dashboard"), QStringLiteral("customers"), QStringLiteral("orders"),
        QStringLiteral("followups"), QStringLiteral("annual"),    QStringLiteral("stats"),
        QStringLiteral("daily"),     QStringLiteral("workorders"),
    };
    return core.contains(canonicalNavId(id));
}

QString canonicalNavId(const QString& id)
{
    if (id == QLatin1String("url_bookmarks"))
        return QStringLiteral("bookmarks");
    if (id == QLatin1String("help_readme"))
        return QStringLiteral("help");
    if (id == QLatin1String("settings_center"))
        return QStringLiteral("settings");
    return id;
}

// Changes an entry in place and never adds or moves one, so unknown ids are ignored and a repeated
// id takes the later state. A blank label leaves the earlier label standing.
void applyStoredNavItem(QList<SidebarNavItem>& layout, const QString& id, bool enabled, const QString& label)
{
    const int i = indexOfId(layout, canonicalNavId(id));
    if (i < 0)
        return;
    SidebarNavItem& item = layout[i];
    applyStoredLabel(item, label);
    item.enabled = enabled;
    applyEnablingRule(item);
}

// Only a label equal to the former default is replaced, so a name the user chose stays. For "due",
// "待回访清单" becomes "待回访", while "我的回访" is left alone.
void migrateLegacyNavLabels(QList<SidebarNavItem>& layout)
{
    static const QHash<QString, QString> oldLabels = {
        {QStringLiteral("customers"), QStringLiteral("客户信息管理")},
        {QStringLiteral("due"), QStringLiteral("待回访清单")},
        {QStringLiteral("annual"), QStringLiteral("全年销售回款表")},
        {QStringLiteral("workorders"), QStringLiteral("工作单")},
        {QStringLiteral("bookmarks"), QStringLiteral("网址收藏夹")},
    };
    const QList<SidebarNavItem> catalog = navItemCatalog();
    for (SidebarNavItem& item : layout) {
        const auto old = oldLabels.constFind(item.id);
        if (old == oldLabels.constEnd() || item.label.trimmed() != *old)
            continue;
        const int c = indexOfId(catalog, item.id);
        if (c >= 0)
            item.label = catalog.at(c).label;
    }
}

// Labels are migrated last, when the stored ones are already in place. The result is not written
// back, so an old label stays in the store until the layout is saved.
QList<SidebarNavItem> loadSidebarLayout(SettingsService* settings)
{
    QList<SidebarNavItem> layout = readStoredLayout(settings);
    for (SidebarNavItem& item : layout)
        applyEnablingRule(item);
    migrateLegacyNavLabels(layout);
    return layout;
}

// Drops the result of the write; setSidebarSectionItems is the variant that reports a failure.
void saveSidebarLayout(SettingsService* settings, const QList<SidebarNavItem>& layout)
{
    writeLayout(settings, layout);
}

// Works on a copy, so the caller's layout keeps its values. Only entries of the given section get
// a fresh title and the enabling rule, but the whole layout is written, as the store holds it as
// one text.
bool setSidebarSectionItems(SettingsService* settings, const QString& sectionId,
                            const QList<SidebarNavItem>& layout, QString* error)
{
    QList<SidebarNavItem> copy = layout;
    const QString title = sidebarSectionTitle(sectionId);
    for (SidebarNavItem& item : copy) {
        if (item.sectionId != sectionId)
            continue;
        item.sectionTitle = title;
        applyEnablingRule(item);
    }
    // A failed write must not look like a saved layout: the dialog would close on it.
    if (!writeLayout(settings, copy)) {
        if (error)
            *error = QStringLiteral("侧边栏设置保存失败。");
        return false;
    }
    return true;
}

} // namespace tavrin
