#pragma once

#include <QLayout>
#include <QList>

namespace tavrin {

// A row whose widgets give up room one after the other rather than all at once: each gets its
// minimum, then the room left goes to them in the order of their ranks, each up to its size
// hint, and what remains is the gap. A widget that may vanish gets its minimum or more, or no
// room at all (and no spacing), so it never shows a sliver of itself.
class GiveWayRow : public QLayout
{
public:
    // The lower the rank, the longer the widget keeps its size hint.
    enum class Room { Kept, MayVanish };

    explicit GiveWayRow(QWidget* parent);
    ~GiveWayRow() override;

    void addWidget(QWidget* widget, int rank, Room room = Room::Kept);
    void addGap();

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Slot {
        QLayoutItem* item;
        int rank;
        bool mayVanish;
        bool gap;
    };

    int minimumOf(const Slot& slot) const;
    int hintOf(const Slot& slot) const;
    QSize measure(bool minimum) const;
    // The width of every slot for a row of `room` pixels; depends on the room and the items'
    // hints only, never on what an earlier pass decided.
    QList<int> widthsFor(int room) const;

    QList<Slot> slots_;
};

} // namespace tavrin
