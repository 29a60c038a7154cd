/*
 * Builds service addresses from an environment variable or the build-time default. The variable is
 * read on each call, so a change made while running takes effect.
 */
#include "common/ServiceUrl.h"

#include <QUrl>

namespace tavrin {

QString serviceBaseUrl()
{
    QString url = qEnvironmentVariable("TAVRIN_SERVICE_URL").trimmed();
    if (url.isEmpty())
        url = QStringLiteral(TAVRIN_DEFAULT_SERVICE_URL).trimmed();
    // Trailing slashes go because callers' paths begin with one.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString serviceDomain()
{
    const QString base = serviceBaseUrl();
    // An address without a scheme yields no host, hence an empty domain.
    return base.isEmpty() ? QString() : QUrl(base).host();
}

QString serviceUrlMissingText()
{
    return QStringLiteral("未设置服务器地址（TAVRIN_SERVICE_URL），无法连接服务器");
}

QString serviceUrl(const QString& pathAndQuery, QString* error)
{
    const QString base = serviceBaseUrl();
    if (base.isEmpty()) {
        if (error)
            *error = serviceUrlMissingText();
        return {};
    }
    return base + pathAndQuery;
}

QString serviceSoftwareId()
{
    return QStringLiteral(TAVRIN_SOFTWARE_ID);
}

} // namespace tavrin
