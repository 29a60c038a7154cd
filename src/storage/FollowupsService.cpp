#include "storage/FollowupsService.h"

#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "storage/ConnectionStamp.h"
#include "storage/NullToEmpty.h"
#include "storage/RecordReader.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace tavrin {

namespace {

struct FollowupColumns
{
    explicit FollowupColumns(const QSqlRecord& r)
        : id(r.indexOf(QStringLiteral("id")))
        , customerId(r.indexOf(QStringLiteral("customer_id")))
        , content(r.indexOf(QStringLiteral("content")))
        , followupTime(r.indexOf(QStringLiteral("followup_time")))
        , nextVisitTime(r.indexOf(QStringLiteral("next_visit_time")))
        , method(r.indexOf(QStringLiteral("method")))
    {
    }

    int id, customerId, content, followupTime, nextVisitTime, method;
};

template <typename Row>
void readFollowup(const Row& row, const FollowupColumns& col, Followup& f)
{
    using namespace record_reader;
    f.id = int64At(row, col.id);
    f.customerId = int64At(row, col.customerId);
    f.content = textAt(row, col.content);
    f.followupTime = textAt(row, col.followupTime);
    f.nextVisitTime = textAt(row, col.nextVisitTime);
    f.method = textAt(row, col.method);
}

// The due rule. A row is due when it is its customer's latest follow-up (by follow-up time,
// then id), plans a visit (not blank) whose day is on or before the bound day, and its
// customer exists and is not blacklisted.
//
// The terms are those of the rule, arranged so that SQLite never visits the follow-ups that
// plan nothing: the TRIM term selects the partial indexes over the rows that plan a visit, and
// the latest-follow-up subquery is one seek in idx_followups_customer_latest. It names c.id
// (equal to f.customer_id through the join) so it runs after the blacklist test, for fewer rows.
// CROSS JOIN keeps followups as the outer loop; it returns the same rows as the inner join.
QString dueStatement(const QString& columns, const QString& dayTerm, const QString& tail)
{
    return QStringLiteral("SELECT ") + columns
           + QStringLiteral(" FROM followups f CROSS JOIN customers c ON c.id = f.customer_id"
                            " WHERE TRIM(IFNULL(f.next_visit_time,'')) <> '' AND ")
           + dayTerm
           + QStringLiteral(" AND IFNULL(c.status,'') <> 'blacklisted'"
                            " AND f.id = (SELECT f2.id FROM followups f2 WHERE f2.customer_id = c.id"
                            " ORDER BY f2.followup_time DESC, f2.id DESC LIMIT 1)")
           + tail;
}

} // namespace

QList<Followup> FollowupsService::listForCustomer(qint64 customerId) const
{
    QList<Followup> items;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM followups WHERE customer_id = ? ORDER BY followup_time DESC, id DESC"));
    q.addBindValue(customerId);
    if (!q.exec())
        return items;
    const FollowupColumns columns(q.record());
    const int createdAt = q.record().indexOf(QStringLiteral("created_at"));
    const int updatedAt = q.record().indexOf(QStringLiteral("updated_at"));
    while (q.next()) {
        Followup f;
        readFollowup(q, columns, f);
        f.createdAt = record_reader::textAt(q, createdAt);
        f.updatedAt = record_reader::textAt(q, updatedAt);
        items.append(f);
    }
    return items;
}

QList<DueFollowup> FollowupsService::listDue(const QString& day, int limit) const
{
    QList<DueFollowup> items;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // Read by planned day from idx_followups_next_visit_day, which is also the list's order:
    // the walk stops once the limit is reached.
    q.prepare(dueStatement(QStringLiteral("f.*, c.company_name, c.contact_name, c.phone"),
                           QStringLiteral("substr(f.next_visit_time,1,10) <= ?"),
                           QStringLiteral(" ORDER BY substr(f.next_visit_time,1,10) ASC, f.id DESC LIMIT ?")));
    q.addBindValue(day);
    q.addBindValue(limit);
    if (!q.exec())
        return items;
    const QSqlRecord record = q.record();
    const FollowupColumns columns(record);
    const int companyName = record.indexOf(QStringLiteral("company_name"));
    const int contactName = record.indexOf(QStringLiteral("contact_name"));
    const int phone = record.indexOf(QStringLiteral("phone"));
    while (q.next()) {
        DueFollowup d;
        readFollowup(q, columns, d);
        d.companyName = record_reader::textAt(q, companyName);
        d.contactName = record_reader::textAt(q, contactName);
        d.phone = record_reader::textAt(q, phone);
        items.append(d);
    }
    return items;
}

struct FollowupsService::DueCount
{
    std::optional<ConnectionStamp> stamp;
    QString day;
    int count = 0;
};

int FollowupsService::countDue(const QString& day) const
{
    const std::optional<ConnectionStamp> stamp = readConnectionStamp(db_);
    if (!dueCount_)
        dueCount_ = std::make_shared<DueCount>();
    if (stamp && dueCount_->stamp == stamp && dueCount_->day == day)
        return dueCount_->count;
    QSqlQuery q(db_);
    // Every open visit up to the day counts, so no order helps; the unary + (a no-op on any
    // value) keeps the day index out and lets SQLite read the open visits from
    // idx_followups_open_visits alone, in customer order, next to the customer lookups.
    q.prepare(dueStatement(QStringLiteral("COUNT(1)"), QStringLiteral("+substr(f.next_visit_time,1,10) <= ?"),
                           QString()));
    q.addBindValue(day);
    if (!q.exec() || !q.next())
        return 0;
    const int count = q.value(0).toInt();
    *dueCount_ = DueCount{stamp, day, count};
    return count;
}

bool FollowupsService::save(Followup& followup, QString* error)
{
    const QString now = nowTimestampString();
    qint64 savedId = 0;
    // The save and the clearing of the customer's other visits stand or fall together.
    const bool saved = runInTransaction(db_, [&](QString* err) {
        QSqlQuery q(db_);
        if (followup.id) {
            q.prepare(QStringLiteral(
                "UPDATE followups SET content=?,followup_time=?,next_visit_time=?,method=?,updated_at=? "
                "WHERE id=? AND customer_id=?"));
            q.addBindValue(nullToEmpty(followup.content));
            q.addBindValue(nullToEmpty(followup.followupTime));
            q.addBindValue(nullToEmpty(followup.nextVisitTime));
            q.addBindValue(nullToEmpty(followup.method));
            q.addBindValue(now);
            q.addBindValue(*followup.id);
            q.addBindValue(followup.customerId);
        } else {
            q.prepare(QStringLiteral(
                "INSERT INTO followups(customer_id,content,followup_time,next_visit_time,method,created_at,updated_at) "
                "VALUES(?,?,?,?,?,?,?)"));
            q.addBindValue(followup.customerId);
            q.addBindValue(nullToEmpty(followup.content));
            q.addBindValue(nullToEmpty(followup.followupTime));
            q.addBindValue(nullToEmpty(followup.nextVisitTime));
            q.addBindValue(nullToEmpty(followup.method));
            q.addBindValue(now);
            q.addBindValue(now);
        }
        if (!execStatement(q, err))
            return false;
        // A follow-up deleted meanwhile is not saved, and the customer's other visits stay.
        if (followup.id && q.numRowsAffected() < 1) {
            setErrorText(err, QStringLiteral("跟进记录不存在或已被删除"));
            return false;
        }
        savedId = followup.id ? *followup.id : q.lastInsertId().toLongLong();
        return clearNextVisit(followup.customerId, savedId, err);
    }, error);
    if (!saved)
        return false;
    if (!followup.id) {
        followup.id = savedId;
        followup.createdAt = now;
    }
    followup.updatedAt = now;
    return true;
}

bool FollowupsService::clearNextVisit(qint64 customerId, std::optional<qint64> keepFollowupId, QString* error)
{
    QSqlQuery q(db_);
    if (keepFollowupId) {
        q.prepare(QStringLiteral("UPDATE followups SET next_visit_time='', updated_at=? WHERE customer_id=? AND id<>? "
                                 "AND TRIM(IFNULL(next_visit_time,''))<>''"));
        q.addBindValue(nowTimestampString());
        q.addBindValue(customerId);
        q.addBindValue(*keepFollowupId);
    } else {
        q.prepare(QStringLiteral("UPDATE followups SET next_visit_time='', updated_at=? WHERE customer_id=? "
                                 "AND TRIM(IFNULL(next_visit_time,''))<>''"));
        q.addBindValue(nowTimestampString());
        q.addBindValue(customerId);
    }
    return execStatement(q, error);
}

} // namespace tavrin
