#include "common/Http.h"

#include "common/ErrorText.h"
#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tavrin {

namespace {

int g_busy = 0; // GUI thread only

struct BusyGuard
{
    BusyGuard() { ++g_busy; }
    ~BusyGuard() { --g_busy; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// The blank-address rule, and no scheme but http and https: the addresses of adverts
// come from outside and must never reach a local file or another handler.
bool checkUrl(const QString& url, QString* error)
{
    if (url.trimmed().isEmpty()) {
        setErrorText(error, QStringLiteral("URL 为空"));
        return false;
    }
    if (!isWebUrl(url)) {
        setErrorText(error, QStringLiteral("不支持的网址（仅限 http/https）"));
        return false;
    }
    return true;
}

} // namespace

QNetworkAccessManager* sharedNetworkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

QNetworkRequest makeApiRequest(const QString& url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TavrinCRM/%1").arg(appVersion()));
    request.setRawHeader("Accept", "application/json,text/plain,*/*");
    request.setRawHeader("Cache-Control", "no-cache");
    return request;
}

bool isNetworkBusy()
{
    return g_busy > 0;
}

bool isWebUrl(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !u.host().isEmpty();
}

bool isTlsOrLoopbackUrl(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = u.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QByteArray waitForReply(QNetworkReply* reply, int timeoutMs, QString* error, int* status)
{
    BusyGuard busy;
    if (!reply) {
        setErrorText(error, QStringLiteral("网络请求创建失败"));
        return {};
    }

    {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timer.start(qMax(timeoutMs, 1000));
        if (!reply->isFinished())
            loop.exec();
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        QObject::disconnect(&timer, nullptr, &loop, nullptr);
        timer.stop();
    }

    if (reply->isFinished()) {
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError code = reply->error();
        const QString text = reply->errorString();
        const QByteArray body = reply->readAll();
        delete reply;
        if (code != QNetworkReply::NoError && body.isEmpty()) {
            setErrorText(error, text.isEmpty() ? QStringLiteral("网络错误") : text);
            return {};
        }
        return body;
    }

    reply->abort();
    if (!reply->isFinished()) {
        QEventLoop grace;
        QTimer::singleShot(2000, &grace, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &grace, &QEventLoop::quit);
        grace.exec();
        QObject::disconnect(reply, nullptr, &grace, nullptr);
    }
    setErrorText(error, QStringLiteral("请求超时"));
    delete reply;
    return {};
}

QByteArray httpGet(const QString& url, int timeoutMs, QString* error, int* status)
{
    if (!checkUrl(url, error))
        return {};
    return waitForReply(sharedNetworkManager()->get(makeApiRequest(url)), timeoutMs, error, status);
}

QByteArray httpPostJson(const QString& url, const QJsonObject& body, int timeoutMs, QString* error, int* status)
{
    if (!checkUrl(url, error))
        return {};
    QNetworkRequest request = makeApiRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return waitForReply(sharedNetworkManager()->post(request, bytes), timeoutMs, error, status);
}

QByteArray httpPostMultipart(const QString& url, const QHash<QString, QString>& fields,
                             const QString& fileField, const QString& fileName,
                             const QByteArray& fileBytes, int timeoutMs, QString* error, int* status)
{
    if (!checkUrl(url, error))
        return {};
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toUtf8());
        multi->append(part);
    }
    if (!fileField.isEmpty()) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(fileField, fileName.isEmpty() ? QStringLiteral("upload.bin") : fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setBody(fileBytes);
        multi->append(part);
    }
    QNetworkReply* reply = sharedNetworkManager()->post(makeApiRequest(url), multi);
    if (reply)
        multi->setParent(reply); // goes with the reply
    else
        delete multi;
    return waitForReply(reply, timeoutMs, error, status);
}

} // namespace tavrin
