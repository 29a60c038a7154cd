#include "update/VersionRules.h"

namespace tavrin {

QList<int> parseVersionNumbers(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        t.remove(0, 1);
    QList<int> numbers;
    const QStringList parts = t.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        QString digits;
        for (const QChar c : part) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        }
        bool ok = false;
        const int n = digits.toInt(&ok, 10);
        numbers.append(ok ? n : 0);
    }
    if (numbers.isEmpty())
        numbers.append(0);
    return numbers;
}

int compareVersions(const QString& a, const QString& b)
{
    const QList<int> x = parseVersionNumbers(a);
    const QList<int> y = parseVersionNumbers(b);
    const qsizetype n = qMax(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int l = i < x.size() ? x.at(i) : 0;
        const int r = i < y.size() ? y.at(i) : 0;
        if (l != r)
            return l > r ? 1 : -1;
    }
    return 0;
}

QString normalizeVersion(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() > 1 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2).trimmed();
    if (t.isEmpty())
        return {};
    if (t.size() >= 2 && t.startsWith(QLatin1Char('v'), Qt::CaseInsensitive) && t.at(1).isDigit())
        return t;
    if (t.at(0).isDigit())
        return QLatin1Char('v') + t;
    return t;
}

QString formatByteSize(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("—");
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB"};
    double value = double(bytes);
    int divisions = 0;
    while (value >= 1024.0 && divisions < 3) {
        value /= 1024.0;
        ++divisions;
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 1), QLatin1String(units[divisions - 1]));
}

} // namespace tavrin
