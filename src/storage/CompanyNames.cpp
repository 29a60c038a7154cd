/*
 * Sorts the wanted customer ids and fills a parallel array with their names, by one query per id
 * or one pass over all customers. An id is turned into a place that indexes both arrays. A read
 * replaces everything an earlier one left, so no lookup by id may run during it.
 */
#include "storage/CompanyNames.h"

#include <sqlite3.h>

#include <algorithm>

namespace tavrin {

namespace {

// Below this many customers one lookup each is cheaper than reading every name.
constexpr std::size_t kLookupEachLimit = 1024;

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

} // namespace

bool CompanyNames::read(sqlite3* handle, std::vector<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids_ = std::move(ids);
    names_.assign(ids_.size(), QString());
    // scan calls placeOf for every row, so the lookup must exist before the query runs.
    buildLookup();
    if (ids_.empty())
        return true;
    if (!handle)
        return false;
    return ids_.size() <= kLookupEachLimit ? readEach(handle) : scan(handle);
}

void CompanyNames::buildLookup()
{
    dense_.clear();
    if (ids_.empty())
        return;
    low_ = ids_.front();
    const std::size_t span = std::size_t(quint64(ids_.back()) - quint64(low_));
    // The table is built only while its size stays modest beside the number of ids. For ids 10, 12
    // and 15 the span is 5, below 3 * 16 + 4096 = 4144, so dense_ becomes 0, -1, 1, -1, -1, 2.
    if (span < ids_.size() * 16 + 4096) {
        dense_.assign(span + 1, -1);
        for (std::size_t i = 0; i < ids_.size(); ++i)
            dense_[std::size_t(quint64(ids_[i]) - quint64(low_))] = int(i);
    }
}

int CompanyNames::placeOf(qint64 customerId) const
{
    if (ids_.empty())
        return -1;
    if (!dense_.empty()) {
        // An id below low_ wraps to a huge unsigned number, so one bound test rejects ids on both
        // sides: with low_ 10, id 9 fails it.
        const quint64 k = quint64(customerId) - quint64(low_);
        return k < dense_.size() ? dense_[std::size_t(k)] : -1;
    }
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), customerId);
    return at != ids_.end() && *at == customerId ? int(at - ids_.begin()) : -1;
}

bool CompanyNames::readEach(sqlite3* handle)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT company_name FROM customers WHERE id=?", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < ids_.size() && ok; ++i) {
        sqlite3_bind_int64(stmt, 1, ids_[i]);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            names_[i] = columnText(stmt, 0);
        else if (rc != SQLITE_DONE)
            ok = false;
        // The statement must be reset before the next id can be bound to it.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool CompanyNames::scan(sqlite3* handle)
{
    // The index holds the name and the row id, so SQLite reads it alone; a book that lacks the
    // index is read from the table.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT id, company_name FROM customers INDEXED BY idx_customers_company", -1, &stmt,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT id, company_name FROM customers", -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (const int place = placeOf(sqlite3_column_int64(stmt, 0)); place >= 0)
            names_[std::size_t(place)] = columnText(stmt, 1);
    }
    sqlite3_finalize(stmt);
    // A pass ended by an error gives false, though the names read before it stay in names_.
    return rc == SQLITE_DONE;
}

QString CompanyNames::of(qint64 customerId) const
{
    const int place = placeOf(customerId);
    return place >= 0 ? names_[std::size_t(place)] : QString();
}

} // namespace tavrin
