#pragma once

#include "shell/gui/ItemListLayout.h"

namespace tavrin {

// Cards side by side in columns of one width, as many columns as the widest card's own width
// allows: all in one row where they fit, else in rows of half (or a third …) of them, so that
// a card's figure is never squeezed below what it needs to read whole. The rows keep the
// cards' order; every row is as high as its highest card.
class EvenGridLayout : public ItemListLayout
{
public:
    explicit EvenGridLayout(QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> shown() const;
    // How many columns a width holds: the most that keep every card at its minimum, taken
    // from the counts that share the cards out evenly over the rows.
    int columnsFor(int width) const;
    // Places the cards in `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect& rect, bool place) const;
};

} // namespace tavrin
