/*
 * Gathers the statistics of a range of days from the customers, followups and orders tables. The
 * report runs its grouped queries one after another and merges their days into one map, while a
 * second thread may read the active customers through its own handle; that result is joined last,
 * with a plain query as the fallback. The remaining functions find the first day of the full
 * range, word the note, run the same report on a book opened by path, and write the day table as
 * CSV.
 */
#include "reports/StatsService.h"

#include "common/MoneyUnit.h"
#include "reports/ReportQuery.h"
#include "common/SafeFileWriter.h"
#include "customers/CsvField.h"
#include "storage/SideReader.h"

#include <QHash>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include <future>
#include <map>
#include <optional>

namespace tavrin {

namespace {

// An order without an order time counts on the day it was created. The trim comes before the cut,
// so " 2026-03-05 10:00" still gives "2026-03-05".
const QString kOrderDay = QStringLiteral("SUBSTR(IFNULL(NULLIF(TRIM(order_time),''), created_at),1,10)");

// Counted per customer first over the index of (customer, day), then joined: the same
// customers and counts as joining every customer to its follow-ups, a fraction of the reads.
const char kActiveCustomers[] =
    "SELECT c.company_name, c.status, x.cnt FROM (SELECT customer_id, COUNT(1) AS cnt"
    " FROM followups INDEXED BY idx_followups_customer_day"
    " WHERE SUBSTR(followup_time,1,10) BETWEEN ? AND ? GROUP BY customer_id) x"
    " JOIN customers c ON c.id=x.customer_id ORDER BY x.cnt DESC, c.company_name ASC LIMIT 50";

QString columnText(sqlite3_stmt* stmt, int column)
{
    // A NULL column has no text and a length of 0, and so gives an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// The most active customers read on a connection of their own, so that the grouping of every
// follow-up of the range runs beside the other figures. nullopt when that read fails; the
// caller then reads them itself.
std::optional<QList<ActiveCustomer>> activeOnSideReader(sqlite3* handle, const QByteArray& from, const QByteArray& to)
{
    std::optional<QList<ActiveCustomer>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, kActiveCustomers, -1, &stmt, nullptr) == SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on the
        // byte arrays.
        sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        QList<ActiveCustomer> found;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            found.append({columnText(stmt, 0), columnText(stmt, 1), sqlite3_column_int(stmt, 2)});
        // Only a read that reached its end counts. An error halfway leaves rows unset, so a
        // partial list is not taken for the whole.
        if (rc == SQLITE_DONE)
            rows = std::move(found);
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace

StatsReport StatsService::report(const QDate& from, const QDate& to) const
{
    StatsReport report;
    StatsFigures& f = report.figures;
    const QVariantList range{reportDay(from), reportDay(to)};
    std::map<QString, StatsDayRow> byDay;
    // The first query that names a day creates its row and later ones fill in their own column, so
    // the order of the three queries does not matter.
    auto row = [&byDay](const QString& day) -> StatsDayRow& {
        StatsDayRow& r = byDay[day];
        r.day = day;
        return r;
    };

    const QByteArray fromText = reportDay(from).toUtf8();
    const QByteArray toText = reportDay(to).toUtf8();
    // Declared before the future: at the end of the scope the future goes first and waits for its
    // thread, so the handle is not used after side is gone.
    const SideReader side(db_);
    std::future<std::optional<QList<ActiveCustomer>>> active;
    if (side.isValid())
        active = std::async(std::launch::async, activeOnSideReader, side.handle(), fromText, toText);

    // The range totals are the sums of the per-day groups: one grouped read per table.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (runReportQuery(q,
            QStringLiteral("SELECT SUBSTR(created_at,1,10), COUNT(1) FROM customers"
                           " WHERE SUBSTR(created_at,1,10) BETWEEN ? AND ? GROUP BY 1"),
            range))
        while (q.next()) {
            row(q.value(0).toString()).newCustomers = q.value(1).toInt();
            f.newCustomers += q.value(1).toInt();
        }
    if (runReportQuery(q,
            QStringLiteral("SELECT SUBSTR(followup_time,1,10), COUNT(1) FROM followups"
                           " WHERE SUBSTR(followup_time,1,10) BETWEEN ? AND ? GROUP BY 1"),
            range))
        while (q.next()) {
            row(q.value(0).toString()).followups = q.value(1).toInt();
            f.followups += q.value(1).toInt();
        }
    // Of the order sums, only the received amount goes into the day row; the count and the other
    // amounts feed the range figures alone. COALESCE turns a day whose amounts are all NULL into
    // 0.
    if (runReportQuery(q,
            QStringLiteral("SELECT ") + kOrderDay
                + QStringLiteral(", COUNT(1), COALESCE(SUM(amount_total),0), COALESCE(SUM(amount_received),0),"
                                 " COALESCE(SUM(amount_unreceived),0) FROM orders WHERE ")
                + cnyOrderCondition() + QStringLiteral(" AND ") + kOrderDay + QStringLiteral(" BETWEEN ? AND ? GROUP BY 1"),
            range))
        while (q.next()) {
            row(q.value(0).toString()).received = q.value(3).toDouble();
            f.orderCount += q.value(1).toInt();
            f.dealTotal += q.value(2).toDouble();
            f.received += q.value(3).toDouble();
            f.unreceived += q.value(4).toDouble();
        }
    // The same currency condition without a range, so that rangeNote can set the range's orders
    // against all orders.
    if (runReportQuery(q, QStringLiteral("SELECT COUNT(1), COALESCE(SUM(amount_total),0) FROM orders WHERE ") + cnyOrderCondition(), {})
        && q.next()) {
        f.allOrderCount = q.value(0).toInt();
        f.allDealTotal = q.value(1).toDouble();
    }

    // Both ends count: 1 March to 1 May is 61 + 1 = 62 days and lists each day, while 2 May as the
    // end lists only the days with activity. When from is after to, the loop adds no day.
    if (from.daysTo(to) + 1 <= 62) {
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            const auto it = byDay.find(reportDay(d));
            StatsDayRow r = it != byDay.end() ? it->second : StatsDayRow{};
            r.day = reportDay(d);
            report.days.append(r);
        }
    } else {
        // The map sorts its keys as text, which for "yyyy-MM-dd" is the order of the days.
        for (const auto& [day, r] : byDay)
            report.days.append(r);
    }

    std::optional<QList<ActiveCustomer>> rows;
    // get() waits for the thread, so by now the other figures have been read beside it.
    if (active.valid())
        rows = active.get();
    if (rows) {
        report.activeCustomers = std::move(*rows);
    } else if (runReportQuery(q, QString::fromLatin1(kActiveCustomers), range)) {
        while (q.next())
            report.activeCustomers.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
    }
    return report;
}

QDate StatsService::allTimeStart() const
{
    // This day stays when no order day can be read, unless a customer was created earlier still.
    QDate start(2000, 1, 1);
    QSqlQuery q(db_);
    if (runReportQuery(q,
            QStringLiteral("SELECT MIN(SUBSTR(IFNULL(order_time,''),1,10)) FROM orders"
                           " WHERE LENGTH(TRIM(IFNULL(order_time,''))) >= 10"),
            {})
        && q.next()) {
        // The smallest text is the earliest day as long as the texts are dates; one that is no
        // date leaves the start unchanged.
        const QDate d = QDate::fromString(q.value(0).toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            start = d;
    }
    if (runReportQuery(q,
            QStringLiteral("SELECT MIN(SUBSTR(IFNULL(created_at,''),1,10)) FROM customers"
                           " WHERE LENGTH(TRIM(IFNULL(created_at,''))) >= 10"),
            {})
        && q.next()) {
        const QDate d = QDate::fromString(q.value(0).toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && d < start)
            start = d;
    }
    return start;
}

QString StatsService::rangeNote(const QDate& from, const QDate& to, const StatsFigures& f, const QString& unit)
{
    const QString a = reportDay(from);
    const QString b = reportDay(to);
    // With 12 orders in all, a range holding none gets the first note, one holding 3 the second
    // and one holding all 12 the last. A book without orders also gets the last.
    if (f.orderCount == 0 && f.allOrderCount >= 1)
        return QStringLiteral("%1 ~ %2 · 当前区间无成交；全部订单 %3 笔 / %4（点「全部」或「本年」查看）。展示单位：%5")
            .arg(a, b, QString::number(f.allOrderCount), MoneyUnit::formatAmount(f.allDealTotal, unit), unit);
    if (f.orderCount < f.allOrderCount)
        return QStringLiteral("%1 ~ %2 · 区间 %3 笔；全部订单 %4 笔 / %5（展示单位：%6）")
            .arg(a, b, QString::number(f.orderCount), QString::number(f.allOrderCount),
                 MoneyUnit::formatAmount(f.allDealTotal, unit), unit);
    return QStringLiteral("%1 ~ %2 · 金额按订单币种 CNY 汇总（展示单位：%3）").arg(a, b, unit);
}

StatsReport statsReportFromFile(const QString& bookPath, const QDate& from, const QDate& to, bool* ok)
{
    // Qt registers connections by name for the whole process, so a fresh name keeps two reads at
    // the same time from replacing each other's connection.
    const QString name = QStringLiteral("stats_file_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    StatsReport report;
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(bookPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        opened = db.open();
        if (opened)
            report = StatsService(db).report(from, to);
        db.close();
    }
    // The connection may be removed only after the block above has ended the life of db; Qt warns
    // of a connection still in use when a copy is left.
    QSqlDatabase::removeDatabase(name);
    if (ok)
        *ok = opened;
    return report;
}

bool writeStatsCsv(const QString& path, const QList<QStringList>& rows, QString* error)
{
    QByteArray data("\xEF\xBB\xBF");
    data += QStringLiteral("日期,新增客户,跟进,回款\n").toUtf8();
    // Each row must bring its cells in the order of the header line; their number is not checked
    // here.
    for (const QStringList& cells : rows) {
        QStringList quoted;
        for (const QString& cell : cells)
            quoted << quoteCsvField(cell);
        data += quoted.join(QLatin1Char(',')).toUtf8();
        data += '\n';
    }
    if (!writeFileSafely(path, data)) {
        if (error)
            *error = QStringLiteral("无法写入文件。");
        return false;
    }
    return true;
}

} // namespace tavrin
