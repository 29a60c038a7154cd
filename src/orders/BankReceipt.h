#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavrin {

// One row of the annual ledger's bank_receipts (one payment received), amount in yuan.
struct BankReceipt
{
    qint64 id = 0;
    QString receipt_date;
    QString account = QStringLiteral("公司户");
    double amount = 0;
    QString customer_name;
    QString purpose;
    QString source = QStringLiteral("manual");
    std::optional<qint64> crm_order_id;
};

} // namespace tavrin
