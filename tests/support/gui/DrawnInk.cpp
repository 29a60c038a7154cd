/*
 * Measures what a widget has painted by comparing the pixels of its grabbed image with a
 * background sample.
 */
#include "support/gui/DrawnInk.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace tavrin::test {

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

QImage grabbedImage(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect inkBox(const QImage& image, const QRect& area, int inset)
{
    const QRect inner = area.adjusted(inset, inset, -inset, -inset) & image.rect();
    if (inner.isEmpty())
        return {};
    // Even with inset 0 the sample lies one pixel inside the corner, so a border line there is not
    // taken as background.
    const int in = std::max(inset, 1);
    const QPoint sample = area.topLeft() + QPoint(in, in);
    const QRgb background = image.pixel(image.rect().contains(sample) ? sample : inner.topLeft());
    QRect box;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (colourDistance(image.pixel(x, y), background) > 120)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace tavrin::test
