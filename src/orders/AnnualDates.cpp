#include "orders/AnnualDates.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace tavrin {

namespace {
const QString kIsoDate = QStringLiteral("yyyy-MM-dd");
}

QString normalizeAnnualDate(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QDate::currentDate().toString(kIsoDate);

    if (s.size() == 8) {
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (ok && n > 0) {
            const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
            if (d.isValid())
                return d.toString(kIsoDate);
        }
    }

    const QString head19 = s.left(19);
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"), kIsoDate}) {
        const QDateTime dt = QDateTime::fromString(head19, format);
        if (dt.isValid())
            return dt.date().toString(kIsoDate);
    }

    const QString head10 = s.left(10);
    const QDate d = QDate::fromString(head10, kIsoDate);
    return d.isValid() ? d.toString(kIsoDate) : head10;
}

QString compactDateText(const QString& text)
{
    const QDate d = QDate::fromString(normalizeAnnualDate(text).left(10), kIsoDate);
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : text;
}

QString amountText(double x)
{
    if (!(std::fabs(x) >= 0.005))
        return QString();
    const double r = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
    if (r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max()
        && std::fabs(x - r) < 0.005)
        return QString::number(static_cast<qint32>(r));
    return QString::number(x, 'f', 2);
}

std::optional<int> yearOfDate(const QString& text)
{
    const QString s = normalizeAnnualDate(text);
    const QDate d = QDate::fromString(s.left(10), kIsoDate);
    if (d.isValid())
        return d.year();
    if (s.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int year = s.left(4).toInt(&ok);
    if (ok && year > 1900)
        return year;
    return std::nullopt;
}

} // namespace tavrin
