#pragma once

#include "storage/ConnectionStamp.h"
#include "storage/CustomerChangeLog.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// The four texts the customer list's keyword is tried on (company name, contact name, phone,
// contract number) and the status of every customer, held in memory in display order. Trying a
// keyword on these narrow texts is far cheaper than SQLite's four LIKEs over the wide rows, and
// gives the same customers: the matching follows SQLite's LIKE on the same bytes.
// The texts are read again when another connection committed (PRAGMA data_version), or when
// this connection changed rows and its change log cannot show they were all outside the
// customers table.
class CustomerSearchIndex
{
public:
    struct Page
    {
        QList<qint64> ids; // the page's customers in display order
        int total = 0;     // every match
    };

    // The customers whose texts hold the (trimmed, not empty) keyword as the list's LIKE does,
    // optionally of one status, paged as the list's LIMIT and OFFSET page. nullopt when the
    // index cannot answer now (no open connection, a transaction open, a failed read).
    std::optional<Page> find(const QSqlDatabase& db, const QString& keyword, const std::optional<QString>& status,
                             int limit, int offset);

private:
    bool ensureCurrent(const QSqlDatabase& db);
    bool load(const QSqlDatabase& db);
    // Reads every customer; in table order and sorted here unless sqliteOrders. false when a
    // sort value is not an integer (only then the table order cannot be sorted here).
    std::optional<bool> read(const QSqlDatabase& db, bool sqliteOrders);
    bool statusMatches(std::size_t row, int wantedStatus) const;

    std::optional<ConnectionStamp> stamp_;
    std::optional<CustomerChangeLog::Counts> counts_;
    std::vector<qint64> ids_;
    // Each customer's four texts, NUL after each, ASCII letters in lower case; starts_[i] is the
    // offset of customer i (one more entry for the end).
    std::string text_;
    std::vector<qsizetype> starts_;
    std::vector<quint8> nullFields_; // bit k: text k is NULL (LIKE never matches it)
    std::vector<int> statusOf_;      // index into statuses_, -1 for a NULL or non-text status
    QList<QByteArray> statuses_;
};

} // namespace tavrin
