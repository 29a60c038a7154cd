#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// The orders page's delete: only the order rows go, their work and mould orders stay, and no
// undo snapshot is kept. All rows or none: one transaction, the driver's error on failure.
bool deleteOrderRowsOnly(QSqlDatabase db, const QList<qint64>& orderIds, QString* error = nullptr);

} // namespace tavrin
