#pragma once

#include <QDialog>
#include <QString>

class QImage;

namespace tavrin {

class AvatarCropCanvas;

// 裁剪头像: the picture under a square frame; 保存头像 writes the part under the frame as a
// 256 x 256 PNG file into the target folder and accepts.
class AvatarCropDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kAvatarSide = 256;

    AvatarCropDialog(const QImage& source, const QString& targetFolder, const QString& fileName,
                     QWidget* parent = nullptr);

    AvatarCropCanvas* canvas() const { return canvas_; }
    // The written file with native separators; empty until a save succeeded.
    QString savedPath() const { return savedPath_; }

    void onSave();

private:
    AvatarCropCanvas* canvas_ = nullptr;
    QString targetFolder_;
    QString fileName_;
    QString savedPath_;
};

} // namespace tavrin
