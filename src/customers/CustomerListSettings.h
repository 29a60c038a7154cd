#pragma once

#include <QList>

namespace tavrin {

class SettingsService;

// Font sizes the customer list offers, ascending.
QList<int> fontSizeCandidates();
// The candidate nearest to n, the smaller one on a tie.
int snapFontSize(int n);

// The list's font size in pixels; sizes stored by older versions without the pixel flag
// are read back smaller.
int loadListFontSize(const SettingsService& settings);
void storeListFontSize(SettingsService& settings, int px);

// Rows per page: one of pageSizeChoices, 30 when nothing valid is stored.
QList<int> pageSizeChoices();
int loadListPageSize(const SettingsService& settings);
void storeListPageSize(SettingsService& settings, int size);

} // namespace tavrin
