/*
 * Builds the import options dialog and turns its four radio buttons into the two strings an import
 * run is given. Two button groups keep the mode and the same-name choice apart, and the
 * full-import button decides whether the same-name widgets can be used. The dialog stores nothing
 * itself: the caller reads both answers from the buttons after it has been accepted.
 */
#include "customers/gui/CustomerImportOptionsDialog.h"

#include "shell/ThemeEngine.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrin {

CustomerImportOptionsDialog::CustomerImportOptionsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入方式"));
    setStyleSheet(ThemeEngine::currentStyleSheet());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("增量导入保留现有数据；全新导入会先清空客户及相关跟进/订单等，不可撤销。"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    incremental_ = new QRadioButton(QStringLiteral("增量导入（推荐）"), this);
    full_ = new QRadioButton(QStringLiteral("全新导入（清空后重建）"), this);
    // Radio buttons under one parent exclude each other by default, so without the two groups a
    // click on a same-name choice would uncheck the mode.
    auto* modes = new QButtonGroup(this);
    modes->addButton(incremental_);
    modes->addButton(full_);
    incremental_->setChecked(true);
    layout->addWidget(incremental_);
    layout->addWidget(full_);

    sameNameLabel_ = new QLabel(QStringLiteral("增量时若公司名已存在："), this);
    layout->addWidget(sameNameLabel_);
    skip_ = new QRadioButton(QStringLiteral("跳过同名"), this);
    overwrite_ = new QRadioButton(QStringLiteral("覆盖同名（保留置顶/行色等）"), this);
    auto* policies = new QButtonGroup(this);
    policies->addButton(skip_);
    policies->addButton(overwrite_);
    skip_->setChecked(true);
    layout->addWidget(skip_);
    layout->addWidget(overwrite_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Watching one button is enough: the group holds two exclusive buttons, so each change of mode
    // toggles full_.
    connect(full_, &QRadioButton::toggled, this, &CustomerImportOptionsDialog::updateEnabled);
    updateEnabled();
}

CustomerImportOptionsDialog::~CustomerImportOptionsDialog() = default;

QString CustomerImportOptionsDialog::mode() const
{
    return full_->isChecked() ? QStringLiteral("full") : QStringLiteral("incremental");
}

QString CustomerImportOptionsDialog::policy() const
{
    // Disabling a button keeps its check mark, so in full mode this still returns the last choice
    // made.
    return overwrite_->isChecked() ? QStringLiteral("overwrite") : QStringLiteral("skip");
}

void CustomerImportOptionsDialog::updateEnabled()
{
    const bool incremental = !full_->isChecked();
    sameNameLabel_->setEnabled(incremental);
    skip_->setEnabled(incremental);
    overwrite_->setEnabled(incremental);
}

} // namespace tavrin
