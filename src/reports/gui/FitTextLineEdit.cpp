#include "reports/gui/FitTextLineEdit.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace tavrin {

namespace {
// QLineEdit keeps 2 px clear on either side of its text, and the cursor after the last
// character needs one more, or the text scrolls.
constexpr int kLineMargins = 2 * 2 + 1;
} // namespace

FitTextLineEdit::FitTextLineEdit(int widthCap, Growth growth, QWidget* parent)
    : QLineEdit(parent)
    , widthCap_(widthCap)
    , growth_(growth)
{
    setMaximumWidth(widthCap_);
    connect(this, &QLineEdit::textChanged, this, &FitTextLineEdit::refit);
}

QSize FitTextLineEdit::minimumSizeHint() const
{
    const QSize base = QLineEdit::minimumSizeHint();
    const int text = growth_ == Growth::PastCap ? widthForText() : std::min(widthForText(), widthCap_);
    return QSize(std::max(base.width(), text), base.height());
}

void FitTextLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
}

int FitTextLineEdit::widthForText() const
{
    // The frame and padding the style draws around the text, measured on a wide box.
    QStyleOptionFrame option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, 1000, std::max(height(), 1));
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int chrome = option.rect.width() - contents.width();
    const QMargins margins = textMargins();
    return fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + kLineMargins + chrome;
}

void FitTextLineEdit::refit()
{
    if (growth_ == Growth::PastCap)
        setMaximumWidth(std::max(widthCap_, widthForText()));
    updateGeometry();
}

} // namespace tavrin
