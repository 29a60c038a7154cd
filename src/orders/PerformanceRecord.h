#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavrin {

// One row of the annual ledger's performance_records (one sale), amounts in yuan.
// "crm" rows are rebuilt from the book's orders; "manual" rows are typed in by the user.
struct PerformanceRecord
{
    qint64 id = 0;
    QString record_code;
    QString order_date;
    QString customer_name;
    QString product_name;
    QString quantity;
    double amount_total = 0;
    double amount_received = 0;
    double amount_re_received = 0;
    double amount_balance = 0;
    double amount_prior_year = 0;
    double warranty_amount = 0;
    double commission = 0;
    QString note;
    QString address;
    QString invoice_no;
    QString debug_status;
    double pay1 = 0;
    QString pay1_date;
    double pay2 = 0;
    QString pay2_date;
    double pay3 = 0;
    QString pay3_date;
    QString source = QStringLiteral("manual");
    std::optional<qint64> crm_order_id;
    std::optional<qint64> crm_customer_id;
};

} // namespace tavrin
