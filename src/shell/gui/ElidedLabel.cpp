#include "shell/gui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace tavrin {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : ElidedLabel(parent)
{
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    fullText_ = text;
    updateGeometry();
    elide();
}

int ElidedLabel::chrome() const
{
    // Frame, contents margins and the style sheet's padding: what the text does not get.
    return width() - contentsRect().width() + 2 * margin();
}

QSize ElidedLabel::sizeHint() const
{
    ensurePolished();
    const QSize shown = QLabel::sizeHint();
    const QFontMetrics metrics(font());
    const int extra = metrics.horizontalAdvance(fullText_) - metrics.horizontalAdvance(text());
    return QSize(shown.width() + std::max(0, extra), shown.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int few = metrics.horizontalAdvance(fullText_.left(2) + QStringLiteral("…"));
    const QSize shown = QLabel::minimumSizeHint();
    return QSize(std::min(shown.width(), few + chrome()), shown.height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    placed_ = true;
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    // Until a layout gave the label its width there is nothing to cut to.
    if (!placed_) {
        if (text() != fullText_)
            QLabel::setText(fullText_);
        return;
    }
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, room);
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == fullText_ ? QString() : fullText_);
}

} // namespace tavrin
