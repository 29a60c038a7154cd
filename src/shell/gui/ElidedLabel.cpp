#include "shell/gui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMetaObject>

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
    if (text == fullText_)
        return;
    fullText_ = text;
    // Whole until the layout has given the label room for the new text: cut now, it would be
    // cut to the width of the old one. The layout step, posted before, runs first.
    if (QLabel::text() != fullText_)
        QLabel::setText(fullText_);
    setToolTip(wholeTip_);
    if (placed_)
        QMetaObject::invokeMethod(this, &ElidedLabel::elide, Qt::QueuedConnection);
}

void ElidedLabel::setToolTipWhenWhole(const QString& tip)
{
    wholeTip_ = tip;
    setToolTip(text() == fullText_ ? wholeTip_ : fullText_);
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
    // Measured on the whole text: what the label shows now must not change what it asks for.
    const QFontMetrics metrics(font());
    const int few = std::min(metrics.horizontalAdvance(fullText_),
                             metrics.horizontalAdvance(fullText_.left(2) + QStringLiteral("…")));
    return QSize(few + chrome(), QLabel::minimumSizeHint().height());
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
    if (!placed_)
        return;
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QFontMetrics metrics = fontMetrics();
    QString shown = metrics.elidedText(fullText_, Qt::ElideRight, room);
    if (metrics.horizontalAdvance(shown) > room)
        shown.clear(); // not even "…" fits
    if (shown != text())
        QLabel::setText(shown);
    setToolTip(shown == fullText_ ? wholeTip_ : fullText_);
}

} // namespace tavrin
