#include "shell/gui/DialogScrollArea.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>

namespace tavrin {

DialogScrollArea::DialogScrollArea(QWidget* parent)
    : FormScrollArea(parent)
{
}

QSize DialogScrollArea::withChrome(const QSize& content) const
{
    // Room for the vertical bar it shows when held low, so the form never needs a horizontal one.
    const int bar = verticalScrollBar()->sizeHint().width();
    const int frame = 2 * frameWidth();
    return QSize(content.width() + bar + frame, content.height() + frame);
}

QSize DialogScrollArea::sizeHint() const
{
    return widget() ? withChrome(widget()->sizeHint().expandedTo(widget()->minimumSizeHint())) : FormScrollArea::sizeHint();
}

QSize DialogScrollArea::minimumSizeHint() const
{
    return widget() ? withChrome(widget()->minimumSizeHint()) : FormScrollArea::minimumSizeHint();
}

bool DialogScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // Rows shown, hidden or restyled change what the form needs: the dialog hears of it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return FormScrollArea::eventFilter(watched, event);
}

DialogScrollArea* scrollingForm(QWidget* dialog, QLayout* form)
{
    auto* area = new DialogScrollArea(dialog);
    auto* body = new QWidget(area);
    form->setContentsMargins(0, 0, 0, 0);
    body->setLayout(form);
    area->setWidget(body);
    return area;
}

} // namespace tavrin
