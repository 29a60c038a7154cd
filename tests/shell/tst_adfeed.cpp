/*
 * Checks how an advert feed becomes a SponsorAdConfig and how that feed and its pictures are
 * fetched. The parsing tests hand JSON text directly to the parser and its helpers, with addresses
 * resolved against a made-up endpoint. The fetching tests start a local server, point the service
 * address at it for the length of the test, and compare both the resulting config and the requests
 * the server recorded. The scoped address has to end with its test, because another test depends
 * on no address being set.
 */
#include "common/ServiceUrl.h"
#include "shell/AdFeed.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Malformed text and JSON that is not an object both give an empty object, so a typo in a test's
// JSON shows up as an empty feed and not as a parse error.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

const QString kEndpoint = QStringLiteral("http://ads.test:8080/api/app-ads.php?product=tavrin");

} // namespace

class AdFeedTest : public QObject
{
    Q_OBJECT
private slots:
    void numbersAreClamped_data();
    void numbersAreClamped();
    void urls_data();
    void urls();
    void advertsAreSorted();
    void switchesDropAdverts_data();
    void switchesDropAdverts();
    void productLookup_data();
    void productLookup();
    void nonWebAddressesAreDropped();

    void endpointsAskedInOrder();
    void choiceBetweenEndpoints_data();
    void choiceBetweenEndpoints();
    void noServiceAddressAsksNothing();
    void mediaFetch();
};

void AdFeedTest::numbersAreClamped_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<int>("size");
    // An empty feed gives the defaults, 8 seconds and size 172. The next two rows show the limits:
    // 1 is raised to 3 and 1000 lowered to 300 for the seconds, 50 is raised to 80 and 500 lowered
    // to 320 for the size.
    QTest::newRow("defaults") << "{}" << 8 << 172;
    QTest::newRow("low") << R"({"rotateSeconds":1,"size":50})" << 3 << 80;
    QTest::newRow("high") << R"({"rotateSeconds":1000,"size":500})" << 300 << 320;
    QTest::newRow("snake case") << R"({"rotate_seconds":20})" << 20 << 172;
    QTest::newRow("camel wins") << R"({"rotateSeconds":5,"rotate_seconds":20})" << 5 << 172;
    // A number in quotes does not count as a number. The camel case "5" is passed over for the
    // snake case 20, and the size "200" falls back to the default 172.
    QTest::newRow("camel not a number") << R"({"rotateSeconds":"5","rotate_seconds":20,"size":"200"})" << 20 << 172;
    // A fraction is neither cut to 4 nor rounded to 5; the default 8 is used.
    QTest::newRow("fraction") << R"({"rotateSeconds":4.5,"size":100})" << 8 << 100;
}

void AdFeedTest::numbersAreClamped()
{
    QFETCH(QString, json);
    QFETCH(int, rotate);
    QFETCH(int, size);
    const SponsorAdConfig cfg = parseSponsorAdConfig(obj(json.toUtf8().constData()), kEndpoint);
    QCOMPARE(cfg.rotateSeconds, rotate);
    QCOMPARE(cfg.size, size);
    // None of the rows has a title or adverts, so the title is the built-in one and numbers alone
    // do not mark the feed as loaded.
    QCOMPARE(cfg.title, QStringLiteral("赞助商广告"));
    QVERIFY(!cfg.loaded);
}

void AdFeedTest::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    const QString base = urlOrigin(kEndpoint);
    // This row only selects the origin checks in urls(), which compares the tag by its text; its
    // columns are not used. If the row is renamed here alone, those checks no longer run.
    QTest::newRow("origin keeps the port") << "" << "" << "";
    QTest::newRow("leading slash") << "/img/a.png" << base << "http://ads.test:8080/img/a.png";
    QTest::newRow("no leading slash") << "img/a.png" << base << "http://ads.test:8080/img/a.png";
    // Base and path are joined with exactly one slash, whichever side brings it.
    QTest::newRow("base with slash") << "img/a.png" << "http://ads.test/" << "http://ads.test/img/a.png";
    QTest::newRow("absolute kept") << " https://cdn.test/x.png " << base << "https://cdn.test/x.png";
    // Without a base a relative path comes back as it is, whereas a foreign scheme is dropped even
    // then (see "local file without base").
    QTest::newRow("no base") << "img/a.png" << "" << "img/a.png";
    QTest::newRow("blank") << "   " << base << "";
    // The scheme is recognised in any case, but the address is returned unchanged.
    QTest::newRow("scheme in capitals kept") << "HTTPS://cdn.test/x.png" << base << "HTTPS://cdn.test/x.png";
    // Another scheme is no path on the service.
    QTest::newRow("local file") << "file:///etc/passwd" << base << "";
    QTest::newRow("windows share") << "smb://server/share/a.png" << base << "";
    QTest::newRow("made-up scheme") << "tavrin-evil://run" << base << "";
    QTest::newRow("script") << "javascript:alert(1)" << base << "";
    QTest::newRow("local file without base") << "file:///etc/passwd" << "" << "";
    // A colon after the first slash does not start a scheme, so this remains a path on the
    // service.
    QTest::newRow("relative with a colon later") << "img/a:b.png" << base << "http://ads.test:8080/img/a:b.png";
}

void AdFeedTest::urls()
{
    QFETCH(QString, url);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    if (QByteArray(QTest::currentDataTag()) == "origin keeps the port") {
        QCOMPARE(urlOrigin(kEndpoint), QStringLiteral("http://ads.test:8080"));
        // User name, password, path and query are left out, the host is lowered to "ads.test", and
        // 443 disappears because it is the default port of https.
        QCOMPARE(urlOrigin(QStringLiteral("https://user:pw@Ads.Test:443/p?q=1")), QStringLiteral("https://ads.test"));
        QCOMPARE(urlOrigin(QStringLiteral("http://[::1]:9000/x")), QStringLiteral("http://[::1]:9000"));
        // An address without scheme and host has no origin.
        QCOMPARE(urlOrigin(QStringLiteral("/relative/only")), QString());
        QCOMPARE(urlOrigin(QString()), QString());
        return;
    }
    QCOMPARE(resolveAdUrl(url, base), expected);
}

void AdFeedTest::advertsAreSorted()
{
    // Each entry stands for one rule: odd case and blanks in the type, a repeated text, a title in
    // place of a text, the slot phrase, a video with and without an address, a picture without a
    // type or with an unknown one, a picture without media, and values that are no objects.
    const SponsorAdConfig cfg = parseSponsorAdConfig(obj(R"({
        "title": "  合作伙伴 ",
        "ads": [
            {"type": "TEXT ", "text": "买设备找我们", "link": "/go/1"},
            {"type": "text", "text": "买设备找我们", "link": "/go/2"},
            {"type": "text", "title": "只有标题"},
            {"type": "text", "title": "出现在这里", "text": "", "link": "/join"},
            {"type": "video", "link": "https://v.test/watch", "title": ""},
            {"type": "video"},
            {"media": "/img/a.png", "title": "图一", "link": "https://shop.test"},
            {"type": "banner", "media": "b.png", "text": "说明"},
            {"type": "image", "link": "https://no-media.test"},
            "not an object",
            42
        ]})"), kEndpoint);

    QVERIFY(cfg.loaded);
    QCOMPARE(cfg.title, QStringLiteral("合作伙伴"));

    // Four text entries leave two adverts. The second repeats the first one's text and is dropped
    // although its link differs, so "/go/1" stays; the fourth carries the slot phrase and becomes
    // the placeholder.
    QCOMPARE(cfg.topTextAds.size(), 2);
    QCOMPARE(cfg.topTextAds[0].text, QStringLiteral("买设备找我们"));
    QCOMPARE(cfg.topTextAds[0].link, QStringLiteral("http://ads.test:8080/go/1"));
    QCOMPARE(cfg.topTextAds[1].text, QStringLiteral("只有标题"));
    QCOMPARE(cfg.topTextAds[1].link, QString());

    // The phrase in the title is enough to mark the slot. Its text is empty here, so the
    // placeholder shows the title.
    QVERIFY(cfg.hasPlaceholder);
    QCOMPARE(cfg.placeholderText, QStringLiteral("出现在这里"));
    QCOMPARE(cfg.placeholderLink, QStringLiteral("http://ads.test:8080/join"));

    // Five video and picture entries leave three, in the order of the feed: the video without any
    // address and the image without media are dropped.
    QCOMPARE(cfg.sidebarAds.size(), 3);
    const SponsorAdEntry& video = cfg.sidebarAds[0];
    QCOMPARE(video.type, QStringLiteral("video"));
    // The video has no media, so its link serves as the address of the video.
    QCOMPARE(video.videoUrl, QStringLiteral("https://v.test/watch"));
    QCOMPARE(video.imageUrl, QString());
    const SponsorAdEntry& image = cfg.sidebarAds[1];
    QCOMPARE(image.type, QStringLiteral("image"));
    QCOMPARE(image.imageUrl, QStringLiteral("http://ads.test:8080/img/a.png"));
    QCOMPARE(image.link, QStringLiteral("https://shop.test"));
    // The caption is the title where there is one; the banner below has none and shows its text.
    QCOMPARE(image.caption, QStringLiteral("图一"));
    QCOMPARE(cfg.sidebarAds[2].type, QStringLiteral("image"));
    QCOMPARE(cfg.sidebarAds[2].imageUrl, QStringLiteral("http://ads.test:8080/b.png"));
    QCOMPARE(cfg.sidebarAds[2].caption, QStringLiteral("说明"));

    // The slot's own text wins when the title marks it.
    const SponsorAdConfig slot = parseSponsorAdConfig(
        obj(R"({"ads":[{"type":"text","title":"出现在这里","text":"您的广告"},{"type":"text","text":"出现在这里"}]})"),
        kEndpoint);
    QCOMPARE(slot.placeholderText, QStringLiteral("出现在这里")); // the later slot overwrites
    // Slots are not counted as text adverts, yet a feed with nothing but slots is loaded.
    QVERIFY(slot.topTextAds.isEmpty());
    QVERIFY(slot.loaded);
}

void AdFeedTest::switchesDropAdverts_data()
{
    QTest::addColumn<QString>("switches");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("texts");
    QTest::addColumn<bool>("slot");
    // The feed built in the test holds one text, one slot and one picture, so each row shows which
    // of the three a switch removes.
    QTest::newRow("both on") << "" << 1 << 1 << true;
    // The top switch removes the slot together with the text adverts.
    QTest::newRow("top off") << R"("topEnabled":false,)" << 1 << 0 << false;
    QTest::newRow("sidebar off") << R"("sidebarEnabled":false,)" << 0 << 1 << true;
    // Only a JSON false switches a group off; 0 and "no" are no booleans and leave it on.
    QTest::newRow("not a bool counts as on") << R"("sidebarEnabled":0,"topEnabled":"no",)" << 1 << 1 << true;
}

void AdFeedTest::switchesDropAdverts()
{
    QFETCH(QString, switches);
    QFETCH(int, pictures);
    QFETCH(int, texts);
    QFETCH(bool, slot);
    // The switches go directly behind the opening brace, so a row's text must be empty or end with
    // a comma to keep the JSON valid.
    const QString json = QStringLiteral("{%1\"ads\":[{\"type\":\"text\",\"text\":\"文字\"},"
                                        "{\"type\":\"text\",\"text\":\"出现在这里\"},"
                                        "{\"type\":\"image\",\"media\":\"/a.png\"}]}").arg(switches);
    const SponsorAdConfig cfg = parseSponsorAdConfig(QJsonDocument::fromJson(json.toUtf8()).object(), kEndpoint);
    QCOMPARE(cfg.sidebarAds.size(), pictures);
    QCOMPARE(cfg.topTextAds.size(), texts);
    QCOMPARE(cfg.hasPlaceholder, slot);
}

void AdFeedTest::productLookup_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("texts");
    // The sidebar entries come first although the JSON names the top ones first, and the product's
    // own "ads" are ignored once the two arrays yield something.
    QTest::newRow("sidebar then top arrays")
        << R"({"products":{"tavrin":{"topAds":[{"text":"t"}],"sidebarAds":[{"text":"s"}],"ads":[{"text":"x"}]}}})"
        << QStringList{"s", "t"};
    // The product keys are tried in a fixed order, and the first one with entries ends the search:
    // "m" is found, so "l" is not added.
    QTest::newRow("empty product falls to the next key")
        << R"({"products":{"tavrin":{},"沐衡":{"ads":[{"text":"m"}]},"林泉居沐衡":{"ads":[{"text":"l"}]}}})"
        << QStringList{"m"};
    QTest::newRow("third key") << R"({"products":{"林泉居沐衡":{"ads":[{"text":"l"}]}},"ads":[{"text":"r"}]})"
                               << QStringList{"l"};
    QTest::newRow("empty product arrays give the product's ads")
        << R"({"products":{"tavrin":{"sidebarAds":[],"ads":[{"text":"a"}]}}})" << QStringList{"a"};
    // 1 and 2 are no objects, so the product counts as having no adverts and the root list is
    // used. The adverts of another product are not.
    QTest::newRow("root ads when the product has none")
        << R"({"products":{"tavrin":{"sidebarAds":[1,2]},"other":{"ads":[{"text":"o"}]}},"ads":[{"text":"r"}]})"
        << QStringList{"r"};
    QTest::newRow("no products") << R"({"ads":[{"text":"r"},"x"]})" << QStringList{"r"};
}

void AdFeedTest::productLookup()
{
    QFETCH(QString, json);
    QFETCH(QStringList, texts);
    QStringList got;
    // An entry without a text adds an empty string, so a wrongly accepted one would lengthen the
    // list and fail the comparison.
    for (const QJsonObject& o : extractAdEntries(QJsonDocument::fromJson(json.toUtf8()).object()))
        got << o.value(QStringLiteral("text")).toString();
    QCOMPARE(got, texts);
}

void AdFeedTest::nonWebAddressesAreDropped()
{
    {
        // Against the service's address a foreign scheme once became a path on it.
        const SponsorAdConfig cfg = parseSponsorAdConfig(obj(R"J({"ads":[
            {"type":"image","media":"file:///etc/passwd","link":"smb://host/x"},
            {"type":"video","media":"tavrin-evil://x","link":"file:///etc/passwd"},
            {"type":"text","text":"链接","link":"file:///etc/passwd"}]})J"), kEndpoint);
        // Picture and video are dropped because no web address is left to show. The text advert
        // can do without one: it stays and only loses its link.
        QVERIFY(cfg.sidebarAds.isEmpty());
        QCOMPARE(cfg.topTextAds.size(), 1);
        QCOMPARE(cfg.topTextAds[0].link, QString());
    }
    // Without a base nothing is resolved, so a foreign scheme would pass through as it is.
    const SponsorAdConfig cfg = parseSponsorAdConfig(obj(R"J({"ads":[
        {"type":"image","media":"file:///nowhere/secret.txt","link":"https://ok.test"},
        {"type":"image","media":"https://cdn.test/a.png","link":"javascript:alert(1)"},
        {"type":"text","text":"链接","link":"file:///nowhere/x"}]})J"), QString());
    // The media address decides whether a picture stays. The first has a good link but a local
    // file as media and is dropped; the second keeps its place and loses only the script link.
    QCOMPARE(cfg.sidebarAds.size(), 1);
    QCOMPARE(cfg.sidebarAds[0].imageUrl, QStringLiteral("https://cdn.test/a.png"));
    QCOMPARE(cfg.sidebarAds[0].link, QString());
    QCOMPARE(cfg.topTextAds.size(), 1);
    QCOMPARE(cfg.topTextAds[0].link, QString());
    QVERIFY(fetchAdMedia(QStringLiteral("file:///nowhere/a.png"), 1000).isEmpty());
}

void AdFeedTest::endpointsAskedInOrder()
{
    TestHttpServer server;
    // The extra slashes must not reach the request: the path below still starts with a single one.
    ScopedServiceUrl address(server.baseUrl() + QStringLiteral("//"));
    // With 404 for every request no answer is usable, so both endpoints get asked and their order
    // can be read from the records.
    server.setDefaultReply(TestHttpReply::empty(404));
    const SponsorAdConfig cfg = fetchSponsorAds(3000);
    QVERIFY(!cfg.loaded);
    // Must hold before the records are indexed; a failed comparison leaves the function here.
    QCOMPARE(server.requestCount(), 2);
    const RecordedRequest first = server.requests()[0];
    const RecordedRequest second = server.requests()[1];
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.path, QStringLiteral("/api/app-ads.php"));
    QCOMPARE(first.query.query(), QStringLiteral("product=tavrin"));
    QCOMPARE(second.path, QStringLiteral("/api.php"));
    // The second endpoint takes its route as the query value "r" and not as part of the path.
    QCOMPARE(second.query.queryItemValue(QStringLiteral("r")), QStringLiteral("/app-ads"));
    QCOMPARE(second.query.queryItemValue(QStringLiteral("product")), QStringLiteral("tavrin"));
    QCOMPARE(second.header("User-Agent"), QByteArray("TavrinCRM/1.0.0"));
}

void AdFeedTest::choiceBetweenEndpoints_data()
{
    QTest::addColumn<TestHttpReply>("first");
    QTest::addColumn<TestHttpReply>("second");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("requests");

    // Sends the text as it stands with status 200, so broken JSON can be served as well.
    const auto json = [](const char* s) { return TestHttpReply::raw(QByteArray(s), 200, "application/json"); };
    const TestHttpReply withAds = json(R"({"ok":true,"title":"二号","ads":[{"type":"text","text":"广告"}]})");
    // A usable answer without adverts does not end the search. The second answer has some and
    // replaces the first as a whole, title included.
    QTest::newRow("first usable without adverts, second with")
        << json(R"({"api":"app-ads","title":"一号","rotateSeconds":5})") << withAds << true << "二号" << 1 << 2;
    // With no adverts in either answer the first usable one is kept, although the second was asked
    // too.
    QTest::newRow("both without adverts keep the first")
        << json(R"({"api":"app-ads","title":"一号"})") << json(R"({"ok":true,"title":"二号"})") << true << "一号" << 0 << 2;
    QTest::newRow("first with adverts, second not asked")
        << json(R"({"products":{"tavrin":{"ads":[{"type":"text","text":"甲"}]}},"title":"一号"})") << withAds << true
        << "一号" << 1 << 1;
    QTest::newRow("no marker is skipped") << json(R"({"title":"一号","items":[]})") << withAds << true << "二号" << 1 << 2;
    QTest::newRow("server error then adverts") << TestHttpReply::empty(500) << withAds << true << "二号" << 1 << 2;
    // The status counts before the body. If this page were believed, the title would be the error
    // page's and there would be one request, not two.
    QTest::newRow("error page with a feed in it")
        << TestHttpReply::raw(R"({"ok":true,"title":"错误页","ads":[{"type":"text","text":"假"}]})", 404, "application/json")
        << withAds << true << "二号" << 1 << 2;
    QTest::newRow("malformed bodies") << json("<html>oops") << json("[1,2,3]") << false << "赞助商广告" << 0 << 2;
    // A reply that breaks off gives nothing, and a body that says "ok" is false is no feed, so the
    // config keeps its defaults.
    QTest::newRow("cut short") << TestHttpReply::truncated(R"({"ok":true,"ads":[{"type":"text","text":"x"}]})", 12)
                               << json(R"({"ok":false})") << false << "赞助商广告" << 0 << 2;
    // The silent endpoint uses up its time limit, and the second one must still be asked and heard
    // afterwards.
    QTest::newRow("no answer in time") << TestHttpReply::never() << withAds << true << "二号" << 1 << 2;
}

void AdFeedTest::choiceBetweenEndpoints()
{
    QFETCH(TestHttpReply, first);
    QFETCH(TestHttpReply, second);
    QFETCH(bool, loaded);
    QFETCH(QString, title);
    QFETCH(int, texts);
    QFETCH(int, requests);

    TestHttpServer server;
    ScopedServiceUrl address(server.baseUrl());
    server.setReply(QStringLiteral("/api/app-ads.php?product=tavrin"), first);
    // Registered by its route: the request itself goes to "/api.php" with "/app-ads" as the value
    // of "r".
    server.setReply(QStringLiteral("/app-ads?product=tavrin"), second);
    // The short limit keeps the row with the silent endpoint from holding up the run.
    const SponsorAdConfig cfg = fetchSponsorAds(1000);
    QCOMPARE(cfg.loaded, loaded);
    QCOMPARE(cfg.title, title);
    QCOMPARE(cfg.topTextAds.size(), texts);
    QCOMPARE(server.requestCount(), requests);
    // The first answer says 5 and the second says nothing, so 8 is the default. A merge of the two
    // answers would leave 5.
    if (QByteArray(QTest::currentDataTag()) == "first usable without adverts, second with")
        QCOMPARE(cfg.rotateSeconds, 8); // the second answer's own value, not the retained one's
}

void AdFeedTest::noServiceAddressAsksNothing()
{
    // Precondition: neither the environment nor an earlier test may have left a service address
    // set.
    QVERIFY(serviceBaseUrl().isEmpty());
    QElapsedTimer clock;
    clock.start();
    const SponsorAdConfig cfg = fetchSponsorAds(8000);
    QVERIFY(!cfg.loaded);
    // Far below the 8 seconds allowed, so the call came back without waiting for a network answer.
    QVERIFY(clock.elapsed() < 200);
    QString error;
    QVERIFY(serviceUrl(QStringLiteral("/x"), &error).isEmpty());
    QCOMPARE(error, serviceUrlMissingText());
}

void AdFeedTest::mediaFetch()
{
    TestHttpServer server;
    ScopedServiceUrl address(server.baseUrl());
    // Width and height differ, so a swapped or made-up size would show in the last comparison of
    // the picture.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    server.setReply(QStringLiteral("/media/a.png"), TestHttpReply::raw(png, 200, "image/png"));
    server.setReply(QStringLiteral("/app-ads"),
                    TestHttpReply::json({{"ok", true}, {"ads", QJsonArray{QJsonObject{{"media", "media/a.png"}}}}}));
    // An empty body is no usable feed, so the config has to come from the second endpoint.
    server.setReply(QStringLiteral("/api/app-ads.php"), TestHttpReply::raw("", 200));

    const SponsorAdConfig cfg = fetchSponsorAds(3000);
    QCOMPARE(cfg.sidebarAds.size(), 1);
    // The relative path resolves to the service itself, port included.
    QCOMPARE(cfg.sidebarAds[0].imageUrl, server.url(QStringLiteral("/media/a.png")));
    const QByteArray bytes = fetchAdMedia(cfg.sidebarAds[0].imageUrl, 3000);
    // The bytes arrive exactly as served, still encoded; decoding them is left to the caller.
    QCOMPARE(bytes, png);
    QCOMPARE(QImage::fromData(bytes).size(), QSize(4, 3));

    // Two fetches follow, but the count may rise by one only: the blank address must return
    // without a request, while the missing picture is really asked for.
    const int before = server.requestCount();
    QVERIFY(fetchAdMedia(QStringLiteral("  "), 3000).isEmpty());
    // The 404 page that answers is no picture.
    server.setReply(QStringLiteral("/media/missing.png"), TestHttpReply::html("<h1>Not Found</h1>", 404));
    QVERIFY(fetchAdMedia(server.url(QStringLiteral("/media/missing.png")), 3000).isEmpty());
    QCOMPARE(server.requestCount(), before + 1);
}

TAVRIN_TEST_MAIN(AdFeedTest)
#include "tst_adfeed.moc"
