#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace tavrin {

// The picture under a square crop frame: dragged with the left button, zoomed with the
// wheel between 1 and 8 times the size that just covers the frame. The picture always
// covers the whole frame.
class AvatarCropCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kWheelStep = 1.08;

    explicit AvatarCropCanvas(QWidget* parent = nullptr);

    // Starts over with this picture at zoom 1, centred.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    double zoom() const { return zoom_; }
    QPointF offset() const { return offset_; }

    QRectF cropFrame() const;
    double displayScale() const;
    QRectF imageRect() const;
    void clampOffset();
    // The part under the frame as a side x side picture; null when nothing is under it.
    QImage croppedImage(int side) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    double zoom_ = 1.0;
    QPointF offset_;
    bool dragging_ = false;
    QPoint lastMousePos_;
};

} // namespace tavrin
