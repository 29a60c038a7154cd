#include "shell/gui/FirstLineDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>

namespace tavrin {

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

} // namespace

FirstLineDelegate::FirstLineDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QString FirstLineDelegate::firstLine(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isLineBreak(text.at(end - 1)))
        --end; // a break at the end hides nothing
    for (qsizetype i = 0; i < end; ++i) {
        if (isLineBreak(text.at(i)))
            return text.left(i) + QStringLiteral("…");
    }
    return end == text.size() ? text : text.left(end);
}

void FirstLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::HasDisplay)
        option->text = firstLine(option->text);
}

void FirstLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Cut here, to the room the style gives the text (its rectangle less the margin it keeps
    // on either side): what is drawn is then laid out on its own glyphs, and the style has
    // nothing left to cut.
    if (!opt.text.isEmpty() && opt.textElideMode != Qt::ElideNone) {
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const qreal room = textRect.width() - 2 * margin;
        if (room > 0)
            opt.text = QFontMetricsF(opt.font).elidedText(opt.text, opt.textElideMode, room);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

} // namespace tavrin
