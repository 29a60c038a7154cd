#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavrin {

class SettingsService;

// The built-in customer fields the add/edit form may show, as (key, caption) in form order.
QList<QPair<QString, QString>> customerEntryFieldDefs();
// Only known keys, no repeats, "company" always included.
QStringList loadCustomerEntryFields(const SettingsService& settings);
void saveCustomerEntryFields(SettingsService& settings, const QStringList& keys);

} // namespace tavrin
