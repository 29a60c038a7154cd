/*
 * Wraps the crop canvas in a modal dialog and writes the chosen part to a file. The constructor
 * hands the source picture to the canvas, where the user moves and zooms it. The save button leads
 * to onSave(), which fetches the crop, writes it, records the path and accepts. If any of that
 * fails, a warning appears and the dialog stays open, so the user can adjust the picture or try
 * again.
 */
#include "settings/gui/AvatarCropDialog.h"

#include "settings/gui/AvatarCropCanvas.h"
#include "shell/gui/UserPrompts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tavrin {

AvatarCropDialog::AvatarCropDialog(const QImage& source, const QString& targetFolder, const QString& fileName,
                                   QWidget* parent)
    : QDialog(parent)
    , targetFolder_(targetFolder)
    , fileName_(fileName)
{
    setWindowTitle(QStringLiteral("裁剪头像"));
    setModal(true);
    resize(440, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* hint = new QLabel(QStringLiteral("拖动图片调整位置，滚轮缩放。虚线框内即为保存的头像。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    canvas_ = new AvatarCropCanvas(this);
    layout->addWidget(canvas_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存头像"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);

    canvas_->setImage(source);
    connect(buttons, &QDialogButtonBox::accepted, this, &AvatarCropDialog::onSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void AvatarCropDialog::onSave()
{
    const QImage avatar = canvas_->croppedImage(kAvatarSide);
    if (avatar.isNull()) {
        showWarning(this, QStringLiteral("裁剪失败"), QStringLiteral("无法从当前区域生成头像，请调整后再试。"));
        return;
    }
    const QString path = QDir(targetFolder_).filePath(fileName_);
    // Written beside and renamed over the old file, so a failed save keeps the earlier avatar.
    QSaveFile file(path);
    // The order matters, and the first failure skips the rest. The folder must exist before
    // open(), because QSaveFile creates its temporary file there, and commit() comes last since it
    // puts the finished file in place.
    if (!QDir().mkpath(targetFolder_) || !file.open(QIODevice::WriteOnly) || !avatar.save(&file, "PNG")
        || !file.commit()) {
        showWarning(this, QStringLiteral("保存失败"), QStringLiteral("无法写入头像文件。"));
        return;
    }
    // Set only after the commit, so a path in savedPath_ stands for a written file.
    savedPath_ = QDir::toNativeSeparators(path);
    accept();
}

} // namespace tavrin
