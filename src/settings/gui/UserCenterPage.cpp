/*
 * Shows and edits the profile kept in the open book's settings, next to read-only facts about the
 * installation. The constructor builds the widgets, connects the buttons and then calls refresh(),
 * which fills the fields from the settings. Each button handler returns early without settings,
 * writes its value and updates the page. Changes to the avatar or the name are announced through
 * profileChanged so that other views can follow; a password change is not.
 */
#include "settings/gui/UserCenterPage.h"

#include "app/AppContext.h"
#include "common/DeviceCode.h"
#include "settings/AvatarFiles.h"
#include "settings/gui/AccessPasswordChange.h"
#include "settings/gui/AvatarPicture.h"
#include "shell/AccessGuard.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/BodyScrollArea.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kPreviewSide = 56;
// Set by the constructor and looked up by setEmbedded(), which finds the root layout by this name
// instead of through a member.
const char* const kRootName = "userCenterRoot";

// Plain text format keeps a folder name that contains markup characters from being rendered as
// rich text.
QLabel* selectableLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Adds a form row whose field is a widget with an empty horizontal layout, so that several widgets
// can share one row. The caller fills the returned layout, which belongs to the row widget. The
// zero margins keep the row in line with fields added directly.
QHBoxLayout* formRow(QFormLayout* form, const QString& label, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    form->addRow(label, row);
    return layout;
}

} // namespace

UserCenterPage::UserCenterPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* body = nullptr;
    // This call has to come first: it sets body, the parent of everything below.
    outer->addWidget(makeBodyScrollArea(this, &body));
    auto* root = new QVBoxLayout(body);
    root->setObjectName(QLatin1String(kRootName));
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(14);

    titleRow_ = new QWidget(body);
    auto* titleLayout = new QHBoxLayout(titleRow_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* titleBlock = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("用户中心"), titleRow_);
    title->setObjectName(QStringLiteral("pageTitle"));
    auto* subtitle = new QLabel(QStringLiteral("头像 · 署名 · 访问密码"), titleRow_);
    subtitle->setObjectName(QStringLiteral("pageSub"));
    titleBlock->addWidget(title);
    titleBlock->addWidget(subtitle);
    titleLayout->addLayout(titleBlock, 1);
    root->addWidget(titleRow_);

    auto* avatarGroup = new QGroupBox(QStringLiteral("自定义头像"), body);
    auto* avatarLayout = new QHBoxLayout(avatarGroup);
    avatarPreview_ = new QLabel(avatarGroup);
    avatarPreview_->setObjectName(QStringLiteral("brandLogoPreview"));
    avatarPreview_->setFixedSize(kPreviewSide, kPreviewSide);
    avatarPreview_->setAlignment(Qt::AlignCenter);
    // The radius of 28 is half of kPreviewSide (56), which makes the frame a circle. Change the
    // two together.
    avatarPreview_->setStyleSheet(
        QStringLiteral("QLabel{border:1px solid #D6DFE9;border-radius:28px;background:#FFFFFF;}"));
    avatarLayout->addWidget(avatarPreview_);
    auto* avatarBlock = new QVBoxLayout;
    auto* avatarHint = new QLabel(QStringLiteral("用于右上角账户旁显示，可随时更换。"), avatarGroup);
    avatarHint->setObjectName(QStringLiteral("pageSub"));
    avatarHint->setWordWrap(true);
    avatarBlock->addWidget(avatarHint);
    auto* avatarButtons = new QHBoxLayout;
    QPushButton* upload = makeNamedButton(QStringLiteral("上传头像…"), QString(), avatarGroup);
    QPushButton* clear = makeNamedButton(QStringLiteral("清除"), QStringLiteral("ghost"), avatarGroup);
    clear->setFixedWidth(64);
    avatarButtons->addWidget(upload);
    avatarButtons->addWidget(clear);
    avatarButtons->addStretch(1);
    avatarBlock->addLayout(avatarButtons);
    avatarLayout->addLayout(avatarBlock, 1);
    root->addWidget(avatarGroup);

    auto* infoGroup = new QGroupBox(QStringLiteral("其它信息"), body);
    auto* infoForm = new QFormLayout(infoGroup);
    deviceCode_ = selectableLabel(infoGroup);
    productId_ = selectableLabel(infoGroup);
    runtimeFolder_ = selectableLabel(infoGroup);
    runtimeFolder_->setWordWrap(true);
    infoForm->addRow(QStringLiteral("设备码"), deviceCode_);
    infoForm->addRow(QStringLiteral("软件标识"), productId_);
    infoForm->addRow(QStringLiteral("运行数据目录"), runtimeFolder_);
    root->addWidget(infoGroup);

    auto* accountGroup = new QGroupBox(QStringLiteral("本地账号"), body);
    auto* accountForm = new QFormLayout(accountGroup);
    QHBoxLayout* nameRow = formRow(accountForm, QStringLiteral("用户名（署名）"), accountGroup);
    userName_ = new QLineEdit(accountGroup);
    nameRow->addWidget(userName_, 1);
    QPushButton* saveName = makeNamedButton(QStringLiteral("保存署名"), QString(), accountGroup);
    nameRow->addWidget(saveName);
    QHBoxLayout* passwordRow = formRow(accountForm, QStringLiteral("访问密码"), accountGroup);
    passwordState_ = new QLabel(accountGroup);
    passwordRow->addWidget(passwordState_, 1);
    QPushButton* changePassword = makeNamedButton(QStringLiteral("修改访问密码"), QStringLiteral("secondary"), accountGroup);
    passwordRow->addWidget(changePassword);
    root->addWidget(accountGroup);
    // Takes up the spare height, so the groups keep together at the top on a tall page.
    root->addStretch(1);

    connect(upload, &QPushButton::clicked, this, &UserCenterPage::chooseAvatar);
    connect(clear, &QPushButton::clicked, this, &UserCenterPage::clearAvatar);
    connect(saveName, &QPushButton::clicked, this, &UserCenterPage::saveUserName);
    connect(changePassword, &QPushButton::clicked, this, &UserCenterPage::changeAccessPassword);
    // Comes last because refresh() writes to labels and fields that have to exist by then.
    refresh();
}

// Overwrites the name field with the stored value, so a name typed but not yet saved is lost.
// Without settings, the name and the password state keep what they showed before.
void UserCenterPage::refresh()
{
    deviceCode_->setText(deviceCode());
    productId_->setText(QStringLiteral("ZQWTX"));
    // An empty runtimeDir means the data folder is shown in its place.
    const QString runtime = context_.paths.runtimeDir.isEmpty() ? context_.paths.dataDir : context_.paths.runtimeDir;
    runtimeFolder_->setText(QDir::toNativeSeparators(runtime));
    if (context_.settings) {
        // Read directly and not through reportUserName(), whose "用户名未设置" fallback would land in
        // the field and could then be saved as a real name.
        userName_->setText(context_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString()));
        passwordState_->setText(hasAccessPassword(*context_.settings) ? QStringLiteral("已设置") : QStringLiteral("未设置"));
    }
    loadAvatarPreview();
}

// Reads the path from the settings each time, so the handlers store first and call this
// afterwards. An empty path and a file that cannot be loaded both give a null pixmap and end in
// the "头" text.
void UserCenterPage::loadAvatarPreview()
{
    if (!avatarPreview_)
        return;
    const QString path = ThemeEngine::userAvatarPath(context_.settings.get());
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    if (!picture.isNull()) {
        avatarPreview_->setText(QString());
        // Cut to the same side length as the fixed label, so the picture fills the round frame.
        avatarPreview_->setPixmap(roundAvatarPixmap(picture, kPreviewSide));
    } else {
        avatarPreview_->setPixmap(QPixmap());
        avatarPreview_->setText(QStringLiteral("头"));
    }
}

// The picker receives the avatar folder and a file name derived from the active book's id, and
// returns the path to store. An empty path leaves the setting and the preview untouched and emits
// nothing.
void UserCenterPage::chooseAvatar()
{
    if (!context_.settings)
        return;
    const QString path = pickAndCropAvatar(this, avatarFolder(context_.paths), avatarFileName(context_.paths.activeBookId));
    if (path.isEmpty())
        return;
    context_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), path);
    // Has to follow the write: the preview is loaded from the stored path, not from the local one.
    loadAvatarPreview();
    emit profileChanged();
}

void UserCenterPage::clearAvatar()
{
    if (!context_.settings)
        return;
    // The picture file stays where it is.
    context_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), QString());
    // Finds the path that was just emptied and falls back to the "头" text.
    loadAvatarPreview();
    emit profileChanged();
}

// Blanks around the name do not count, so "   " is refused as empty while " Li " is stored as
// "Li". When the write fails, the typed text stays in the field for another try and no signal goes
// out.
void UserCenterPage::saveUserName()
{
    if (!context_.settings)
        return;
    const QString name = userName_->text().trimmed();
    if (name.isEmpty()) {
        showWarning(this, QStringLiteral("提示"), QStringLiteral("用户名不能为空。"));
        return;
    }
    if (!storeReportUserName(*context_.settings, name)) {
        showWarning(this, QStringLiteral("保存失败"), QStringLiteral("用户名未能保存。"));
        return;
    }
    // Emitted only after the write succeeded, so a listener that reads the settings gets the new
    // name.
    emit profileChanged();
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("用户名已更新。"));
}

void UserCenterPage::changeAccessPassword()
{
    // The null check has to stay on the left, since the right side dereferences the settings. A
    // false result leaves the shown state alone.
    if (!context_.settings || !changeAccessPasswordAskingCurrent(*context_.settings, this))
        return;
    passwordState_->setText(QStringLiteral("已设置"));
    showInformation(this, QStringLiteral("完成"), QStringLiteral("访问密码已更新。"));
}

// Can be called repeatedly and in both directions, since each call sets the title's visibility and
// all four margins outright.
void UserCenterPage::setEmbedded(bool embedded)
{
    if (titleRow_)
        titleRow_->setVisible(!embedded);
    if (auto* root = findChild<QVBoxLayout*>(QLatin1String(kRootName))) {
        if (embedded)
            root->setContentsMargins(4, 12, 4, 16);
        else
            root->setContentsMargins(28, 22, 28, 22);
    }
}

} // namespace tavrin
