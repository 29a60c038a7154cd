/*
 * Puts a hint and one button into a settings section; the button opens a modal editor on a copy of
 * the stored customer field definitions. The settings are written only when the dialog was
 * accepted and its list differs from the one loaded just before it opened.
 */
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

namespace {

// Position counts: the same definitions in swapped places compare as different, so a pure move up
// or down is saved too. A member added to CustomFieldDef has to be compared here as well, or a
// change to it alone would not be written.
bool sameDefinitions(const QList<CustomFieldDef>& a, const QList<CustomFieldDef>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const CustomFieldDef& x = a.at(i);
        const CustomFieldDef& y = b.at(i);
        if (x.id != y.id || x.label != y.label || x.showHome != y.showHome || x.showEditor != y.showEditor
            || x.enabled != y.enabled)
            return false;
    }
    return true;
}

} // namespace

void CustomFieldsGroup::editCustomFields()
{
    const QList<CustomFieldDef> stored = loadCustomFieldDefs(*context_.settings);
    CustomFieldsDialog dialog(stored, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Saved without a change, the stored row stays as it is: what the loader passed over
    // (entries without an id, members it does not know) is not thrown away.
    if (!sameDefinitions(dialog.definitions(), stored))
        saveCustomFieldDefs(*context_.settings, dialog.definitions());
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("自定义字段已更新。可到「列设置」调整首页顺序。"));
}

} // namespace tavrin
