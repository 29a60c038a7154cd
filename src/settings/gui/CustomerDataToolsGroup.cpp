/*
 * Builds a settings section of three buttons, each tied to one slot: writing a CSV import template
 * to a path the user picks, running the batch delete dialog, and choosing the built-in fields of
 * the customer form. The slots share only the context reference, so they need no particular order
 * among themselves.
 */
#include "settings/gui/CustomerDataToolsGroup.h"

#include "app/AppContext.h"
#include "customers/CustomerImportTemplate.h"
#include "customers/gui/BatchDeleteDialog.h"
#include "settings/gui/CustomerEntryFieldsDialog.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomerEntryFields.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

CustomerDataToolsGroup::CustomerDataToolsGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("客户数据工具"), parent)
    , context_(context)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral("导入模板、重复客户清理，以及新增/编辑客户表单显示哪些内置栏目。")));
    // The slot is held as a pointer to member, so one loop can create and connect the buttons;
    // another tool needs one more row and one more slot. Captions are decoded as UTF-8, which
    // requires narrow literals to be compiled as UTF-8.
    struct Entry { const char* text; const char* objectName; void (CustomerDataToolsGroup::*slot)(); };
    const Entry entries[] = {
        {"下载导入模板…", "", &CustomerDataToolsGroup::downloadImportTemplate},
        {"批量删除重复客户…", "secondary", &CustomerDataToolsGroup::openBatchDelete},
        {"新增客户项目设置…", "ghost", &CustomerDataToolsGroup::editEntryFields},
    };
    for (const Entry& entry : entries) {
        QPushButton* button = makeNamedButton(QString::fromUtf8(entry.text), QString::fromLatin1(entry.objectName), this);
        connect(button, &QPushButton::clicked, this, entry.slot);
        layout->addWidget(button);
    }
}

void CustomerDataToolsGroup::downloadImportTemplate()
{
    const QString path = chooseSaveFile(this, QStringLiteral("保存客户导入模板"), QStringLiteral("客户导入模板.csv"),
                                        QStringLiteral("CSV (*.csv)"));
    // Without a path nothing is written and no message appears.
    if (path.isEmpty())
        return;
    if (!writeCustomerImportTemplate(path)) {
        showWarning(this, QStringLiteral("失败"), QStringLiteral("无法写入文件。"));
        return;
    }
    showInformation(this, QStringLiteral("已保存"), QDir::toNativeSeparators(path));
}

void CustomerDataToolsGroup::openBatchDelete()
{
    BatchDeleteDialog dialog(context_, this);
    dialog.exec();
}

void CustomerDataToolsGroup::editEntryFields()
{
    // The stored keys only set the first ticks; the dialog uses the settings for its style sheet
    // and writes nothing to them.
    CustomerEntryFieldsDialog dialog(*context_.settings, loadCustomerEntryFields(*context_.settings), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Saved as it opened, the stored choice stays as it is (its own order included).
    if (dialog.isChanged())
        saveCustomerEntryFields(*context_.settings, dialog.chosenKeys());
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("录入表单项目已更新，下次打开客户编辑窗口生效。"));
}

} // namespace tavrin
