#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin {

class AppContext;

// The outcome of one customer import.
struct CustomerImportResult
{
    int added = 0;
    int overwritten = 0;
    int skippedSameName = 0;
    int skippedEmptyCompany = 0;
    int cleared = 0;
    QString error;
    bool ok = false;
};

// Rows handled so far and the number of rows, reported now and then during an import.
using ImportProgress = std::function<void(int done, int total)>;

// The field key (a customers column) of an import header, or '' when it is not recognised.
QString customerImportColumnFor(const QString& header);
// Column index -> field key of every recognised header cell.
QMap<int, QString> mapImportHeader(const QStringList& headers);
// "converted", "unconverted" or "blacklisted" of a status text of a file.
QString normalizeCustomerStatus(const QString& text);

// mode "full" clears the book first and rebuilds it from the rows in one transaction, so a
// failure leaves the old customers as they were; anything else adds to the book ("incremental"),
// where rows already stored stay stored when a later row fails. policy "overwrite" updates a
// customer of the same company name, anything else skips the row. A stored name with blanks
// around it (older books) is the same name as the file's trimmed one.
// An overwrite writes only the columns the file has, and of those only the non-empty cells
// that differ from what the stored value looks like in a file (the export's status text, a
// first contact date without its time of day, blanks around a text); everything else of the
// customer stays as stored. A row that shows one of the customers of its name as stored
// changes nothing and is not counted. In a full import a later row of the same name replaces
// the earlier one in every column the file has, empty cells included.
CustomerImportResult importCustomerRows(AppContext& context, const QMap<int, QString>& columns,
                                        const QList<QStringList>& rows, const QString& mode, const QString& policy,
                                        const ImportProgress& progress = {});
// Reads an .xlsx workbook (by the path's extension) or a CSV file and imports its rows.
CustomerImportResult importCustomersFile(AppContext& context, const QString& path, const QString& mode,
                                         const QString& policy, const ImportProgress& progress = {});

// Deletes every customer with its follow-ups, orders, work and mould orders (e-mail log entries
// are detached) in one transaction; returns how many customers were deleted, 0 on failure.
int deleteAllCustomers(AppContext& context);
// The same statements inside a transaction the caller holds.
bool deleteAllCustomerRows(QSqlDatabase db, int* deleted, QString* error);

} // namespace tavrin
