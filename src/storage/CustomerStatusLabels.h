#pragma once

#include <QMap>
#include <QString>

namespace tavrin {

class SettingsService;

// Status key ("unconverted", "converted", "blacklisted") to the label the user sees.
using CustomerStatusLabels = QMap<QString, QString>;

CustomerStatusLabels defaultCustomerStatusLabels();
// Always the three keys, each with a non-empty label.
CustomerStatusLabels loadCustomerStatusLabels(const SettingsService& settings);
// False when the labels could not be stored; the stored ones stay as they were.
bool saveCustomerStatusLabels(SettingsService& settings, const CustomerStatusLabels& labels);
// An empty key reads as "unconverted"; an unknown key is shown as it is.
QString customerStatusLabel(const SettingsService& settings, const QString& statusKey);

} // namespace tavrin
