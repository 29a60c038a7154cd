/*
 * Serves a table view from a function that builds one row at a time. data and rowAt both go
 * through built, which keeps the last row and lays over it the keys replaced by setData; those
 * live in hashes by row number, apart from the source. setRowSource swaps the source and clears
 * all of that inside a model reset.
 */
#include "shell/gui/TextTableModel.h"

#include <QBrush>
#include <QFont>

namespace tavrin {

TextTableModel::TextTableModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent)
    , headers_(std::move(headers))
{
}

void TextTableModel::setRowSource(int count, RowSource source)
{
    beginResetModel();
    count_ = qMax(0, count);
    source_ = std::move(source);
    // Replaced keys and the cached row belong to old row numbers; kept, they would show up on the
    // new rows. Alignments go by column and stay.
    keys_.clear();
    secondKeys_.clear();
    cachedRow_ = -1;
    cached_ = TextTableRow();
    endResetModel();
}

void TextTableModel::setRows(QList<TextTableRow> rows)
{
    // Read before the move below, since the order in which arguments are evaluated would not
    // guarantee the size of a full list.
    const int count = int(rows.size());
    setRowSource(count, [rows = std::move(rows)](int row) { return rows.at(row); });
}

// The pointer leads to the single cache slot, so building another row overwrites what it shows;
// rowAt therefore returns a copy. Five cells of row 7 asked for in turn call the source once.
const TextTableRow* TextTableModel::built(int row) const
{
    if (row < 0 || row >= count_ || !source_)
        return nullptr;
    if (row != cachedRow_) {
        cached_ = source_(row);
        if (const auto it = keys_.constFind(row); it != keys_.constEnd())
            cached_.key = it.value();
        if (const auto it = secondKeys_.constFind(row); it != secondKeys_.constEnd())
            cached_.secondKey = it.value();
        cachedRow_ = row;
    }
    return &cached_;
}

TextTableRow TextTableModel::rowAt(int row) const
{
    const TextTableRow* r = built(row);
    return r ? *r : TextTableRow();
}

void TextTableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    alignments_.insert(column, alignment);
}

int TextTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

int TextTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const
{
    if (index.column() < 0 || index.column() >= headers_.size())
        return {};
    const TextTableRow* row = built(index.row());
    if (!row || index.column() < 0 || index.column() >= headers_.size())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A row may have fewer cells than there are headers: with 3 cells under 5 headers, columns
        // 3 and 4 show empty text.
        return column < row->cells.size() ? row->cells.at(column) : QString();
    case Qt::UserRole:
        return column == 0 ? row->key : QVariant();
    case Qt::UserRole + 1:
        return column == 0 ? row->secondKey : QVariant();
    case Qt::ToolTipRole:
        return column == 0 && !row->toolTip.isEmpty() ? QVariant(row->toolTip) : QVariant();
    case Qt::BackgroundRole:
        return row->background.isValid() ? QVariant(QBrush(row->background)) : QVariant();
    case Qt::ForegroundRole:
        return column == row->accentColumn && row->accentColour.isValid() ? QVariant(QBrush(row->accentColour))
                                                                          : QVariant();
    case Qt::FontRole:
        if (row->bold) {
            // Only the weight is set, so the delegate takes family and size from the view's font.
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole: {
        const auto it = alignments_.constFind(column);
        return it != alignments_.constEnd() ? QVariant(int(it.value())) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers fall through to the base class, which numbers them from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TextTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.column() != 0 || index.row() < 0 || index.row() >= count_)
        return false;
    if (role == Qt::UserRole)
        keys_.insert(index.row(), value);
    else if (role == Qt::UserRole + 1)
        secondKeys_.insert(index.row(), value);
    else
        return false;
    // Dropped before the signal, so that a view reading in response rebuilds the row with the new
    // key.
    if (cachedRow_ == index.row())
        cachedRow_ = -1;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags TextTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tavrin
