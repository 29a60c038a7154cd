#include "shell/gui/BodyScrollArea.h"

#include <QScrollArea>

namespace tavrin {

QScrollArea* makeBodyScrollArea(QWidget* parent, QWidget** body)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* widget = new QWidget(scroll);
    scroll->setWidget(widget);
    *body = widget;
    return scroll;
}

} // namespace tavrin
