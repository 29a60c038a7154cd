#pragma once

#include "storage/Customer.h"
#include "storage/CustomerQuery.h"
#include "storage/DataService.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace tavrin {

class CustomerSearchIndex;

// Customer records, writes and queries of the open book.
// Every error argument may be null and is written only on failure.
class CustomersService : public DataService
{
public:
    using DataService::DataService;

    // Writes
    qint64 create(const Customer& customer, QString* error = nullptr);
    // New customers one after another (an import): each is stored as create() stores an
    // unpinned customer, with the statement prepared once and the sort index read once and
    // counted up, where create() reads two maxima over the whole table for every customer.
    class Inserter
    {
    public:
        explicit Inserter(const CustomersService& service);
        ~Inserter();
        Inserter(const Inserter&) = delete;
        Inserter& operator=(const Inserter&) = delete;
        qint64 insert(const Customer& customer, QString* error = nullptr);

    private:
        QSqlDatabase db_;
        std::unique_ptr<QSqlQuery> statement_;
        std::optional<int> nextSortIndex_;
    };

    bool update(const Customer& customer, QString* error = nullptr);
    bool setFolderPaths(qint64 id, const QString& filesFolderPath, const QString& contractFolderPath,
                        QString* error = nullptr);
    bool setPinGroup(qint64 id, int pinGroup, QString* error = nullptr);
    bool setRowColor(qint64 id, const QString& color, QString* error = nullptr);
    bool setRowFontSize(qint64 id, int size, QString* error = nullptr);
    bool setStatus(qint64 id, const QString& status, QString* error = nullptr);
    bool moveUp(qint64 id, QString* error = nullptr);
    bool moveDown(qint64 id, QString* error = nullptr);
    bool move(qint64 id, bool up, QString* error = nullptr);
    bool remove(qint64 id, QString* error = nullptr);

    // Queries: a failed statement counts as nothing found.
    CustomerListResult list(const CustomerQuery& query) const;
    QList<Customer> listAll(const CustomerQuery& query) const;
    // Every customer that list() would select (keyword and status), in its order, with no cap
    // on their number and without the latest follow-up, handed over in pages with the number
    // of matches. False from visit stops the walk; false is also returned when a statement fails.
    using PageVisitor = std::function<bool(const QList<Customer>& page, int total)>;
    bool forEachListed(const CustomerQuery& query, const PageVisitor& visit) const;
    std::optional<Customer> get(qint64 id) const;
    QList<Customer> findByCompanyName(const QString& companyName,
                                      std::optional<qint64> excludeId = std::nullopt) const;
    QStringList distinctCountries(int limit) const;
    QStringList distinctIndustries(int limit) const;

    // Per-customer folders below rootFolder; the path in native separators, or '' on failure.
    QString ensureFilesFolder(qint64 id, const QString& rootFolder, QString* error = nullptr);
    QString ensureContractFolder(qint64 id, const QString& rootFolder, QString* error = nullptr);
    QString ensureFolder(qint64 id, const QString& rootFolder, const QString& column,
                         const QString& subfolder, QString* error = nullptr);

private:
    // The keyword search's texts of this book, read on first use and shared by copies.
    mutable std::shared_ptr<CustomerSearchIndex> search_;
};

} // namespace tavrin
