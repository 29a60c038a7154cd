/*
 * Drives the blocking HTTP helpers against a local test server and checks both what was sent and
 * what comes back in HttpResult. A fresh server is made before each row, so recorded requests and
 * replies start from nothing. A test first registers a reply for a route, then makes the call,
 * then reads what the server recorded. The helpers keep the event loop running while they wait,
 * which the timer-based tests depend on, and isNetworkBusy has to be false again once the
 * outermost call has returned.
 */
#include "common/Http.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

using namespace tavrin;
using namespace tavrin::test;

class HttpTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void getSendsCommonHeaders();
    void postJsonSendsCompactUtf8();
    void multipartParts_data();
    void multipartParts();
    void answers_data();
    void answers();
    void connectionFailureGivesStatusZero();
    void refusedUrls_data();
    void refusedUrls();
    void missingReplyObject();
    void neverAnsweredTimesOut_data();
    void neverAnsweredTimesOut();
    void lateAnswerWithinLimitArrives();
    void nestedCallsKeepBusy();

private:
    std::unique_ptr<TestHttpServer> server_;
};

void HttpTest::init()
{
    server_ = std::make_unique<TestHttpServer>();
    QVERIFY(server_->isListening());
}

void HttpTest::getSendsCommonHeaders()
{
    server_->setReply(QStringLiteral("/hello"), TestHttpReply::raw("hi", 200, "text/plain"));
    // The registered reply is found by the r query value and not by the path: here the path is
    // /api.php and the route is /hello. %E4%B8%AD is the UTF-8 percent form of 中, so the check of
    // x below shows that the escapes reach the server intact.
    const HttpResult reply = httpGet(server_->url(QStringLiteral("/api.php?r=/hello&x=%E4%B8%AD")), 5000);
    QCOMPARE(reply.body, QByteArray("hi"));
    QVERIFY(reply.ok());
    QCOMPARE(server_->requestCount(), 1);
    const RecordedRequest req = server_->lastRequest();
    QCOMPARE(req.method, QByteArray("GET"));
    QCOMPARE(req.path, QStringLiteral("/api.php"));
    QCOMPARE(req.route, QStringLiteral("/hello"));
    QCOMPARE(req.query.queryItemValue(QStringLiteral("x"), QUrl::FullyDecoded), QStringLiteral("中"));
    QCOMPARE(req.header("User-Agent"), QByteArray("TavrinCRM/1.0.0"));
    QCOMPARE(req.header("Accept"), QByteArray("application/json,text/plain,*/*"));
    QCOMPARE(req.header("Cache-Control"), QByteArray("no-cache"));
    QVERIFY(!isNetworkBusy());
}

void HttpTest::postJsonSendsCompactUtf8()
{
    server_->setReply(QStringLiteral("/ai/assist"), TestHttpReply::json({{"ok", true}}));
    const QJsonObject sent{{"deviceId", "d1"}, {"text", QStringLiteral("你好 世界")}, {"tags", QJsonArray{"a", "b"}}};
    const HttpResult reply = httpPostJson(server_->url(QStringLiteral("/?r=/ai/assist")), sent, 5000);
    QCOMPARE(reply.body, QByteArray(R"({"ok":true})"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.error.isEmpty());
    const RecordedRequest req = server_->lastRequest();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(req.header("User-Agent"), QByteArray("TavrinCRM/1.0.0"));
    QCOMPARE(req.body, QStringLiteral(R"({"deviceId":"d1","tags":["a","b"],"text":"你好 世界"})").toUtf8());

    // An empty object is still sent as the two bytes {} and not as an empty body.
    httpPostJson(server_->url(QStringLiteral("/?r=/ai/assist")), QJsonObject(), 5000);
    QCOMPARE(server_->lastRequest().body, QByteArray("{}"));
}

void HttpTest::multipartParts_data()
{
    QTest::addColumn<QString>("fileField");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("expectFile");
    QTest::addColumn<QString>("expectedFileName");
    QTest::newRow("file part") << "file" << "crm.sqlite3" << true << "crm.sqlite3";
    // A file part without a name would look like a text field to the receiver, so a default name
    // is filled in.
    QTest::newRow("empty file name") << "file" << "" << true << "upload.bin";
    // An empty field name means that no file part is sent, even though a file name and bytes are
    // passed.
    QTest::newRow("no file field") << "" << "x.bin" << false << "";
}

void HttpTest::multipartParts()
{
    QFETCH(QString, fileField);
    QFETCH(QString, fileName);
    QFETCH(bool, expectFile);
    QFETCH(QString, expectedFileName);

    server_->setReply(QStringLiteral("/up"), TestHttpReply::json({{"ok", true}}));
    // The length is given because the data starts with a NUL byte, where a C string would end: 3
    // control bytes, 8 for the word with its blanks, 2 for the line break, 16 for the dashed text
    // and 1 for 0xff make 30. The line break and dashes resemble a multipart delimiter, so a
    // receiver that splits carelessly would cut the data there.
    QByteArray bytes("\x00\x01\x02 binary \r\n--not a boundary\xff", 30);
    // The null value must still be sent as a part of its own. A null QString equals an empty one,
    // so the comparison of the maps below accepts what the server read back.
    const QHash<QString, QString> fields{{"bookName", QStringLiteral("公司帐套")}, {"empty", QString()}};
    const HttpResult reply = httpPostMultipart(server_->url(QStringLiteral("/?r=/up")), fields, fileField, fileName,
                                               bytes, 5000);
    QCOMPARE(reply.body, QByteArray(R"({"ok":true})"));
    QCOMPARE(reply.status, 200);
    const RecordedRequest req = server_->lastRequest();
    QVERIFY(req.header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(req.fields, fields);
    // Text fields carry no content type; the file part comes last.
    for (const RecordedPart& p : req.parts) {
        if (!p.hasFileName)
            QVERIFY(p.contentType.isEmpty());
    }
    QCOMPARE(req.files.size(), expectFile ? 1 : 0);
    // Two fields and the file give 3 parts, or 2 without the file. A field sent twice would show
    // here but not in the map of fields.
    QCOMPARE(req.parts.size(), fields.size() + (expectFile ? 1 : 0));
    if (expectFile) {
        QVERIFY(req.parts.last().hasFileName);
        const RecordedFile f = req.files.value(fileField);
        QCOMPARE(f.fileName, expectedFileName);
        QCOMPARE(f.contentType, QByteArray("application/octet-stream"));
        QCOMPARE(f.bytes, bytes);
    }
}

void HttpTest::answers_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("expectedError"); // "*": the network module's own text

    QTest::newRow("200 json") << TestHttpReply::json({{"ok", true}}) << QByteArray(R"({"ok":true})") << 200 << "";
    QTest::newRow("204 without body") << TestHttpReply::empty(204) << QByteArray() << 204 << "";
    // An error answer fails, and its body stays readable for the callers that want it.
    QTest::newRow("404 with html body")
        << TestHttpReply::html("<h1>missing</h1>", 404) << QByteArray("<h1>missing</h1>") << 404 << "HTTP 404";
    QTest::newRow("402 with a json body") << TestHttpReply::json({{"ok", true}}, 402) << QByteArray(R"({"ok":true})")
                                          << 402 << "HTTP 402";
    // Without a body the error is the network module's text, unlike the 404 and 402 rows above,
    // which have a body and report the plain status.
    QTest::newRow("500 without body") << TestHttpReply::empty(500) << QByteArray() << 500 << "*";
    // Only the first 9 bytes arrive. The status is 200 by then, yet the result has to count as
    // failed while it keeps the part that came, so success can't be read from the status alone.
    QTest::newRow("body cut short") << TestHttpReply::truncated(R"({"api":"app-ads","ads":[]})", 9)
                                    << QByteArray(R"({"api":"a)") << 200 << "*";
    // The helper does not parse what it receives: broken JSON with status 200 is a success here,
    // and the caller has to check it.
    QTest::newRow("malformed body") << TestHttpReply::raw("not json {", 200, "application/json")
                                    << QByteArray("not json {") << 200 << "";
}

void HttpTest::answers()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QByteArray, expectedBody);
    QFETCH(int, expectedStatus);
    QFETCH(QString, expectedError);

    server_->setReply(QStringLiteral("/x"), reply);
    const HttpResult got = httpPostJson(server_->url(QStringLiteral("/?r=/x")), {}, 5000);
    QCOMPARE(got.body, expectedBody);
    QCOMPARE(got.status, expectedStatus);
    QCOMPARE(got.ok(), expectedError.isEmpty());
    // The network module's wording is not fixed here. It is enough that the text is neither the
    // generic message nor the status form; the check of ok() above already shows that there is an
    // error.
    if (expectedError == QLatin1String("*"))
        QVERIFY(got.error != QStringLiteral("网络错误") && !got.error.startsWith(QLatin1String("HTTP ")));
    else
        QCOMPARE(got.error, expectedError);
    QVERIFY(!isNetworkBusy());
}

void HttpTest::connectionFailureGivesStatusZero()
{
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The block closes the probe again, so the call
        // below meets a port where nothing listens; the number has to be read before that.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const HttpResult reply = httpPostJson(QStringLiteral("http://127.0.0.1:%1/?r=/x").arg(port), {}, 5000);
    QVERIFY(reply.body.isEmpty());
    QVERIFY(!reply.ok());
    // Status 0 means that no HTTP answer came at all.
    QCOMPARE(reply.status, 0);
}

void HttpTest::refusedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expectedError");
    // Blanks are trimmed before the check, so this row ends like the empty one.
    QTest::newRow("blank") << " \t " << "URL 为空";
    QTest::newRow("empty") << "" << "URL 为空";
    // QNetworkAccessManager can open file and data URLs by itself. Without the scheme check these
    // two rows could return content instead of an error.
    QTest::newRow("local file") << "file:///nowhere/a.txt" << "不支持的网址（仅限 http/https）";
    QTest::newRow("data") << "data:text/plain,hi" << "不支持的网址（仅限 http/https）";
}

void HttpTest::refusedUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, expectedError);
    bool busySeen = false;
    QTimer probe;
    // A timer of 0 ms fires as soon as an event loop runs. A refusal that returns at once never
    // lets it fire; a call that went on to wait for a reply would be caught here as busy.
    connect(&probe, &QTimer::timeout, [&] { busySeen |= isNetworkBusy(); });
    probe.start(0);

    QElapsedTimer clock;
    clock.start();
    // The list is built before the first check, so all three helpers have returned by then.
    for (const HttpResult& reply : {httpGet(url, 5000), httpPostJson(url, {}, 5000),
                                    httpPostMultipart(url, {}, QStringLiteral("file"), {}, "x", 5000)}) {
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(reply.error, expectedError);
        QCOMPARE(reply.status, 0);
    }
    QCOMPARE(server_->requestCount(), 0);
    // Far below the 5000 ms limit, so the refusal can't be a timeout in disguise.
    QVERIFY(clock.elapsed() < 500);
    QVERIFY(!busySeen);
    QVERIFY(!isNetworkBusy());
}

void HttpTest::missingReplyObject()
{
    // A null reply gives a failed result at once, as there is nothing whose end could be waited
    // for.
    const HttpResult reply = waitForReply(nullptr, 5000);
    QVERIFY(reply.body.isEmpty());
    QCOMPARE(reply.error, QStringLiteral("网络请求创建失败"));
    QCOMPARE(reply.status, 0);
    QVERIFY(!isNetworkBusy());
}

void HttpTest::neverAnsweredTimesOut_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expectedWait");
    // 0 and -5 are raised to a floor of 1000 ms, while 1500 lies above it and is used as given.
    QTest::newRow("zero") << 0 << 1000;
    QTest::newRow("negative") << -5 << 1000;
    QTest::newRow("above the floor") << 1500 << 1500;
}

void HttpTest::neverAnsweredTimesOut()
{
    QFETCH(int, limit);
    QFETCH(int, expectedWait);
    server_->setReply(QStringLiteral("/slow"), TestHttpReply::never());

    // Both counters rise only while the call waits. If they end up equal, the busy state held at
    // every tick of the wait.
    int ticks = 0;
    int busyTicks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (isNetworkBusy())
            ++busyTicks;
    });
    // A wait of 1000 ms has room for about 20 ticks, so asking for 5 below leaves slack for a slow
    // machine.
    ticker.start(50);

    QElapsedTimer clock;
    clock.start();
    const HttpResult reply = httpPostJson(server_->url(QStringLiteral("/?r=/slow")), {}, limit);
    const qint64 waited = clock.elapsed();
    ticker.stop();

    QVERIFY(reply.body.isEmpty());
    QCOMPARE(reply.error, QStringLiteral("请求超时"));
    QCOMPARE(reply.status, 0);
    // Timers may fire a little early, hence the 20 ms of slack. With a floor of 1000 the accepted
    // range is 980 to below 3500 ms, with 1500 it is 1480 to below 4000.
    QVERIFY2(waited >= expectedWait - 20, qPrintable(QString::number(waited)));
    QVERIFY2(waited < expectedWait + 2000 + 500, qPrintable(QString::number(waited)));
    QVERIFY(ticks >= 5); // the event loop kept running
    QCOMPARE(busyTicks, ticks);
    QVERIFY(!isNetworkBusy());
    // A call that timed out is not sent a second time.
    QCOMPARE(server_->requestCount(), 1);
}

void HttpTest::lateAnswerWithinLimitArrives()
{
    server_->setReply(QStringLiteral("/late"), TestHttpReply::json({{"ok", true}}).late(300));
    QElapsedTimer clock;
    clock.start();
    const HttpResult reply = httpGet(server_->url(QStringLiteral("/?r=/late")), 3000);
    QCOMPARE(reply.body, QByteArray(R"({"ok":true})"));
    QVERIFY(reply.ok());
    // The lower bound shows that the answer really was held back, again with 20 ms of slack; the
    // upper one shows that the call ended with the answer and not at its limit.
    QVERIFY(clock.elapsed() >= 280);
    QVERIFY(clock.elapsed() < 3000);
}

void HttpTest::nestedCallsKeepBusy()
{
    server_->setReply(QStringLiteral("/outer"), TestHttpReply::json({{"outer", true}}).late(600));
    server_->setReply(QStringLiteral("/inner"), TestHttpReply::json({{"inner", true}}));
    QByteArray innerBody;
    bool busyAfterInner = false;
    // Fires at 100 ms inside the event loop of the outer call below, so the captured locals are
    // still alive. The inner call ends well before the outer answer at 600 ms. A plain flag
    // cleared on return would read false at that point although the outer call is still open.
    QTimer::singleShot(100, this, [&] {
        innerBody = httpGet(server_->url(QStringLiteral("/?r=/inner")), 3000).body;
        busyAfterInner = isNetworkBusy(); // the outer call still waits
    });
    const QByteArray outer = httpGet(server_->url(QStringLiteral("/?r=/outer")), 3000).body;
    QCOMPARE(outer, QByteArray(R"({"outer":true})"));
    QCOMPARE(innerBody, QByteArray(R"({"inner":true})"));
    QVERIFY(busyAfterInner);
    QVERIFY(!isNetworkBusy());
}

TAVRIN_TEST_MAIN(HttpTest)
#include "tst_http.moc"
