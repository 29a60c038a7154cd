/*
 * Serves the due follow-ups to a Qt table view as six text columns, with two ids hidden behind the
 * first one. setRows swaps the whole list inside a model reset; the other methods only read it and
 * keep the order it was given in.
 */
#include "followups/gui/DueFollowupsModel.h"

#include <QStringList>

namespace tavrin {

void DueFollowupsModel::setRows(QList<DueFollowup> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int DueFollowupsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DueFollowupsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant DueFollowupsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const DueFollowup& d = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // Cuts the text to its first ten characters, so "2025-03-14 09:30" shows as "2025-03-14";
        // a shorter text stays whole.
        case 0: return d.nextVisitTime.left(10);
        case 1: return d.companyName;
        case 2: return d.contactName;
        case 3: return d.phone;
        case 4: return d.method;
        case 5: return d.content;
        default: return {};
        }
    }
    if (index.column() == 0 && role == Qt::UserRole)
        return QVariant::fromValue<qint64>(d.customerId);
    // Unlike the customer id above, the follow-up id is optional, and a row without one gives an
    // empty QVariant instead of 0.
    if (index.column() == 0 && role == Qt::UserRole + 1)
        return d.id ? QVariant::fromValue<qint64>(*d.id) : QVariant();
    return {};
}

QVariant DueFollowupsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers{QStringLiteral("回访日"), QStringLiteral("公司"),   QStringLiteral("联系人"),
                                     QStringLiteral("电话"),   QStringLiteral("方式"),   QStringLiteral("上次内容")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tavrin
