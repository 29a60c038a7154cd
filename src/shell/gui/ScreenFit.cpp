/*
 * Works out sizes and positions that fit windows into the usable part of a screen, and applies
 * them to widgets. The functions ending in In do only arithmetic; fitMainWindow and fitDialog feed
 * them the widget's state and then set minimum, size and position in that order, because Qt holds
 * a resize to the minimum in force. Once installed, an event filter runs fitDialog with a margin
 * of 20 after a dialog's Show event. The limits have floors, so on a tiny screen a window may come
 * out larger than the area.
 */
#include "shell/gui/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tavrin::screen_fit {

namespace {

bool g_autoFitInstalled = false;

// Fits a dialog after its Show has been processed; never consumes an event.
class DialogAutoFitFilter : public QObject
{
public:
    using QObject::QObject;
    ~DialogAutoFitFilter() override = default;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // The filter sees the event before the dialog handles it, so the fit waits for the
            // event loop. Other objects that are shown fail the cast.
            if (auto* dialog = qobject_cast<QDialog*>(object)) {
                // The dialog is the context: a dialog gone before the call runs drops it.
                QTimer::singleShot(0, dialog, [dialog] { fitDialog(dialog, 20); });
            }
        }
        return QObject::eventFilter(object, event);
    }
};

QPoint centredIn(const QRect& a, int width, int height)
{
    // A window too large for the area starts at its top left: 1500 wide in 1360 gives -70, raised
    // to 0.
    return QPoint(a.left() + std::max((a.width() - width) / 2, 0), a.top() + std::max((a.height() - height) / 2, 0));
}

} // namespace

QRect availableGeometry(const QWidget* widget)
{
    QScreen* screen = nullptr;
    if (widget) {
        screen = widget->screen();
        if (!screen && widget->windowHandle())
            screen = widget->windowHandle()->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const QList<QScreen*> all = QGuiApplication::screens();
        if (!all.isEmpty())
            screen = all.first();
    }
    return screen ? screen->availableGeometry() : QRect(0, 0, 1360, 860);
}

// The minimum wins over the wish but is first cut to the cap. In 1360 x 860 with a margin of 20
// the cap is 1320 x 820, so a wish of 1500 x 600 without a minimum gives 1320 x 600.
QSize fittedSizeIn(const QRect& available, const QSize& preferred, const QSize& minimum, int margin)
{
    const int capW = std::max(available.width() - 2 * margin, 320);
    const int capH = std::max(available.height() - 2 * margin, 240);
    // An unset minimum counts as 320 x 240, not as nothing.
    const int minW = std::max(std::min(minimum.width() > 0 ? minimum.width() : 320, capW), 160);
    const int minH = std::max(std::min(minimum.height() > 0 ? minimum.height() : 240, capH), 120);
    const int wantW = preferred.width() > 0 ? preferred.width() : minW;
    const int wantH = preferred.height() > 0 ? preferred.height() : minH;
    return QSize(std::max(minW, std::min(wantW, capW)), std::max(minH, std::min(wantH, capH)));
}

QSize fittedSize(const QSize& preferred, const QSize& minimum, const QWidget* widget, int margin)
{
    return fittedSizeIn(availableGeometry(widget), preferred, minimum, margin);
}

// For 1360 x 860 at the origin, no preferred size and a small minimum, 88 % gives 1197 x 757. That
// is below the 1304 x 804 left by a margin of 28, and centring puts it at (81, 51).
MainWindowFit mainWindowFitIn(const QRect& available, const QSize& preferred, const QSize& minimum)
{
    const int capW = std::max(available.width() - 28, 640);
    const int capH = std::max(available.height() - 28, 480);
    MainWindowFit fit;
    fit.minimum = QSize(std::min(minimum.width(), capW), std::min(minimum.height(), capH));
    // An unset preferred side takes 88 % of the available area.
    const QSize size(preferred.width() > 0 ? preferred.width() : int(std::lround(available.width() * 0.88)),
                     preferred.height() > 0 ? preferred.height() : int(std::lround(available.height() * 0.88)));
    const QSize fitted = fittedSizeIn(available, size, fit.minimum, 28);
    fit.geometry = QRect(centredIn(available, fitted.width(), fitted.height()), fitted);
    return fit;
}

void fitMainWindow(QWidget* window, const QSize& preferred, const QSize& minimum)
{
    if (!window)
        return;
    const MainWindowFit fit = mainWindowFitIn(availableGeometry(window), preferred, minimum);
    window->setMinimumSize(fit.minimum);
    window->resize(fit.geometry.size());
    window->move(fit.geometry.topLeft());
}

std::optional<QPoint> dialogPlacementIn(const QRect& available, const QPoint& position, const QSize& frame)
{
    const int w = frame.width();
    const int h = frame.height();
    // right() and bottom() name the last pixel inside, hence the + 1. A frame 600 wide at x 900
    // would end at 1500, past 1360, so it is centred at x 380 instead.
    const bool stays = QRect(position, frame).intersects(available.adjusted(8, 8, -8, -8))
        && position.x() >= available.left() && position.y() >= available.top()
        && position.x() + w <= available.right() + 1 && position.y() + h <= available.bottom() + 1;
    if (stays)
        return std::nullopt;
    return centredIn(available, w, h);
}

DialogFit dialogFitIn(const QRect& available, const DialogState& state, int margin)
{
    const int maxW = std::max(available.width() - 2 * margin, 280);
    const int maxH = std::max(available.height() - 2 * margin, 200);
    DialogFit fit;
    QSize m = state.minimum;
    if (m.width() > maxW || m.height() > maxH) {
        // A dialog without a minimum width whose minimum height is too tall gets maxW.
        m = QSize(std::min(m.width() > 0 ? m.width() : maxW, maxW), std::min(m.height() > 0 ? m.height() : maxH, maxH));
        fit.minimum = m;
    }
    QSize s = state.size;
    // A size under 80 x 60 counts as not set yet, so the hint is tried; a hint just as small gives
    // way to 520 x 420, cut to the limits.
    if (s.width() < 80 || s.height() < 60) {
        s = state.sizeHint;
        if (s.width() < 80 || s.height() < 60)
            s = QSize(std::min(maxW, 520), std::min(maxH, 420));
    }
    fit.size = fittedSizeIn(available, s, m, margin);

    const QSize frame(std::max(fit.size.width(), fit.size.width() + state.frameExtra.width()),
                      std::max(fit.size.height(), fit.size.height() + state.frameExtra.height()));
    fit.position = dialogPlacementIn(available, state.position, frame);
    return fit;
}

void fitDialog(QWidget* dialog, int margin)
{
    if (!dialog || !dialog->isWindow())
        return;
    const QRect available = availableGeometry(dialog);
    DialogState state;
    state.size = dialog->size();
    state.sizeHint = dialog->sizeHint();
    state.minimum = dialog->minimumSize();
    state.position = dialog->pos();
    state.frameExtra = dialog->frameGeometry().size() - dialog->size();
    const DialogFit fit = dialogFitIn(available, state, margin);
    if (fit.minimum) {
        dialog->setMinimumSize(*fit.minimum);
        // Recompute with what the widget really took as its minimum.
        state.minimum = dialog->minimumSize();
    }
    const DialogFit settled = fit.minimum ? dialogFitIn(available, state, margin) : fit;
    if (settled.size != dialog->size())
        dialog->resize(settled.size);
    // Measured again after the resize, since the dialog's own size limits may have kept it from
    // the size asked for.
    const QSize frame(std::max(dialog->width(), dialog->frameGeometry().width()),
                      std::max(dialog->height(), dialog->frameGeometry().height()));
    if (const std::optional<QPoint> to = dialogPlacementIn(available, dialog->pos(), frame))
        dialog->move(*to);
}

bool isCompactWidth(int width)
{
    // 1179 is still compact and 1180 is not; zero and negative widths are not compact either.
    return width >= 1 && width <= 1179;
}

void installDialogAutoFit(QObject* application)
{
    if (!application || g_autoFitInstalled)
        return;
    g_autoFitInstalled = true;
    // The application object owns the filter, and a filter on it sees the events of the widgets
    // too.
    application->installEventFilter(new DialogAutoFitFilter(application));
}

} // namespace tavrin::screen_fit
