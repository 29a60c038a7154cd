/*
 * Runs the asynchronous power query against a local HTTP server living on the test's own thread,
 * so a reply goes out only while that thread's event loop turns. One server and one service
 * address serve the whole class, and cleanup() wipes rules and recorded requests between tests.
 * The cases cover the thread an answer arrives on, which of two overlapping requests may answer,
 * and what destroying the query does to a pending one.
 */
#include "followups/AiPowerStatusQuery.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QThread>

#include <memory>

using namespace tavrin;

class AiPowerStatusQueryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void answersOnTheOwnersThread();
    void onlyTheLatestRequestAnswers();
    void destroyingCutsARequestShort();

private:
    // Members are destroyed in reverse order, so url_ goes before the server whose address it was
    // built from.
    std::unique_ptr<test::TestHttpServer> server_;
    std::unique_ptr<test::ScopedServiceUrl> url_;
};

void AiPowerStatusQueryTest::initTestCase()
{
    server_ = std::make_unique<test::TestHttpServer>();
    QVERIFY(server_->isListening());
    url_ = std::make_unique<test::ScopedServiceUrl>(server_->baseUrl());
}

void AiPowerStatusQueryTest::cleanup()
{
    server_->clearRules();
    server_->clearRequests();
}

void AiPowerStatusQueryTest::answersOnTheOwnersThread()
{
    // The delay keeps the request pending long enough for the isRunning() check right after
    // start().
    server_->setReply(QStringLiteral("/ai/power/status"),
                      test::TestHttpReply::json({{"ok", true}, {"remaining", 42.25}}).late(300));
    AiPowerStatusQuery query;
    QThread* answeredOn = nullptr;
    AiPowerStatus answer;
    int answers = 0;
    connect(&query, &AiPowerStatusQuery::finished, this, [&](const AiPowerStatus& s) {
        answeredOn = QThread::currentThread();
        answer = s;
        ++answers;
    });
    query.start();
    QVERIFY(query.isRunning());
    // The server lives on this thread: it can only answer because start() did not wait.
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 15000);
    QVERIFY(!query.isRunning());
    QCOMPARE(answeredOn, QThread::currentThread());
    QVERIFY(answer.ok);
    QCOMPARE(answer.remaining, 42.25);
    QVERIFY(!server_->lastRequest().query.queryItemValue(QStringLiteral("deviceId")).isEmpty());
}

void AiPowerStatusQueryTest::onlyTheLatestRequestAnswers()
{
    // The first request is answered last.
    int seen = 0;
    server_->setHandler(QStringLiteral("/ai/power/status"), [&](const test::RecordedRequest&) {
        ++seen;
        return seen == 1 ? test::TestHttpReply::json({{"ok", true}, {"remaining", 1}}).late(900)
                         : test::TestHttpReply::json({{"ok", true}, {"remaining", 2}});
    });
    AiPowerStatusQuery query;
    QList<double> answers;
    connect(&query, &AiPowerStatusQuery::finished, this, [&](const AiPowerStatus& s) { answers << s.remaining; });
    query.start();
    // The handler tells the requests apart by arrival, so the first must have reached the server
    // before the second starts.
    QVERIFY(server_->waitForRequests(1, 10000));
    query.start();
    QTRY_VERIFY_WITH_TIMEOUT(!query.isRunning(), 15000);
    QCOMPARE(seen, 2);
    QCOMPARE(answers, QList<double>{2});
}

void AiPowerStatusQueryTest::destroyingCutsARequestShort()
{
    server_->setReply(QStringLiteral("/ai/power/status"), test::TestHttpReply::never());
    int answers = 0;
    {
        AiPowerStatusQuery query;
        connect(&query, &AiPowerStatusQuery::finished, this, [&] { ++answers; });
        query.start();
        QVERIFY(server_->waitForRequests(1, 10000));
    }
    // Turning the event loop gives a leftover answer the chance to arrive and be counted.
    QTest::qWait(50);
    QCOMPARE(answers, 0);
}

TAVRIN_TEST_MAIN(AiPowerStatusQueryTest)
#include "tst_aipowerstatusquery.moc"
