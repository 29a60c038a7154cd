#pragma once

#include "orders/AnnualStore.h"
#include "orders/BankReceipt.h"
#include "orders/PerformanceRecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// The annual sales and payment ledger: a SQLite file of its own, shared by every book of
// the user. Update and delete touch manual rows only; crm rows belong to the sync.

QString annualDatabasePath(const QString& dataDir);
// The ledger file inside base/AnnualSalesPayment when that folder can be created and
// written to, else the empty text.
QString probeAnnualFolder(const QString& base);

bool openAnnualDatabase(AnnualStore& store, const QString& dataDir, QString* error);
void closeAnnualDatabase(AnnualStore& store);
bool ensureAnnualSchema(QSqlDatabase db, QString* error);

QList<PerformanceRecord> listPerformanceRecords(QSqlDatabase db, int year);
QList<BankReceipt> listBankReceipts(QSqlDatabase db, int year);

qint64 insertPerformanceRecord(QSqlDatabase db, const PerformanceRecord& record, QString* error);
qint64 insertBankReceipt(QSqlDatabase db, const BankReceipt& receipt, QString* error);
bool updateManualPerformanceRecord(QSqlDatabase db, const PerformanceRecord& record, QString* error);
bool updateManualBankReceipt(QSqlDatabase db, const BankReceipt& receipt, QString* error);
bool deleteManualPerformanceRecord(QSqlDatabase db, qint64 id, QString* error);
bool deleteManualBankReceipt(QSqlDatabase db, qint64 id, QString* error);

QString annualSetting(QSqlDatabase db, const QString& key, const QString& defaultValue);
void setAnnualSetting(QSqlDatabase db, const QString& key, const QString& value);

} // namespace tavrin
