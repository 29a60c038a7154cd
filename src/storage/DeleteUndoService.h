#pragma once

#include "storage/DataService.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavrin {

struct DeleteResult
{
    QString token;          // new UUID without braces; empty when the deletion failed
    QString message;        // text for the undo toast; empty when the deletion failed
    qint64 expiresAtMs = 0; // end of the undo window, ms since the epoch
    bool failed = true;     // true unless the deletion committed
};

// Deletes customers or orders with their dependent rows and can take the last deletion back.
// The snapshot lives in memory only: closing the book drops the pending undo.
class DeleteUndoService : public DataService
{
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    explicit DeleteUndoService(QSqlDatabase db, Clock clock = {});

    DeleteResult deleteCustomers(const QList<qint64>& ids, QString* error = nullptr);
    DeleteResult deleteCustomer(qint64 id, QString* error = nullptr);
    DeleteResult deleteOrders(const QList<qint64>& ids, QString* error = nullptr);
    DeleteResult deleteOrder(qint64 id, QString* error = nullptr);

    void extendUndoWindow(const QString& token, int ms);
    bool undoLastDelete(const QString& token, QString* message = nullptr);

private:
    // One row as the driver returned it: the values keep their types (qint64, double,
    // QByteArray, QString or null), so an undo writes back exactly what was there.
    using SnapshotRow = QHash<QString, QVariant>;
    using Snapshot = QMap<QString, QList<SnapshotRow>>;
    struct EmailLink
    {
        qint64 id = 0;
        qint64 customerId = 0;
    };
    struct PendingUndo
    {
        QString token;
        QString message;
        qint64 expiresAtMs = 0;
        Snapshot snapshot;
        QList<EmailLink> emailLinks;
    };

    qint64 now() const;
    QList<qint64> existingIds(const QString& table, const QList<qint64>& ids) const;
    bool snapshotCustomer(qint64 id, Snapshot& snapshot, QList<EmailLink>& links, QString* error) const;
    bool snapshotOrder(qint64 id, Snapshot& snapshot, QString* error) const;
    bool runDeletion(const QStringList& statements, const QList<qint64>& ids,
                     const std::function<bool(qint64, QString*)>& snapshotOne, QString* error);
    DeleteResult remember(const QString& message, Snapshot snapshot, QList<EmailLink> links);

    bool snapshotRows(const QString& table, const QString& condition, const QVariantList& values, Snapshot& snapshot,
                      QString* error) const;
    bool restoreRows(const QString& table, const QList<SnapshotRow>& rows, QString* error);
    bool rowExists(const QString& table, qint64 id) const;

    Clock clock_;
    std::optional<PendingUndo> pending_;
};

} // namespace tavrin
