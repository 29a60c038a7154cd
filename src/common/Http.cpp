/*
 * Makes blocking HTTP calls. Each request function first turns away an unsuitable address, then
 * builds a request with the common headers and hands the reply to waitForReply(), which runs a
 * local event loop until the reply finishes or the time is up. Failures come back as text in
 * HttpResult::error, and a process-wide counter marks the network as busy during the wait.
 */
#include "common/Http.h"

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

#include <atomic>

namespace tavrin {

namespace {

// A count rather than a flag, so overlapping calls work: when one of two scopes ends, 1 remains
// and the network still reads as busy. Atomic because scopes may live on different threads.
std::atomic<int> g_busy{0};

HttpResult failure(const QString& text)
{
    HttpResult result;
    result.error = text;
    return result;
}

// The blank-address rule, and no scheme but http and https: the addresses of adverts
// come from outside and must never reach a local file or another handler.
QString refusedUrlText(const QString& url)
{
    // An empty return means the address is accepted; callers test for that.
    if (url.trimmed().isEmpty())
        return QStringLiteral("URL 为空");
    if (!isWebUrl(url))
        return QStringLiteral("不支持的网址（仅限 http/https）");
    return QString();
}

QNetworkAccessManager* managerOr(QNetworkAccessManager* manager)
{
    return manager ? manager : sharedNetworkManager();
}

} // namespace

// The manager belongs to the thread that first calls this, and Qt allows its use only there; code
// on another thread must pass its own manager to the request functions.
QNetworkAccessManager* sharedNetworkManager()
{
    // The application object owns the manager; QPointer turns null when it is deleted, so no
    // dangling pointer is handed out.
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
    return g_busy.load() > 0;
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

NetworkBusyScope::NetworkBusyScope()
{
    ++g_busy;
}

NetworkBusyScope::~NetworkBusyScope()
{
    --g_busy;
}

bool isWebUrl(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    // The host check turns away texts that have a web scheme but name no server.
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !u.host().isEmpty();
}

// Accepts https to any host, but plain http only to this machine, where the traffic does not cross
// a network.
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
    // A host name that is no IP address gives a null QHostAddress, which is not loopback, so it is
    // refused.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// Takes ownership of the reply and deletes it on both paths, so the caller must not touch it
// afterwards. Other events are handled during the wait, so slots may run, and even start another
// request, before this returns.
HttpResult waitForReply(QNetworkReply* reply, int timeoutMs)
{
    NetworkBusyScope busy;
    if (!reply)
        return failure(QStringLiteral("网络请求创建失败"));

    {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Waits at least one second: a timeout of 200 becomes 1000 ms.
        timer.start(qMax(timeoutMs, 1000));
        // A reply that has already finished will not emit finished() again, and the loop would
        // then run until the timer fired.
        if (!reply->isFinished())
            loop.exec();
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        QObject::disconnect(&timer, nullptr, &loop, nullptr);
        timer.stop();
    }

    // The reply's own state decides, not which signal ended the loop, so an answer arriving right
    // at the limit still counts.
    if (reply->isFinished()) {
        HttpResult result;
        // Stays 0 when no HTTP response came, which isSuccessStatus() rejects.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError code = reply->error();
        const QString text = reply->errorString();
        result.body = reply->readAll();
        delete reply;
        // The order of these tests matters. Without a body, Qt's error text is the best
        // description; a 404 with a body gives "HTTP 404" and keeps the body for the caller; a 200
        // that broke off midway reaches the last test.
        if (code != QNetworkReply::NoError && result.body.isEmpty())
            result.error = text.isEmpty() ? QStringLiteral("网络错误") : text;
        else if (!isSuccessStatus(result.status))
            result.error = QStringLiteral("HTTP %1").arg(result.status);
        else if (code != QNetworkReply::NoError) // cut short: what came is no whole answer
            result.error = text.isEmpty() ? QStringLiteral("网络错误") : text;
        return result;
    }

    reply->abort();
    // abort() normally finishes the reply at once; otherwise up to two more seconds are allowed
    // before it is deleted, so the call can outlast timeoutMs.
    if (!reply->isFinished()) {
        QEventLoop grace;
        QTimer::singleShot(2000, &grace, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &grace, &QEventLoop::quit);
        grace.exec();
        QObject::disconnect(reply, nullptr, &grace, nullptr);
    }
    delete reply;
    return failure(QStringLiteral("请求超时"));
}

HttpResult httpGet(const QString& url, int timeoutMs, QNetworkAccessManager* manager)
{
    if (const QString refused = refusedUrlText(url); !refused.isEmpty())
        return failure(refused);
    return waitForReply(managerOr(manager)->get(makeApiRequest(url)), timeoutMs);
}

HttpResult httpPostJson(const QString& url, const QJsonObject& body, int timeoutMs, QNetworkAccessManager* manager)
{
    if (const QString refused = refusedUrlText(url); !refused.isEmpty())
        return failure(refused);
    QNetworkRequest request = makeApiRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return waitForReply(managerOr(manager)->post(request, bytes), timeoutMs);
}

HttpResult httpPostMultipart(const QString& url, const QHash<QString, QString>& fields,
                             const QString& fileField, const QString& fileName,
                             const QByteArray& fileBytes, int timeoutMs, QNetworkAccessManager* manager)
{
    if (const QString refused = refusedUrlText(url); !refused.isEmpty())
        return failure(refused);
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // QHash has no fixed order, so the parts may be sent in any sequence.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toUtf8());
        multi->append(part);
    }
    // An empty fileField sends the form fields alone.
    if (!fileField.isEmpty()) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(fileField, fileName.isEmpty() ? QStringLiteral("upload.bin") : fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setBody(fileBytes);
        multi->append(part);
    }
    // No content type is set here, because Qt adds the multipart one with its boundary.
    QNetworkReply* reply = managerOr(manager)->post(makeApiRequest(url), multi);
    // The reply reads the parts while sending, so they must live as long as it does.
    if (reply)
        multi->setParent(reply); // goes with the reply
    else
        delete multi;
    return waitForReply(reply, timeoutMs);
}

} // namespace tavrin
