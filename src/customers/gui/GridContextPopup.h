#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

// One entry of a grid's right-click popup.
struct GridContextItem
{
    QString text; // an entry without text that is no separator is skipped
    std::function<void()> action;
    bool separator = false;
    bool danger = false;
};

// Shows the popup of flat buttons at globalPos and returns once it has closed (Esc, a click
// outside or a click on an entry; the entry's action runs after the popup has closed).
void showGridContextPopup(QWidget* parent, const QPoint& globalPos, const QList<GridContextItem>& items);

// Layout rules of the popup, without widgets.
// Columns for buttonCount entries on a screen whose available height is screenHeight.
int gridContextColumns(int buttonCount, int screenHeight);
// Top-left of a popup of the given size opened at globalPos, kept inside available.
QPoint gridContextPosition(const QPoint& globalPos, const QSize& size, const QRect& available);

} // namespace tavrin
