#pragma once

#include "settings/gui/SettingsGroup.h"

namespace tavrin {

class AppContext;

// 客户数据工具: the import template, the duplicate clean-up and the new-customer form items.
class CustomerDataToolsGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit CustomerDataToolsGroup(AppContext& context, QWidget* parent = nullptr);

    void downloadImportTemplate();
    void openBatchDelete();
    void editEntryFields();

private:
    AppContext& context_;
};

} // namespace tavrin
