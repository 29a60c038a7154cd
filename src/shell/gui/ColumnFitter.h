#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QTableView;

namespace tavrin {

// Keeps a table's columns as wide as their header and the rows on screen ask, the style
// sheet's item padding included, so a cell's text reads whole where the column can give it
// room: after every change of the rows, when the table is shown or scrolled, each column widens up to
// `widest` pixels. It never
// narrows a column (the user's own widths stay) and leaves a stretching last column and
// columns with a resize mode of their own alone.
class ColumnFitter : public QObject
{
public:
    ColumnFitter(QTableView* table, int widest);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAbstractItemModel* model);
    void schedule();
    void widen();

    QTableView* table_;
    int widest_;
    QPointer<QAbstractItemModel> model_;
    bool pending_ = false;
};

// Fits `table`'s columns as ColumnFitter does, from now on; the fitter belongs to the table.
void fitColumnsToContents(QTableView* table, int widest = 320);

} // namespace tavrin
