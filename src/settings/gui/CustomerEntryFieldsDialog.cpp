/*
 * Shows one check box per built-in customer field and hands back the keys of the ticked ones;
 * storing them is left to the caller. Each box carries its key as a dynamic property, which
 * chosenKeys() reads in the order the boxes were made.
 */
#include "settings/gui/CustomerEntryFieldsDialog.h"

#include "shell/ThemeEngine.h"
#include "shell/gui/FormDialogLayout.h"
#include "storage/CustomerEntryFields.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

CustomerEntryFieldsDialog::CustomerEntryFieldsDialog(SettingsService& settings, const QStringList& chosen,
                                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("customerEntryFieldsDialog"));
    setWindowTitle(QStringLiteral("新增客户项目设置"));
    resize(420, 480);
    setStyleSheet(ThemeEngine::appStyleSheet(ThemeEngine::loadTokens(settings)));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("勾选要在新增/编辑客户表单中显示的内置栏目。公司名称始终显示且必填。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    for (const auto& [key, label] : customerEntryFieldDefs()) {
        auto* box = new QCheckBox(label, this);
        box->setObjectName(QStringLiteral("entryField:%1").arg(key));
        box->setProperty("fieldKey", key);
        box->setChecked(chosen.contains(key));
        // Ticked whatever was stored, and disabled so the user cannot clear it; chosenKeys()
        // therefore reports this key even when the stored choice lacks it.
        if (key == QLatin1String("company")) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        layout->addWidget(box);
        boxes_.append(box);
    }
    // Taken from the finished boxes and not from `chosen`, so it must follow the loop. If the form
    // order is a, b and the stored choice is b, a, comparing with `chosen` would report a change
    // although nobody clicked.
    shownKeys_ = chosenKeys();
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The wrapped hint may take a line more than the usual height leaves.
    resizeForContent(*this, size());
}

QStringList CustomerEntryFieldsDialog::chosenKeys() const
{
    QStringList keys;
    for (const QCheckBox* box : boxes_) {
        if (box->isChecked())
            keys.append(box->property("fieldKey").toString());
    }
    return keys;
}

} // namespace tavrin
