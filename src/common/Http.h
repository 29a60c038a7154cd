#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrin {

// Blocking requests to the maker's web service. Each call waits in a local event loop on
// the calling thread, so timers, input and painting go on meanwhile; periodic work asks
// isNetworkBusy() and skips its tick instead of running inside that nested loop.
// Only http and https addresses are requested.

// What one request gave. An answer outside 2xx is a failure with its body still there, for
// the callers that read the service's message from an error answer.
struct HttpResult
{
    QByteArray body;
    int status = 0; // the HTTP status; 0 when no reply finished or it carried none
    // Empty only for a 2xx answer: the network's text (or "请求超时", "网络错误", ...) when
    // no usable answer came, else "HTTP <status>".
    QString error;

    bool ok() const { return error.isEmpty(); }
};

bool isSuccessStatus(int status); // 200..299

// Other threads pass a manager of their own; the GUI thread's is the shared one.
HttpResult httpGet(const QString& url, int timeoutMs, QNetworkAccessManager* manager = nullptr);
HttpResult httpPostJson(const QString& url, const QJsonObject& body, int timeoutMs,
                        QNetworkAccessManager* manager = nullptr);
HttpResult httpPostMultipart(const QString& url, const QHash<QString, QString>& fields,
                             const QString& fileField, const QString& fileName,
                             const QByteArray& fileBytes, int timeoutMs,
                             QNetworkAccessManager* manager = nullptr);

// True while a call waits for its reply, on any thread.
bool isNetworkBusy();

// Counts as a request under way for one scope: for a thread that waits for another one's
// request in a local event loop of its own.
class NetworkBusyScope
{
public:
    NetworkBusyScope();
    ~NetworkBusyScope();
    NetworkBusyScope(const NetworkBusyScope&) = delete;
    NetworkBusyScope& operator=(const NetworkBusyScope&) = delete;
};

// True for an absolute http or https URL with a host: the only kind of address this program
// ever requests or opens (advert links and media come from outside).
bool isWebUrl(const QString& url);

// True for an https URL with a host, or an http URL to this machine (localhost, loopback):
// where the book's data or a program package may come from or go to.
bool isTlsOrLoopbackUrl(const QString& url);

// Building blocks of the calls above.
QNetworkRequest makeApiRequest(const QString& url);
QNetworkAccessManager* sharedNetworkManager();
// Waits at least 1000 ms; on time-out aborts the reply and gives "请求超时".
// Destroys the reply on every path.
HttpResult waitForReply(QNetworkReply* reply, int timeoutMs);

} // namespace tavrin
