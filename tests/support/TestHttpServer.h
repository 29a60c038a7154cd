#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpSocket;

namespace tavrin::test {

// One file part of a multipart/form-data request.
struct RecordedFile
{
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

// One part of a multipart body, as it came: its header lines and its body.
struct RecordedPart
{
    QList<QPair<QByteArray, QByteArray>> headers;
    QString name;
    QString fileName; // empty for a text field
    bool hasFileName = false;
    QByteArray contentType;
    QByteArray body;
};

// Everything the server saw of one request.
struct RecordedRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path; // "/api.php"
    QUrlQuery query; // every query item of the URL
    QString route; // the query item "r" when present, else the path
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, names as the client wrote them
    QByteArray body; // raw body bytes
    QHash<QString, QString> fields; // multipart text fields, or url-encoded form fields
    QHash<QString, RecordedFile> files; // multipart file parts by field name
    QList<RecordedPart> parts; // multipart parts in the order they came
    qint64 receivedAtMs = 0; // QDateTime::currentMSecsSinceEpoch() at arrival

    // Value of the first header with this name, compared without regard to case.
    QByteArray header(const QByteArray& name) const;
    // The body parsed as a JSON object; empty when it is none.
    QJsonObject json() const;
};

// How the server answers one request.
struct TestHttpReply
{
    enum class Kind {
        Normal, // status line, headers, the whole body
        Never, // reads the request and never writes a byte back; the connection stays open
        Truncated, // announces the whole body's length, sends only sentBytes of it, then closes
    };

    Kind kind = Kind::Normal;
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers
    int delayMs = 0; // answer this late (Normal and Truncated)
    qint64 sentBytes = 0; // Truncated only

    static TestHttpReply json(const QJsonObject& object, int status = 200);
    static TestHttpReply raw(const QByteArray& body, int status = 200,
                             const QByteArray& contentType = "application/octet-stream");
    static TestHttpReply html(const QByteArray& body, int status);
    static TestHttpReply empty(int status); // no body at all
    static TestHttpReply never();
    static TestHttpReply truncated(const QByteArray& body, qint64 sentBytes);
    // The same answer, sent after ms milliseconds.
    TestHttpReply late(int ms) const;
};

using TestHttpHandler = std::function<TestHttpReply(const RecordedRequest&)>;

// A real HTTP/1.1 server on 127.0.0.1, in this process and on this thread, on a free port.
// It answers from the event loop, so it serves the program's blocking calls (which wait in a
// local event loop) without a thread of its own.
//
// Routes: a request's route is its query item "r" when it has one, else its path. A route
// rule is "ROUTE" or "ROUTE?key=value&...": it matches a request whose route is ROUTE and
// whose query holds every listed item. Of several matching rules, the one with more query
// conditions wins; at a tie the one set last. Examples:
//   "/db-sync/upload"                   ".../?r=/db-sync/upload"
//   "/api/app-ads.php?product=tavrin"   ".../api/app-ads.php?product=tavrin"
//   "/app-ads?product=tavrin"           ".../api.php?r=/app-ads&product=tavrin"
//   "/?action=query_update"             ".../?action=query_update"
//   "/ai/power/status"                  ".../?r=/ai/power/status&deviceId=..."
//
// Built-in answers, until a test sets its own:
//   "/db-sync/upload": {"ok":true} when the multipart fields deviceId, bookId, bookName,
//       appVersion, softwareId and the file part "file" are there, else 400 with
//       {"ok":false,"message":"缺少字段：NAME"}.
//   "/api/app-ads.php" and "/app-ads": {"api":"app-ads","ok":true,"ads":[]} (a usable feed
//       without adverts).
//   anything else: 404 with {"ok":false,"message":"未知接口"}.
//
// Every request is recorded (method, path, query, headers, body, fields, files) before it
// is answered; requestReceived is emitted then.
class TestHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr); // listens at once
    ~TestHttpServer() override;

    bool isListening() const { return port_ != 0; }
    quint16 port() const { return port_; }
    QString baseUrl() const; // "http://127.0.0.1:PORT", no trailing slash
    QString url(const QString& pathAndQuery) const; // baseUrl() + pathAndQuery

    void setReply(const QString& rule, const TestHttpReply& reply);
    void setHandler(const QString& rule, TestHttpHandler handler);
    void setDefaultReply(const TestHttpReply& reply); // for requests no rule matches
    void clearRules(); // back to the built-in answers

    QList<RecordedRequest> requests() const { return requests_; }
    QList<RecordedRequest> requestsFor(const QString& rule) const;
    int requestCount() const { return int(requests_.size()); }
    RecordedRequest lastRequest() const; // empty record when there is none
    void clearRequests() { requests_.clear(); }
    // Runs the event loop until at least n requests were recorded, or timeoutMs passed.
    bool waitForRequests(int n, int timeoutMs = 5000);

    // Splits a multipart/form-data body; also used by the recording.
    static QList<RecordedPart> parseMultipart(const QByteArray& contentType, const QByteArray& body);

signals:
    void requestReceived(const tavrin::test::RecordedRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Rule
    {
        QString route;
        QList<QPair<QString, QString>> conditions;
        TestHttpHandler handler;
    };

    static bool matches(const Rule& rule, const RecordedRequest& request);
    static Rule parseRule(const QString& rule, TestHttpHandler handler);
    TestHttpReply answerFor(const RecordedRequest& request) const;
    static TestHttpReply builtInAnswer(const RecordedRequest& request);
    void send(const QHttpServerRequest& request, QTcpSocket* socket, const TestHttpReply& reply);

    quint16 port_ = 0;
    QList<Rule> rules_;
    std::optional<TestHttpReply> defaultReply_;
    QList<RecordedRequest> requests_;
};

// Points TAVRIN_SERVICE_URL at an address for one scope and puts the old value back after.
class ScopedServiceUrl
{
public:
    explicit ScopedServiceUrl(const QString& url);
    ~ScopedServiceUrl();
    ScopedServiceUrl(const ScopedServiceUrl&) = delete;
    ScopedServiceUrl& operator=(const ScopedServiceUrl&) = delete;

private:
    QByteArray old_;
    bool hadOld_ = false;
};

} // namespace tavrin::test

// Usable as a column of a data-driven test.
Q_DECLARE_METATYPE(tavrin::test::TestHttpReply)
