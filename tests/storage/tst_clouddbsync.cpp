/*
 * Tests the upload of the open book's database to a cloud service, against a local HTTP server
 * that records requests and plays back chosen answers. A test changes the book through
 * addCustomer(), then lets the service's timers send it or calls syncNow(), which returns once the
 * attempt is over. It then looks at three places: the requests the server received, the result
 * kept in the book's settings, and the status text. Since the result is stored in the same book
 * that is watched for changes, several tests make sure that this write does not count as a new
 * change.
 */
#include "app/AppContext.h"
#include "common/DeviceCode.h"
#include "common/ServiceUrl.h"
#include "storage/CloudDbSyncService.h"
#include "storage/RuntimeLocation.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QScopeGuard>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The company names stored in a received database file.
QStringList companiesIn(const QByteArray& fileBytes)
{
    // Trouble is reported as a marker in the returned list, so the caller's comparison fails and
    // shows the reason.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("received.sqlite3"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(fileBytes) != fileBytes.size())
        return {QStringLiteral("<cannot write>")};
    f.close();
    QStringList names;
    // A name of its own keeps this connection apart from those the open book uses.
    const QString conn = QUuid::createUuid().toString();
    {
        // The database object and its queries live in this block because they must be gone before
        // removeDatabase(), which otherwise finds the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("<cannot open>")};
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT company_name FROM customers ORDER BY id")))
            names << QStringLiteral("<no customers table>");
        while (q.next())
            names << q.value(0).toString();
        QSqlQuery check(db);
        // SQLite answers with the single row "ok" for a sound file, so a copy torn in the middle
        // of a write shows up here even when its customers can be read.
        check.exec(QStringLiteral("PRAGMA integrity_check"));
        if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
            names << QStringLiteral("<damaged>");
    }
    QSqlDatabase::removeDatabase(conn);
    return names;
}

} // namespace

// The fixture behind the tests: init() gives each of them a new data folder, server and open book,
// and cleanup() takes these down again, so neither stored results nor request counts carry over.
class CloudDbSyncTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void uploadsOnceAfterTheQuietPeriod();
    void firstCheckComesAfterActivation();
    void failureWaitsForTheNextChange();
    void answers_data();
    void answers();
    void successThenFailureKeepsTheSuccessTime();
    void unchangedFileIsNotSentAgain();
    void changeWithinOneFileTimeStepIsSent();
    void copyLivesInAPrivateFolder();
    void changeDuringTheUploadIsSentNext();
    void secondSyncWhileUploading();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void sizeCap_data();
    void sizeCap();
    void ownServicesAndClock();
    void copyRunsOffTheGuiThread();
    void mailPasswordStaysHome();
    void copyThatKeepsThePasswordIsNotSent();
    void endingTheBookEndsItsUpload_data();
    void endingTheBookEndsItsUpload();

private:
    void addCustomer(const QString& name);
    void enable() { setCloudDbSyncEnabled(*ctx_->settings, true); }
    // No value means that the key was never written, which the tests tell apart from an empty
    // text.
    std::optional<QString> stored(const char* key) const { return ctx_->settings->getString(QString::fromLatin1(key)); }

    std::unique_ptr<QTemporaryDir> dataDir_;
    QByteArray oldDataDir_;
    std::unique_ptr<TestHttpServer> server_;
    std::unique_ptr<ScopedServiceUrl> address_;
    std::unique_ptr<AppContext> ctx_;
};

// The order matters: the folder variable has to be set before the context opens, and the server
// has to exist before its address can be put in place of the real one.
void CloudDbSyncTest::init()
{
    dataDir_ = std::make_unique<QTemporaryDir>();
    oldDataDir_ = qgetenv("CORVELLO_DATA_DIR");
    qputenv("CORVELLO_DATA_DIR", dataDir_->path().toUtf8());
    server_ = std::make_unique<TestHttpServer>();
    address_ = std::make_unique<ScopedServiceUrl>(server_->baseUrl());
    ctx_ = std::make_unique<AppContext>();
    QString error;
    QVERIFY2(ctx_->open(&error), qPrintable(error));
    QVERIFY(ctx_->cloudSync);
    // The book starts with one known customer, which is why this name comes first in the received
    // copies checked below.
    addCustomer(QStringLiteral("华东机械"));
}

// Takes things down in the reverse order of init(): the context goes first, while the server and
// the folder it works with still exist.
void CloudDbSyncTest::cleanup()
{
    ctx_.reset();
    address_.reset();
    server_.reset();
    dataDir_.reset();
    // A reopen of the book with customers locks its place; the next test has a folder of its own.
    QFile::remove(runtimeLocationFile());
    qputenv("CORVELLO_DATA_DIR", oldDataDir_); // the test main's folder for the tests after
}

// Writes through the book's own connection, as the program does, so the service has to notice the
// change by itself; nothing tells it.
void CloudDbSyncTest::addCustomer(const QString& name)
{
    QSqlQuery q(ctx_->db->handle());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO customers (company_name) VALUES (?)")));
    q.addBindValue(name);
    QVERIFY(q.exec());
}

void CloudDbSyncTest::uploadsOnceAfterTheQuietPeriod()
{
    CloudDbSyncService& sync = *ctx_->cloudSync;
    QSignalSpy status(&sync, &CloudDbSyncService::statusChanged);
    // Milliseconds. The 200 ms wait below ends before the 300 given here are over, so the server
    // must still be idle by then. The last value limits the wait for an answer.
    sync.setTimings(100, 300, 5000);
    enable();
    sync.setActive(true);

    // The first check after activation sends the book once, after the quiet period.
    QVERIFY(!server_->waitForRequests(1, 200));
    QCOMPARE(server_->requestCount(), 0);
    QVERIFY(server_->waitForRequests(1, 3000));
    RecordedRequest req = server_->lastRequest();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.path, QStringLiteral("/"));
    QCOMPARE(req.route, QStringLiteral("/db-sync/upload"));
    QCOMPARE(req.fields.value(QStringLiteral("deviceId")), deviceCode());
    QCOMPARE(req.fields.value(QStringLiteral("bookId")), QStringLiteral("main"));
    QCOMPARE(req.fields.value(QStringLiteral("bookName")), QStringLiteral("公司帐套"));
    QCOMPARE(req.fields.value(QStringLiteral("appVersion")), QStringLiteral("1.0.0"));
    QCOMPARE(req.fields.value(QStringLiteral("softwareId")), QStringLiteral("ZQWTX"));
    // Exactly the five fields above: any further value sent along with the book would fail here.
    QCOMPARE(req.fields.size(), 5);
    QCOMPARE(req.files.value(QStringLiteral("file")).fileName, QStringLiteral("crm.sqlite3"));
    QCOMPARE(req.files.value(QStringLiteral("file")).contentType, QByteArray("application/octet-stream"));
    QCOMPARE(companiesIn(req.files.value(QStringLiteral("file")).bytes), QStringList{QStringLiteral("华东机械")});
    // The server has recorded the request before the client has dealt with the answer, so the
    // result has to be waited for.
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(stored("cloud_db_sync_last_msg_v1"), QStringLiteral("上传成功"));

    // A burst of changes gives one more upload, with all of them.
    addCustomer(QStringLiteral("华南设备"));
    addCustomer(QStringLiteral("西北重工"));
    addCustomer(QStringLiteral("东北模具"));
    // Three inserts in a row fall into one quiet period and must arrive as a single request,
    // number 2.
    QVERIFY(server_->waitForRequests(2, 3000));
    QTest::qWait(1200); // several polls and quiet periods: the upload's own file change sends nothing
    QCOMPARE(server_->requestCount(), 2);
    req = server_->lastRequest();
    QCOMPARE(companiesIn(req.files.value(QStringLiteral("file")).bytes),
             (QStringList{"华东机械", "华南设备", "西北重工", "东北模具"}));
    QCOMPARE(status.count(), 2);

    sync.setActive(false);
    addCustomer(QStringLiteral("停用后"));
    // 600 ms is longer than the 100 and 300 set above together, so a service that was still active
    // would have sent by now.
    QTest::qWait(600);
    QCOMPARE(server_->requestCount(), 2);
}

// Uses the service's default timings on purpose, which makes this a slow test: three seconds of
// silence, then up to ten for the upload.
void CloudDbSyncTest::firstCheckComesAfterActivation()
{
    enable();
    ctx_->cloudSync->setActive(true);
    // Nothing goes out within the first three seconds; the default quiet period then sends.
    QVERIFY(!server_->waitForRequests(1, 3000));
    QCOMPARE(server_->requestCount(), 0);
    QVERIFY(server_->waitForRequests(1, 10000));
}

void CloudDbSyncTest::failureWaitsForTheNextChange()
{
    // Storing the failure writes to the book; that alone must not start the next attempt.
    server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::json({{"ok", false}}, 503));
    CloudDbSyncService& sync = *ctx_->cloudSync;
    sync.setTimings(100, 200, 2000);
    enable();
    sync.setActive(true);
    QVERIFY(server_->waitForRequests(1, 3000));
    // Three times the 100 and 200 set above, enough for a wrong second attempt to reach the
    // server.
    QTest::qWait(900);
    QCOMPARE(server_->requestCount(), 1);
    // The answer carries no message, so the text is made from the HTTP status.
    QCOMPARE(stored("cloud_db_sync_last_msg_v1"), QStringLiteral("服务器拒绝上传 (503)"));

    // The server accepts uploads from here on, but it is the new customer that starts the next
    // attempt.
    server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::json({{"ok", true}}));
    addCustomer(QStringLiteral("新的变更"));
    QVERIFY(server_->waitForRequests(2, 3000));
    QTRY_COMPARE(stored("cloud_db_sync_last_msg_v1"), QStringLiteral("上传成功"));
}

// The rows spell out one rule: an upload counts as accepted when the status is 200 and "ok" is the
// JSON value true. Otherwise the answer's own "message" is passed on if it has one, and if not, a
// text with the HTTP status. A 500 that says ok is therefore still a failure, and the number 1
// does not pass for true.
void CloudDbSyncTest::answers_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message"); // empty: the network module's own text

    QTest::newRow("accepted") << TestHttpReply::json({{"ok", true}}) << true << "";
    QTest::newRow("refused with message")
        << TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("空间已满")}}) << false << "空间已满";
    QTest::newRow("200 without ok") << TestHttpReply::json({{"saved", true}}) << false << "服务器拒绝上传 (200)";
    QTest::newRow("ok not a bool") << TestHttpReply::json({{"ok", 1}}) << false << "服务器拒绝上传 (200)";
    QTest::newRow("500 with ok true and message")
        << TestHttpReply::json({{"ok", true}, {"message", QStringLiteral("维护中")}}, 500) << false << "维护中";
    QTest::newRow("500 with ok true") << TestHttpReply::json({{"ok", true}}, 500) << false << "服务器拒绝上传 (500)";
    QTest::newRow("502 html page") << TestHttpReply::html("<h1>Bad Gateway</h1>", 502) << false
                                   << "服务器拒绝上传 (502)";
    QTest::newRow("500 without body") << TestHttpReply::empty(500) << false << "";
    // Ends through the 1000 ms answer limit that answers() sets.
    QTest::newRow("no answer") << TestHttpReply::never() << false << "请求超时";
}

void CloudDbSyncTest::answers()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, message);

    server_->setReply(QStringLiteral("/db-sync/upload"), reply);
    CloudDbSyncService& sync = *ctx_->cloudSync;
    // The short third value keeps the row without an answer quick. The service is never activated
    // here, so its timers send nothing in between and the request counts belong to syncNow()
    // alone.
    sync.setTimings(4000, 3500, 1000);
    enable();
    QSignalSpy status(&sync, &CloudDbSyncService::statusChanged);
    QString got;
    QCOMPARE(sync.syncNow(&got), ok);
    QCOMPARE(server_->requestCount(), 1);
    QCOMPARE(status.count(), 1);
    // The signal carries the same text that statusText() gives, so a listener need not ask for it.
    QCOMPARE(status.at(0).at(0).toString(), sync.statusText());

    if (ok) {
        // The message is for refusals and remarks; a plain success leaves it empty.
        QVERIFY(got.isEmpty());
        QCOMPARE(stored("cloud_db_sync_last_msg_v1"), QStringLiteral("上传成功"));
        const QString at = stored("cloud_db_sync_last_at_v1").value_or(QString());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(at).hasMatch());
        QCOMPARE(sync.statusText(), at + QStringLiteral(" · 上传成功"));
    } else {
        // With no expected text, it is enough that the network's own error arrives and not the
        // bare general text "上传失败".
        if (message.isEmpty())
            QVERIFY(!got.isEmpty() && got != QStringLiteral("上传失败"));
        else
            QCOMPARE(got, message);
        QCOMPARE(stored("cloud_db_sync_last_msg_v1"), got);
        QVERIFY(!stored("cloud_db_sync_last_at_v1"));
        // The status line hangs on the time of a success. Without one it says that nothing has
        // been synced yet, even though a failure message is stored.
        QCOMPARE(sync.statusText(), QStringLiteral("尚未同步"));
        // A failure leaves the change pending: the next try sends again.
        server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::json({{"ok", true}}));
        QVERIFY(sync.syncNow(&got));
        QCOMPARE(server_->requestCount(), 2);
    }
}

// The two stored values age differently: the time belongs to the last success, the message to the
// last attempt. After a refusal the status line joins the old time to the new message.
void CloudDbSyncTest::successThenFailureKeepsTheSuccessTime()
{
    CloudDbSyncService& sync = *ctx_->cloudSync;
    enable();
    QVERIFY(sync.syncNow());
    const QString at = stored("cloud_db_sync_last_at_v1").value_or(QString());
    QVERIFY(!at.isEmpty());

    addCustomer(QStringLiteral("新客户"));
    server_->setReply(QStringLiteral("/db-sync/upload"),
                      TestHttpReply::json({{"ok", false}, {"message", QStringLiteral("设备未授权")}}, 403));
    QVERIFY(!sync.syncNow(nullptr));
    QCOMPARE(sync.statusText(), at + QStringLiteral(" · 设备未授权"));

    // Without a message the stored text is the generic one.
    addCustomer(QStringLiteral("再一个"));
    server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::empty(500));
    QVERIFY(!sync.syncNow(nullptr));
    QVERIFY(!stored("cloud_db_sync_last_msg_v1")->isEmpty());
    QCOMPARE(stored("cloud_db_sync_last_at_v1"), at);
}

// The first upload stores its result in the book, so the file on disk has changed since the copy
// was made. The second call must still see no change: it reports success with a remark, sends
// nothing and emits no signal.
void CloudDbSyncTest::unchangedFileIsNotSentAgain()
{
    CloudDbSyncService& sync = *ctx_->cloudSync;
    enable();
    QVERIFY(sync.syncNow());
    QSignalSpy status(&sync, &CloudDbSyncService::statusChanged);
    QString msg;
    QVERIFY(sync.syncNow(&msg));
    QCOMPARE(msg, QStringLiteral("无新变更"));
    QCOMPARE(status.count(), 0);
    QCOMPARE(server_->requestCount(), 1);
}

void CloudDbSyncTest::changeWithinOneFileTimeStepIsSent()
{
    // File times move in coarse steps: a change saved in the same step as the last upload
    // leaves the book's file times as they were, and must still be sent.
    CloudDbSyncService& sync = *ctx_->cloudSync;
    enable();
    QVERIFY(sync.syncNow());
    const QString path = ctx_->paths.databasePath;
    // The database runs with a write-ahead log, where a new row first lands in the -wal file, so
    // the times of both files are put back.
    const QStringList files{path, path + QStringLiteral("-wal")};
    QList<QDateTime> times;
    for (const QString& f : files)
        times << QFileInfo(f).lastModified();
    addCustomer(QStringLiteral("同一刻"));
    // Done after the insert, which would otherwise move the times again. What is left to give the
    // change away is something other than the file times.
    for (int i = 0; i < files.size(); ++i) {
        QFile f(files[i]);
        // ReadWrite, because opening with WriteOnly alone would empty the book's files.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(times[i], QFileDevice::FileModificationTime));
    }
    QString msg;
    QVERIFY(sync.syncNow(&msg));
    QCOMPARE(server_->requestCount(), 2);
    QVERIFY(companiesIn(server_->lastRequest().files.value(QStringLiteral("file")).bytes).contains(QStringLiteral("同一刻")));
}

void CloudDbSyncTest::copyLivesInAPrivateFolder()
{
    // Qt takes its temporary folder from TMPDIR. Pointing that at an empty folder means that
    // whatever turns up there was made by the upload.
    QTemporaryDir tmp;
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    // Runs on every way out, including a failed check. A variable that was not set before is
    // removed again, since an empty one is not the same.
    const auto restoreTmp = qScopeGuard([&] {
        if (hadTmp)
            qputenv("TMPDIR", oldTmp);
        else
            qunsetenv("TMPDIR");
    });
    QStringList folders;
    QList<QFile::Permissions> permissions;
    // The handler runs while the request is still open, which is the moment when the copy must
    // exist; after syncNow() returns it would be too late to look.
    server_->setHandler(QStringLiteral("/db-sync/upload"), [&](const RecordedRequest&) {
        for (const QFileInfo& info : QDir(tmp.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            folders << info.fileName();
            permissions << info.permissions();
        }
        return TestHttpReply::json({{"ok", true}});
    });
    enable();
    const bool ok = ctx_->cloudSync->syncNow();
    // Listed before the first check, so it shows the state right after the call.
    const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(ok);
    // While it is sent, the copy sits in a folder of its own that only this user can enter;
    // afterwards nothing is left.
    QCOMPARE(folders.size(), 1);
    // What was found has to be the enclosing folder, not the copy lying openly in the temporary
    // directory.
    QVERIFY(QFileInfo(QDir(tmp.path()).filePath(folders[0])).fileName() != QLatin1String("crm.sqlite3"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // Neither the group nor others may have a single right on the folder.
    QCOMPARE(permissions[0] & others, QFile::Permissions());
    QVERIFY(left.isEmpty());
}

void CloudDbSyncTest::changeDuringTheUploadIsSentNext()
{
    CloudDbSyncService& sync = *ctx_->cloudSync;
    enable();
    // The user saves a customer while the book is on its way to the service.
    server_->setHandler(QStringLiteral("/db-sync/upload"), [this](const RecordedRequest&) {
        QThread::msleep(30);
        addCustomer(QStringLiteral("上传途中"));
        return TestHttpReply::json({{"ok", true}});
    });
    QVERIFY(sync.syncNow());
    // The body had been received before the handler added the customer, so the first copy holds
    // just the original one.
    QCOMPARE(companiesIn(server_->lastRequest().files.value(QStringLiteral("file")).bytes),
             QStringList{QStringLiteral("华东机械")});

    // Replaces the handler, or the second upload would add a customer as well.
    server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::json({{"ok", true}}));
    QString msg;
    // A success may mark as sent only what was in the copy. Had the service noted the state of the
    // book at the end of the upload, this call would find no change and the new customer would
    // stay behind.
    QVERIFY(sync.syncNow(&msg));
    QCOMPARE(server_->requestCount(), 2);
    QCOMPARE(companiesIn(server_->lastRequest().files.value(QStringLiteral("file")).bytes),
             (QStringList{"华东机械", "上传途中"}));
}

void CloudDbSyncTest::secondSyncWhileUploading()
{
    CloudDbSyncService& sync = *ctx_->cloudSync;
    enable();
    // The answer comes 400 ms late and the timer fires after 100, so the second call is made from
    // the event loop that runs inside the first one.
    server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::json({{"ok", true}}).late(400));
    QString inner;
    // Starts as true, so that the false checked below must come from the inner call.
    bool innerResult = true;
    QTimer::singleShot(100, this, [&] { innerResult = sync.syncNow(&inner); });
    QVERIFY(sync.syncNow());
    QVERIFY(!innerResult);
    QCOMPARE(inner, QStringLiteral("正在同步中"));
    QCOMPARE(server_->requestCount(), 1);
    // The refused inner call must not overwrite the result of the upload that was under way.
    QCOMPARE(stored("cloud_db_sync_last_msg_v1"), QStringLiteral("上传成功"));
}

// The last column tells whether the refusal is written to the book. Sync being off and a missing
// database are just reported to the caller, while trouble with the service address is stored like
// a failed upload.
void CloudDbSyncTest::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("address"); // "-" keeps the test server
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");

    QTest::newRow("switched off") << "-" << false << false << "未开启云同步" << false;
    QTest::newRow("database missing") << "-" << true << true << "本地数据库不存在" << false;
    QTest::newRow("no service address") << "" << true << false << serviceUrlMissingText() << true;
    QTest::newRow("not https") << "ftp://127.0.0.1:1" << true << false << "服务器地址不是 https，已拒绝上传数据库"
                               << true;
}

void CloudDbSyncTest::refusedBeforeSending()
{
    QFETCH(QString, address);
    QFETCH(bool, enabled);
    QFETCH(bool, removeFile);
    QFETCH(QString, message);
    QFETCH(bool, stored);

    // Declared outside the if, so that the other address stays in force until syncNow() has run.
    std::unique_ptr<ScopedServiceUrl> override;
    if (address != QLatin1String("-"))
        override = std::make_unique<ScopedServiceUrl>(address);
    if (enabled)
        enable();
    CloudDbSyncService& sync = *ctx_->cloudSync;
    if (removeFile) {
        // Point the service at a book file that is gone.
        ctx_->paths.databasePath = QDir(dataDir_->path()).filePath(QStringLiteral("gone.sqlite3"));
    }
    QString got;
    QVERIFY(!sync.syncNow(&got));
    QCOMPARE(got, message);
    QCOMPARE(server_->requestCount(), 0);
    // The test column of the same name hides the member function here, hence "this".
    QCOMPARE(this->stored("cloud_db_sync_last_msg_v1").has_value(), stored);
}

// The limit is inclusive: a file of exactly kMaxUploadBytes is sent, and one byte more is refused
// without a request.
void CloudDbSyncTest::sizeCap_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sent");
    QTest::newRow("exactly the cap") << CloudDbSyncService::kMaxUploadBytes << true;
    QTest::newRow("one byte more") << CloudDbSyncService::kMaxUploadBytes + 1 << false;
}

void CloudDbSyncTest::sizeCap()
{
    QFETCH(qint64, size);
    QFETCH(bool, sent);
    const QString path = QDir(dataDir_->path()).filePath(QStringLiteral("big.sqlite3"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sets the length without writing content. The file holds zeros and no database, so what
        // decides here is the size.
        QVERIFY(f.resize(size));
    }
    QString msg;
    // Called directly and without enable(): the check that sync is switched on belongs to
    // syncNow(), not to this function.
    QCOMPARE(ctx_->cloudSync->uploadDatabase(path, &msg), sent);
    QCOMPARE(server_->requestCount(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(server_->lastRequest().files.value(QStringLiteral("file")).bytes.size(), size);
    else
        QCOMPARE(msg, QStringLiteral("数据库体积超出上传限制（80MB）"));
}

void CloudDbSyncTest::ownServicesAndClock()
{
    // Built from the book's services and paths alone; the success time comes from its clock.
    const qint64 fixed = QDateTime(QDate(2024, 6, 10), QTime(9, 30, 5)).toMSecsSinceEpoch();
    // A second service on the same book, next to the context's own, which stays inactive and so
    // does not interfere.
    CloudDbSyncService sync(*ctx_->settings, *ctx_->db, ctx_->paths, [fixed] { return fixed; });
    enable();
    QString msg;
    QVERIFY2(sync.syncNow(&msg), qPrintable(msg));
    QCOMPARE(server_->requestCount(), 1);
    QCOMPARE(stored("cloud_db_sync_last_at_v1"), QStringLiteral("2024-06-10 09:30:05"));
    QCOMPARE(sync.statusText(), QStringLiteral("2024-06-10 09:30:05 · 上传成功"));
    QCOMPARE(companiesIn(server_->lastRequest().files.value(QStringLiteral("file")).bytes),
             QStringList{QStringLiteral("华东机械")});
}

void CloudDbSyncTest::copyRunsOffTheGuiThread()
{
    // The file to send is a pipe that the GUI thread opens for writing from a timer, which
    // works only while a reader waits at its other end: the copy, opening it, must be made
    // on another thread while the GUI thread goes on. A copy made on the GUI thread would
    // wait for good; a watchdog then opens the pipe after a few seconds, so that such a copy
    // ends and the test fails instead of hanging.
    const QString pipePath = QDir(dataDir_->path()).filePath(QStringLiteral("piped.sqlite3"));
    QVERIFY(mkfifo(QFile::encodeName(pipePath).constData(), 0600) == 0);
    const QByteArray content = "SQLite format 3 -- bytes from the pipe";
    // Atomic because the GUI thread and the watchdog both read and set it.
    std::atomic<bool> filled{false};
    bool filledByGui = false;
    const auto fill = [&](const QByteArray& bytes) {
        // Without O_NONBLOCK this open would itself wait for a reader and stop the GUI thread.
        // With it, the call fails at once while there is none, and the timer tries again 10 ms
        // later.
        const int fd = ::open(QFile::encodeName(pipePath).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false; // no reader yet
        const bool whole = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        ::close(fd);
        // Set even after a short write, so that neither side puts a second text into the pipe.
        filled = true;
        return whole;
    };
    QTimer feeder;
    connect(&feeder, &QTimer::timeout, [&] {
        // The flag is touched on the GUI thread alone and can stay a plain bool. It is set just
        // when the timer, not the watchdog, fed the reader.
        if (!filled && fill(content))
            filledByGui = true;
    });
    feeder.start(10);
    std::thread watchdog([&] {
        // 500 steps of 10 ms give the GUI thread five seconds before the watchdog steps in.
        for (int i = 0; i < 500 && !filled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!filled && !fill("watchdog"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Setting the flag ends both loops of the watchdog, so join() cannot wait for good. The guard
    // is declared after the thread and runs before its destructor, which would end the program if
    // the thread were still joinable.
    const auto join = qScopeGuard([&] {
        filled = true;
        watchdog.join();
    });

    QString msg;
    const bool ok = ctx_->cloudSync->uploadDatabase(pipePath, &msg);
    // True only if timers kept firing on the GUI thread while uploadDatabase() was still busy with
    // the copy.
    QVERIFY(filledByGui);
    // A file copy may go by the size the pipe reports (none): then nothing is sent.
    if (ok)
        QCOMPARE(server_->lastRequest().files.value(QStringLiteral("file")).bytes, content);
    else
        QCOMPARE(msg, QStringLiteral("数据库副本为空，未上传"));
}

void CloudDbSyncTest::mailPasswordStaysHome()
{
    // An unusual text, so that finding it anywhere in the uploaded bytes can only mean the
    // password itself.
    const QByteArray secret = "Mail-Secret-7f3a";
    {
        QSqlQuery q(ctx_->db->handle());
        QVERIFY(q.prepare(QStringLiteral("INSERT OR REPLACE INTO smtp_config (id, smtp_host, username, password) "
                                         "VALUES (1, ?, ?, ?)")));
        q.addBindValue(QStringLiteral("smtp.example.com"));
        q.addBindValue(QStringLiteral("sales@example.com"));
        q.addBindValue(QString::fromLatin1(secret));
        QVERIFY(q.exec());
    }
    enable();
    QString msg;
    QVERIFY2(ctx_->cloudSync->syncNow(&msg), qPrintable(msg));
    const QByteArray bytes = server_->lastRequest().files.value(QStringLiteral("file")).bytes;
    // Not even the freed bytes of the old value travel.
    QVERIFY(!bytes.isEmpty());
    // Searches the raw file because SQLite may leave old content in unused parts of its pages,
    // where no SELECT would show it.
    QVERIFY(!bytes.contains(secret));
    // Blanking the password must leave the rest intact; this also runs the integrity check on the
    // copy.
    QCOMPARE(companiesIn(bytes), QStringList{QStringLiteral("华东机械")});

    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received.sqlite3"));
    {
        QFile f(received);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(received);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT smtp_host, username, password FROM smtp_config WHERE id = 1")));
        QVERIFY(q.next());
        // The other mail settings do travel; the password alone is emptied. Comparing with
        // QString() accepts both NULL and an empty text.
        QCOMPARE(q.value(0).toString(), QStringLiteral("smtp.example.com"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("sales@example.com"));
        QCOMPARE(q.value(2).toString(), QString());
    }
    QSqlDatabase::removeDatabase(conn);

    // Back to the user's own book: the blanking must have touched the copy and not the original,
    // or mail would stop working after a sync.
    QSqlQuery book(ctx_->db->handle());
    QVERIFY(book.exec(QStringLiteral("SELECT password FROM smtp_config WHERE id = 1")));
    QVERIFY(book.next());
    QCOMPARE(book.value(0).toString(), QString::fromLatin1(secret));
}

void CloudDbSyncTest::copyThatKeepsThePasswordIsNotSent()
{
    // A copy whose password cannot be blanked (here a trigger refuses the change) stays home.
    QSqlQuery q(ctx_->db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT OR REPLACE INTO smtp_config (id, password) VALUES (1, 'Mail-Secret-2b')")));
    // Triggers are part of the database, so the copy carries this one too, and the UPDATE that
    // should blank the password is aborted there.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER keep_mail BEFORE UPDATE ON smtp_config BEGIN "
                                  "SELECT RAISE(ABORT, 'kept'); END")));
    const auto dropTrigger = qScopeGuard([this] { QSqlQuery(ctx_->db->handle()).exec(QStringLiteral("DROP TRIGGER keep_mail")); });
    enable();
    QString msg;
    QVERIFY(!ctx_->cloudSync->syncNow(&msg));
    QCOMPARE(msg, QStringLiteral("无法清除副本中的邮箱密码，未上传"));
    QCOMPARE(server_->requestCount(), 0);
    // This refusal is stored in the book, so it can be seen after a sync in the background as
    // well.
    QCOMPARE(stored("cloud_db_sync_last_msg_v1"), msg);
}

void CloudDbSyncTest::endingTheBookEndsItsUpload_data()
{
    QTest::addColumn<QString>("end"); // what ends the upload
    QTest::addColumn<bool>("waiting"); // started by syncNow and waited for, else by the timers
    // Four ways to end, each tried both ways, give eight rows.
    for (const char* end : {"cancel", "close", "reopen", "destroy"}) {
        QTest::addRow("%s while syncNow waits", end) << QString::fromLatin1(end) << true;
        QTest::addRow("%s in the background", end) << QString::fromLatin1(end) << false;
    }
}

void CloudDbSyncTest::endingTheBookEndsItsUpload()
{
    QFETCH(QString, end);
    QFETCH(bool, waiting);
    // The service never answers; the upload would wait a minute for it.
    server_->setReply(QStringLiteral("/db-sync/upload"), TestHttpReply::never());
    // Once the upload has ended, this pointer is used again just in the cancel case; the other
    // endings may take the service with them.
    CloudDbSyncService* sync = ctx_->cloudSync.get();
    // With syncNow() waiting, a minute for the first two values keeps the timers out of the way;
    // in the background, 50 ms gets the upload started quickly. The answer limit is a minute in
    // both cases.
    sync->setTimings(waiting ? 60000 : 50, waiting ? 60000 : 50, 60000);
    enable();

    QElapsedTimer clock;
    bool ended = false;
    QSignalSpy finished(sync, &CloudDbSyncService::uploadFinished);
    const auto endTheUpload = [&] {
        // Started at the moment of ending, so that it measures how long the ending takes and not
        // the upload before it.
        clock.start();
        if (end == QLatin1String("cancel"))
            sync->cancelUpload();
        else if (end == QLatin1String("close"))
            ctx_->close();
        else if (end == QLatin1String("reopen"))
            QVERIFY(ctx_->reopen(nullptr));
        else
            ctx_.reset();
        // Not reached when reopening fails, because QVERIFY then returns from this lambda; the
        // flag stays false.
        ended = true;
    };
    // Owns the connection and the delayed call below. It is destroyed before the locals those
    // lambdas refer to, so nothing fires into a function that has already returned.
    QObject scope;
    if (waiting) {
        // The delay moves the ending out of the server's signal and into the event loop that
        // syncNow() runs while it waits.
        connect(server_.get(), &TestHttpServer::requestReceived, &scope,
                [&] { QTimer::singleShot(100, &scope, endTheUpload); });
        QString message;
        // The book goes away under the waiting call; the call must not reach for it after.
        QVERIFY(!sync->syncNow(&message));
        QVERIFY(ended);
        QCOMPARE(message, CloudDbSyncService::cancelledText());
    } else {
        sync->setActive(true);
        QVERIFY(server_->waitForRequests(1, 5000));
        // Makes sure that the upload is really under way, otherwise the ending would have nothing
        // to end.
        QVERIFY(sync->isSyncing());
        endTheUpload();
    }
    // Far below the answer limit of a minute, so an ending that merely sat out the upload would
    // fail here.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server_->requestCount(), 1);
    if (end == QLatin1String("cancel")) {
        QVERIFY(!sync->isSyncing());
        // A cancelled upload reports its end exactly once, as a failure with the cancelled text.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(), CloudDbSyncService::cancelledText());
    }

    // Whatever ended it, the book notes the upload as cancelled.
    if (!ctx_)
        ctx_ = std::make_unique<AppContext>();
    // A context without settings is a closed one: either the new one made after "destroy" or the
    // one that "close" left behind. Reading the note after opening again shows that it reached the
    // file before the book was closed.
    if (!ctx_->settings)
        QVERIFY(ctx_->open(nullptr));
    QCOMPARE(stored("cloud_db_sync_last_msg_v1"), CloudDbSyncService::cancelledText());
    QVERIFY(!stored("cloud_db_sync_last_at_v1"));
}

TAVRIN_TEST_MAIN(CloudDbSyncTest)
#include "tst_clouddbsync.moc"
