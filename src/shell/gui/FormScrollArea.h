#pragma once

#include <QScrollArea>

namespace tavrin {

// A frameless scroll area that gives its one body widget the area's width: the long pages and
// the forms of dialogs scroll in it. The area itself takes no focus, neither from a click on a
// label or a gap nor from Tab: the focus stays in the field the user types in and goes from
// field to field, and the area still scrolls to whichever field has it.
class FormScrollArea : public QScrollArea
{
public:
    explicit FormScrollArea(QWidget* parent = nullptr);
};

} // namespace tavrin
