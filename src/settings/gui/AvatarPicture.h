#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

namespace tavrin {

// Lets the user pick a picture, move and zoom it under the crop frame, and saves the part
// under the frame as a 256 x 256 PNG named fileName in folder. The saved path with native
// separators, or empty when cancelled or failed (failures are reported to the user).
QString pickAndCropAvatar(QWidget* parent, const QString& folder,
                          const QString& fileName = QStringLiteral("user_avatar.png"));

// A round, centre-cropped, antialiased copy of the picture, size x size (at least 16);
// null for a null picture.
QPixmap roundAvatarPixmap(const QPixmap& picture, int size);

} // namespace tavrin
