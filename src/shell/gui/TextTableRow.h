#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrin {

// One row of a read-only text table: the cells as shown, the row's keys on its first cell
// and how the row is drawn.
struct TextTableRow
{
    QStringList cells;
    QVariant key;        // Qt::UserRole of the first cell
    QVariant secondKey;  // Qt::UserRole + 1 of the first cell
    QString toolTip;     // tooltip of the first cell
    QColor background;   // the whole row; invalid: the view's own
    bool bold = false;   // the whole row
    int accentColumn = -1; // one cell drawn in accentColour
    QColor accentColour;
};

} // namespace tavrin
