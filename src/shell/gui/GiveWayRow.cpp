/*
 * Lays widgets out in one horizontal row and shares the width by rank. widthsFor does the sharing
 * from scratch on each pass: minimums first, then the rest in rank order, then the gap.
 * setGeometry places the items from left to right with those widths, while measure adds up
 * minimums or hints for the sizes reported to Qt. Slots stay in the order they were added, which
 * is the order on screen; rank only decides who is served first.
 */
#include "shell/gui/GiveWayRow.h"

#include <QWidget>

#include <algorithm>

namespace tavrin {

GiveWayRow::GiveWayRow(QWidget* parent)
    : QLayout(parent)
{
}

GiveWayRow::~GiveWayRow()
{
    // Deletes the layout items only; the widgets inside them belong to their parent widget.
    for (const Slot& slot : std::as_const(slots_))
        delete slot.item;
}

void GiveWayRow::addWidget(QWidget* widget, int rank, Room room)
{
    addChildWidget(widget);
    slots_.append({new QWidgetItemV2(widget), rank, room == Room::MayVanish, false});
    invalidate();
}

void GiveWayRow::addGap()
{
    slots_.append({new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, false, true});
    invalidate();
}

void GiveWayRow::addItem(QLayoutItem* item)
{
    slots_.append({item, 0, false, false});
}

int GiveWayRow::count() const
{
    return int(slots_.size());
}

QLayoutItem* GiveWayRow::itemAt(int index) const
{
    return index >= 0 && index < slots_.size() ? slots_.at(index).item : nullptr;
}

QLayoutItem* GiveWayRow::takeAt(int index)
{
    if (index < 0 || index >= slots_.size())
        return nullptr;
    QLayoutItem* item = slots_.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations GiveWayRow::expandingDirections() const
{
    return Qt::Horizontal;
}

QSize GiveWayRow::sizeHint() const
{
    return measure(false);
}

QSize GiveWayRow::minimumSize() const
{
    return measure(true);
}

void GiveWayRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<int> widths = widthsFor(area.width());
    int x = area.left();
    bool placed = false;
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_.at(i);
        if (slot.item->isEmpty() && !slot.gap) // a spacer counts as empty too
            continue;
        const int width = widths.at(i);
        if (!slot.gap && width > 0) {
            // Spacing goes in front of each shown widget but the first, so a vanished one leaves
            // no double space.
            x += placed ? spacing() : 0;
            placed = true;
        }
        slot.item->setGeometry(QRect(x, area.top(), width, area.height()));
        x += width;
    }
}

int GiveWayRow::minimumOf(const Slot& slot) const
{
    return slot.item->minimumSize().width();
}

int GiveWayRow::hintOf(const Slot& slot) const
{
    // An item whose maximum lies below its minimum gets its minimum, as in Qt's own layouts.
    const int minimum = minimumOf(slot);
    return std::max(minimum, std::min(slot.item->sizeHint().width(), slot.item->maximumSize().width()));
}

QSize GiveWayRow::measure(bool minimum) const
{
    int width = 0;
    int height = 0;
    int placed = 0;
    for (const Slot& slot : slots_) {
        // Widgets that may vanish are left out of the minimum, so the row can shrink until they
        // are gone.
        if (slot.item->isEmpty() || slot.gap || (minimum && slot.mayVanish))
            continue;
        width += minimum ? minimumOf(slot) : hintOf(slot);
        height = std::max(height, (minimum ? slot.item->minimumSize() : slot.item->sizeHint()).height());
        ++placed;
    }
    const QMargins margins = contentsMargins();
    return {width + spacing() * std::max(0, placed - 1) + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

// With spacing 8, take A (minimum 50, hint 100, rank 0), B (may vanish, minimum 40, hint 60, rank
// 1) and a gap. Room 200 gives A 100, B 60 and the gap 32; room 140 leaves 40 after A, too little
// for 8 + 40, so B gets 0 and the gap 40.
QList<int> GiveWayRow::widthsFor(int room) const
{
    QList<int> widths(slots_.size(), 0);
    QList<qsizetype> order;
    int placed = 0;
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_.at(i);
        if (slot.item->isEmpty() || slot.gap)
            continue;
        order.append(i);
        if (slot.mayVanish)
            continue;
        widths[i] = minimumOf(slot);
        room -= widths[i] + (placed > 0 ? spacing() : 0);
        ++placed;
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](qsizetype a, qsizetype b) { return slots_.at(a).rank < slots_.at(b).rank; });
    for (const qsizetype i : std::as_const(order)) {
        const Slot& slot = slots_.at(i);
        // When the minimums alone use up the room, they stand as they are and nothing else is
        // handed out.
        if (room <= 0)
            break;
        if (slot.mayVanish) {
            const int join = placed > 0 ? spacing() : 0;
            // Goes on instead of stopping, as a later widget may still fit.
            if (room - join < minimumOf(slot))
                continue;
            widths[i] = std::min(hintOf(slot), room - join);
            room -= widths[i] + join;
            ++placed;
            continue;
        }
        const int more = std::min(hintOf(slot) - widths[i], room);
        widths[i] += more;
        room -= more;
    }
    for (qsizetype i = 0; i < slots_.size() && room > 0; ++i) {
        if (slots_.at(i).gap) {
            widths[i] = room;
            break;
        }
    }
    return widths;
}

} // namespace tavrin
