#pragma once

#include <QList>
#include <QString>

namespace tavrin {

class SettingsService;

// One button of a configurable row: the customers action bar, the top bar, the bottom bar.
struct BarItem
{
    QString id;    // the button's action
    QString label; // its caption
    bool enabled = true;
};

// A stored row can only reorder, switch and caption the built-in buttons: loading lays it
// over the defaults and appends the defaults it does not mention.
QList<BarItem> defaultCustomersActionBar();
QList<BarItem> loadCustomersActionBar(const SettingsService& settings);
void saveCustomersActionBar(SettingsService& settings, const QList<BarItem>& items);

QList<BarItem> defaultToolbarItems(const QString& barId);
QList<BarItem> loadToolbarItems(const SettingsService& settings, const QString& barId);
void saveToolbarItems(SettingsService& settings, const QString& barId, const QList<BarItem>& items);
QString toolbarItemsKey(const QString& barId);

} // namespace tavrin
