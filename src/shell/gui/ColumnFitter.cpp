#include "shell/gui/ColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace tavrin {

ColumnFitter::ColumnFitter(QTableView* table, int widest)
    : QObject(table)
    , table_(table)
    , widest_(widest)
{
    watch(table->model());
    table->installEventFilter(this);
    // Rows scrolled into sight are measured too.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
    schedule();
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table_ && event->type() == QEvent::Show)
        schedule();
    return false;
}

void ColumnFitter::watch(QAbstractItemModel* model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::schedule);
}

void ColumnFitter::schedule()
{
    // A table filled cell by cell reports every cell: one fitting once the filling is done.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, &ColumnFitter::widen);
}

void ColumnFitter::widen()
{
    pending_ = false;
    if (table_->model() != model_)
        watch(table_->model());
    // A hidden table has no rows on screen to measure; it is fitted when it is shown.
    if (!table_->isVisible())
        return;
    QHeaderView* header = table_->horizontalHeader();
    const QAbstractItemView* view = table_; // the table's own measure, public on its base
    const int lastVisual = header->count() - 1;
    // Only the rows on screen are measured: a long list costs no more than a short one.
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(0);
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column) || header->sectionResizeMode(column) != QHeaderView::Interactive)
            continue;
        if (header->stretchLastSection() && header->visualIndex(column) == lastVisual)
            continue;
        const int wanted = qMin(widest_, qMax(view->sizeHintForColumn(column), header->sectionSizeHint(column)));
        if (wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
    header->setResizeContentsPrecision(precision);
}

void fitColumnsToContents(QTableView* table, int widest)
{
    if (table)
        new ColumnFitter(table, widest);
}

} // namespace tavrin
