#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace tavrin {

// One row of orders. Amounts are in yuan whatever amountDisplayUnit says.
struct Order
{
    std::optional<qint64> id;
    qint64 customerId = 0;
    QString contractNo;
    QString orderTime;
    QString subject;
    QString orderQuantity;
    QString equipmentItemsJson;
    QString currency = QStringLiteral("CNY");
    QString amountDisplayUnit = QStringLiteral("元");
    double amountTotal = 0;
    double amountReceived = 0;
    double amountUnreceived = 0;
    double warrantyAmount = 0;
    double commissionPreTax = 0;
    double commissionPostTax = 0;
    double commissionTaxPercent = 20;
    double commissionSettledAmount = 0;
    double commissionWithheldAmount = 0;
    bool commissionPaid = false;
    QString paymentEntriesJson;
    QString customerContractNo;
    QString deliveryDueDate;
    QString warrantyDueDate;
    bool invoiceIssued = false;
    bool invoiceExempt = false;
    bool dispatchScheduled = false;
    QString createdAt;
    QString updatedAt;
};

// An order of the order list with its customer's company name ('' when the customer is gone).
struct OrderListItem : Order
{
    QString companyName;
};

// Filter of the order list. customerId <= 0: every customer; limit <= 0: 500.
struct OrderQuery
{
    QString keyword;
    qint64 customerId = 0;
    bool unpaidOnly = false;
    int limit = 0;
};

// Reads one result row of orders by column name; columns of older books may be missing.
Order orderFromRecord(const QSqlRecord& record);

} // namespace tavrin
