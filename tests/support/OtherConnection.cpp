/*
 * Opens a second SQLite connection to a database file and finds it again by its name in each call,
 * so no member holds a QSqlDatabase. rows() turns a table into text lines of `column=type:value`
 * cells joined by `|`. rowsBut() and changedColumns() work on those lines alone and need no
 * connection, so they depend on that cell format staying as it is.
 */
#include "support/OtherConnection.h"

#include "support/TestSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tavrin::test {

// The random part keeps connection names apart: addDatabase() with a name already in use would
// replace the earlier connection.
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
        // The inner scope ends this handle before removeDatabase(), which warns while a
        // QSqlDatabase still refers to the connection. Passing false keeps the lookup from opening
        // a connection that is closed.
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

QStringList OtherConnection::rows(const QString& table, const QStringList& skip) const
{
    const QSqlDatabase db = QSqlDatabase::database(name_, false);
    QStringList columns;
    {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
            qWarning("table_info failed: %s", qPrintable(info.lastError().text()));
            return {};
        }
        while (info.next()) {
            const QString name = info.value(1).toString();
            if (!skip.contains(name))
                columns << name;
        }
    }
    if (columns.isEmpty())
        return {};
    QStringList select;
    // Each column is selected twice, its type first, so column i of the list is found at results 2
    // * i and 2 * i + 1.
    for (const QString& column : columns)
        select << QStringLiteral("typeof(\"%1\")").arg(column) << QStringLiteral("\"%1\"").arg(column);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(select.join(QLatin1Char(',')), table))) {
        qWarning("reading %s failed: %s", qPrintable(table), qPrintable(query.lastError().text()));
        return {};
    }
    QStringList out;
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            const QString type = query.value(2 * i).toString();
            const QVariant value = query.value(2 * i + 1);
            QString text;
            // 17 significant digits tell any two different doubles apart; a shorter text could
            // hide a small change. A null leaves the text empty and is known by its type:
            // `note=null:` against `note=text:` for an empty string.
            if (type == QLatin1String("real"))
                text = QString::number(value.toDouble(), 'g', 17);
            else if (type == QLatin1String("blob"))
                text = QString::fromLatin1(value.toByteArray().toHex());
            else if (type != QLatin1String("null"))
                text = value.toString();
            cells << QStringLiteral("%1=%2:%3").arg(columns.at(i), type, text);
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList rowsBut(const QStringList& rows, qint64 id)
{
    // The closing `|` keeps id 1 from also matching id 12. The match needs `id` to be the first
    // column of the snapshot, with another one after it.
    const QString prefix = QStringLiteral("id=integer:%1|").arg(id);
    QStringList out;
    for (const QString& row : rows)
        if (!row.startsWith(prefix))
            out << row;
    return out;
}

QStringList changedColumns(const QStringList& before, const QStringList& after)
{
    if (before.size() != after.size())
        return {QStringLiteral("<rows>")};
    QStringList changed;
    for (int r = 0; r < before.size(); ++r) {
        const QStringList a = before.at(r).split(QLatin1Char('|'));
        const QStringList b = after.at(r).split(QLatin1Char('|'));
        if (a.size() != b.size())
            return {QStringLiteral("<columns>")};
        // A cell's column name is the text before its first `=`. For `total=real:5` against
        // `total=integer:5` the cells differ by type alone, and `total` is noted once however many
        // rows differ.
        for (int c = 0; c < a.size(); ++c)
            if (a.at(c) != b.at(c) && !changed.contains(a.at(c).section(QLatin1Char('='), 0, 0)))
                changed << a.at(c).section(QLatin1Char('='), 0, 0);
    }
    changed.sort();
    return changed;
}

} // namespace tavrin::test
