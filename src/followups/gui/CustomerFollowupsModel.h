#pragma once

#include "storage/Followup.h"

#include <QAbstractTableModel>
#include <QList>

namespace tavrin {

// The follow-ups of one customer as the follow-ups page lists them; column 0 carries the
// follow-up id under Qt::UserRole.
class CustomerFollowupsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<Followup> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Followup> rows_;
};

} // namespace tavrin
