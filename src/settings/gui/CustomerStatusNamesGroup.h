#pragma once

#include "common/KeptValue.h"
#include "settings/gui/SettingsGroup.h"

class QLineEdit;

namespace tavrin {

class AppContext;

// 客户状态名称: the names the customer lists show for the three status keys.
class CustomerStatusNamesGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit CustomerStatusNamesGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void loadStatusLabels();
    void saveStatusLabels();

private:
    AppContext& context_;
    QLineEdit* unconverted_ = nullptr;
    QLineEdit* converted_ = nullptr;
    QLineEdit* blacklisted_ = nullptr;
    KeptValue<QString> unconvertedKept_;
    KeptValue<QString> convertedKept_;
    KeptValue<QString> blacklistedKept_;
};

} // namespace tavrin
