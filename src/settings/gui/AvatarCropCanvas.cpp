/*
 * Displays a picture under a fixed square frame and cuts out what lies beneath it. The whole view
 * state is zoom_ and offset_, the picture's shift from the centre in widget pixels. displayScale()
 * and imageRect() derive the geometry from these, and painting and cropping both use it, so the
 * saved part matches the one shown. Whatever changes the zoom, the offset or the widget size must
 * call clampOffset() afterwards, or the frame could show an uncovered edge.
 */
#include "settings/gui/AvatarCropCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

constexpr double kFrameMargin = 24.0;
constexpr double kFrameMax = 280.0;
constexpr double kFrameMin = 160.0;
constexpr double kFrameRadius = 8.0;

} // namespace

AvatarCropCanvas::AvatarCropCanvas(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(320, 320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
}

void AvatarCropCanvas::setImage(const QImage& image)
{
    image_ = image.convertToFormat(QImage::Format_ARGB32);
    zoom_ = 1.0;
    offset_ = QPointF();
    clampOffset();
    update();
}

QRectF AvatarCropCanvas::cropFrame() const
{
    const double w = width();
    const double h = height();
    // A 320 x 320 widget gives min(280, 320 - 24) = 280, so the upper limit already applies at the
    // minimum size. The lower limit of 160 takes over when the shorter side is under 184.
    const double side = std::max(kFrameMin, std::min(kFrameMax, std::min(w, h) - kFrameMargin));
    return QRectF((w - side) / 2.0, (h - side) / 2.0, side, side);
}

double AvatarCropCanvas::displayScale() const
{
    if (image_.isNull())
        return 1.0;
    const QRectF frame = cropFrame();
    // A null size must not reach the division below, so a side under 2 pixels counts as 1.
    const double imageW = image_.width() < 2 ? 1.0 : image_.width();
    const double imageH = image_.height() < 2 ? 1.0 : image_.height();
    // The larger ratio makes the picture cover the frame in both directions. For 1000 x 500 under
    // a 280 frame the ratios are 0.56 and 0.28; 0.56 shows it as 560 x 280, while 0.28 would leave
    // gaps above and below.
    return std::max(frame.height() / imageH, frame.width() / imageW) * zoom_;
}

QRectF AvatarCropCanvas::imageRect() const
{
    const double s = displayScale();
    const QPointF centre = cropFrame().center();
    const double w = image_.width() * s;
    const double h = image_.height() * s;
    return QRectF(centre.x() - w / 2.0 + offset_.x(), centre.y() - h / 2.0 + offset_.y(), w, h);
}

void AvatarCropCanvas::clampOffset()
{
    if (image_.isNull())
        return;
    const double s = displayScale();
    const QRectF frame = cropFrame();
    // Half the overhang is the farthest the picture may move either way: 560 wide over a 280 frame
    // allows 140, and a height of exactly 280 allows none. The floor of 0 also keeps the bounds
    // valid for std::clamp when rounding makes the overhang slightly negative.
    const double mx = std::max(0.0, (image_.width() * s - frame.width()) / 2.0);
    const double my = std::max(0.0, (image_.height() * s - frame.height()) / 2.0);
    offset_.setX(std::clamp(offset_.x(), -mx, mx));
    offset_.setY(std::clamp(offset_.y(), -my, my));
}

QImage AvatarCropCanvas::croppedImage(int side) const
{
    if (image_.isNull() || side <= 0)
        return {};
    const double s = displayScale();
    const QRectF frame = cropFrame();
    const QRectF shown = imageRect();
    // Converts the frame from widget to picture pixels. With the centred 1000 x 500 picture at
    // scale 0.56, the frame starts 140 right of the picture's edge: 140 / 0.56 = 250, and 280 /
    // 0.56 = 500, so columns 250 to 750 are taken.
    const QRectF source = QRectF((frame.left() - shown.left()) / s, (frame.top() - shown.top()) / s, frame.width() / s,
                                 frame.width() / s)
                              .intersected(QRectF(0, 0, image_.width(), image_.height()));
    if (source.width() < 1.0 || source.height() < 1.0)
        return {};
    // The smallest whole-pixel rectangle around the source, where an edge that misses a
    // pixel border only by rounding noise counts as on it (else 0.56 x 500 takes a column more).
    const auto snapped = [](double v) {
        const double whole = std::round(v);
        return std::abs(v - whole) < 1e-6 ? whole : v;
    };
    const QRect pixels = QRectF(QPointF(snapped(source.left()), snapped(source.top())),
                                QPointF(snapped(source.right()), snapped(source.bottom())))
                             .toAlignedRect();
    // Rounding outwards can leave the rectangle a pixel off square, so the aspect ratio is ignored
    // to get exactly side x side.
    return image_.copy(pixels).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void AvatarCropCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    lastMousePos_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void AvatarCropCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

void AvatarCropCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking also delivers moves with no button held; those must not shift the picture.
    if (!dragging_)
        return;
    const QPoint pos = event->position().toPoint();
    offset_ += QPointF(pos - lastMousePos_);
    // Updated even when clampOffset() holds the picture back, so it follows at once when the drag
    // turns round.
    lastMousePos_ = pos;
    clampOffset();
    update();
}

void AvatarCropCanvas::wheelEvent(QWheelEvent* event)
{
    zoom_ = event->angleDelta().y() > 0 ? zoom_ * kWheelStep : zoom_ / kWheelStep;
    zoom_ = std::clamp(zoom_, kMinZoom, kMaxZoom);
    // Zooming out shrinks the allowed shift, so an offset that was valid before may now be too
    // large.
    clampOffset();
    update();
    event->accept();
}

void AvatarCropCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(32, 36, 44));
    if (!image_.isNull())
        painter.drawImage(imageRect(), image_);

    const QRectF frame = cropFrame();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRoundedRect(frame, kFrameRadius, kFrameRadius);
    // Darkens only what lies outside the frame. The round corners are just drawn: croppedImage()
    // takes the full square.
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 140));

    painter.setPen(QPen(QColor(255, 255, 255, 220), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, kFrameRadius, kFrameRadius);

    painter.setPen(QPen(QColor(255, 255, 255, 80), 1, Qt::DashLine));
    const QPointF c = frame.center();
    painter.drawLine(QPointF(c.x(), frame.top()), QPointF(c.x(), frame.bottom()));
    painter.drawLine(QPointF(frame.left(), c.y()), QPointF(frame.right(), c.y()));
}

void AvatarCropCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frame depends on the widget size, and with it the scale and the allowed shift.
    clampOffset();
}

} // namespace tavrin
