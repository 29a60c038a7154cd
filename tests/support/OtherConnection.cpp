#include "support/OtherConnection.h"

#include "support/TestSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace tavrin::test {

OtherConnection::OtherConnection(const QString& path)
    : name_(QStringLiteral("other_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    open_ = db.open();
    if (!open_)
        qWarning("other connection did not open: %s", qPrintable(db.lastError().text()));
}

OtherConnection::~OtherConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool OtherConnection::exec(const QString& sql, const QVariantList& values) const
{
    return execLogged(QSqlDatabase::database(name_, false), sql, values);
}

QVariant OtherConnection::scalar(const QString& sql, const QVariantList& values) const
{
    return scalarOf(QSqlDatabase::database(name_, false), sql, values);
}

} // namespace tavrin::test
