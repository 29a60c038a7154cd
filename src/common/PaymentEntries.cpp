/*
 * Reads, writes and sums the payment list kept as JSON with an order. Both directions drop entries
 * whose amount is not above zero, while total() adds up whatever it is given.
 */
#include "common/PaymentEntries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tavrin {

QList<PaymentEntry> PaymentEntries::fromJson(const QString& json, double receivedFallback)
{
    QList<PaymentEntry> entries;
    // Malformed text yields a document that is no array, so it takes the same path as an empty
    // list: with 500 received, one entry of 500 comes back.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (doc.isArray()) {
        const QJsonArray array = doc.array();
        for (const QJsonValue& element : array) {
            if (!element.isObject())
                continue;
            const QJsonObject o = element.toObject();
            PaymentEntry e;
            // An amount that is not a JSON number, such as "500" in quotes, reads as 0 and is
            // dropped below.
            e.amount = o.value(QLatin1String("amount")).toDouble(0);
            e.date = o.value(QLatin1String("date")).toString();
            e.note = o.value(QLatin1String("note")).toString();
            if (e.amount > 0)
                entries.append(e);
        }
    }
    // An order from before payment entries existed: its received money as one undated entry.
    if (entries.isEmpty() && receivedFallback > 0.01)
        entries.append(PaymentEntry{receivedFallback, QString(), QStringLiteral("已收款")});
    return entries;
}

QString PaymentEntries::toJson(const QList<PaymentEntry>& entries)
{
    // QJsonObject keeps its keys sorted, which is the stored order: amount, date, note.
    QJsonArray array;
    for (const PaymentEntry& e : entries) {
        // Written as a negation so that NaN is dropped too.
        if (!(e.amount > 0))
            continue;
        array.append(QJsonObject{{QStringLiteral("amount"), e.amount},
                                 {QStringLiteral("date"), e.date},
                                 {QStringLiteral("note"), e.note}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

double PaymentEntries::total(const QList<PaymentEntry>& entries)
{
    double sum = 0;
    for (const PaymentEntry& e : entries)
        sum += e.amount;
    return sum;
}

} // namespace tavrin
