/*
 * Lays its items out from left to right and starts a new line when the width runs out, so its
 * height depends on its width. arrange does both the measuring and the placing: heightForWidth
 * calls it without placing, setGeometry with it, so both break lines by the same rule. Empty
 * items, such as hidden widgets, are skipped throughout and leave no gap.
 */
#include "shell/gui/WrapRowLayout.h"

#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>

namespace tavrin {

WrapRowLayout::WrapRowLayout(QWidget* parent)
    : ItemListLayout(parent)
{
}

void WrapRowLayout::addLayout(QLayout* layout)
{
    // Both calls are needed: this one makes the layout a child of this one, addItem puts it in the
    // list that arrange walks.
    addChildLayout(layout);
    addItem(layout);
}

void WrapRowLayout::addTogether(std::initializer_list<QWidget*> widgets)
{
    // The inner box counts as one item, so its widgets are never split between lines.
    auto* together = new QHBoxLayout;
    for (QWidget* widget : widgets)
        together->addWidget(widget);
    addLayout(together);
}

Qt::Orientations WrapRowLayout::expandingDirections() const
{
    return {};
}

bool WrapRowLayout::hasHeightForWidth() const
{
    return true;
}

int WrapRowLayout::heightForWidth(int width) const
{
    // The height of 0 does no harm, as arrange uses the height only when placing.
    return arrange(QRect(0, 0, width, 0), false);
}

// The widest and the tallest minimum, not a sum, because the items can wrap down to one per line.
QSize WrapRowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items())
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapRowLayout::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Three shown items with a spacing of 8 add 16; a negative spacing counts as 0.
    width += std::max(0, shown - 1) * std::max(0, spacing());
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrapRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    struct Line
    {
        QList<QPair<QLayoutItem*, int>> items; // and their widths
        int height = 0;
    };
    QList<Line> lines;
    int x = area.left();
    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        // The hint, cut to the area but never below the minimum: in an area of 200, a hint of 300
        // gives 200, or 250 if that is the minimum.
        const int width = std::max(std::min(item->sizeHint().width(), area.width()), item->minimumSize().width());
        // QRect::right() is left + width - 1, hence the + 1. In a width of 200 with a gap of 10,
        // two items of 90 end at 190 and fit; a third would start at 200 and wraps.
        if (lines.isEmpty() || x + width > area.right() + 1) {
            lines.append(Line());
            x = area.left();
        }
        lines.last().items.append({item, width});
        x += width + gap;
    }
    int used = 0;
    for (Line& line : lines) {
        for (const auto& [item, width] : line.items)
            line.height = std::max(line.height, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
        used += line.height;
    }
    used += std::max(0, int(lines.size()) - 1) * gap;

    if (place && !lines.isEmpty()) {
        // Given more height than the lines need (beside a taller button in a box row, say), the
        // lines share the rest, so one line takes all of it as a box layout would. Each item gets
        // its line's full height; a lower one sits on the middle of it, as in a box layout.
        const int surplus = std::max(0, area.height() - used);
        const int count = int(lines.size());
        int y = area.top();
        for (int i = 0; i < count; ++i) {
            // The first lines take the remainder one pixel each: a surplus of 7 over three lines
            // is shared as 3, 2 and 2.
            const int height = lines.at(i).height + surplus / count + (i < surplus % count ? 1 : 0);
            int left = area.left();
            for (const auto& [item, width] : lines.at(i).items) {
                item->setGeometry(QRect(left, y, width, height));
                left += width + gap;
            }
            y += height + gap;
        }
    }
    // The height the lines need, without any surplus shared out above.
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace tavrin
