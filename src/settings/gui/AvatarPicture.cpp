/*
 * Turns a file chosen by the user into a saved avatar and renders avatars as round pictures.
 * pickAndCropAvatar() chains file choice, decoding and the crop dialog, and returns an empty
 * string as soon as one step yields nothing. roundAvatarPixmap() is independent of it and works on
 * a picture already loaded.
 */
#include "settings/gui/AvatarPicture.h"

#include "settings/gui/AvatarCropDialog.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/UserPrompts.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrin {

QString pickAndCropAvatar(QWidget* parent, const QString& folder, const QString& fileName)
{
    const QString source = chooseOpenFile(parent, QStringLiteral("选择用户头像"), QString(),
                                          QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.webp *.ico);;All (*.*)"));
    if (source.isEmpty())
        return {};
    QImageReader reader(source);
    // Goes by the file's content, so a PNG named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        showWarning(parent, QStringLiteral("无法打开"), QStringLiteral("所选文件不是有效图片：\n%1").arg(source));
        return {};
    }
    AvatarCropDialog dialog(image, folder, fileName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.savedPath();
}

QPixmap roundAvatarPixmap(const QPixmap& picture, int size)
{
    if (picture.isNull())
        return {};
    const int n = std::max(16, size);
    // Expanding fills the square and the surplus is cut evenly: 300 x 200 at size 64 becomes 96 x
    // 64, then the copy starts at x = (96 - 64) / 2 = 16.
    QPixmap scaled = picture.scaled(n, n, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (scaled.width() > n || scaled.height() > n)
        scaled = scaled.copy(std::max(0, (scaled.width() - n) / 2), std::max(0, (scaled.height() - n) / 2), n, n);
    QPixmap out(n, n);
    // A new QPixmap has undefined content, and the corners outside the circle are not painted
    // later.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(0, 0, n, n);
    painter.setClipPath(circle);
    painter.drawPixmap(0, 0, scaled);
    return out;
}

} // namespace tavrin
