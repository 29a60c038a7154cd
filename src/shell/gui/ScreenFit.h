#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QObject;
class QWidget;

// Keeps the main window and every dialog inside the usable area of their screen.
namespace tavrin::screen_fit {

// The available area of the widget's screen (else the primary or first screen);
// (0, 0, 1360 x 860) when there is no screen at all.
QRect availableGeometry(const QWidget* widget);

QSize fittedSize(const QSize& preferred, const QSize& minimum, const QWidget* widget, int margin);
void fitDialog(QWidget* dialog, int margin);
void fitMainWindow(QWidget* window, const QSize& preferred, const QSize& minimum);
bool isCompactWidth(int width);

// From then on every dialog of the process is fitted each time it is shown. Once per process.
void installDialogAutoFit(QObject* application);

// The arithmetic of the functions above on a given available area, without widgets.
QSize fittedSizeIn(const QRect& available, const QSize& preferred, const QSize& minimum, int margin);

struct MainWindowFit
{
    QSize minimum;
    QRect geometry; // the size to resize to and where the window goes
};
MainWindowFit mainWindowFitIn(const QRect& available, const QSize& preferred, const QSize& minimum);

struct DialogState
{
    QSize size;
    QSize sizeHint;
    QSize minimum;
    QPoint position; // top-left of the frame
    QSize frameExtra; // frame size less client size (window decorations)
};

struct DialogFit
{
    std::optional<QSize> minimum; // set only when the old minimum did not fit
    QSize size;
    std::optional<QPoint> position; // set only when the window must move
};
// Where a window whose frame is at position with that size must move; none when it may stay.
std::optional<QPoint> dialogPlacementIn(const QRect& available, const QPoint& position, const QSize& frame);
DialogFit dialogFitIn(const QRect& available, const DialogState& state, int margin);

} // namespace tavrin::screen_fit
