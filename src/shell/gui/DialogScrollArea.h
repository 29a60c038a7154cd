#pragma once

#include <QScrollArea>

class QLayout;

namespace tavrin {

// A frameless scroll area for the form of a dialog. It asks for the whole form, so the dialog
// shows every field at its full height wherever the screen has room; only where the dialog is
// held lower than that (its minimum lowered to fit a small screen) does the form scroll, each
// field whole, while what lies below the area (the buttons) keeps its place. The area itself
// takes no focus.
class DialogScrollArea : public QScrollArea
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
