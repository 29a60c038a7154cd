/*
 * Deletes customers or orders together with the rows that depend on them and can put them back for
 * a few seconds. Each deletion checks its ids, then reads the doomed rows into a snapshot and
 * deletes them in one transaction, and finally stores the snapshot in pending_ under a new token.
 * undoLastDelete needs that token and inserts the rows again, parents first. pending_ holds a
 * single deletion in memory, so the next successful one replaces it and its older token stops
 * working, while a failed one leaves it alone.
 */
#include "storage/DeleteUndoService.h"

#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"
#include "storage/Schema.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace tavrin {

namespace {

// The caller is told about the 8 seconds only, and the extra second covers a click made at the
// last moment. After a deletion at 0 ms the stated end is 8000, an undo at 9000 still works and
// one at 9001 is refused.
constexpr qint64 kUndoWindowMs = 8000;
constexpr qint64 kUndoGraceMs = 1000;

// Attachments hang on follow-ups; they are kept and restored with them.
const QString kAttachmentsOfCustomer = QStringLiteral("followup_id IN (SELECT id FROM followups WHERE customer_id=?)");

// The unsaved drafts of a customer's editor and of its follow-ups go with the customer, so no
// draft outlives what it was written for; an undo brings them back with it.
const QString kDraftsOfCustomer = QStringLiteral(
    "key IN ('form_draft:customer:edit:' || ?, 'form_draft:followup:' || ?) "
    "OR key IN (SELECT 'form_draft:followup:edit:' || id FROM followups WHERE customer_id=?)");

// Restore order: parents before the rows that point at them.
const QStringList kRestoreOrder = {
    QStringLiteral("customers"),   QStringLiteral("followups"),   QStringLiteral("followup_attachments"),
    QStringLiteral("orders"),      QStringLiteral("work_orders"), QStringLiteral("mold_orders"),
    QStringLiteral("app_settings"),
};

// Each "?" of a deletion statement stands for the id being deleted.
QVariantList idForEachMark(const QString& statement, qint64 id)
{
    // The drafts condition has three marks, so for id 7 it gets {7, 7, 7}. Every question mark in
    // the text is counted, so a statement passed here must not contain one inside a quoted string.
    return QVariantList(statement.count(QLatin1Char('?')), id);
}

DeleteResult failure(QString* error, const QString& text)
{
    setErrorText(error, text);
    return {};
}

QString withFirstName(QString message, const QStringList& names)
{
    // Names just the first entry as an example: three customers starting with A give "已删除 3
    // 位客户（含「A」等）".
    if (!names.isEmpty())
        message += QStringLiteral("（含「%1」等）").arg(names.first());
    return message;
}

QString orderLabel(const QVariantHash& row)
{
    // A contract number made only of blanks counts as missing, and the order is then shown by its
    // id, such as "订单#12". The label is therefore never empty.
    const QString contract = row.value(QStringLiteral("contract_no")).toString().trimmed();
    if (!contract.isEmpty())
        return contract;
    return QStringLiteral("订单#%1").arg(row.value(QStringLiteral("id")).toLongLong());
}

} // namespace

DeleteUndoService::DeleteUndoService(QSqlDatabase db, Clock clock)
    : DataService(std::move(db)), clock_(std::move(clock))
{
}

qint64 DeleteUndoService::now() const
{
    // An injected clock replaces the system time; it has to count in milliseconds, as the window
    // constants do.
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

QList<qint64> DeleteUndoService::existingIds(const QString& table, const QList<qint64>& ids) const
{
    QList<qint64> result;
    QSet<qint64> seen;
    // Drops invalid, repeated and unknown ids and keeps the caller's order. With 9 not in the
    // table, {5, 0, 5, 9} becomes {5}, and the callers then take the path for a single row.
    for (qint64 id : ids) {
        if (id < 1 || seen.contains(id))
            continue;
        seen.insert(id);
        if (rowExists(table, id))
            result.append(id);
    }
    return result;
}

bool DeleteUndoService::snapshotCustomer(qint64 id, Snapshot& snapshot, QList<EmailLink>& links, QString* error) const
{
    const QVariantList bound{id};
    // Rows are added to what the snapshot already holds, so one snapshot can collect several
    // customers. Attachments and drafts are found through the follow-ups, which means that all of
    // this has to be read while the follow-ups still exist.
    if (!snapshotRows(QStringLiteral("customers"), QStringLiteral("id=?"), bound, snapshot, error)
        || !snapshotRows(QStringLiteral("followups"), QStringLiteral("customer_id=?"), bound, snapshot, error)
        || !snapshotRows(QStringLiteral("followup_attachments"), kAttachmentsOfCustomer, bound, snapshot, error)
        || !snapshotRows(QStringLiteral("app_settings"), kDraftsOfCustomer, idForEachMark(kDraftsOfCustomer, id),
                         snapshot, error))
        return false;
    for (const char* table : {"orders", "work_orders", "mold_orders"}) {
        if (!snapshotRows(QString::fromLatin1(table), QStringLiteral("customer_id=?"), bound, snapshot, error))
            return false;
    }

    // Mail log rows survive the deletion and only lose their customer, so the pair of ids is
    // enough to link them again.
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT id, customer_id FROM email_logs WHERE customer_id=?"));
    q.addBindValue(id);
    if (!execStatement(q, error))
        return false;
    while (q.next())
        links.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return true;
}

bool DeleteUndoService::snapshotOrder(qint64 id, Snapshot& snapshot, QString* error) const
{
    const QVariantList bound{id};
    // Work orders and mold orders are found by order_id here, whereas the customer path finds them
    // by customer_id.
    return snapshotRows(QStringLiteral("orders"), QStringLiteral("id=?"), bound, snapshot, error)
        && snapshotRows(QStringLiteral("work_orders"), QStringLiteral("order_id=?"), bound, snapshot, error)
        && snapshotRows(QStringLiteral("mold_orders"), QStringLiteral("order_id=?"), bound, snapshot, error);
}

bool DeleteUndoService::runDeletion(const QStringList& statements, const QList<qint64>& ids,
                                    const std::function<bool(qint64, QString*)>& snapshotOne, QString* error)
{
    // The snapshot is read inside the deletion's transaction: what it holds is exactly what
    // goes, and a snapshot that cannot be read stops the deletion.
    return runInTransaction(db_, [&](QString* err) {
        // All ids are read before the first statement runs, so no snapshot depends on what an
        // earlier id's deletion has already changed.
        for (qint64 id : ids) {
            if (!snapshotOne(id, err))
                return false;
        }
        for (qint64 id : ids) {
            // The statements run in list order for one id before the next id starts, which keeps
            // children ahead of their parents for each of them.
            for (const QString& statement : statements) {
                if (!execBound(db_, statement, idForEachMark(statement, id), err))
                    return false;
            }
        }
        return true;
    }, error);
}

DeleteResult DeleteUndoService::remember(const QString& message, Snapshot snapshot, QList<EmailLink> links)
{
    DeleteResult result;
    // The token ties an undo request to this very deletion. A message still on screen from an
    // earlier one carries another token and cannot restore the wrong rows.
    result.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    result.message = message;
    result.expiresAtMs = now() + kUndoWindowMs;
    result.failed = false;
    // Overwrites the previous deletion, which can no longer be undone. It is reached only after
    // the transaction has succeeded, so a failed deletion does not cost the user the earlier undo.
    pending_ = PendingUndo{result.token, result.message, result.expiresAtMs, std::move(snapshot), std::move(links)};
    return result;
}

namespace {

const QStringList& customerStatements()
{
    // Children go before parents, since foreign keys are enforced on the connection. Drafts and
    // attachments are selected through the follow-ups and must precede them; with the follow-ups
    // gone first, the subqueries would find nothing and those rows would stay behind. Mail logs
    // are unlinked before the customer row goes. The drafts condition contains a bare OR, so it
    // needs brackets if another condition is ever joined to it.
    static const QStringList statements = {
        // Before the follow-ups, whose ids name their drafts.
        QStringLiteral("DELETE FROM app_settings WHERE ") + kDraftsOfCustomer,
        QStringLiteral("DELETE FROM followup_attachments WHERE ") + kAttachmentsOfCustomer,
        QStringLiteral("DELETE FROM mold_orders WHERE customer_id=?"),
        QStringLiteral("DELETE FROM work_orders WHERE customer_id=?"),
        QStringLiteral("DELETE FROM followups WHERE customer_id=?"),
        QStringLiteral("DELETE FROM orders WHERE customer_id=?"),
        QStringLiteral("UPDATE email_logs SET customer_id=NULL WHERE customer_id=?"),
        QStringLiteral("DELETE FROM customers WHERE id=?"),
    };
    return statements;
}

const QStringList& orderStatements()
{
    // The same rule as for customers: the rows that carry the order's id go before the order
    // itself.
    static const QStringList statements = {
        QStringLiteral("DELETE FROM mold_orders WHERE order_id=?"),
        QStringLiteral("DELETE FROM work_orders WHERE order_id=?"),
        QStringLiteral("DELETE FROM orders WHERE id=?"),
    };
    return statements;
}

} // namespace

DeleteResult DeleteUndoService::deleteCustomers(const QList<qint64>& ids, QString* error)
{
    const QList<qint64> list = existingIds(QStringLiteral("customers"), ids);
    if (list.isEmpty())
        return failure(error, QStringLiteral("没有可删除的客户"));
    // A single remaining customer takes the other method, whose message gives the name instead of
    // a count.
    if (list.size() == 1)
        return deleteCustomer(list.first(), error);

    Snapshot snapshot;
    QList<EmailLink> links;
    // The lambda fills the local snapshot and links from inside the transaction. If the deletion
    // fails, they are dropped with this call and pending_ keeps its old content.
    if (!runDeletion(customerStatements(), list,
                     [&](qint64 id, QString* err) { return snapshotCustomer(id, snapshot, links, err); }, error))
        return {};
    QStringList names;
    // Customers with a blank name are passed over, so the example in the message is the first one
    // that can be read.
    for (const SnapshotRow& row : snapshot.value(QStringLiteral("customers"))) {
        const QString name = row.value(QStringLiteral("company_name")).toString();
        if (!name.trimmed().isEmpty())
            names.append(name);
    }
    return remember(withFirstName(QStringLiteral("已删除 %1 位客户").arg(list.size()), names),
                    std::move(snapshot), std::move(links));
}

DeleteResult DeleteUndoService::deleteCustomer(qint64 id, QString* error)
{
    if (id < 1)
        return failure(error, QStringLiteral("无效客户"));
    // Repeated for callers that come here directly; without it an unknown id would run through the
    // statements without an effect and still be reported as deleted.
    if (!rowExists(QStringLiteral("customers"), id))
        return failure(error, QStringLiteral("客户不存在"));

    Snapshot snapshot;
    QList<EmailLink> links;
    if (!runDeletion(customerStatements(), {id},
                     [&](qint64 one, QString* err) { return snapshotCustomer(one, snapshot, links, err); }, error))
        return {};
    // The name is taken from the snapshot, as the row itself is already gone.
    const QList<SnapshotRow> rows = snapshot.value(QStringLiteral("customers"));
    const QString name = rows.isEmpty() ? QString::number(id) : rows.first().value(QStringLiteral("company_name")).toString();
    return remember(QStringLiteral("已删除客户「%1」").arg(name), std::move(snapshot), std::move(links));
}

DeleteResult DeleteUndoService::deleteOrders(const QList<qint64>& ids, QString* error)
{
    const QList<qint64> list = existingIds(QStringLiteral("orders"), ids);
    if (list.isEmpty())
        return failure(error, QStringLiteral("没有可删除的订单"));
    // As with customers, one remaining order is named by its label and not counted.
    if (list.size() == 1)
        return deleteOrder(list.first(), error);

    Snapshot snapshot;
    if (!runDeletion(orderStatements(), list, [&](qint64 id, QString* err) { return snapshotOrder(id, snapshot, err); },
                     error))
        return {};
    QStringList labels;
    for (const SnapshotRow& row : snapshot.value(QStringLiteral("orders")))
        labels.append(orderLabel(row));
    // An order deletion leaves the mail logs alone, so there are no links to remember.
    return remember(withFirstName(QStringLiteral("已删除 %1 笔订单").arg(list.size()), labels), std::move(snapshot), {});
}

DeleteResult DeleteUndoService::deleteOrder(qint64 id, QString* error)
{
    if (id < 1)
        return failure(error, QStringLiteral("无效订单"));
    if (!rowExists(QStringLiteral("orders"), id))
        return failure(error, QStringLiteral("订单不存在"));

    Snapshot snapshot;
    if (!runDeletion(orderStatements(), {id}, [&](qint64 one, QString* err) { return snapshotOrder(one, snapshot, err); },
                     error))
        return {};
    const QList<SnapshotRow> rows = snapshot.value(QStringLiteral("orders"));
    const QString label = rows.isEmpty() ? QString::number(id) : orderLabel(rows.first());
    return remember(QStringLiteral("已删除%1").arg(label), std::move(snapshot), {});
}

void DeleteUndoService::extendUndoWindow(const QString& token, int ms)
{
    // The window can only grow. With an end at 10000 and the clock at 7000, 2000 ms changes
    // nothing, while 5000 ms moves the end to 12000. A token that is no longer current is ignored.
    if (pending_ && pending_->token == token)
        pending_->expiresAtMs = std::max(pending_->expiresAtMs, now() + ms);
}

bool DeleteUndoService::undoLastDelete(const QString& token, QString* message)
{
    // A wrong token leaves the pending deletion as it is, so the right one still works afterwards.
    if (!pending_ || pending_->token != token) {
        setErrorText(message, QStringLiteral("无可撤销的删除"));
        return false;
    }
    // An expired deletion is dropped for good, which also frees the rows it held.
    if (now() > pending_->expiresAtMs + kUndoGraceMs) {
        pending_.reset();
        setErrorText(message, QStringLiteral("撤销窗口已过期"));
        return false;
    }

    // This is a reference into pending_, so pending_ must not be reset before the restore has
    // finished.
    const Snapshot& snapshot = pending_->snapshot;
    const QList<SnapshotRow> customers = snapshot.value(QStringLiteral("customers"));
    // A customer deletion always has customer rows in its snapshot, so an empty list marks an
    // order deletion. The distinction matters because a customer's snapshot may hold orders too.
    const bool ordersOnly = customers.isEmpty();
    const QString conflictTable = ordersOnly ? QStringLiteral("orders") : QStringLiteral("customers");
    for (const SnapshotRow& row : snapshot.value(conflictTable)) {
        const qint64 id = row.value(QStringLiteral("id")).toLongLong();
        // An id that has been taken again since would clash with the row to be restored. Only the
        // top-level table is checked here; for the child tables a failing INSERT ends the
        // transaction. pending_ is kept in both cases, so the undo can be tried again within its
        // window.
        if (id >= 1 && rowExists(conflictTable, id)) {
            setErrorText(message, ordersOnly ? QStringLiteral("撤销冲突：同主键订单已存在")
                                        : QStringLiteral("撤销冲突：同主键客户已存在"));
            return false;
        }
    }

    // The tables follow kRestoreOrder, so each row finds its parent in place. The mail logs come
    // last, because their customer has to exist again before they can point to it.
    const bool restored = runInTransaction(db_, [&](QString* err) {
        for (const QString& table : kRestoreOrder) {
            if (!restoreRows(table, snapshot.value(table), err))
                return false;
        }
        for (const EmailLink& link : pending_->emailLinks) {
            if (!execBound(db_, QStringLiteral("UPDATE email_logs SET customer_id=? WHERE id=?"), {link.customerId, link.id}, err))
                return false;
        }
        return true;
    }, message);
    if (!restored)
        return false;
    // Cleared only after success, so the same deletion cannot be restored twice.
    pending_.reset();
    setErrorText(message, QStringLiteral("已撤销删除"));
    return true;
}

bool DeleteUndoService::snapshotRows(const QString& table, const QString& condition, const QVariantList& values,
                                     Snapshot& snapshot, QString* error) const
{
    // Creates the table's entry even when no row matches. The table name and the condition are put
    // into the SQL as text and must come from constants in the code; only the values are bound.
    QList<SnapshotRow>& rows = snapshot[table];
    // A table an older book never had holds nothing to keep.
    if (tableColumns(db_, table).isEmpty())
        return true;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, condition));
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!execStatement(q, error))
        return false;
    while (q.next()) {
        const QSqlRecord record = q.record();
        SnapshotRow row;
        for (int i = 0; i < record.count(); ++i) {
            QVariant value = q.value(i);
            // The driver reads a zero-length BLOB as a null QByteArray (SQL NULL comes as a
            // null text); bound back as it is, it would turn into NULL.
            if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull())
                value = QByteArray("", 0);
            // Values are stored by column name, so the restore does not depend on the order of the
            // columns in the table.
            row.insert(record.fieldName(i), value);
        }
        rows.append(row);
    }
    // next() returns false at the end of the rows and also on an error. Without this check a read
    // that broke off would leave a partial snapshot, and the deletion would go on to remove rows
    // that were never kept.
    if (q.lastError().isValid()) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    return true;
}

bool DeleteUndoService::restoreRows(const QString& table, const QList<SnapshotRow>& rows, QString* error)
{
    // Comes before the check for the table, so a table that does not exist is an error only if
    // there are rows to put back.
    if (rows.isEmpty())
        return true;
    const QSet<QString> columns = tableColumns(db_, table);
    if (columns.isEmpty()) {
        setErrorText(error, QStringLiteral("表不存在：%1").arg(table));
        return false;
    }
    for (const SnapshotRow& row : rows) {
        // Columns the table gained since the snapshot take their defaults; columns it lost are ignored.
        QStringList taken;
        QVariantList values;
        // Names and values are added in the same pass, so each value stays under its own column
        // whatever order the row yields. A row with id, name and old, going into a table that now
        // has id, name and note, becomes "INSERT INTO customers (id,name) VALUES (?,?)".
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            if (!columns.contains(it.key()))
                continue;
            taken.append(it.key());
            values.append(it.value());
        }
        // A row without one column in common with the table would give an INSERT with an empty
        // column list, so it is left out.
        if (taken.isEmpty())
            continue;
        // A draft written under the same key meanwhile gives way to the one that went with the customer.
        const QString insert = table == QLatin1String("app_settings") ? QStringLiteral("INSERT OR REPLACE")
                                                                       : QStringLiteral("INSERT");
        const QString statement = QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                                      .arg(insert, table, taken.join(QLatin1Char(',')),
                                           QStringList(taken.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        // The first row that fails ends the restore, and the caller's transaction reports the
        // failure as a whole.
        if (!execBound(db_, statement, values, error))
            return false;
    }
    return true;
}

bool DeleteUndoService::rowExists(const QString& table, qint64 id) const
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE id=? LIMIT 1").arg(table));
    q.addBindValue(id);
    // A query that cannot run gives the same answer as a missing row, so deletions treat such an
    // id as not existing.
    return q.exec() && q.next();
}

} // namespace tavrin
