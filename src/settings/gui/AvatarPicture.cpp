#include "settings/gui/AvatarPicture.h"

#include "shell/gui/FileDialogs.h"
#include "shell/gui/UserPrompts.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>

namespace tavrin {

QString pickAndCropAvatar(QWidget* parent, const QString& folder)
{
    const QString source = chooseOpenFile(parent, QStringLiteral("选择头像图片"), QString(),
                                          QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.webp)"));
    if (source.isEmpty())
        return {};
    const QImage image(source);
    if (image.isNull()) {
        showWarning(parent, QStringLiteral("头像"), QStringLiteral("无法读取该图片。"));
        return {};
    }
    const int side = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
                              .scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString path = QDir(folder).filePath(QStringLiteral("user_avatar.png"));
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || !square.save(&file, "PNG") || !file.commit()) {
        showWarning(parent, QStringLiteral("头像"), QStringLiteral("头像保存失败。"));
        return {};
    }
    return QDir::toNativeSeparators(path);
}

QPixmap roundAvatarPixmap(const QPixmap& picture, int size)
{
    const int side = std::max(16, size);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (picture.isNull())
        return out;
    const QPixmap scaled = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, side, side);
    painter.setClipPath(circle);
    painter.drawPixmap(0, 0, scaled, (scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
    return out;
}

} // namespace tavrin
