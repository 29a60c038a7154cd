/*
 * Builds a scroll area that already holds one empty body widget and hands both to the caller.
 */
#include "shell/gui/BodyScrollArea.h"

#include "shell/gui/FormScrollArea.h"

namespace tavrin {

QScrollArea* makeBodyScrollArea(QWidget* parent, QWidget** body)
{
    auto* scroll = new FormScrollArea(parent);
    auto* widget = new QWidget(scroll);
    scroll->setWidget(widget);
    *body = widget;
    return scroll;
}

} // namespace tavrin
