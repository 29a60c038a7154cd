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
// the GUI thread, so timers, input and painting go on meanwhile; periodic work asks
// isNetworkBusy() and skips its tick instead of running inside that nested loop.
//
// Every call returns the reply body (empty on failure). The error text is written only on
// failure; the HTTP status only when a reply finished (0 when it carried none).
// Only http and https addresses are requested.

QByteArray httpGet(const QString& url, int timeoutMs, QString* error = nullptr, int* status = nullptr);
QByteArray httpPostJson(const QString& url, const QJsonObject& body, int timeoutMs,
                        QString* error = nullptr, int* status = nullptr);
QByteArray httpPostMultipart(const QString& url, const QHash<QString, QString>& fields,
                             const QString& fileField, const QString& fileName,
                             const QByteArray& fileBytes, int timeoutMs,
                             QString* error = nullptr, int* status = nullptr);

bool isNetworkBusy();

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
QByteArray waitForReply(QNetworkReply* reply, int timeoutMs, QString* error, int* status);

} // namespace tavrin
