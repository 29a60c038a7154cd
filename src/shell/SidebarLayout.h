#pragma once

#include <QList>
#include <QString>

namespace tavrin {

class SettingsService;

// One row of the sidebar: a page and the section it is listed in.
struct SidebarNavItem
{
    QString id;
    QString sectionId;
    QString sectionTitle;
    QString label;
    bool enabled = true;
    bool locked = false;
};

struct SidebarSection
{
    QString id;
    QString title;
};

// The built-in entries in catalogue order, with their default sections and states.
QList<SidebarNavItem> navItemCatalog();
QList<SidebarSection> defaultSidebarSections();
QList<SidebarSection> sidebarSections();
// The title of a known section, else the id itself.
QString sidebarSectionTitle(const QString& sectionId);
bool isCoreNavItem(const QString& id);
// Maps page ids of older versions to the current ones.
QString canonicalNavId(const QString& id);

// The stored layout of the open book merged over the catalogue; every catalogue id exactly
// once. Anything unreadable falls back to the catalogue. A null settings pointer reads nothing.
QList<SidebarNavItem> loadSidebarLayout(SettingsService* settings);
void saveSidebarLayout(SettingsService* settings, const QList<SidebarNavItem>& layout);
// Stores the whole layout after one section was edited; error stays unwritten when it succeeds.
bool setSidebarSectionItems(SettingsService* settings, const QString& sectionId,
                            const QList<SidebarNavItem>& layout, QString* error = nullptr);

// Steps of loadSidebarLayout.
void applyStoredNavItem(QList<SidebarNavItem>& layout, const QString& id, bool enabled, const QString& label);
void migrateLegacyNavLabels(QList<SidebarNavItem>& layout);

} // namespace tavrin
