#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace tavrin::test {

// A real book file in a temporary folder with the full book schema, filled with plain SQL
// so a test can put customers and orders in any shape, also shapes the editors never write.
class SalesBookFixture
{
public:
    SalesBookFixture();
    ~SalesBookFixture();
    SalesBookFixture(const SalesBookFixture&) = delete;
    SalesBookFixture& operator=(const SalesBookFixture&) = delete;

    bool isOpen() const { return db_.isOpen(); }
    QSqlDatabase db() const { return db_; }
    QString folder() const { return dir_.path(); }

    // Inserts one row; columns are given by name. Returns the new id, 0 on failure (with a warning).
    qint64 insertRow(const QString& table, const QVariantMap& columns);
    qint64 addCustomer(const QString& companyName, const QString& address = QString());
    qint64 addOrder(qint64 customerId, const QVariantMap& columns = {});
    bool exec(const QString& statement);
    qint64 count(const QString& table, const QString& where = QString());

private:
    QTemporaryDir dir_;
    QString connectionName_;
    QSqlDatabase db_;
};

} // namespace tavrin::test
