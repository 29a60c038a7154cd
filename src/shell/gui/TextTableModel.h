#pragma once

#include "shell/gui/TextTableRow.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace tavrin {

// Rows of text for a read-only table view. A row is built only when the view asks for it, so
// tens of thousands of rows cost their source list, not an item object per cell. The keys of a
// row sit on its first cell (Qt::UserRole, Qt::UserRole + 1).
class TextTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using RowSource = std::function<TextTableRow(int row)>;

    explicit TextTableModel(QStringList headers, QObject* parent = nullptr);

    // count rows, row i being source(i); the source must answer for 0 <= i < count until the
    // next call.
    void setRowSource(int count, RowSource source);
    void setRows(QList<TextTableRow> rows);
    // The row as shown (keys replaced through setData included); empty outside the rows.
    TextTableRow rowAt(int row) const;
    QStringList headers() const { return headers_; }
    void setColumnAlignment(int column, Qt::Alignment alignment);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Only the keys of the first cell can be replaced; the cells are never edited in a view.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const TextTableRow* built(int row) const;

    QStringList headers_;
    int count_ = 0;
    RowSource source_;
    QHash<int, Qt::Alignment> alignments_;
    QHash<int, QVariant> keys_;
    QHash<int, QVariant> secondKeys_;
    // The view asks for a row cell by cell: the last row built serves them all.
    mutable int cachedRow_ = -1;
    mutable TextTableRow cached_;
};

} // namespace tavrin
