#include "shell/ThemeArrows.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace tavrin::ThemeEngine {

namespace {

const QString kSearchPrefix = QStringLiteral("themearrows");

// Logical size of a chevron pointing down or up; left and right are the same turned.
constexpr int kLong = 10;
constexpr int kShort = 6;

QTemporaryDir* folder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto made = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tavrin-arrows-XXXXXX")));
        if (made->isValid()) {
            dir = std::move(made);
            QDir::addSearchPath(kSearchPrefix, dir->path());
        }
    }
    return dir.get();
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
    QTemporaryDir* dir = folder();
    return dir ? dir->path() : QString();
}

QString arrowImage(ArrowDirection direction, const QString& color)
{
    QTemporaryDir* dir = folder();
    const QColor parsed(color.trimmed());
    if (!dir || !parsed.isValid())
        return QStringLiteral("none");
    const QString base = QStringLiteral("%1-%2").arg(directionName(direction), parsed.name().mid(1).toUpper());
    static QSet<QString> drawn;
    if (!drawn.contains(base)) {
        const bool one = drawArrow(dir->filePath(base + QStringLiteral(".png")), direction, parsed, 1);
        const bool two = drawArrow(dir->filePath(base + QStringLiteral("@2x.png")), direction, parsed, 2);
        if (!one || !two)
            return QStringLiteral("none");
        drawn.insert(base);
    }
    return QStringLiteral("url(%1:%2.png)").arg(kSearchPrefix, base);
}

} // namespace tavrin::ThemeEngine
