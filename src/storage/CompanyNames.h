#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct sqlite3;

namespace tavrin {

// The company names of many customers, read in one go. A report that needs the names of tens
// of thousands of customers gets them from one pass over the company-name index, several times
// cheaper than a join that seeks each customer's wide row; a few are looked up one by one. A
// customer that is not in the book has the name "", as in a LEFT JOIN.
class CompanyNames
{
public:
    // The names of these customers (any order, repeats allowed). False when a read failed.
    bool read(sqlite3* handle, std::vector<qint64> ids);

    // Safe to call from several threads at once.
    QString of(qint64 customerId) const;

private:
    bool readEach(sqlite3* handle);
    bool scan(sqlite3* handle);
    void buildLookup();
    int placeOf(qint64 customerId) const;

    std::vector<qint64> ids_; // sorted, unique
    std::vector<QString> names_;
    // When the ids lie close together (as a book's do): the place of id low_ + k is dense_[k];
    // else a binary search finds it.
    qint64 low_ = 0;
    std::vector<int> dense_;
};

} // namespace tavrin
