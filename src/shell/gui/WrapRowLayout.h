#pragma once

#include "shell/gui/ItemListLayout.h"

#include <initializer_list>

namespace tavrin {

// A row of items, each at its preferred width, that continues on a further line when the width
// runs out: the items keep their order and never squeeze one another. The items of one line get
// the line's height, and lower ones sit on its middle; a row given more height than its lines
// ask for shares the rest among them.
class WrapRowLayout : public ItemListLayout
{
public:
    explicit WrapRowLayout(QWidget* parent = nullptr);

    void addLayout(QLayout* layout);
    // Widgets that stay on one line together, in a row of their own: a caption and its field.
    void addTogether(std::initializer_list<QWidget*> widgets);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect& rect, bool place) const;
};

} // namespace tavrin
