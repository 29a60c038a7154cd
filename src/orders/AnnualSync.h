#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// Rebuilds the ledger's crm rows from every order of the open book: one performance record
// per order and one bank receipt per payment entry. Manual rows are left alone. Only rows that
// differ are written (rows of unchanged orders keep their ids), and a book unchanged since the
// last sync writes nothing. All or nothing: a failure leaves the ledger as it was before.
bool syncAnnualFromCrm(QSqlDatabase annualDb, QSqlDatabase bookDb, QString* error);

} // namespace tavrin
