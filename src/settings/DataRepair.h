#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin {

// What one run of the deal-data repair did.
struct DataRepairReport
{
    int backfilledCustomers = 0;
    int copiedOrders = 0;
    int sourcesScanned = 0;
    int currentOrders = 0;
    double currentOrderSum = 0.0;
    QStringList messages;

    QString summaryText() const;
};

// Fills empty deal fields of the book's customers from their latest order, then copies the
// orders this book lacks from the other customer databases on this machine. The book itself
// and every database in `excludedPaths` (the other books of the data folder: separate
// companies) are never read. `progress` (may be empty) hears of each source before it is read.
DataRepairReport runDataRepair(QSqlDatabase db, const QString& currentDatabasePath,
                               const QStringList& excludedPaths = {},
                               const std::function<void(const QString& source)>& progress = {});

int backfillDealFields(QSqlDatabase db);
QSet<QString> loadContractKeys(QSqlDatabase db);
QHash<QString, qint64> loadCompanyIndex(QSqlDatabase db);
int recoverOrdersFrom(QSqlDatabase db, const QString& sourcePath, QSet<QString>& contractKeys);

} // namespace tavrin
