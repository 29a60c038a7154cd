#include "shell/ThemeArrows.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace tavrin::ThemeEngine {

namespace {

const QString kSearchPrefix = QStringLiteral("themearrows");
// A new drawing of the arrows gets a new folder, so no picture of an older one is taken.
const QString kFolderName = QStringLiteral("theme-arrows-1");

// Logical size of a chevron pointing down or up; left and right are the same turned.
constexpr int kLong = 10;
constexpr int kShort = 6;

// The user's cache keeps the pictures from one start to the next (their names say all they
// hold); a temporary folder of the process when there is no cache to write to.
QString folder()
{
    static QString path;
    static std::unique_ptr<QTemporaryDir> temporary;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!cache.isEmpty() && QDir().mkpath(QDir(cache).filePath(kFolderName)))
            path = QDir(cache).filePath(kFolderName);
        if (path.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            if (temporary->isValid())
                path = temporary->path();
        }
        if (!path.isEmpty())
            QDir::addSearchPath(kSearchPrefix, path);
    }
    return path;
}

QString directionName(ArrowDirection direction)
{
    switch (direction) {
    case ArrowDirection::Up:
        return QStringLiteral("up");
    case ArrowDirection::Down:
        return QStringLiteral("down");
    case ArrowDirection::Left:
        return QStringLiteral("left");
    case ArrowDirection::Right:
        return QStringLiteral("right");
    }
    return QStringLiteral("down");
}

bool drawArrow(const QString& path, ArrowDirection direction, const QColor& color, int scale)
{
    const bool across = direction == ArrowDirection::Left || direction == ArrowDirection::Right;
    const QSize logical = across ? QSize(kShort, kLong) : QSize(kLong, kShort);
    QImage image(logical * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        QPen pen(color, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // Drawn as a chevron pointing down, then turned.
        QPainterPath chevron;
        chevron.moveTo(1.5, 1.5);
        chevron.lineTo(kLong / 2.0, kShort - 1.5);
        chevron.lineTo(kLong - 1.5, 1.5);
        QTransform turn;
        switch (direction) {
        case ArrowDirection::Down:
            break;
        case ArrowDirection::Up:
            turn = QTransform(1, 0, 0, -1, 0, kShort);
            break;
        case ArrowDirection::Left:
            turn = QTransform(0, 1, -1, 0, kShort, 0);
            break;
        case ArrowDirection::Right:
            turn = QTransform(0, 1, 1, 0, 0, 0);
            break;
        }
        painter.drawPath(turn.map(chevron));
    }
    // Written beside and renamed, so a reader never sees half a picture.
    const QString part = path + QStringLiteral(".part");
    if (!image.save(part, "PNG"))
        return false;
    QFile::remove(path);
    return QFile::rename(part, path);
}

} // namespace

QString arrowImageFolder()
{
    return folder();
}

QString arrowImage(ArrowDirection direction, const QString& color)
{
    const QString path = folder();
    const QColor parsed(color.trimmed());
    if (path.isEmpty() || !parsed.isValid())
        return QStringLiteral("none");
    const QString base = QStringLiteral("%1-%2").arg(directionName(direction), parsed.name().mid(1).toUpper());
    static QSet<QString> ready;
    if (!ready.contains(base)) {
        const QDir dir(path);
        for (int scale : {1, 2}) {
            const QString file = dir.filePath(base + (scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png")));
            if (!QFile::exists(file) && !drawArrow(file, direction, parsed, scale))
                return QStringLiteral("none");
        }
        ready.insert(base);
    }
    return QStringLiteral("url(%1:%2.png)").arg(kSearchPrefix, base);
}

} // namespace tavrin::ThemeEngine
