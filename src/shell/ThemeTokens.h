#pragma once

#include <QString>

namespace tavrin {

// The eight base colours of the custom theme. The field names are also the JSON keys.
struct ThemePalette
{
    QString topbar = QStringLiteral("#FFFFFF");
    QString sidebar = QStringLiteral("#FBFCFE");
    QString primary = QStringLiteral("#3568D4");
    QString accent = QStringLiteral("#6B8FDE");
    QString bg = QStringLiteral("#F5F7FA");
    QString orange = QStringLiteral("#C77B20");
    QString danger = QStringLiteral("#C2413B");
    QString success = QStringLiteral("#2F855A");
};

// One complete theme; every colour is #RRGGBB.
struct ThemeTokens
{
    QString id;
    QString name;
    QString summary;
    QString sidebar;
    QString sidebarText;
    QString sidebarMuted;
    QString sidebarActiveBg;
    QString sidebarActiveText;
    QString sidebarHover;
    QString sidebarBorder;
    QString topbar;
    QString topbarText;
    QString topbarMuted;
    QString topbarBorder;
    QString bg;
    QString card;
    QString primary;
    QString primaryHover;
    QString accent;
    QString danger;
    QString success;
    QString orange;
    QString text;
    QString muted;
    QString border;
    QString primarySoft;
    bool lightSidebar = false;
};

// The sidebar's own colours, derived from its background and the primary colour.
struct ThemeSidebarColors
{
    QString text;
    QString muted;
    QString hover;
    QString border;
    QString activeText;
    bool light = false;
};

} // namespace tavrin
