/*
 * Talks to the AI service over HTTP and turns its JSON answers into plain result records.
 * estimate() and assist() build a body with buildRequestBody() and send it through postJson(),
 * while status() does a GET of its own; all three take their address from routeUrl() and unwrap
 * the answer with parseServiceReply(). A failed call comes back as ok = false with a message to
 * show. One error string passes through these steps, and an empty reply does not overwrite a cause
 * already noted in it.
 */
#include "followups/AiPowerClient.h"

#include "common/DeviceCode.h"
#include "common/Http.h"
#include "common/ServiceUrl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QVariant>

namespace tavrin {

namespace {

bool readBool(const QJsonObject& o, const char* key, bool fallback)
{
    // Only a real JSON boolean counts: "true" as text or the number 1 gives the fallback.
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

double readDouble(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

// Whole numbers that fit; anything else reads as 0.
int readInt(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toInt(0);
}

QString readText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QString readTrimmed(const QJsonObject& o, const char* key)
{
    return readText(o, key).trimmed();
}

// The second key is read when the first gives an empty text.
QString readTrimmed(const QJsonObject& o, const char* key, const char* fallbackKey)
{
    const QString first = readTrimmed(o, key);
    return first.isEmpty() ? readTrimmed(o, fallbackKey) : first;
}

AiReplyOption parseAiReplyOption(const QJsonObject& o)
{
    AiReplyOption option;
    option.title = readTrimmed(o, "title");
    option.script = readTrimmed(o, "script", "text");
    option.scriptZh = readTrimmed(o, "scriptZh", "script_zh");
    option.review = readTrimmed(o, "review");
    return option;
}

} // namespace

QJsonObject parseServiceReply(const QByteArray& body, int httpStatus, QString* error)
{
    if (body.isEmpty()) {
        // An earlier cause, such as a refused address or the transport's own text, is kept.
        if (error && error->isEmpty())
            *error = QStringLiteral("空响应");
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("服务器返回格式异常");
        return {};
    }
    const QJsonObject envelope = doc.object();
    QJsonObject result = envelope;
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (data.isObject()) {
        result = data.toObject();
        // Example: {"ok":true,"data":{"remaining":5}} becomes {"remaining":5,"ok":true}; an "ok"
        // inside data wins over the envelope's.
        for (const char* key : {"ok", "message", "code"}) {
            const QLatin1String k(key);
            if (!result.contains(k) && envelope.contains(k))
                result.insert(k, envelope.value(k));
        }
    }
    if (httpStatus > 399 && error && error->isEmpty()) {
        // Goes through QVariant so that a message sent as a number still reads as text; toString()
        // on the JSON value itself would give an empty one.
        const QString message = result.value(QLatin1String("message")).toVariant().toString();
        *error = message.isEmpty() ? QStringLiteral("HTTP %1").arg(httpStatus) : message;
    }
    return result;
}

// An empty provider is replaced by deviceCode(), so deviceId_ can be called later without a check.
AiPowerClient::AiPowerClient(DeviceIdProvider deviceId)
    : deviceId_(deviceId ? std::move(deviceId) : DeviceIdProvider(&deviceCode))
{
}

QString AiPowerClient::routeUrl(const QString& route, QString* error) const
{
    const QString base = serviceBaseUrl();
    if (base.isEmpty()) {
        if (error)
            *error = serviceUrlMissingText();
        return {};
    }
    // The route becomes the value of r in the query, so it may bring further parameters after an
    // &, as status() does. Both texts are put in at once, so a percent sequence in the base is not
    // mistaken for the second place marker.
    const QString url = QStringLiteral("%1/?r=%2").arg(base, route);
    // The bodies carry customer data: never in the clear over the network.
    if (!isTlsOrLoopbackUrl(url)) {
        if (error)
            *error = QStringLiteral("服务器地址不是 https，已拒绝发送客户资料");
        return {};
    }
    return url;
}

QJsonObject AiPowerClient::buildRequestBody(const AiAssistRequest& request) const
{
    QJsonArray tags;
    for (const QString& tag : request.styleTags) {
        // Tags are trimmed before the test: " brief " is sent as "brief", and a tag of spaces is
        // dropped.
        const QString t = tag.trimmed();
        if (!t.isEmpty())
            tags.append(t);
    }
    QJsonObject body;
    body.insert(QStringLiteral("deviceId"), deviceId_());
    body.insert(QStringLiteral("customerProfile"), request.customerProfile);
    body.insert(QStringLiteral("historyText"), request.historyText);
    body.insert(QStringLiteral("ordersText"), request.ordersText);
    body.insert(QStringLiteral("customerReply"), request.customerReply);
    body.insert(QStringLiteral("styleTags"), tags);
    body.insert(QStringLiteral("customRequirements"), request.customRequirements);
    return body;
}

QJsonObject AiPowerClient::postJson(const QString& route, const QJsonObject& body, int timeoutMs, QString* error,
                                    int* status) const
{
    *status = 0;
    const QString url = routeUrl(route, error);
    if (url.isEmpty())
        return parseServiceReply({}, 0, error);
    const HttpResult reply = httpPostJson(url, body, timeoutMs, manager_);
    *status = reply.status;
    // The transport's text only where no body came; an error answer speaks for itself.
    if (reply.body.isEmpty() && error && error->isEmpty())
        *error = reply.error;
    return parseServiceReply(reply.body, reply.status, error);
}

AiEstimate AiPowerClient::estimate(const AiAssistRequest& request) const
{
    AiEstimate result;
    QString error;
    int status = 0;
    const QJsonObject o = postJson(QStringLiteral("/ai/power/estimate"), buildRequestBody(request),
                                   timeouts_.estimateMs, &error, &status);
    // Empty when no address was usable, no body came or the body was no JSON object. A bare {}
    // lands here too, and with a good status it gets the general text because error is still
    // empty.
    if (o.isEmpty()) {
        result.message = error.isEmpty() ? QStringLiteral("预估失败") : error;
        return result;
    }
    // An error answer (402 when the credits are used up) is read for its fields, never ok.
    result.ok = isSuccessStatus(status) && readBool(o, "ok", true);
    result.enough = readBool(o, "enough", false);
    result.estimatedPower = readDouble(o, "estimatedPower");
    result.estimatedTokens = readInt(o, "estimatedTokens");
    result.remaining = readDouble(o, "remaining");
    result.tokensPerPower = readInt(o, "tokensPerPower");
    result.ratioLabel = readTrimmed(o, "ratioLabel");
    result.message = readText(o, "message");
    if (!result.ok && result.message.isEmpty())
        result.message = error.isEmpty() ? QStringLiteral("预估失败") : error;
    // Derived from the balance, whatever ok says, and not read from the reply; a missing
    // "remaining" reads as 0 and so sets it too.
    if (result.remaining <= 0)
        result.code = QStringLiteral("INSUFFICIENT_POWER");
    return result;
}

AiPowerStatus AiPowerClient::status() const
{
    AiPowerStatus result;
    QString error;
    // The id is percent-encoded so that an & or = in it cannot split the query; the result is
    // plain ASCII, which fromLatin1() keeps intact.
    const QString route = QStringLiteral("/ai/power/status&deviceId=")
        + QString::fromLatin1(QUrl::toPercentEncoding(deviceId_()));
    const QString url = routeUrl(route, &error);
    HttpResult reply;
    // Without a URL the reply stays as constructed, and the failure branch below reports the text
    // from routeUrl().
    if (!url.isEmpty()) {
        reply = httpGet(url, timeouts_.statusMs, manager_);
        if (reply.body.isEmpty())
            error = reply.error;
    }
    const QJsonObject o = parseServiceReply(reply.body, reply.status, &error);
    // The balance of an error answer is no balance.
    if (o.isEmpty() || !isSuccessStatus(reply.status)) {
        result.message = error.isEmpty() ? QStringLiteral("无法获取算力") : error;
        return result;
    }
    result.ok = true;
    result.remaining = readDouble(o, "remaining");
    result.tokensPerPower = readInt(o, "tokensPerPower");
    result.ratioLabel = readTrimmed(o, "ratioLabel");
    result.estimateDefault = readDouble(o, "estimateDefault");
    return result;
}

AiAssistResult AiPowerClient::assist(const AiAssistRequest& request) const
{
    AiAssistResult result;
    QString error;
    int status = 0;
    const QJsonObject o = postJson(QStringLiteral("/ai/assist"), buildRequestBody(request), timeouts_.assistMs, &error,
                                   &status);
    if (o.isEmpty()) {
        result.message = error.isEmpty() ? QStringLiteral("帮写失败") : error;
        return result;
    }
    // Here a missing "ok" means failure, while estimate() takes it as success when the status is
    // good.
    result.ok = isSuccessStatus(status) && readBool(o, "ok", false);
    result.code = readText(o, "code");
    result.message = readText(o, "message");
    result.cost = readDouble(o, "cost");
    result.tokens = readInt(o, "tokens");
    result.remaining = readDouble(o, "remaining");
    result.tokensPerPower = readInt(o, "tokensPerPower");
    result.ratioLabel = readTrimmed(o, "ratioLabel");
    result.customerReplyZh = readTrimmed(o, "customerReplyZh", "customer_reply_zh");
    const QJsonArray options = o.value(QLatin1String("options")).toArray();
    for (const QJsonValue& v : options) {
        if (!v.isObject())
            continue;
        const AiReplyOption option = parseAiReplyOption(v.toObject());
        // Options without a script are dropped before the count below: four with one blank pass as
        // three, three with one blank fail.
        if (!option.script.isEmpty())
            result.options.append(option);
    }
    if (result.ok && result.options.size() != 3) {
        // Cost, tokens, balance and the options read so far stay in the result, so a caller must
        // test ok before using the options.
        result.ok = false;
        if (result.message.isEmpty())
            result.message = QStringLiteral("返回话术条数异常");
    }
    // The service's own message comes first, then the HTTP or parse error, then the general text.
    if (!result.ok && result.message.isEmpty())
        result.message = error.isEmpty() ? QStringLiteral("帮写失败") : error;
    return result;
}

} // namespace tavrin
