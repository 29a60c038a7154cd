#pragma once

#include "support/TestBook.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace tavrin::test {

// A test book with row helpers for sales data: customers, orders and any other row given by
// column name, so a test can put the tables in shapes the editors never write.
class SalesBookFixture
{
public:
    bool isOpen() const { return book_.isOpen(); }
    QSqlDatabase db() const { return book_.db(); }
    QString folder() const { return book_.folder(); }

    // Inserts one row; returns the new id, 0 on failure (with a warning).
    qint64 insertRow(const QString& table, const QVariantMap& columns);
    qint64 addCustomer(const QString& companyName, const QString& address = QString());
    qint64 addOrder(qint64 customerId, const QVariantMap& columns = {});
    bool exec(const QString& statement) { return book_.exec(statement); }
    qint64 count(const QString& table, const QString& where = QString()) const;
    // Rows whose customer is gone, as old books hold them, need the key check off.
    bool allowMissingCustomers() { return book_.exec(QStringLiteral("PRAGMA foreign_keys = OFF")); }

private:
    TestBook book_;
};

} // namespace tavrin::test
