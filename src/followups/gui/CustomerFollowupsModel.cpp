/*
 * Serves a list of follow-ups to a Qt table view as four text columns. setRows swaps the whole
 * list inside a model reset, and the other methods only read it, so a view sees either the old
 * rows or the new ones.
 */
#include "followups/gui/CustomerFollowupsModel.h"

#include <QStringList>

namespace tavrin {

void CustomerFollowupsModel::setRows(QList<Followup> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int CustomerFollowupsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int CustomerFollowupsModel::columnCount(const QModelIndex& parent) const
{
    // Has to match the cases in data() and the titles in headerData(). A cell has no children, so
    // a valid parent yields 0 here and in rowCount().
    return parent.isValid() ? 0 : 4;
}

QVariant CustomerFollowupsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Followup& f = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return f.followupTime;
        case 1: return f.method;
        case 2: return f.nextVisitTime;
        case 3: return f.content;
        default: return {};
        }
    }
    // The id is optional: a follow-up without one falls through to the empty QVariant, so test for
    // that before converting to a number.
    if (index.column() == 0 && role == Qt::UserRole && f.id)
        return QVariant::fromValue<qint64>(*f.id);
    return {};
}

QVariant CustomerFollowupsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers{QStringLiteral("跟进时间"), QStringLiteral("方式"), QStringLiteral("下次回访"),
                                     QStringLiteral("内容")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tavrin
