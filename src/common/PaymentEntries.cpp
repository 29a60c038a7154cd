#include "common/PaymentEntries.h"

namespace tavrin {

QList<PaymentEntry> PaymentEntries::fromJson(const QString&, double) { return {}; }
QString PaymentEntries::toJson(const QList<PaymentEntry>&) { return QStringLiteral("[]"); }
double PaymentEntries::total(const QList<PaymentEntry>&) { return 0; }

} // namespace tavrin
