#pragma once

#include "storage/Followup.h"

#include <QAbstractTableModel>
#include <QList>

namespace tavrin {

// The rows of the due page: one due customer's latest follow-up each, in service order.
// Column 0 carries the customer id (Qt::UserRole) and the follow-up id (Qt::UserRole + 1).
class DueFollowupsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<DueFollowup> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<DueFollowup> rows_;
};

} // namespace tavrin
