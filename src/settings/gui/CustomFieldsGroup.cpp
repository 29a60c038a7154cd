#include "settings/gui/CustomFieldsGroup.h"

#include "app/AppContext.h"
#include "settings/gui/CustomFieldsDialog.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

CustomFieldsGroup::CustomFieldsGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("客户自定义字段"), parent)
    , context_(context)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral("定义可在客户编辑页录入、并可显示在首页列表的自定义字段。")));
    QPushButton* edit = makeNamedButton(QStringLiteral("管理自定义字段…"), QString(), this);
    layout->addWidget(edit);
    connect(edit, &QPushButton::clicked, this, &CustomFieldsGroup::editCustomFields);
}

void CustomFieldsGroup::editCustomFields()
{
    CustomFieldsDialog dialog(loadCustomFieldDefs(*context_.settings), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    saveCustomFieldDefs(*context_.settings, dialog.definitions());
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("自定义字段已更新。可到「列设置」调整首页顺序。"));
}

} // namespace tavrin
