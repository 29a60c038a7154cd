#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// One payment received for an order, in yuan.
struct PaymentEntry
{
    double amount = 0;
    QString date;
    QString note;
};

// The order column payment_entries_json: a compact JSON array of {"amount","date","note"}.
class PaymentEntries
{
public:
    // Orders recorded before entries existed come back as one undated entry of receivedFallback.
    static QList<PaymentEntry> fromJson(const QString& json, double receivedFallback);
    static QString toJson(const QList<PaymentEntry>& entries);
    static double total(const QList<PaymentEntry>& entries);
};

} // namespace tavrin
