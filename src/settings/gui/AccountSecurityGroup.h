#pragma once

#include "settings/gui/SettingsGroup.h"

class QLabel;

namespace tavrin {

class AppContext;
class ElidedLabel;

// 账号与安全: the book's user name and whether an access password is set.
class AccountSecurityGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit AccountSecurityGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void editUserName();
    void changeAccessPassword();

private:
    AppContext& context_;
    ElidedLabel* userName_ = nullptr;
    QLabel* password_ = nullptr;
};

} // namespace tavrin
