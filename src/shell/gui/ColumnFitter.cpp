#include "shell/gui/ColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace tavrin {

namespace {

struct Column
{
    int logical = 0;
    int width = 0;
    int want = 0; // its header, or its rows up to the cap
    int full = 0; // its header, or its longest row
    bool read = false;
    bool held = false;
};

// Hands `room` to the columns, each up to its `limit` (want or full), the smallest gaps first,
// so that a column short of a few pixels is made whole before a long one takes the rest.
void share(QList<Column*> columns, int& room, int Column::*limit)
{
    std::sort(columns.begin(), columns.end(),
              [limit](const Column* a, const Column* b) { return a->*limit - a->width < b->*limit - b->width; });
    for (qsizetype i = 0; i < columns.size() && room > 0; ++i) {
        Column* column = columns.at(i);
        const int gap = column->*limit - column->width;
        if (gap <= 0)
            continue;
        const int fairShare = std::max(1, room / int(columns.size() - i));
        const int given = std::min(gap, fairShare);
        column->width += given;
        room -= given;
    }
}

// A cell up to this wide (its padding included) is a short one: an amount, a date, a contract
// number or a phone number.
constexpr int kShortCell = 160;

} // namespace

ColumnFitter::ColumnFitter(QTableView* table, QList<int> readColumns, int widest)
    : QObject(table)
    , table_(table)
    , viewport_(nullptr)
    , readColumns_(std::move(readColumns))
    , widest_(widest)
{
    watch(table->model());
    table->installEventFilter(this);
    viewport_ = table->viewport();
    viewport_->installEventFilter(this);
    // Rows scrolled into sight are measured too.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // The owner's own set-up (a section set to stretch) comes before the first fitting;
        // hiding a section resizes it to nothing. Neither is a width of the user's.
        if (fitted_ && !applying_ && size > 0 && !table_->horizontalHeader()->isSectionHidden(logical))
            heldByUser_.insert(logical);
    });
    schedule();
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_) {
        if (event->type() == QEvent::Show) {
            schedule();
        } else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            forgetRows();
            schedule();
        }
    } else if (watched == viewport_) {
        // Compared by the pointer kept: the viewport's last events come while the table is
        // being destroyed, when it can no longer be asked.
        if (event->type() == QEvent::Resize)
            schedule();
        else if (event->type() == QEvent::ToolTip)
            return showWholeText(static_cast<QHelpEvent*>(event));
    }
    return false;
}

void ColumnFitter::watch(QAbstractItemModel* model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    forgetRows();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        forgetRows();
        schedule();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        // A table emptied to be filled again measures its new rows afresh.
        if (model_ && model_->rowCount() == 0)
            forgetRows();
        schedule();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::schedule);
}

void ColumnFitter::schedule()
{
    // A table filled cell by cell reports every cell: one fitting once the filling is done.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, &ColumnFitter::fit);
}

void ColumnFitter::forgetRows()
{
    rowsWant_.clear();
}

void ColumnFitter::takeOverResizeModes()
{
    // The sections set to stretch (and a stretching last one) take what is left over; the
    // fitter hands it to them itself, so that they can also be drawn wider by the user.
    QHeaderView* header = table_->horizontalHeader();
    const QScopedValueRollback applying(applying_, true);
    if (header->stretchLastSection()) {
        if (header->count() > 0)
            stretching_.insert(header->logicalIndex(header->count() - 1));
        header->setStretchLastSection(false);
    }
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->sectionResizeMode(logical) == QHeaderView::Interactive)
            continue;
        if (header->sectionResizeMode(logical) == QHeaderView::Stretch) {
            stretching_.insert(logical);
            stretchMode_.insert(logical);
        }
        header->setSectionResizeMode(logical, QHeaderView::Interactive);
    }
}

void ColumnFitter::fit()
{
    pending_ = false;
    if (table_->model() != model_)
        watch(table_->model());
    takeOverResizeModes();
    // A hidden table has no rows on screen to measure; it is fitted when it is shown.
    if (!table_->isVisible())
        return;
    QHeaderView* header = table_->horizontalHeader();
    const QAbstractItemView* view = table_; // the table's own measure, public on its base
    // Unless told, a table's reading columns are those set to stretch, or its stretching last one.
    QList<int> read = readColumns_;
    if (read.isEmpty())
        read = QList<int>(stretchMode_.cbegin(), stretchMode_.cend());
    if (read.isEmpty())
        read = QList<int>(stretching_.cbegin(), stretching_.cend());

    // Only the rows on screen are measured: a long list costs no more than a short one.
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(0);
    QList<Column> columns;
    int used = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        Column column;
        column.logical = logical;
        column.read = read.contains(logical);
        column.held = heldByUser_.contains(logical);
        if (column.held) {
            column.width = column.want = column.full = header->sectionSize(logical);
        } else {
            const int head = std::max(0, header->sectionSizeHint(logical));
            int& rows = rowsWant_[logical];
            rows = std::max(rows, view->sizeHintForColumn(logical));
            column.want = std::max(head, std::min(rows, widest_));
            column.full = std::max(head, rows);
            // What the user reads, and short cells (amounts, dates, numbers), are never cut to
            // save room; only a long text gives way.
            column.width = column.read || column.want <= kShortCell ? column.want : head;
        }
        used += column.width;
        columns.append(column);
    }
    header->setResizeContentsPrecision(precision);

    QList<Column*> others;
    QList<Column*> readers;
    QList<Column*> takers;
    for (Column& column : columns) {
        if (column.held)
            continue;
        (column.read ? readers : others).append(&column);
        if (stretching_.contains(column.logical))
            takers.append(&column);
    }
    if (takers.isEmpty())
        takers = readers;

    int room = table_->viewport()->width() - used;
    if (room < 0) {
        // The table scrolls sideways whatever the others give up: then they need not.
        for (Column* column : std::as_const(others))
            column->width = column->want;
        room = 0;
    }
    share(others, room, &Column::want);
    share(readers, room, &Column::full);
    for (qsizetype i = 0; i < takers.size() && room > 0; ++i) {
        const int given = room / int(takers.size() - i);
        takers.at(i)->width += given;
        room -= given;
    }

    const QScopedValueRollback applying(applying_, true);
    fitted_ = true;
    for (const Column& column : std::as_const(columns))
        if (!column.held && header->sectionSize(column.logical) != column.width)
            header->resizeSection(column.logical, column.width);
}

bool ColumnFitter::showWholeText(QHelpEvent* event)
{
    const QModelIndex index = table_->indexAt(event->pos());
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
        return false; // the model's own tooltip, shown by the view
    const QString text = index.data(Qt::DisplayRole).toString();
    const QAbstractItemView* view = table_;
    const QRect cell = table_->visualRect(index);
    if (text.isEmpty() || view->sizeHintForIndex(index).width() <= cell.width()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The cell is elided: its whole text, for as long as the pointer stays on it.
    QToolTip::showText(event->globalPos(), text, table_->viewport(), cell);
    return true;
}

void fitColumnsToContents(QTableView* table, QList<int> readColumns, int widest)
{
    if (table)
        new ColumnFitter(table, std::move(readColumns), widest);
}

} // namespace tavrin
