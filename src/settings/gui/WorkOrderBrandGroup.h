#pragma once

#include "common/KeptValue.h"
#include "settings/gui/SettingsGroup.h"

class QLineEdit;
class QPlainTextEdit;

namespace tavrin {

class AppContext;

// 工单品牌: the short brand and the full company name printed on work orders.
class WorkOrderBrandGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit WorkOrderBrandGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void loadWorkOrderBrand();
    void saveWorkOrderBrand();

private:
    AppContext& context_;
    QLineEdit* shortName_ = nullptr;
    QLineEdit* companyFull_ = nullptr;
    QPlainTextEdit* notesTemplate_ = nullptr;
    KeptValue<QString> shortNameKept_;
    KeptValue<QString> companyFullKept_;
    KeptValue<QString> notesTemplateKept_;
};

} // namespace tavrin
