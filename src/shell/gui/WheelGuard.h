#pragma once

#include <QObject>

namespace tavrin {

// The mouse wheel changes only the box the user is in: over a closed drop-down, or over a spin,
// date or amount box without the focus, it scrolls the page or form around the box in the same
// window instead (and does nothing where that window has nothing that scrolls). A box never
// takes the focus from the wheel either, so turning it over a form leaves the focus where the
// user typed. Installed on the application, it serves every window.
class WheelGuard : public QObject
{
public:
    explicit WheelGuard(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tavrin
