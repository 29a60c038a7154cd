/*
 * Shows the user name and the password state, each beside a button that changes it. The
 * constructor leaves both labels blank; refresh() fills them from the settings. The two edit
 * methods do not touch the labels themselves. After a successful change they emit
 * refreshRequested(), and the new value shows once that leads to another refresh().
 */
#include "settings/gui/AccountSecurityGroup.h"

#include "app/AppContext.h"
#include "settings/gui/AccessPasswordChange.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/NamedButton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

AccountSecurityGroup::AccountSecurityGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("账号与安全"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();
    QHBoxLayout* nameRow = addFormRow(form, QStringLiteral("用户名"));
    userName_ = new ElidedLabel(this);
    // The stretch factor gives the name the spare width, which keeps the button at the right end.
    nameRow->addWidget(userName_, 1);
    QPushButton* editName = makeNamedButton(QStringLiteral("修改署名"), QStringLiteral("ghost"), this);
    nameRow->addWidget(editName);
    connect(editName, &QPushButton::clicked, this, &AccountSecurityGroup::editUserName);

    QHBoxLayout* passwordRow = addFormRow(form, QStringLiteral("访问密码"));
    password_ = new QLabel(this);
    passwordRow->addWidget(password_, 1);
    QPushButton* changePassword = makeNamedButton(QStringLiteral("修改访问密码"), QStringLiteral("ghost"), this);
    passwordRow->addWidget(changePassword);
    connect(changePassword, &QPushButton::clicked, this, &AccountSecurityGroup::changeAccessPassword);
}

void AccountSecurityGroup::refresh()
{
    userName_->setFullText(reportUserName(*context_.settings));
    // Only whether a password exists is shown, not the password.
    password_->setText(hasAccessPassword(*context_.settings) ? QStringLiteral("已设置") : QStringLiteral("未设置"));
}

void AccountSecurityGroup::editUserName()
{
    // A false result leaves the stored name as shown, so no refresh is requested.
    if (editReportUserName(*context_.settings, this))
        emit refreshRequested();
}

void AccountSecurityGroup::changeAccessPassword()
{
    if (changeAccessPasswordAskingCurrent(*context_.settings, this))
        emit refreshRequested();
}

} // namespace tavrin
