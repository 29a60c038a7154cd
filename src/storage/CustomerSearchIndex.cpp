#include "storage/CustomerSearchIndex.h"

#include "storage/LikePattern.h"
#include "storage/SqliteHandle.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

constexpr int kFields = 4;

// The customers with the two terms of the list's display order (CustomersService): the group
// and the sort value. Read in table order, which is several times faster than the walk in
// display order, and sorted here; sort values that are not integers (a hand-edited book) are
// left to SQLite's own ORDER BY, whose comparison of mixed values this does not repeat.
const char* const kColumns =
    "SELECT c.id, c.status, c.company_name, c.contact_name, c.phone, c.contract_no,"
    " (CASE WHEN IFNULL(c.pin_group,0)=1 THEN 0 WHEN IFNULL(c.pin_group,0)=-1 THEN 2 ELSE 1 END),"
    " IFNULL(c.sort_index,0) FROM customers c";
const char* const kDisplayOrder =
    " ORDER BY (CASE WHEN IFNULL(c.pin_group,0)=1 THEN 0 WHEN IFNULL(c.pin_group,0)=-1 THEN 2 ELSE 1 END) ASC,"
    " IFNULL(c.sort_index,0) DESC, c.id DESC";

// Like SQLite's LIMIT and OFFSET: a negative limit has no bound, a negative offset is 0.
void slice(const std::vector<std::size_t>& rows, int limit, int offset, const std::vector<qint64>& ids,
           QList<qint64>& out)
{
    const std::size_t first = offset > 0 ? std::size_t(offset) : 0;
    if (first >= rows.size() || limit == 0)
        return;
    std::size_t last = rows.size();
    if (limit > 0)
        last = std::min(last, first + std::size_t(limit));
    out.reserve(qsizetype(last - first));
    for (std::size_t i = first; i < last; ++i)
        out.append(ids[rows[i]]);
}

} // namespace

bool CustomerSearchIndex::ensureCurrent(const QSqlDatabase& db)
{
    const std::optional<ConnectionStamp> now = readConnectionStamp(db);
    if (!now)
        return false;
    bool started = false;
    const std::optional<CustomerChangeLog::Counts> counts = CustomerChangeLog::read(db, &started);
    if (stamp_ && *stamp_ == *now) {
        counts_ = counts;
        return true;
    }
    // Only this connection wrote, and every row it changed was counted outside customers.
    if (stamp_ && counts_ && counts && !started && stamp_->handle == now->handle
        && stamp_->dataVersion == now->dataVersion
        && counts->rows - counts_->rows == quint64(now->totalChanges - stamp_->totalChanges)
        && counts->customerRows == counts_->customerRows) {
        stamp_ = now;
        counts_ = counts;
        return true;
    }
    stamp_.reset();
    if (!load(db))
        return false;
    stamp_ = now;
    counts_ = counts;
    return true;
}

bool CustomerSearchIndex::load(const QSqlDatabase& db)
{
    const std::optional<bool> inTableOrder = read(db, false);
    if (inTableOrder && *inTableOrder)
        return true;
    // Not every sort value is an integer: SQLite puts them in order.
    return inTableOrder && read(db, true).value_or(false);
}

std::optional<bool> CustomerSearchIndex::read(const QSqlDatabase& db, bool sqliteOrders)
{
    ids_.clear();
    text_.clear();
    starts_.clear();
    nullFields_.clear();
    statusOf_.clear();
    statuses_.clear();

    sqlite3* handle = sqliteHandle(db);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArray(kColumns) + (sqliteOrders ? kDisplayOrder : "");
    if (!handle || sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    struct Key
    {
        qint64 group;
        qint64 sort;
        qint64 id;
        std::size_t row;
    };
    std::vector<Key> keys;
    bool integerKeys = true;
    int lastStatus = -1;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(stmt, 0);
        ids_.push_back(id);
        if (!sqliteOrders) {
            integerKeys = integerKeys && sqlite3_column_type(stmt, 7) == SQLITE_INTEGER;
            keys.push_back({sqlite3_column_int64(stmt, 6), sqlite3_column_int64(stmt, 7), id, keys.size()});
        }
        int status = -1;
        if (sqlite3_column_type(stmt, 1) == SQLITE_TEXT) {
            const QByteArrayView value(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                       sqlite3_column_bytes(stmt, 1));
            // Few distinct statuses, mostly the same one as the row before.
            if (lastStatus >= 0 && statuses_[lastStatus] == value) {
                status = lastStatus;
            } else {
                status = int(statuses_.indexOf(value));
                if (status < 0) {
                    status = int(statuses_.size());
                    statuses_.append(value.toByteArray());
                }
            }
            lastStatus = status;
        }
        statusOf_.push_back(status);
        starts_.push_back(qsizetype(text_.size()));
        quint8 nulls = 0;
        for (int k = 0; k < kFields; ++k) {
            // LIKE reads the value as text, up to its first NUL.
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2 + k));
            if (!value) {
                nulls |= quint8(1u << k);
            } else {
                const std::size_t from = text_.size();
                text_.append(value, std::strlen(value));
                for (std::size_t i = from; i < text_.size(); ++i)
                    text_[i] = LikePattern::foldAscii(text_[i]);
            }
            text_.push_back('\0');
        }
        nullFields_.push_back(nulls);
    }
    sqlite3_finalize(stmt);
    starts_.push_back(qsizetype(text_.size()));
    if (rc != SQLITE_DONE) {
        ids_.clear();
        return std::nullopt;
    }
    if (sqliteOrders)
        return true;
    if (!integerKeys)
        return false;

    // Group ascending, sort value descending, newer id first; ids are unique, so no ties.
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        if (x.group != y.group)
            return x.group < y.group;
        if (x.sort != y.sort)
            return x.sort > y.sort;
        return x.id > y.id;
    });
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].row;
    std::vector<qint64> ids(order.size());
    std::vector<quint8> nullFields(order.size());
    std::vector<int> statusOf(order.size());
    std::vector<qsizetype> starts;
    starts.reserve(order.size() + 1);
    std::string text;
    text.reserve(text_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t from = order[i];
        ids[i] = ids_[from];
        nullFields[i] = nullFields_[from];
        statusOf[i] = statusOf_[from];
        starts.push_back(qsizetype(text.size()));
        text.append(text_, std::size_t(starts_[from]), std::size_t(starts_[from + 1] - starts_[from]));
    }
    starts.push_back(qsizetype(text.size()));
    ids_ = std::move(ids);
    nullFields_ = std::move(nullFields);
    statusOf_ = std::move(statusOf);
    starts_ = std::move(starts);
    text_ = std::move(text);
    return true;
}

bool CustomerSearchIndex::statusMatches(std::size_t row, int wantedStatus) const
{
    return wantedStatus == -2 || (wantedStatus >= 0 && statusOf_[row] == wantedStatus);
}

std::optional<CustomerSearchIndex::Page> CustomerSearchIndex::find(const QSqlDatabase& db, const QString& keyword,
                                                                   const std::optional<QString>& status, int limit,
                                                                   int offset)
{
    if (!ensureCurrent(db))
        return std::nullopt;

    Page page;
    const QByteArray pattern = QByteArrayLiteral("%") + keyword.toUtf8() + QByteArrayLiteral("%");
    // Past SQLite's pattern limit the list's statement fails, which the list shows as nothing.
    if (pattern.size() > sqlite3_limit(sqliteHandle(db), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
        return page;

    // -2: every status; -1: a status no customer has.
    int wantedStatus = -2;
    if (status)
        wantedStatus = int(statuses_.indexOf(status->toUtf8()));
    if (wantedStatus == -1)
        return page;

    const LikePattern like(pattern);
    std::vector<std::size_t> rows;
    const char* const base = text_.data();
    const qsizetype textSize = qsizetype(text_.size());
    const std::size_t count = ids_.size();
    if (like.isPlainSubstring()) {
        // The folded literal holds no NUL, so a match never spans two texts.
        const QByteArray& literal = like.foldedLiteral();
        qsizetype from = 0;
        std::size_t row = 0;
        while (from < textSize) {
            const void* hit = memmem(base + from, std::size_t(textSize - from), literal.constData(),
                                     std::size_t(literal.size()));
            if (!hit)
                break;
            // Matches come in text order: the customer holding this one is found walking on.
            const qsizetype at = static_cast<const char*>(hit) - base;
            while (starts_[row + 1] <= at)
                ++row;
            if (statusMatches(row, wantedStatus))
                rows.push_back(row);
            from = starts_[row + 1];
        }
    } else {
        // Only the customers whose texts hold the pattern's longest plain run can match.
        const QByteArray& piece = like.requiredPiece();
        const bool sieve = !piece.isEmpty();
        for (std::size_t row = 0; row < count; ++row) {
            if (sieve) {
                const void* hit = memmem(base + starts_[row], std::size_t(textSize - starts_[row]), piece.constData(),
                                         std::size_t(piece.size()));
                if (!hit)
                    break;
                const qsizetype at = static_cast<const char*>(hit) - base;
                while (starts_[row + 1] <= at)
                    ++row;
            }
            if (!statusMatches(row, wantedStatus))
                continue;
            // Every plain run has to be in the customer's texts somewhere.
            const char* rowText = base + starts_[row];
            const std::size_t rowSize = std::size_t(starts_[row + 1] - starts_[row]);
            bool hasAll = true;
            for (const QByteArray& run : like.pieces()) {
                if (!memmem(rowText, rowSize, run.constData(), std::size_t(run.size()))) {
                    hasAll = false;
                    break;
                }
            }
            if (!hasAll)
                continue;
            const char* p = rowText;
            for (int k = 0; k < kFields; ++k) {
                const qsizetype n = qsizetype(std::strlen(p));
                if (!(nullFields_[row] & (1u << k)) && like.matches(QByteArrayView(p, n), true)) {
                    rows.push_back(row);
                    break;
                }
                p += n + 1;
            }
        }
    }
    page.total = int(rows.size());
    slice(rows, limit, offset, ids_, page.ids);
    return page;
}

} // namespace tavrin
