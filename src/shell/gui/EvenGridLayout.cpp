/*
 * Lays out the non-empty items as equally wide cards in rows. Measuring and placing share one
 * routine, arrange, so the height promised for a width is the height the placed rows take up. It
 * asks columnsFor for the column count, then goes row by row, taking the tallest card as the row
 * height. Nothing is cached: every pass reads the items, margins and spacing anew.
 */
#include "shell/gui/EvenGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace tavrin {

EvenGridLayout::EvenGridLayout(QWidget* parent)
    : ItemListLayout(parent)
{
}

Qt::Orientations EvenGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool EvenGridLayout::hasHeightForWidth() const
{
    return true;
}

int EvenGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QList<QLayoutItem*> EvenGridLayout::shown() const
{
    QList<QLayoutItem*> out;
    // The item of a hidden widget is empty, so a hidden card takes neither a column nor a gap.
    for (QLayoutItem* item : items())
        if (!item->isEmpty())
            out.append(item);
    return out;
}

QSize EvenGridLayout::minimumSize() const
{
    // One column: the widest card.
    QSize size;
    for (const QLayoutItem* item : shown())
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

QSize EvenGridLayout::sizeHint() const
{
    // All in one row.
    const QList<QLayoutItem*> items = shown();
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items) {
        width = std::max(width, item->sizeHint().width());
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    const int n = int(items.size());
    return QSize(n * width + std::max(0, n - 1) * spacing(), height).grownBy(m);
}

int EvenGridLayout::columnsFor(int width) const
{
    const QList<QLayoutItem*> items = shown();
    const int n = int(items.size());
    int widest = 0;
    for (const QLayoutItem* item : items)
        widest = std::max(widest, item->minimumSize().width());
    const int gap = std::max(0, spacing());
    // Tries one row, then two and so on, rounding columns up so that no card is left over. Six
    // cards at least 100 wide with a gap of 10 need 650 for six columns and 320 for three, so a
    // width of 350 gives three.
    for (int rows = 1; rows < n; ++rows) {
        const int columns = (n + rows - 1) / rows;
        if (columns * widest + (columns - 1) * gap <= width)
            return columns;
    }
    return 1;
}

int EvenGridLayout::arrange(const QRect& rect, bool place) const
{
    const QList<QLayoutItem*> items = shown();
    if (items.isEmpty())
        return 0;
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = std::max(0, spacing());
    const int columns = columnsFor(area.width());
    const int width = std::max(0, (area.width() - (columns - 1) * gap) / columns);
    int y = area.y();
    for (qsizetype first = 0; first < items.size(); first += columns) {
        int height = 0;
        for (qsizetype i = first; i < std::min(items.size(), first + columns); ++i) {
            const QLayoutItem* item = items.at(i);
            height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
        }
        if (place) {
            // The last column takes the pixels the division leaves, so the row ends flush.
            for (qsizetype i = first; i < std::min(items.size(), first + columns); ++i) {
                // With three columns, a gap of 10 and an area 352 wide, each column gets 332 / 3 =
                // 110; the last starts at 240 and takes 112.
                const int column = int(i - first);
                const int x = area.x() + column * (width + gap);
                const int w = column == columns - 1 ? area.right() + 1 - x : width;
                items.at(i)->setGeometry(QRect(x, y, w, height));
            }
        }
        y += height + gap;
    }
    // The loop adds a gap after the last row too, so one is taken off again.
    return y - gap - area.y() + m.top() + m.bottom();
}

void EvenGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

} // namespace tavrin
