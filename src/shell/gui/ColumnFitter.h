#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QAbstractItemModel;
class QHelpEvent;
class QTableView;
class QWidget;

namespace tavrin {

// Shares a table's width among its columns by what their header and the rows on screen ask,
// the style sheet's item padding included:
// - every column is at least as wide as its header, so no header is cut;
// - the columns a user reads (given, or else those set to stretch) show their rows whole, up to
//   `widest` pixels, even where the table must then scroll sideways;
// - so do the other columns whose rows are short (an amount, a date, a number);
// - the columns of longer texts (a remark) widen to their rows, up to `widest`, as far as the
//   table's width lets them, the smallest wants first; a cell left narrower is elided and its
//   whole text shows in the tooltip. Where the table must scroll sideways all the same, they
//   get their rows too;
// - what is left widens the read columns past `widest` to their longest row, then goes to the
//   columns set to stretch (a stretching last section among them), or to the read columns
//   where none stretches.
// Sections are interactive: a column the user draws keeps its width from then on. Rows are
// measured on a change of the rows, on show and on scroll, only those in sight; a column's
// measure only grows until the rows are replaced, so the widths come to rest.
class ColumnFitter : public QObject
{
public:
    ColumnFitter(QTableView* table, QList<int> readColumns, int widest);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAbstractItemModel* model);
    void schedule();
    void forgetRows();
    void takeOverResizeModes();
    void fit();
    bool showWholeText(QHelpEvent* event);

    QTableView* table_;
    QWidget* viewport_;
    QList<int> readColumns_;
    int widest_;
    QPointer<QAbstractItemModel> model_;
    QSet<int> stretching_;  // take what is left over
    QSet<int> stretchMode_; // of those, the sections set to stretch (not only as the last one)
    QSet<int> heldByUser_;
    QHash<int, int> rowsWant_; // the widest row seen in sight, per column
    bool pending_ = false;
    bool applying_ = false;
    bool fitted_ = false;
};

// Fits `table`'s columns as ColumnFitter does, from now on; the fitter belongs to the table.
// `readColumns` are the columns a user reads (a company, a subject, a model name); empty means
// those whose sections are set to stretch, or else a stretching last section.
void fitColumnsToContents(QTableView* table, QList<int> readColumns = {}, int widest = 320);

} // namespace tavrin
