#include "shell/gui/FormScrollArea.h"

namespace tavrin {

FormScrollArea::FormScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A click that no field takes would land here and leave what the user types next nowhere.
    setFocusPolicy(Qt::NoFocus);
}

} // namespace tavrin
