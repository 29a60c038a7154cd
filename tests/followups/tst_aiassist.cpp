/*
 * Checks AiPowerClient against a local HTTP server: what its three calls send, how it reads good,
 * odd and failed replies, and when it refuses to send. init() starts the server and points the
 * service address at it, and client() builds a client with short timeouts. The data-driven tests
 * set one canned reply for a route, make one call and compare the result, flattened by summary()
 * into a single string, with the expected text. The last test takes the server's address away
 * again and expects that no request arrives.
 */
#include "common/ServiceUrl.h"
#include "followups/AiPowerClient.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QJsonArray>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Full of characters that need encoding. Left raw in a query, the "&r=" would start a second r
// item and so clash with the one that holds the route.
const QString kDevice = QStringLiteral("dev 1&r=/x/é");

QString yes(bool b)
{
    return b ? QStringLiteral("ok") : QStringLiteral("no");
}

// Joins the nine fields in a fixed order, so a table row can state a whole result as one string
// and a failure shows all of it. In "ok|short|0|0|0|0|||INSUFFICIENT_POWER" the ratio label and
// the message are empty and the code comes last.
QString summary(const AiEstimate& e)
{
    return QStringList{yes(e.ok), e.enough ? "enough" : "short", QString::number(e.estimatedPower),
                       QString::number(e.estimatedTokens), QString::number(e.remaining),
                       QString::number(e.tokensPerPower), e.ratioLabel, e.message, e.code}
        .join(QLatin1Char('|'));
}

// Same idea with six fields. A good status with neither label nor message ends in two bars, as in
// "ok|3.5|0|0||".
QString summary(const AiPowerStatus& s)
{
    return QStringList{yes(s.ok), QString::number(s.remaining), QString::number(s.tokensPerPower),
                       QString::number(s.estimateDefault), s.ratioLabel, s.message}
        .join(QLatin1Char('|'));
}

// Options are written as title/script/scriptZh/review and parted by semicolons, so "A/a//;B/b//"
// is two options without a translation or review. "no|||0" means no options and no translated
// customer reply.
QString summary(const AiAssistResult& r)
{
    QStringList options;
    for (const AiReplyOption& o : r.options)
        options << QStringLiteral("%1/%2/%3/%4").arg(o.title, o.script, o.scriptZh, o.review);
    return QStringList{yes(r.ok), options.join(QLatin1Char(';')), r.customerReplyZh, QString::number(r.cost),
                       QString::number(r.tokens), QString::number(r.remaining), QString::number(r.tokensPerPower),
                       r.ratioLabel, r.message, r.code}
        .join(QLatin1Char('|'));
}

QJsonObject option(const QString& title, const QString& script)
{
    return {{"title", title}, {"script", script}};
}

AiAssistRequest sampleRequest()
{
    AiAssistRequest r;
    r.customerProfile = QStringLiteral("某机械公司，采购经理");
    r.historyText = QStringLiteral("6月1日 报价");
    r.ordersText = QStringLiteral("无");
    r.customerReply = QStringLiteral("价格太高");
    // One blank tag and one with spaces around it: the client must drop the first and trim the
    // second, leaving 简洁 and 热情 in the request.
    r.styleTags = {QStringLiteral("  "), QStringLiteral(" 简洁 "), QStringLiteral("热情")};
    r.customRequirements = QStringLiteral("不超过100字");
    return r;
}

} // namespace

class AiAssistTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requestsAsTheServiceExpects();
    void estimate_data();
    void estimate();
    void status_data();
    void status();
    void assist_data();
    void assist();
    void refusesAPlainAddress_data();
    void refusesAPlainAddress();

private:
    AiPowerClient client() const;

    std::unique_ptr<TestHttpServer> server_;
    // Declared after server_, so that it is also destroyed first, in the order cleanup() uses.
    std::unique_ptr<ScopedServiceUrl> address_;
};

void AiAssistTest::init()
{
    // The server must be listening before baseUrl() is read, as the address handed to the client
    // depends on it.
    server_ = std::make_unique<TestHttpServer>();
    QVERIFY(server_->isListening());
    address_ = std::make_unique<ScopedServiceUrl>(server_->baseUrl());
}

void AiAssistTest::cleanup()
{
    // The address is withdrawn while its server still runs, so it does not outlive it.
    address_.reset();
    server_.reset();
}

AiPowerClient AiAssistTest::client() const
{
    // The device id is handed over as a function, not as a string.
    AiPowerClient c([] { return kDevice; });
    // Short waits so that the silent-server rows take a second, not the real minute and a half.
    c.setTimeouts({1000, 1000, 1000});
    return c;
}

void AiAssistTest::requestsAsTheServiceExpects()
{
    // The replies only let the calls finish. Their results are not looked at here, just the
    // requests they caused.
    server_->setReply(QStringLiteral("/ai/power/estimate"), TestHttpReply::json({{"remaining", 1}}));
    server_->setReply(QStringLiteral("/ai/assist"), TestHttpReply::json({{"ok", false}}));
    server_->setReply(QStringLiteral("/ai/power/status"), TestHttpReply::json({{"remaining", 1}}));
    const AiPowerClient c = client();
    c.estimate(sampleRequest());
    c.assist(sampleRequest());
    c.status();
    // The calls were made one after another, so the list holds estimate, assist and status in that
    // order, and the checks below go by index.
    const QList<RecordedRequest> requests = server_->requests();
    QCOMPARE(requests.size(), 3);

    const QJsonObject expected{{"deviceId", kDevice},
                               {"customerProfile", QStringLiteral("某机械公司，采购经理")},
                               {"historyText", QStringLiteral("6月1日 报价")},
                               {"ordersText", QStringLiteral("无")},
                               {"customerReply", QStringLiteral("价格太高")},
                               {"styleTags", QJsonArray{QStringLiteral("简洁"), QStringLiteral("热情")}},
                               {"customRequirements", QStringLiteral("不超过100字")}};
    // Estimate and assist must send the same body and differ in the route alone.
    for (int i = 0; i < 2; ++i) {
        const RecordedRequest& r = requests.at(i);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/"));
        QCOMPARE(r.route, i == 0 ? QStringLiteral("/ai/power/estimate") : QStringLiteral("/ai/assist"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // Compares whole objects, so a surplus member fails the test just as a missing or changed
        // one does.
        QCOMPARE(r.json(), expected);
        QVERIFY(!r.body.contains('\n')); // compact
    }
    // The device id travels as a query item of its own beside r, encoded.
    const RecordedRequest& s = requests.at(2);
    QCOMPARE(s.method, QByteArray("GET"));
    QCOMPARE(s.route, QStringLiteral("/ai/power/status"));
    QCOMPARE(s.query.queryItemValue(QStringLiteral("deviceId"), QUrl::FullyDecoded), kDevice);
    // Exactly r and deviceId. An unencoded "&" in the device id would raise the count.
    QCOMPARE(s.query.queryItems().size(), 2);
}

void AiAssistTest::estimate_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("expected");

    // No ok member and HTTP 200 count as success here. A balance of 0 or below that comes without
    // a code must give INSUFFICIENT_POWER, as in the 402 row with -1 further down.
    QTest::newRow("only remaining 0") << TestHttpReply::json({{"remaining", 0}}) << "ok|short|0|0|0|0|||INSUFFICIENT_POWER";
    // The members may sit inside a data object. Label and message are trimmed on the way.
    QTest::newRow("all fields in data")
        << TestHttpReply::json({{"ok", true},
                                {"data", QJsonObject{{"enough", true}, {"estimatedPower", 1.5}, {"estimatedTokens", 3000},
                                                     {"remaining", 12.25}, {"tokensPerPower", 2000},
                                                     {"ratioLabel", " 1 算力 = 2000 tokens "}, {"message", " 可用 "}}}})
        << "ok|enough|1.5|3000|12.25|2000|1 算力 = 2000 tokens| 可用 |";
    // A member of the wrong type counts as absent: the text "false" does not turn ok off, the
    // number 1 is not a true enough, and 2.5 tokens is not a whole number and gives 0.
    QTest::newRow("wrong types fall back")
        << TestHttpReply::json({{"ok", "false"}, {"enough", 1}, {"estimatedPower", "2"}, {"estimatedTokens", 2.5},
                                {"remaining", 4}, {"message", 7}})
        << "ok|short|0|0|4|0|||";
    // A refusal keeps the balance it came with, and 3 is above zero, so no code is filled in.
    QTest::newRow("service says no, balance left") << TestHttpReply::json({{"ok", false}, {"message", "内容过长"}, {"remaining", 3}})
                                                   << "no|short|0|0|3|0||内容过长|";
    QTest::newRow("error status with an object") << TestHttpReply::json({{"message", "算力不足"}, {"remaining", -1}}, 402)
                                                 << "no|short|0|0|-1|0||算力不足|INSUFFICIENT_POWER";
    // The HTTP status overrules the ok in the body, while enough and remaining are still passed
    // on. With no message in the reply, the status number takes its place.
    QTest::newRow("error status saying ok") << TestHttpReply::json({{"ok", true}, {"enough", true}, {"remaining", 5}}, 402)
                                            << "no|enough|0|0|5|0||HTTP 402|";
    QTest::newRow("error status, empty object") << TestHttpReply::json({}, 500) << "no|short|0|0|0|0||HTTP 500|";
    // Valid JSON, but not an object, so it gets the same message as the HTML page below, whatever
    // the HTTP status.
    QTest::newRow("array") << TestHttpReply::raw("[1]") << "no|short|0|0|0|0||服务器返回格式异常|";
    QTest::newRow("html error page") << TestHttpReply::html("<h1>bad</h1>", 502) << "no|short|0|0|0|0||服务器返回格式异常|";
    QTest::newRow("empty body") << TestHttpReply::empty(200) << "no|short|0|0|0|0||空响应|";
    // Ends through the one-second limits set in client().
    QTest::newRow("silent server") << TestHttpReply::never() << "no|short|0|0|0|0||请求超时|";
}

void AiAssistTest::estimate()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, expected);
    server_->setReply(QStringLiteral("/ai/power/estimate"), reply);
    QCOMPARE(summary(client().estimate(sampleRequest())), expected);
}

// Status goes by other rules than estimate: what counts is that a remaining member is there and
// that the HTTP status is good.
void AiAssistTest::status_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("data with remaining only")
        << TestHttpReply::json({{"ok", true}, {"data", QJsonObject{{"remaining", 3.5}}}}) << "ok|3.5|0|0||";
    QTest::newRow("all fields")
        << TestHttpReply::json({{"remaining", 8}, {"tokensPerPower", 1000}, {"estimateDefault", 0.5}, {"ratioLabel", " 比例 "}})
        << "ok|8|1000|0.5|比例|";
    QTest::newRow("ok false is ignored") << TestHttpReply::json({{"ok", false}, {"remaining", 2}}) << "ok|2|0|0||";
    // The member is present, so the call succeeds, but text is not read as a number and the
    // balance becomes 0. Without the member, as in the next row, the call fails.
    QTest::newRow("remaining as text") << TestHttpReply::json({{"remaining", "3"}}) << "ok|0|0|0||";
    QTest::newRow("empty object") << TestHttpReply::json({}) << "no|0|0|0||无法获取算力";
    QTest::newRow("empty body") << TestHttpReply::empty(200) << "no|0|0|0||空响应";
    QTest::newRow("not json") << TestHttpReply::html("<h1>503</h1>", 503) << "no|0|0|0||服务器返回格式异常";
    // Unlike estimate, a failed status call drops the balance: the 5 sent here must come out as 0.
    QTest::newRow("error status with a balance") << TestHttpReply::json({{"remaining", 5}, {"message", "维护中"}}, 503)
                                                 << "no|0|0|0||维护中";
    QTest::newRow("error status, balance only") << TestHttpReply::json({{"remaining", 5}}, 404) << "no|0|0|0||HTTP 404";
    QTest::newRow("silent server") << TestHttpReply::never() << "no|0|0|0||请求超时";
}

void AiAssistTest::status()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, expected);
    server_->setReply(QStringLiteral("/ai/power/status"), reply);
    QCOMPARE(summary(client().status()), expected);
}

// Success takes ok set to true, a good HTTP status and exactly three options with a script. The
// failing rows below still list the usable options they received.
void AiAssistTest::assist_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("expected");

    const QJsonArray three{option("A", "a"), option("B", "b"), option("C", "c")};
    // The second option has neither script nor text and is dropped, which leaves the three that
    // are needed. In the third a blank script gives way to text, and in the fourth a blank
    // scriptZh gives way to script_zh. The customer's reply falls back in the same way.
    QTest::newRow("four options, one without a script")
        << TestHttpReply::json({{"ok", true},
                                {"options", QJsonArray{QJsonObject{{"title", " 甲 "}, {"script", " s1 "}, {"scriptZh", " 中1 "},
                                                                   {"review", " 好 "}},
                                                       QJsonObject{{"title", "none"}, {"review", "x"}},
                                                       QJsonObject{{"script", " "}, {"text", " t2 "}, {"script_zh", "中2"}},
                                                       QJsonObject{{"script", "s3"}, {"scriptZh", "  "}, {"script_zh", "中3"}}}},
                                {"customerReplyZh", " "}, {"customer_reply_zh", " 太贵了 "}, {"cost", 1.25}, {"tokens", 2500},
                                {"remaining", 8.75}, {"tokensPerPower", 2000}, {"ratioLabel", " r "}, {"code", "OK"}})
        << "ok|甲/s1/中1/好;/t2/中2/;/s3/中3/|太贵了|1.25|2500|8.75|2000|r||OK";
    // The third option's script is empty, so only two count and the client supplies its own
    // message about the number.
    QTest::newRow("two usable options")
        << TestHttpReply::json({{"ok", true}, {"options", QJsonArray{option("A", "a"), option("B", "b"), option("C", "")}}})
        << "no|A/a//;B/b//||0|0|0|0||返回话术条数异常|";
    // The entries "x" and 3 are not objects and are skipped. A message from the service takes
    // precedence over the client's own text.
    QTest::newRow("one option, the service's message kept")
        << TestHttpReply::json({{"ok", true}, {"message", "部分生成"}, {"options", QJsonArray{option("A", "a"), "x", 3}}})
        << "no|A/a//||0|0|0|0||部分生成|";
    // A surplus is an error too; the list is not cut down to three.
    QTest::newRow("four usable options")
        << TestHttpReply::json({{"ok", true}, {"options", QJsonArray{option("A", "a"), option("B", "b"), option("C", "c"),
                                                                     option("D", "d")}}})
        << "no|A/a//;B/b//;C/c//;D/d//||0|0|0|0||返回话术条数异常|";
    // Here a missing ok means failure, the opposite of estimate, even though all three options are
    // usable.
    QTest::newRow("no ok member") << TestHttpReply::json({{"options", three}})
                                  << "no|A/a//;B/b//;C/c//||0|0|0|0||帮写失败|";
    // The ok inside data wins over the outer one, but the outer message is used because data has
    // none.
    QTest::newRow("data keeps its ok, takes the message")
        << TestHttpReply::json({{"ok", true}, {"message", "额度已用完"}, {"data", QJsonObject{{"ok", false}, {"options", three}}}})
        << "no|A/a//;B/b//;C/c//||0|0|0|0||额度已用完|";
    QTest::newRow("used-up balance passed on")
        << TestHttpReply::json({{"ok", false}, {"code", "INSUFFICIENT_POWER"}, {"message", "算力不足"}, {"remaining", 0}})
        << "no|||0|0|0|0||算力不足|INSUFFICIENT_POWER";
    QTest::newRow("502 with a message") << TestHttpReply::json({{"message", "网关错误"}}, 502) << "no|||0|0|0|0||网关错误|";
    // A complete answer under an error status is still a failure, reported by its number.
    QTest::newRow("500 saying ok") << TestHttpReply::json({{"ok", true}, {"options", three}}, 500)
                                   << "no|A/a//;B/b//;C/c//||0|0|0|0||HTTP 500|";
    QTest::newRow("502 without a message") << TestHttpReply::json({{"code", "GW"}}, 502) << "no|||0|0|0|0||HTTP 502|GW";
    QTest::newRow("array") << TestHttpReply::raw("[]") << "no|||0|0|0|0||服务器返回格式异常|";
    QTest::newRow("silent server") << TestHttpReply::never() << "no|||0|0|0|0||请求超时|";
}

void AiAssistTest::assist()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, expected);
    server_->setReply(QStringLiteral("/ai/assist"), reply);
    QCOMPARE(summary(client().assist(sampleRequest())), expected);
}

void AiAssistTest::refusesAPlainAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain http to another host") << "http://service.example" << "服务器地址不是 https，已拒绝发送客户资料";
    // An empty base tells the test to set no address at all.
    QTest::newRow("no address") << "" << serviceUrlMissingText();
}

void AiAssistTest::refusesAPlainAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, message);
    // The server's address has to go first, or the client could still find it in the row that sets
    // none.
    address_.reset();
    // Lives until the end of the function, so the address holds for all three calls below.
    std::unique_ptr<ScopedServiceUrl> scoped;
    if (!base.isEmpty())
        scoped = std::make_unique<ScopedServiceUrl>(base);
    const AiPowerClient c = client();
    const AiEstimate e = c.estimate(sampleRequest());
    QVERIFY(!e.ok);
    QCOMPARE(e.message, message);
    const AiAssistResult a = c.assist(sampleRequest());
    QVERIFY(!a.ok);
    QCOMPARE(a.message, message);
    const AiPowerStatus s = c.status();
    QVERIFY(!s.ok);
    QCOMPARE(s.message, message);
    // The server is still listening, so a request sent to it in spite of the refusal would be
    // counted.
    QCOMPARE(server_->requestCount(), 0);
}

TAVRIN_TEST_MAIN(AiAssistTest)
#include "tst_aiassist.moc"
