/*
 * Answers HTTP requests on the local host with replies set by a test, and keeps each request for
 * the test to look at. handleRequest() parses and records a request, answerFor() picks the reply
 * from the rules, the default or the built-in answers, and send() writes it. Rules and recorded
 * requests share one notion of route, which is the query item `r` when there is one and the path
 * otherwise. The server works through the event loop, so a test in the same thread has to let that
 * loop run.
 */
#include "support/TestHttpServer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace tavrin::test {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Value of a header parameter such as boundary=... or name="...", quotes removed.
QByteArray headerParameter(const QByteArray& header, const QByteArray& key)
{
    // In `form-data; name="file"; filename="a.db"` the key `filename` gives `a.db`; the first
    // piece has no `=` and is passed over. The key must be given in lower case, since only the
    // header's side is lowered.
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray& piece : pieces) {
        const QByteArray trimmed = piece.trimmed();
        const int eq = trimmed.indexOf('=');
        if (eq <= 0 || trimmed.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray value = trimmed.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Tells `filename=""` from no filename at all, which headerParameter() both answers with an empty
// value.
bool hasHeaderParameter(const QByteArray& header, const QByteArray& key)
{
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray& piece : pieces) {
        const QByteArray trimmed = piece.trimmed();
        const int eq = trimmed.indexOf('=');
        if (eq > 0 && trimmed.left(eq).trimmed().toLower() == key)
            return true;
    }
    return false;
}

// The first header of that name wins, whatever its case; a missing one gives an empty value.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QByteArray responseHead(const TestHttpReply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.body.isEmpty() || reply.kind == TestHttpReply::Kind::Truncated)
        head += "Content-Type: " + reply.contentType + "\r\n";
    // The full body size is announced even for a truncated reply, which is how the client can tell
    // that bytes are missing.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";
    return head;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

QJsonObject RecordedRequest::json() const
{
    // Broken JSON, an empty body and a top-level array all give an empty object.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

TestHttpReply TestHttpReply::json(const QJsonObject& object, int status)
{
    TestHttpReply r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

TestHttpReply TestHttpReply::raw(const QByteArray& body, int status, const QByteArray& contentType)
{
    TestHttpReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

TestHttpReply TestHttpReply::html(const QByteArray& body, int status)
{
    return raw(body, status, "text/html; charset=utf-8");
}

TestHttpReply TestHttpReply::empty(int status)
{
    TestHttpReply r;
    r.status = status;
    return r;
}

TestHttpReply TestHttpReply::never()
{
    TestHttpReply r;
    r.kind = Kind::Never;
    return r;
}

TestHttpReply TestHttpReply::truncated(const QByteArray& body, qint64 sentBytes)
{
    TestHttpReply r;
    r.kind = Kind::Truncated;
    r.body = body;
    // The cut is held within the body: for a body of 10 bytes, 25 becomes 10 and -1 becomes 0.
    r.sentBytes = qBound<qint64>(0, sentBytes, body.size());
    return r;
}

// Works on a copy, so a reply can be reused with other delays. It has no effect on a never()
// reply, since send() returns before it looks at the delay.
TestHttpReply TestHttpReply::late(int ms) const
{
    TestHttpReply r = *this;
    r.delayMs = ms;
    return r;
}

TestHttpServer::TestHttpServer(QObject* parent)
    : QAbstractHttpServer(parent)
{
    // Port 0 lets the system choose a free port, so servers running side by side do not clash;
    // baseUrl() needs the number returned here.
    port_ = listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer() = default;

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QString TestHttpServer::url(const QString& pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

// Splits a rule at its first `?`: `/list?page=2` gives the route `/list` and the condition page =
// 2, while `/list` alone has no conditions. The conditions are decoded because matches() compares
// them with decoded request values.
TestHttpServer::Rule TestHttpServer::parseRule(const QString& rule, TestHttpHandler handler)
{
    Rule r;
    const int q = rule.indexOf(QLatin1Char('?'));
    r.route = q < 0 ? rule : rule.left(q);
    if (q >= 0) {
        const QUrlQuery query(rule.mid(q + 1));
        r.conditions = query.queryItems(QUrl::FullyDecoded);
    }
    r.handler = std::move(handler);
    return r;
}

void TestHttpServer::setReply(const QString& rule, const TestHttpReply& reply)
{
    setHandler(rule, [reply](const RecordedRequest&) { return reply; });
}

void TestHttpServer::setHandler(const QString& rule, TestHttpHandler handler)
{
    rules_.append(parseRule(rule, std::move(handler)));
}

void TestHttpServer::setDefaultReply(const TestHttpReply& reply)
{
    defaultReply_ = reply;
}

void TestHttpServer::clearRules()
{
    rules_.clear();
    defaultReply_.reset();
}

// The route must be equal and each condition must be met, but further query items in the request
// do not matter: the rule `/list?page=2` also takes `/list?page=2&size=10`.
bool TestHttpServer::matches(const Rule& rule, const RecordedRequest& request)
{
    if (rule.route != request.route)
        return false;
    for (const auto& c : rule.conditions) {
        if (!request.query.hasQueryItem(c.first)
            || request.query.queryItemValue(c.first, QUrl::FullyDecoded) != c.second)
            return false;
    }
    return true;
}

QList<RecordedRequest> TestHttpServer::requestsFor(const QString& rule) const
{
    // The handler stays empty because matches() looks only at the route and the conditions.
    const Rule r = parseRule(rule, {});
    QList<RecordedRequest> out;
    for (const RecordedRequest& req : requests_) {
        if (matches(r, req))
            out.append(req);
    }
    return out;
}

RecordedRequest TestHttpServer::lastRequest() const
{
    return requests_.isEmpty() ? RecordedRequest() : requests_.last();
}

bool TestHttpServer::waitForRequests(int n, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // qWait() runs the event loop between checks; a plain sleep would keep a server in this thread
    // from receiving the requests waited for.
    while (requestCount() < n && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return requestCount() >= n;
}

// Cuts a multipart body at its boundary lines. With boundary X and the body `--X`, headers, blank
// line, `abc`, `--X--`, the first pass yields one part with the body `abc`, and the second meets
// the closing `--` and stops. Without a boundary in the header there are no parts.
QList<RecordedPart> TestHttpServer::parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    QList<RecordedPart> parts;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for too
        // and stays out of the part; a file that ends in a line break of its own keeps it. A part
        // with no delimiter after it is dropped.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        // The first blank line ends the part's headers, and the body starts 4 bytes on. With no
        // blank line the whole chunk is read as headers and the body is empty.
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        RecordedPart part;
        const QByteArray head = headEnd < 0 ? chunk : chunk.left(headEnd);
        part.body = headEnd < 0 ? QByteArray() : chunk.mid(headEnd + 4);
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            const int colon = l.indexOf(':');
            if (colon <= 0)
                continue;
            part.headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
        }
        const QByteArray disposition = headerValue(part.headers, "Content-Disposition");
        part.name = QString::fromUtf8(headerParameter(disposition, "name"));
        part.hasFileName = hasHeaderParameter(disposition, "filename");
        part.fileName = QString::fromUtf8(headerParameter(disposition, "filename"));
        part.contentType = headerValue(part.headers, "Content-Type");
        parts.append(part);
        // Skips only the line break, so the position is again at the start of a delimiter, as the
        // top of the loop expects.
        pos = next + 2;
    }
    return parts;
}

bool TestHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest rec;
    rec.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    rec.method = methodName(request.method());
    const QUrl url = request.url();
    rec.path = url.path(QUrl::FullyDecoded);
    rec.query = QUrlQuery(url);
    // `/index.php?r=/db-sync/upload` and a plain `/db-sync/upload` get the same route, so one rule
    // serves both forms.
    rec.route = rec.query.hasQueryItem(QStringLiteral("r"))
        ? rec.query.queryItemValue(QStringLiteral("r"), QUrl::FullyDecoded)
        : rec.path;
    rec.headers = request.headers();
    rec.body = request.body();
    const QByteArray type = rec.header("Content-Type");
    if (type.toLower().startsWith("multipart/form-data")) {
        rec.parts = parseMultipart(type, rec.body);
        for (const RecordedPart& p : rec.parts) {
            // The presence of a filename decides, not its value: a file sent with an empty name
            // still counts as a file.
            if (p.hasFileName)
                rec.files.insert(p.name, RecordedFile{p.fileName, p.contentType, p.body});
            else
                rec.fields.insert(p.name, QString::fromUtf8(p.body));
        }
    } else if (type.toLower().startsWith("application/x-www-form-urlencoded")) {
        const QUrlQuery form(QString::fromUtf8(rec.body));
        for (const auto& item : form.queryItems(QUrl::FullyDecoded))
            rec.fields.insert(item.first, item.second);
    }
    // Recorded before the reply is chosen, so a handler already finds its own request in
    // lastRequest(), and a request that is never answered can still be checked.
    requests_.append(rec);
    emit requestReceived(rec);
    send(request, socket, answerFor(rec));
    // True marks the request as taken, also when send() wrote nothing, so the base class does not
    // go on to missingHandler().
    return true;
}

void TestHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // handleRequest takes every request; kept for the interface.
    send(request, socket, TestHttpReply::empty(404));
}

TestHttpReply TestHttpServer::answerFor(const RecordedRequest& request) const
{
    const Rule* best = nullptr;
    for (const Rule& rule : rules_) {
        // The rule with the most conditions wins, and among equals the later one, because of `>=`.
        // With `/list` and `/list?page=2` set, a request for page 2 gets the second rule in either
        // order, while setting `/list` again overrides the earlier `/list`.
        if (matches(rule, request) && (!best || rule.conditions.size() >= best->conditions.size()))
            best = &rule;
    }
    if (best)
        return best->handler(request);
    if (defaultReply_)
        return *defaultReply_;
    return builtInAnswer(request);
}

// Used when neither a rule nor a default reply applies. An upload must carry the five form fields
// and the file; the first one missing is named in a 400 answer, and an unknown route gets 404.
TestHttpReply TestHttpServer::builtInAnswer(const RecordedRequest& request)
{
    if (request.route == QLatin1String("/db-sync/upload")) {
        for (const char* field : {"deviceId", "bookId", "bookName", "appVersion", "softwareId"}) {
            if (!request.fields.contains(QString::fromLatin1(field)))
                return TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("缺少字段：%1").arg(QLatin1String(field))}}, 400);
        }
        if (!request.files.contains(QStringLiteral("file")))
            return TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("缺少字段：file")}}, 400);
        return TestHttpReply::json({{"ok", true}});
    }
    if (request.route == QLatin1String("/api/app-ads.php") || request.route == QLatin1String("/app-ads"))
        return TestHttpReply::json({{"api", "app-ads"}, {"ok", true}, {"ads", QJsonArray()}});
    return TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("未知接口")}}, 404);
}

void TestHttpServer::send(const QHttpServerRequest& request, QTcpSocket* socket, const TestHttpReply& reply)
{
    // Nothing is written and the socket is left alone, so the client waits until it gives up by
    // itself.
    if (reply.kind == TestHttpReply::Kind::Never)
        return;

    if (reply.kind == TestHttpReply::Kind::Normal && reply.delayMs <= 0) {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        if (!reply.body.isEmpty())
            responder.writeHeader("Content-Type", reply.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        for (const auto& h : reply.headers)
            responder.writeHeader(h.first, h.second);
        responder.writeBody(reply.body);
        return;
    }

    // Late and cut-short answers are written straight to the socket: the client may have
    // gone meanwhile, and a cut-short body is exactly what a well-behaved responder never sends.
    QPointer<QTcpSocket> guarded(socket);
    // The reply is captured by value because the caller's object may be gone when the timer fires.
    auto write = [guarded, reply]() {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        guarded->write(responseHead(reply));
        if (reply.kind == TestHttpReply::Kind::Truncated) {
            // With a body of 100 bytes and sentBytes 40, the head announces 100, 40 follow, and
            // the connection closes.
            guarded->write(reply.body.left(reply.sentBytes));
            guarded->flush();
            guarded->disconnectFromHost();
        } else {
            guarded->write(reply.body);
        }
    };
    // With the server as context object, a reply still pending is dropped when the server is
    // destroyed.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, write);
    else
        write();
}

// An unset variable and one set to an empty text both read as empty, so whether it was set is kept
// separately for the destructor.
ScopedServiceUrl::ScopedServiceUrl(const QString& url)
    : old_(qgetenv("TAVRIN_SERVICE_URL"))
    , hadOld_(qEnvironmentVariableIsSet("TAVRIN_SERVICE_URL"))
{
    qputenv("TAVRIN_SERVICE_URL", url.toUtf8());
}

// Puts back what this object found, so nested scopes unwind correctly when they end in reverse
// order.
ScopedServiceUrl::~ScopedServiceUrl()
{
    if (hadOld_)
        qputenv("TAVRIN_SERVICE_URL", old_);
    else
        qunsetenv("TAVRIN_SERVICE_URL");
}

} // namespace tavrin::test
