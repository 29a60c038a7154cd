#pragma once

#include "storage/BooksStore.h"
#include "storage/Customer.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

class QSqlQuery;

namespace tavrin {

class CustomersService;

// What copying one customer from another book stored; all 0 when the copy failed.
struct BookImportResult
{
    qint64 newCustomerId = 0;
    int followupsCopied = 0;
    int ordersCopied = 0;
};

// The books of the data folder except the one with excludedId, in their stored order.
QList<BookInfo> otherBooks(const QString& dataDir, const QString& excludedId);

// Opens the book file read-only under a connection name of its own; '' on failure. The caller
// closes the connection and removes it by that name.
QString openBookReadOnly(const QString& path, QString* error, QString* connectionName = nullptr);
bool sqliteTableExists(QSqlDatabase db, const QString& table);

// The customers of the book at path matching the keyword, newest id first, at most 2000.
QList<Customer> listBookCustomers(const QString& path, const QString& keyword, QString* error);

// A column's value as text; '' (never null) for a missing column or NULL.
QString recordText(const QSqlRecord& record, const char* column);
Customer bookCustomerFromRecord(const QSqlQuery& query);
qint64 insertCopiedCustomer(CustomersService& customers, Customer customer, QString* error);

// Copies one customer of the other book with its follow-ups, orders and the work and mould
// orders of those orders into the open book, in one transaction.
BookImportResult importCustomerFromBook(QSqlDatabase db, CustomersService& customers, const QString& bookPath,
                                        qint64 sourceCustomerId, QString* error);
void copyCustomerWorkAndMoldOrders(QSqlDatabase source, QSqlDatabase target, const QString& table,
                                   const QHash<qint64, qint64>& orderIds, qint64 sourceCustomerId,
                                   qint64 newCustomerId, const QString& timestamp);

} // namespace tavrin
