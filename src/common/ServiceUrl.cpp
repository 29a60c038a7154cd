#include "common/ServiceUrl.h"

#include <QUrl>

namespace tavrin {

QString serviceBaseUrl()
{
    QString url = qEnvironmentVariable("TAVRIN_SERVICE_URL").trimmed();
    if (url.isEmpty())
        url = QStringLiteral(TAVRIN_DEFAULT_SERVICE_URL).trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString serviceDomain()
{
    const QString base = serviceBaseUrl();
    return base.isEmpty() ? QString() : QUrl(base).host();
}

} // namespace tavrin
