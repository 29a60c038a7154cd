#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

class AppContext;

// 客户自定义字段: opens the editor of the customers' own fields.
class CustomFieldsGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit CustomFieldsGroup(AppContext& context, QWidget* parent = nullptr);

    void editCustomFields();

private:
    AppContext& context_;
};

} // namespace tavrin
