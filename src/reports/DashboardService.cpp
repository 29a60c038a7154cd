/*
 * Builds the dashboard's figures, lists and chart points from the orders, customers and followups
 * tables. Counting and summing is mostly left to SQL, but received payments sit inside each
 * order's JSON entries and have to be unpacked in code. For those, the order rows are first copied
 * out of SQLite, then turned into payment rows in slices on other threads while the calling thread
 * reads the customer names; afterwards each slice is labelled and sorted, and the sorted slices
 * are merged. Days are compared as text nearly everywhere, which matches date order only for the
 * yyyy-MM-dd form.
 */
#include "reports/DashboardService.h"

#include "common/MoneyUnit.h"
#include "reports/ReportQuery.h"
#include "common/PaymentEntries.h"
#include "office/ParallelSlices.h"
#include "orders/AnnualDates.h"
#include "storage/CompanyNames.h"
#include "storage/FollowupsService.h"
#include "storage/SqliteHandle.h"
#include "storage/SqliteRow.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <future>
#include <iterator>
#include <vector>

namespace tavrin {

namespace {

// The columns of the received summary's order query.
constexpr int kReceivedColumns = 6;
// Position of customer_id in that query's column list. Both the stepping loop and makeReceivedRows
// read it by this index, so the SELECT list and these constants must change together.
constexpr int kReceivedCustomerId = 1;

// MMdd of a "yyyy-MM-dd" text of digits, else -1.
int numericDay(const QString& day)
{
    // Only the shape is checked here and only the month and day digits below; the year is not
    // looked at, since the rows being compared share it.
    if (day.size() != 10 || day.at(4) != u'-' || day.at(7) != u'-')
        return -1;
    int value = 0;
    // For "2024-03-15" the value grows 0, 3, 31, 315. An impossible month such as 13 passes too,
    // because the number serves ordering alone.
    for (int i : {5, 6, 8, 9}) {
        const char16_t c = day.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A received row sorted as a small key, so that the rows themselves are moved once. All days of
// the summary share the year; a day of "yyyy-MM-dd" digits (all but odd stored texts) compares
// as the number MMdd, which orders exactly as its text does.
struct ReceivedKey
{
    // The result of numericDay: MMdd, or -1 when the text must be compared instead.
    int day;
    // Points into ReceivedPart::rows, so that list must not grow or be destroyed between the
    // making of the keys and the moving out of the rows.
    ReceivedRow* row;
};

// Later day first; one day by label.
bool receivedBefore(const ReceivedKey& a, const ReceivedKey& b)
{
    // The number is used only when both sides have one. If either is -1 both texts are compared,
    // so mixed pairs still follow one consistent order, which sorting and merging require.
    if (a.day >= 0 && b.day >= 0) {
        if (a.day != b.day)
            return a.day > b.day;
    } else if (a.row->receivedDate != b.row->receivedDate) {
        return a.row->receivedDate > b.row->receivedDate;
    }
    // Rows equal in day and label compare as equivalent; the stable sort and the merge then keep
    // them in query order.
    return a.row->label < b.row->label;
}

// One slice of the year's payments: its rows in query order and, once labelled, its sort keys.
struct ReceivedPart
{
    // Filled by makeReceivedRows and complete before labelAndSort takes addresses of its elements.
    QList<ReceivedRow> rows;
    std::vector<ReceivedKey> keys;
};

// The payments of orders [begin, end) that arrived in the year; until they are labelled, each
// row's label holds its order's contract number.
void makeReceivedRows(const SqliteRows& orders, qsizetype begin, qsizetype end, int year, ReceivedPart& part)
{
    const QString yearText = QString::number(year);
    const QString from = yearText + QStringLiteral("-01-01");
    const QString to = yearText + QStringLiteral("-12-31");
    const QString sep = QStringLiteral(" · ");
    // Reserves for one payment per order. The list may still grow beyond that, which is harmless
    // here because no key points into it yet.
    part.rows.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const SqliteRows::Row o = orders.row(i);
        const qint64 orderId = o.value(0).toLongLong();
        const qint64 customerId = o.value(kReceivedCustomerId).toLongLong();
        const QString contractNo = o.value(2).toString();
        const QString orderDate = o.value(3).toString().left(10);
        const QDate orderDay = annualIsoDate(orderDate);
        // 0 stands for an order day that cannot be read; such a row gets no remark about the
        // order's year.
        const int orderYear = orderDay.isValid() ? orderDay.year() : 0;
        const QString json = o.value(5).toString();
        const bool jsonEmpty = json.trimmed().isEmpty();
        for (const PaymentEntry& entry : PaymentEntries::fromJson(json, o.value(4).toDouble())) {
            // Written as a negated comparison so that a NaN amount is skipped along with zero,
            // negative and negligible ones.
            if (!(entry.amount > 0.0001))
                continue;
            // An entry without a date counts on its order's day. The fallback has to come before
            // the range test, or undated payments would be lost.
            QString d = entry.date.trimmed().left(10);
            if (d.isEmpty())
                d = orderDate;
            // The text comparison is reliable only at full length, so "2024-1-5" is skipped. For
            // 2024, "2023-12-31" sorts below the lower bound and is skipped as well.
            if (d.size() != 10 || d < from || d > to)
                continue;
            QString note = entry.note.trimmed();
            // A blank note and this one stock note are both shown as the same short text; other
            // notes are kept, trimmed.
            if (note.isEmpty() || note == QStringLiteral("历史已收款"))
                note = QStringLiteral("已收款");
            // Made in one buffer: tens of thousands of rows each allocate only this once.
            QString source;
            // The fixed pieces take at most 30 characters, which leaves 18 for the order id next
            // to the contract number.
            source.reserve(48 + contractNo.size());
            source += jsonEmpty ? QStringLiteral("订单已收字段") : QStringLiteral("订单收款明细");
            source += sep;
            source += QStringLiteral("订单#");
            source += QString::number(orderId);
            if (!contractNo.isEmpty()) {
                source += sep;
                source += QStringLiteral("合同 ");
                source += contractNo;
            }
            // For 2024, an order of 2023 is marked as an earlier order paid this year and one of
            // 2024 as this year's; a later or unreadable order year adds nothing.
            if (orderYear > 0 && orderYear < year) {
                source += sep;
                source += QStringLiteral("历年订单·本年到账");
            } else if (orderYear == year) {
                source += sep;
                source += QStringLiteral("本年订单");
            }
            part.rows.append({d, contractNo, entry.amount, note, source, orderId, customerId});
        }
    }
}

// Completes the rows of one slice and sorts keys to them, leaving the rows in place. It touches
// only its own part and reads the names, so slices can run side by side once all names are loaded.
void labelAndSort(ReceivedPart& part, const CompanyNames& names)
{
    // Needed because lastOrder starts at 0: without the flag, a first row with order id 0 would be
    // given the empty starting label.
    bool labelled = false;
    qint64 lastOrder = 0;
    QString label;
    part.keys.reserve(std::size_t(part.rows.size()));
    for (ReceivedRow& row : part.rows) {
        // An order's rows are next to each other and share its label.
        if (!labelled || row.orderId != lastOrder) {
            labelled = true;
            lastOrder = row.orderId;
            // row.label still holds the contract number at this point, so the label must be built
            // before the assignment below overwrites it.
            label = DashboardService::customerLabel(names.of(row.customerId), row.label);
        }
        row.label = label;
        part.keys.push_back({numericDay(row.receivedDate), &row});
    }
    std::stable_sort(part.keys.begin(), part.keys.end(), receivedBefore);
}

// The sorted runs merged pairwise, the pairs of a round on several threads, until one is left.
// On equal keys the earlier run comes first, as one stable sort of all runs in order would have.
std::vector<ReceivedKey> mergeSortedRuns(std::vector<std::vector<ReceivedKey>> runs)
{
    while (runs.size() > 1) {
        // Rounded up to leave a place for an unpaired run: 5 runs become 3, then 2, then 1.
        std::vector<std::vector<ReceivedKey>> next((runs.size() + 1) / 2);
        // Each pair reads its own two runs and writes its own element of next, which is already at
        // full size, so the threads need no lock.
        runSlices(int(runs.size() / 2), [&](int pair) {
            const std::vector<ReceivedKey>& a = runs[std::size_t(2 * pair)];
            const std::vector<ReceivedKey>& b = runs[std::size_t(2 * pair + 1)];
            std::vector<ReceivedKey>& out = next[std::size_t(pair)];
            out.reserve(a.size() + b.size());
            // std::merge takes from the first range on ties, so a must stay the earlier run for
            // the order to remain stable.
            std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), receivedBefore);
        });
        // The unpaired run is the last one and goes to the last place, which keeps the runs in
        // their original sequence for the next round.
        if (runs.size() % 2 == 1)
            next.back() = std::move(runs.back());
        runs = std::move(next);
    }
    return runs.empty() ? std::vector<ReceivedKey>() : std::move(runs.front());
}

} // namespace

QString DashboardService::customerLabel(const QString& company, const QString& contractNo)
{
    // Both texts are put in by a single arg call, so a "%1" or "%2" inside a company name is not
    // replaced in turn.
    return contractNo.isEmpty() ? company : QStringLiteral("%1 · %2").arg(company, contractNo);
}

DashboardFigures DashboardService::figures(const QDate& today) const
{
    DashboardFigures f;
    const QString todayText = reportDay(today);

    for (const DueFollowup& due : FollowupsService(db_).listDue(todayText, 500)) {
        // Counted before the date is parsed, so an entry with an unreadable day is in dueCount but
        // in neither of the other two. The total can therefore exceed their sum.
        ++f.dueCount;
        const QDate d = QDate::fromString(due.nextVisitTime.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            continue;
        if (d == today)
            ++f.dueTodayCount;
        else if (d < today)
            ++f.overdueCount;
    }

    // One query object serves all the statements below, so each result has to be read before the
    // next statement replaces it.
    QSqlQuery q(db_);
    if (runReportQuery(q, QStringLiteral("SELECT COUNT(1) FROM customers WHERE SUBSTR(created_at,1,10)=?"), {todayText})
        && q.next())
        f.newCustomersToday = q.value(0).toInt();
    if (runReportQuery(q, QStringLiteral("SELECT COUNT(1) FROM customers"), {}) && q.next())
        f.customersTotal = q.value(0).toInt();

    // Compared with the first seven characters of order_time, so "2024-05" selects all of May
    // 2024.
    const QString month = today.toString(QStringLiteral("yyyy-MM"));
    if (runReportQuery(q, QStringLiteral("SELECT COUNT(1), COALESCE(SUM(amount_total),0) FROM orders WHERE SUBSTR(order_time,1,7)=?"),
            {month})
        && q.next()) {
        f.monthOrderCount = q.value(0).toInt();
        f.monthDeal = q.value(1).toDouble();
    }
    if (runReportQuery(q, QStringLiteral("SELECT COALESCE(SUM(amount_total),0) FROM orders WHERE SUBSTR(order_time,1,4)=?"),
            {today.toString(QStringLiteral("yyyy"))})
        && q.next())
        f.yearDeal = q.value(0).toDouble();
    // The 0.01 threshold keeps rounding remainders of paid orders out of both the count and the
    // sum.
    if (runReportQuery(q,
            QStringLiteral("SELECT COUNT(1), COALESCE(SUM(amount_unreceived),0) FROM orders WHERE ") + cnyOrderCondition()
                + QStringLiteral(" AND IFNULL(amount_unreceived,0) > 0.01"),
            {})
        && q.next()) {
        f.unreceivedCount = q.value(0).toInt();
        f.unreceivedSum = q.value(1).toDouble();
    }
    // BETWEEN includes both ends: for 2024-05-01 the window runs to 2024-05-31, which is 31 days.
    const QString until = reportDay(today.addDays(30));
    // UNION ALL is essential: every row is the constant 1, and a plain UNION would merge them all
    // into one. An order and its customer that both fall due count as two.
    if (runReportQuery(q,
            QStringLiteral("SELECT COUNT(1) FROM ( SELECT 1 FROM orders o WHERE TRIM(IFNULL(o.warranty_due_date,''))<>''"
                           "   AND SUBSTR(o.warranty_due_date,1,10) BETWEEN ? AND ? UNION ALL SELECT 1 FROM customers c"
                           " WHERE IFNULL(c.has_warranty_holdback,0)=1   AND TRIM(IFNULL(c.warranty_due_date,''))<>''"
                           "   AND SUBSTR(c.warranty_due_date,1,10) BETWEEN ? AND ?)"),
            {todayText, until, todayText, until})
        && q.next())
        f.warrantyDueCount = q.value(0).toInt();
    return f;
}

QList<ReceivedRow> DashboardService::receivedRows(int year, bool* ok) const
{
    QList<ReceivedRow> rows;
    // Set to false up front and to true only at the very end, so every early return reports a
    // failure. A year without payments still ends with true and an empty list.
    if (ok)
        *ok = false;
    const QString yearText = QString::number(year);

    // A payment counts only when its day starts with the year; an undated one takes the order's
    // day. So an order can only contribute when its entries or its own day name the year.
    sqlite3* handle = sqliteHandle(db_);
    if (!handle)
        return rows;
    // INSTR is only a coarse filter: "2024" may also occur in a note or an amount.
    // makeReceivedRows then tests the day of each single entry. The columns are read by position
    // there, so their order matters.
    const QByteArray sql = (QStringLiteral("SELECT id, customer_id, IFNULL(contract_no,''), IFNULL(order_time,''),"
                                           " IFNULL(amount_received,0), IFNULL(payment_entries_json,'') FROM orders WHERE ")
                            + cnyOrderCondition()
                            + QStringLiteral(" AND (SUBSTR(IFNULL(order_time,''),1,4) = ?"
                                             " OR INSTR(IFNULL(payment_entries_json,''), ?) > 0)"))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        // Finalizing is harmless when prepare left the statement null.
        sqlite3_finalize(stmt);
        return rows;
    }
    const QByteArray yearBytes = yearText.toUtf8();
    // Both parameters are the same year text, once for the order's own day and once for the JSON
    // search. SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_text(stmt, 1, yearBytes.constData(), int(yearBytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, yearBytes.constData(), int(yearBytes.size()), SQLITE_TRANSIENT);
    // The orders are copied out as SQLite gives them, then read into rows on several threads.
    SqliteRows orders(kReceivedColumns);
    std::vector<qint64> customerIds;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        orders.append(stmt);
        customerIds.push_back(sqlite3_column_int64(stmt, kReceivedCustomerId));
    }
    sqlite3_finalize(stmt);
    // The loop ends on an error as well as on the last row. Anything but SQLITE_DONE means the
    // orders are incomplete, and they are dropped rather than shown as the whole year.
    if (rc != SQLITE_DONE)
        return rows;

    // The rows are made on other threads while the customers' names are read here; the names
    // are read apart because joining them in would cost a seek into the wide customer rows per
    // order.
    const qsizetype n = orders.size();
    const int slices = sliceCount(n, 2048);
    // Sized once before the threads start and never resized, so each slice can fill its own
    // element while the others are at work.
    std::vector<ReceivedPart> parts(std::size_t(qMax(1, slices)));
    // std::launch::async forces a separate thread; a deferred task would start only at the wait
    // and nothing would overlap. The task uses the copied orders alone, leaving the SQLite handle
    // to this thread.
    std::future<void> made = std::async(std::launch::async, [&] {
        runSlices(slices, [&](int slice) {
            // The ranges are half-open and meet without gaps: 5000 orders in 3 slices give 0 to
            // 1666, 1666 to 3333 and 3333 to 5000.
            makeReceivedRows(orders, n * slice / slices, n * (slice + 1) / slices, year, parts[std::size_t(slice)]);
        });
    });
    CompanyNames names;
    const bool named = names.read(handle, std::move(customerIds));
    // Labelling needs the finished rows, and the task refers to local variables, so it is waited
    // for before the failure return as well.
    made.wait();
    if (!named)
        return rows;
    // From here on names is only read, which lets the slices share it.
    runSlices(slices, [&](int slice) { labelAndSort(parts[std::size_t(slice)], names); });

    std::vector<std::vector<ReceivedKey>> runs;
    // Taken in slice order, which is query order, as the merge needs for ties. Only the keys move;
    // the rows they point to stay in parts, which must outlive the merged list.
    for (ReceivedPart& part : parts)
        runs.push_back(std::move(part.keys));
    const std::vector<ReceivedKey> merged = mergeSortedRuns(std::move(runs));
    rows.reserve(qsizetype(merged.size()));
    // Exactly one key points to each row, so moving from it is done once per row.
    for (const ReceivedKey& key : merged)
        rows.append(std::move(*key.row));
    if (ok)
        *ok = true;
    return rows;
}

// An order is listed when its pre-tax, post-tax or settled commission exceeds 0.009. The left join
// keeps orders whose customer row is absent; their label then has an empty company.
QList<CommissionRow> DashboardService::commissionRows(int year) const
{
    QList<CommissionRow> rows;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!runReportQuery(q,
             QStringLiteral("SELECT o.id, o.customer_id, IFNULL(c.company_name,''), IFNULL(o.contract_no,''),"
                            " IFNULL(o.order_time,''), IFNULL(o.commission_pre_tax,0), IFNULL(o.commission_post_tax,0),"
                            " IFNULL(o.commission_settled_amount,0), IFNULL(o.commission_withheld_amount,0),"
                            " IFNULL(o.commission_paid,0), IFNULL(o.amount_display_unit,'元') FROM orders o"
                            " LEFT JOIN customers c ON c.id=o.customer_id WHERE ")
                 + cnyOrderCondition(QStringLiteral("o."))
                 + QStringLiteral(" AND SUBSTR(IFNULL(o.order_time,''),1,4)=? AND (IFNULL(o.commission_pre_tax,0)>0.009"
                                  " OR IFNULL(o.commission_post_tax,0)>0.009      OR IFNULL(o.commission_settled_amount,0)>0.009)"
                                  " ORDER BY o.order_time DESC, o.id DESC"),
             {QString::number(year)}))
        return rows;
    while (q.next()) {
        CommissionRow row;
        row.orderId = q.value(0).toLongLong();
        row.customerId = q.value(1).toLongLong();
        row.label = customerLabel(q.value(2).toString(), q.value(3).toString());
        row.orderDate = q.value(4).toString().left(10);
        row.preTax = q.value(5).toDouble();
        row.postTax = q.value(6).toDouble();
        const double storedSettled = q.value(7).toDouble();
        const double storedWithheld = q.value(8).toDouble();
        // With neither part stored, the whole post-tax amount counts as settled: 800 gives 800 and
        // 0.
        if (storedSettled <= 0.0001 && storedWithheld <= 0.0001 && row.postTax > 0.0001) {
            row.settled = row.postTax;
            row.withheld = 0;
        } else {
            row.settled = storedSettled;
            // Withheld is derived from the settled amount, not taken from the stored column: 800
            // post tax with 500 settled gives 300. A settled amount above the post-tax one gives 0
            // instead of a negative figure.
            row.withheld = qMax(0.0, row.postTax - storedSettled);
        }
        row.paidText = q.value(9).toLongLong() != 0 ? QStringLiteral("已付") : QStringLiteral("未付");
        rows.append(row);
    }
    return rows;
}

// Takes the newest few of each kind, sorts them together by their time text and cuts the list. Of
// at most 5 + 3 entries, up to two of the oldest drop out.
QList<ActivityEntry> DashboardService::recentActivity() const
{
    QList<ActivityEntry> entries;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    if (runReportQuery(q,
            QStringLiteral("SELECT f.followup_time, IFNULL(c.company_name,''), IFNULL(f.method,''), IFNULL(f.content,'')"
                           " FROM followups f LEFT JOIN customers c ON c.id=f.customer_id"
                           " ORDER BY f.followup_time DESC, f.id DESC LIMIT 5"),
            {})) {
        while (q.next()) {
            const QString company = q.value(1).toString();
            QString content = q.value(3).toString();
            // Line breaks and runs of blanks become single spaces before the length is measured,
            // so the limit applies to what is shown.
            content.replace(spaces, QStringLiteral(" "));
            content = content.trimmed();
            // 39 characters and the ellipsis make 40, so a shortened text is no longer than the
            // longest uncut one.
            if (content.size() > 40)
                content = content.left(39) + QStringLiteral("…");
            const QString method = q.value(2).toString().isEmpty() ? QStringLiteral("跟进") : q.value(2).toString();
            entries.append({q.value(0).toString(), company.isEmpty() ? QStringLiteral("客户") : company,
                            QStringLiteral("%1 · %2").arg(method, content)});
        }
    }
    if (runReportQuery(q,
            QStringLiteral("SELECT o.order_time, IFNULL(c.company_name,''), IFNULL(o.contract_no,''),"
                           " IFNULL(o.amount_total,0), IFNULL(o.amount_display_unit,'元'), IFNULL(o.currency,'CNY')"
                           " FROM orders o LEFT JOIN customers c ON c.id=o.customer_id"
                           " ORDER BY o.order_time DESC, o.id DESC LIMIT 3"),
            {})) {
        while (q.next()) {
            const QString company = q.value(1).toString();
            entries.append({q.value(0).toString(), company.isEmpty() ? QStringLiteral("客户") : company,
                            QStringLiteral("订单 %1 · %2 · %3")
                                .arg(q.value(2).toString(),
                                     MoneyUnit::formatAmount(q.value(3).toDouble(), q.value(4).toString()),
                                     q.value(5).toString())});
        }
    }
    // Follow-ups were appended first, so with equal times the stable sort puts a follow-up before
    // an order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActivityEntry& a, const ActivityEntry& b) { return a.when > b.when; });
    return entries.mid(0, 6);
}

QList<TrendPoint> DashboardService::trend(const QDate& today) const
{
    QList<TrendPoint> points;
    // Starting from the first of the month keeps month lengths out of the arithmetic: any day in
    // May 2024 gives 2023-12-01.
    const QDate start = QDate(today.year(), today.month(), 1).addMonths(-5);
    QList<QString> bounds;
    // Seven bounds enclose six months; the last is the first day of the next month and is itself
    // excluded.
    for (int i = 0; i <= 6; ++i)
        bounds << reportDay(start.addMonths(i));
    // The points are made before the query, so months without orders, or a failed query, still
    // show as labelled zeros.
    for (int i = 0; i < 6; ++i)
        points.append({QStringLiteral("%1月").arg(start.addMonths(i).month()), 0, 0});

    // One pass grouped by day instead of six scans; each day falls into the month whose
    // [start, next) text range holds it, exactly as six range queries would count it.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (runReportQuery(q,
            QStringLiteral("SELECT SUBSTR(IFNULL(order_time,''),1,10), COALESCE(SUM(amount_total),0),"
                           " COALESCE(SUM(amount_received),0) FROM orders WHERE ")
                + cnyOrderCondition()
                + QStringLiteral(" AND SUBSTR(IFNULL(order_time,''),1,10) >= ? AND SUBSTR(IFNULL(order_time,''),1,10) < ?"
                                 " GROUP BY 1"),
            {bounds.first(), bounds.last()})) {
        while (q.next()) {
            const QString day = q.value(0).toString();
            for (int i = 0; i < 6; ++i) {
                // Lower bound included, upper excluded: the first of a month belongs to that month
                // alone, and the search can stop at the first match.
                if (day >= bounds.at(i) && day < bounds.at(i + 1)) {
                    points[i].deal += q.value(1).toDouble();
                    points[i].received += q.value(2).toDouble();
                    break;
                }
            }
        }
    }
    return points;
}

} // namespace tavrin
