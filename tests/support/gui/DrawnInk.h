#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

namespace tavrin::test {

// "x,y wxh", for messages.
QString rectText(const QRect& r);

// How far apart two colours are: the sum of their channels' differences.
int colourDistance(QRgb a, QRgb b);

// What `widget` draws now, once the posted paint and layout steps have run.
QImage grabbedImage(QWidget* widget);

// The box of what is drawn inside `area` of `image` in another colour than the area's own
// background, taken just inside its top left corner: the text of a cell, with its icon or
// check box where it has one. The outermost `inset` pixels are left out, so a cell's edge
// or an editor's frame does not count; with 0 a text pushed against the edge shows there.
QRect inkBox(const QImage& image, const QRect& area, int inset = 2);

} // namespace tavrin::test
