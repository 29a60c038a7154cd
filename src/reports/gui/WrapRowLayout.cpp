/*
 * Flows items from left to right and starts a new line when the next one no longer fits. arrange
 * does both the measuring and the placing: heightForWidth runs it without moving anything,
 * setGeometry runs it for real, so the reported height and the actual lines follow the same rules.
 * Items that report themselves empty take no room and no gap.
 */
#include "reports/gui/WrapRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace tavrin {

WrapRowLayout::WrapRowLayout(QWidget* parent)
    : QLayout(parent)
{
}

WrapRowLayout::~WrapRowLayout()
{
    // takeAt gives up ownership, so each item it returns has to be deleted here.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRowLayout::addLayout(QLayout* layout)
{
    // Gives the nested layout its parent; addItem only stores the pointer.
    addChildLayout(layout);
    addItem(layout);
}

void WrapRowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

int WrapRowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* WrapRowLayout::itemAt(int index) const
{
    return items_.value(index, nullptr);
}

QLayoutItem* WrapRowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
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
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapRowLayout::minimumSize() const
{
    // Every item can have a line of its own, so the widest and tallest minimum is enough; the
    // extra height of wrapped lines is told by heightForWidth.
    QSize size;
    for (const QLayoutItem* item : items_)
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
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Three shown items of width 50 with spacing 10 need 150 + 20 = 170. The guards cover no shown
    // items and a negative spacing.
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
    QList<QPair<QLayoutItem*, int>> line; // items of the current line and their widths
    int y = area.top();
    int x = area.left();
    const auto finishLine = [&] {
        int height = 0;
        for (const auto& [item, width] : line)
            height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
        if (place) {
            int left = area.left();
            for (const auto& [item, width] : line) {
                item->setGeometry(QRect(left, y, width, height));
                left += width + gap;
            }
        }
        y += height + gap;
        line.clear();
        x = area.left();
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // The minimum wins over the available width: hint 300 in an area of 200 gives 200, but
        // with a minimum of 250 it gives 250 and sticks out.
        const int width = std::max(std::min(item->sizeHint().width(), area.width()), item->minimumSize().width());
        // QRect::right() is left + width - 1, hence the + 1: an item that ends exactly at the edge
        // stays on the line. The first item of a line never wraps, so no line is empty.
        if (!line.isEmpty() && x + width > area.right() + 1)
            finishLine();
        line.append({item, width});
        x += width + gap;
    }
    if (!line.isEmpty())
        finishLine();
    // y has moved past a gap after the last line: two lines of 30 with gap 10 end at 80, of which
    // 70 is used.
    const int used = y > area.top() ? y - gap - area.top() : 0;
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace tavrin
