#pragma once

#include "shell/gui/FormScrollArea.h"

class QLayout;

namespace tavrin {

// The scrolling form of a record dialog. It asks for the whole form, so the dialog shows every
// field at its full height wherever the screen has room; only where the dialog is held lower
// than that (its minimum lowered to fit a small screen) does the form scroll, each field whole,
// while what lies below the area (the buttons) keeps its place. A dialog that opens at a size
// of its own scrolls its form in a plain FormScrollArea instead.
class DialogScrollArea : public FormScrollArea
{
public:
    explicit DialogScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize withChrome(const QSize& content) const;
};

// Moves `form` onto a body widget inside a new DialogScrollArea of `dialog`; the caller puts
// the area into the dialog's layout with the stretch, and the buttons below it.
DialogScrollArea* scrollingForm(QWidget* dialog, QLayout* form);

} // namespace tavrin
