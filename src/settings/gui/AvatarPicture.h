#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

namespace tavrin {

// Lets the user pick a picture and saves its centre square as a 256 x 256 "user_avatar.png"
// in folder; the saved path, or empty when cancelled or failed (failures are reported).
QString pickAndCropAvatar(QWidget* parent, const QString& folder);

// A round, centre-cropped, antialiased copy of the picture, size x size (at least 16).
QPixmap roundAvatarPixmap(const QPixmap& picture, int size);

} // namespace tavrin
