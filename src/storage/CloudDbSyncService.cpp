#include "storage/CloudDbSyncService.h"

#include "common/AppInfo.h"
#include "common/DeviceCode.h"
#include "common/Http.h"
#include "common/ServiceUrl.h"
#include "storage/AppPaths.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "storage/SqliteHandle.h"
#include "storage/StorageLog.h"
#include "storage/StorageFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <memory>

namespace tavrin {

namespace {

const QString kEnabledKey = QStringLiteral("cloud_db_sync_enabled_v1");
const QString kLastAtKey = QStringLiteral("cloud_db_sync_last_at_v1");
const QString kLastMsgKey = QStringLiteral("cloud_db_sync_last_msg_v1");

qint64 modifiedMs(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

bool fail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// What the upload thread needs; all of it copied, nothing shared with the GUI thread.
struct UploadJob
{
    QString databasePath;
    bool openBook = false; // copy through a connection of its own, not the file
    QString url;
    QHash<QString, QString> fields;
    int timeoutMs = 0;
};

// Shared by the upload thread and the GUI thread: the GUI thread sets `cancelled`; the thread
// writes its outcome, which the GUI thread reads only after the thread has ended.
struct UploadState
{
    std::atomic<bool> cancelled{false};
    bool ok = false;
    QString message;
};

// A consistent copy of a book that is open elsewhere: VACUUM INTO reads one snapshot even
// while the other connection writes.
bool snapshotBook(const QString& databasePath, const QString& copyPath)
{
    const QString name = QStringLiteral("cloud-upload-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool copied = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open())
            copied = vacuumInto(db, copyPath);
        else
            qCWarning(lcStorage) << "cloud upload: cannot open the book for its copy:" << db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return copied;
}

enum class Blanking { Done, NotADatabase, Failed };

// Older versions kept the mail password in smtp_config; the service gets the book without
// it. secure_delete zeroes the old value's bytes, so they are not left in the page either.
Blanking blankMailPassword(const QString& copyPath)
{
    const QString name = QStringLiteral("cloud-blank-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Blanking result = Blanking::Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copyPath);
        if (db.open() && distrustDatabaseFile(db)) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA table_info(smtp_config)"))) {
                // SQLITE_NOTADB: bytes that are no database hold no password table either.
                if (q.lastError().nativeErrorCode() == QLatin1String("26"))
                    result = Blanking::NotADatabase;
                else
                    qCWarning(lcStorage) << "cloud upload: the copy cannot be read:" << q.lastError().text();
            } else {
                bool hasPassword = false;
                while (q.next())
                    hasPassword = hasPassword || q.value(1).toString().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
                q.finish();
                if (!hasPassword)
                    result = Blanking::Done;
                else if (q.exec(QStringLiteral("PRAGMA secure_delete=ON"))
                         && q.exec(QStringLiteral("UPDATE smtp_config SET password = ''"))
                         // A copy in log mode: the change must be in the file that is sent.
                         && q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next()
                         && q.value(0).toInt() == 0)
                    result = Blanking::Done;
                else
                    qCWarning(lcStorage) << "cloud upload: the mail password of the copy was not blanked:"
                                         << q.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// True, with the message, once the GUI thread has cancelled the upload.
bool cancelled(const UploadState& state, QString* message)
{
    if (!state.cancelled.load())
        return false;
    fail(message, CloudDbSyncService::cancelledText());
    return true;
}

// Runs on the upload thread: the copy, the checks and the send. A cancel is looked at between
// the steps; a send under way is ended by leaving this thread's event loops.
bool runUpload(const UploadJob& job, const UploadState& state, QString* message)
{
    if (cancelled(state, message))
        return false;
    // A private folder: the copy is the whole book and must not sit where others can read it.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(message, QStringLiteral("无法创建临时文件"));
    const QString copyPath = dir.filePath(QStringLiteral("crm.sqlite3"));
    const bool copied = job.openBook ? snapshotBook(job.databasePath, copyPath) : QFile::copy(job.databasePath, copyPath);
    if (!copied)
        return fail(message, QStringLiteral("无法复制数据库"));
    if (cancelled(state, message))
        return false;
    if (blankMailPassword(copyPath) == Blanking::Failed) {
        QFile::remove(copyPath);
        return fail(message, QStringLiteral("无法清除副本中的邮箱密码，未上传"));
    }

    QByteArray bytes;
    {
        QFile copy(copyPath);
        if (!copy.open(QIODevice::ReadOnly)) {
            QFile::remove(copyPath);
            return fail(message, QStringLiteral("无法读取临时库"));
        }
        if (copy.size() > CloudDbSyncService::kMaxUploadBytes) {
            copy.close();
            QFile::remove(copyPath);
            return fail(message, QStringLiteral("数据库体积超出上传限制（80MB）"));
        }
        bytes = copy.readAll();
        copy.close();
        QFile::remove(copyPath);
    }
    if (bytes.isEmpty())
        return fail(message, QStringLiteral("数据库副本为空，未上传"));
    if (bytes.size() > CloudDbSyncService::kMaxUploadBytes)
        return fail(message, QStringLiteral("数据库体积超出上传限制（80MB）"));

    if (cancelled(state, message))
        return false;

    QNetworkAccessManager manager; // this thread's own
    const HttpResult reply = httpPostMultipart(job.url, job.fields, QStringLiteral("file"), QStringLiteral("crm.sqlite3"),
                                               bytes, job.timeoutMs, &manager);
    // The service's refusal text is read from an error answer too.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    const QJsonObject answer = doc.isObject() ? doc.object() : QJsonObject();
    if (isSuccessStatus(reply.status) && answer.value(QStringLiteral("ok")).toBool(false))
        return true;
    if (cancelled(state, message))
        return false;
    if (reply.body.isEmpty() && !reply.ok())
        return fail(message, reply.error);
    const QString refusal = answer.value(QStringLiteral("message")).toString();
    return fail(message, refusal.isEmpty() ? QStringLiteral("服务器拒绝上传 (%1)").arg(reply.status) : refusal);
}

} // namespace

struct CloudDbSyncService::Upload
{
    quint64 serial = 0;
    bool record = true; // a sync: its outcome goes to the status rows
    qint64 snapshotStamp = 0; // the book's stamp when its copy was taken
    std::shared_ptr<UploadState> state;
    std::unique_ptr<QThread> thread;

    // Ends the thread: a send under way stops waiting for its answer, and no event loop of
    // the thread starts again.
    void stop()
    {
        state->cancelled = true;
        thread->exit();
        thread->wait();
    }
};

CloudDbSyncService::CloudDbSyncService(SettingsService& settings, Database& db, const AppPaths& paths, Clock clock,
                                       QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , db_(db)
    , paths_(paths)
    , clock_(std::move(clock))
{
    debounceTimer_.setSingleShot(true);
    debounceTimer_.setInterval(3500);
    pollTimer_.setInterval(4000);
    connect(&debounceTimer_, &QTimer::timeout, this, &CloudDbSyncService::onDebounceElapsed);
    connect(&pollTimer_, &QTimer::timeout, this, &CloudDbSyncService::pollFileTime);
}

CloudDbSyncService::~CloudDbSyncService()
{
    // The thread holds copies only, but it reads the book's file: it ends before the book does.
    if (upload_)
        upload_->stop();
}

QString CloudDbSyncService::cancelledText()
{
    return QStringLiteral("上传已取消");
}

void CloudDbSyncService::setTimings(int pollMs, int quietMs, int uploadTimeoutMs)
{
    pollTimer_.setInterval(pollMs);
    debounceTimer_.setInterval(quietMs);
    uploadTimeoutMs_ = uploadTimeoutMs;
}

bool CloudDbSyncService::enabled() const
{
    return isCloudDbSyncEnabled(settings_);
}

qint64 CloudDbSyncService::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// What tells a change: the main file and its write-ahead log (a committed change usually
// sits in the log until a checkpoint), their sizes, and the rows the book's connection has
// changed. File times move in steps of a few milliseconds here, so two writes in one step
// would look the same by time alone. 0 while the file does not exist.
qint64 CloudDbSyncService::fileStamp() const
{
    const QString path = paths_.databasePath;
    const QFileInfo main(path);
    if (!main.exists())
        return 0;
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const qint64 changes = sqliteTotalChanges(db_.handle());
    const QByteArray stamp = QByteArray::number(modifiedMs(path)) + ':' + QByteArray::number(main.size()) + ':'
        + QByteArray::number(wal.exists() ? modifiedMs(wal.filePath()) : 0) + ':'
        + QByteArray::number(wal.exists() ? wal.size() : 0) + ':' + QByteArray::number(changes);
    const qint64 hash = qint64(qHash(stamp) & 0x7fffffffffffffffULL);
    return hash == 0 ? 1 : hash;
}

void CloudDbSyncService::setActive(bool on)
{
    if (on && enabled()) {
        lastSeenStamp_ = fileStamp();
        pollTimer_.start();
        debounceTimer_.start();
        return;
    }
    debounceTimer_.stop();
    pollTimer_.stop();
}

bool CloudDbSyncService::isActive() const
{
    return pollTimer_.isActive();
}

bool CloudDbSyncService::isSyncing() const
{
    return upload_ != nullptr;
}

void CloudDbSyncService::pollFileTime()
{
    if (!enabled() || isNetworkBusy() || upload_)
        return;
    const qint64 t = fileStamp();
    if (t > 0 && t != lastSeenStamp_) {
        lastSeenStamp_ = t;
        restartDebounce();
    }
}

void CloudDbSyncService::restartDebounce()
{
    if (enabled())
        debounceTimer_.start();
}

void CloudDbSyncService::onDebounceElapsed()
{
    if (!enabled())
        return;
    // The upload goes on in the background; its outcome is kept in the status rows.
    QString outcome;
    const Start started = startSync(&outcome);
    if (started == Start::Refused || started == Start::Failed)
        qCWarning(lcStorage) << "cloud upload not started:" << outcome;
}

CloudDbSyncService::Start CloudDbSyncService::startSync(QString* message)
{
    if (upload_) {
        fail(message, QStringLiteral("正在同步中"));
        return Start::Refused;
    }
    if (!enabled()) {
        fail(message, QStringLiteral("未开启云同步"));
        return Start::Refused;
    }
    const QString path = paths_.databasePath;
    if (!QFileInfo::exists(path)) {
        fail(message, QStringLiteral("本地数据库不存在"));
        return Start::Refused;
    }
    const qint64 t = fileStamp();
    if (t > 0 && t == lastUploadedStamp_) {
        if (message)
            *message = QStringLiteral("无新变更");
        return Start::NothingNew;
    }
    QString problem;
    if (!startUpload(path, true, &problem)) {
        if (message)
            *message = problem;
        recordOutcome(false, problem, 0);
        return Start::Failed;
    }
    return Start::Started;
}

bool CloudDbSyncService::syncNow(QString* message)
{
    switch (startSync(message)) {
    case Start::NothingNew:
        return true;
    case Start::Refused:
    case Start::Failed:
        return false;
    case Start::Started:
        break;
    }
    return waitForUpload(message);
}

bool CloudDbSyncService::uploadDatabase(const QString& databasePath, QString* message)
{
    if (upload_)
        return fail(message, QStringLiteral("正在同步中"));
    if (!startUpload(databasePath, false, message))
        return false;
    return waitForUpload(message);
}

bool CloudDbSyncService::startUpload(const QString& databasePath, bool record, QString* message)
{
    QString addressError;
    const QString url = serviceUrl(QStringLiteral("/?r=/db-sync/upload"), &addressError);
    if (url.isEmpty())
        return fail(message, addressError);
    if (!isTlsOrLoopbackUrl(url))
        return fail(message, QStringLiteral("服务器地址不是 https，已拒绝上传数据库"));

    auto upload = std::make_unique<Upload>();
    QSqlDatabase db = db_.handle();
    const bool isOpenBook = db.isOpen()
        && QFileInfo(databasePath).canonicalFilePath() == QFileInfo(db.databaseName()).canonicalFilePath();
    if (isOpenBook) {
        QSqlQuery checkpoint(db);
        if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            qCWarning(lcStorage) << "cloud upload: checkpoint failed, the copy reads the log:" << checkpoint.lastError().text();
        // Taken before the copy: a change saved after this point makes the next check send
        // the book again, even when the copy already holds it.
        upload->snapshotStamp = fileStamp();
    }

    UploadJob job;
    job.databasePath = databasePath;
    job.openBook = isOpenBook;
    job.url = url;
    job.fields = {
        {QStringLiteral("deviceId"), deviceCode()},
        {QStringLiteral("bookId"), paths_.activeBookId},
        {QStringLiteral("bookName"), paths_.activeBookName},
        {QStringLiteral("appVersion"), appVersion()},
        {QStringLiteral("softwareId"), serviceSoftwareId()},
    };
    job.timeoutMs = uploadTimeoutMs_;

    upload->serial = ++uploadSerial_;
    upload->record = record;
    upload->state = std::make_shared<UploadState>();
    std::shared_ptr<UploadState> state = upload->state;
    upload->thread.reset(QThread::create([job, state] { state->ok = runUpload(job, *state, &state->message); }));
    const quint64 serial = upload->serial;
    // Queued: the thread says it ended, the outcome is taken here on the GUI thread.
    connect(upload->thread.get(), &QThread::finished, this, [this, serial] { finishUpload(serial); });
    upload_ = std::move(upload);
    upload_->thread->start();
    return true;
}

bool CloudDbSyncService::waitForUpload(QString* message)
{
    const QPointer<CloudDbSyncService> self(this);
    bool ended = false;
    bool ok = false;
    QString text;
    QEventLoop loop;
    connect(this, &CloudDbSyncService::uploadFinished, &loop, [&](bool uploaded, const QString& outcome) {
        if (ended)
            return;
        ended = true;
        ok = uploaded;
        text = outcome;
        loop.quit();
    });
    // The book may close while this waits (its service goes with it), and the application
    // may quit, which ends every local loop: then the upload counts as cancelled.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    {
        NetworkBusyScope busy; // periodic work skips its tick while this loop runs
        loop.exec();
    }
    if (!ended && self)
        cancelUpload();
    if (!ended)
        text = cancelledText();
    if (message)
        *message = text;
    return ended && ok;
}

void CloudDbSyncService::cancelUpload()
{
    if (!upload_)
        return;
    upload_->stop();
    finishUpload(upload_->serial);
}

void CloudDbSyncService::finishUpload(quint64 serial)
{
    if (!upload_ || upload_->serial != serial)
        return; // an upload that was cancelled and already taken
    upload_->thread->wait();
    const std::unique_ptr<Upload> done = std::move(upload_);
    const bool ok = done->state->ok;
    const QString message = done->state->message;
    if (!ok)
        qCWarning(lcStorage) << "cloud upload failed:" << message;
    if (done->record) {
        recordOutcome(ok, message, done->snapshotStamp);
        return;
    }
    emit uploadFinished(ok, message);
}

// The status rows live in the book itself; writing them is no change of the user's, so the
// poll must not take it for one. Signals go last: a receiver may close the book.
void CloudDbSyncService::recordOutcome(bool ok, const QString& message, qint64 snapshotStamp)
{
    if (!ok) {
        const QString text = message.isEmpty() ? QStringLiteral("上传失败") : message;
        if (!settings_.setString(kLastMsgKey, text))
            qCWarning(lcStorage) << "cloud upload: the status could not be stored";
        lastSeenStamp_ = fileStamp();
    } else {
        // A change saved while the copy was on its way leaves the file newer than the copy;
        // then the copy's time is kept, and the next check sends the book again.
        const bool changedMeanwhile = snapshotStamp > 0 && fileStamp() != snapshotStamp;
        const QString at = QDateTime::fromMSecsSinceEpoch(nowMs()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const bool atStored = settings_.setString(kLastAtKey, at);
        if (!settings_.setString(kLastMsgKey, QStringLiteral("上传成功")) || !atStored)
            qCWarning(lcStorage) << "cloud upload: the status could not be stored";
        lastUploadedStamp_ = changedMeanwhile ? snapshotStamp : fileStamp();
        lastSeenStamp_ = fileStamp();
    }
    const QPointer<CloudDbSyncService> self(this);
    emit statusChanged(statusText());
    if (self)
        emit uploadFinished(ok, message);
}

QString CloudDbSyncService::statusText() const
{
    const QString at = settings_.getString(kLastAtKey).value_or(QString());
    if (at.trimmed().isEmpty())
        return QStringLiteral("尚未同步");
    const std::optional<QString> msg = settings_.getString(kLastMsgKey);
    return QStringLiteral("%1 · %2").arg(at, msg ? *msg : QStringLiteral("—"));
}

bool isCloudDbSyncEnabled(const SettingsService& settings)
{
    return settings.getBool(kEnabledKey, false);
}

void setCloudDbSyncEnabled(SettingsService& settings, bool on)
{
    if (!settings.setBool(kEnabledKey, on))
        qCWarning(lcStorage) << "cloud upload: the switch could not be stored";
}

QString cloudDbSyncDisclaimer()
{
    return QStringLiteral(
        "云数据库同步仅供为您提供跨设备/重装后的方便备份，不提供数据永久保存服务。\n\n"
        "服务器可能清理、迁移或因故障丢失备份；请仍以本地数据库与自行导出备份为准。\n\n"
        "开启后，本地数据有更新时会自动上传到服务器（按本机设备码与当前帐套）。是否仍要开启？");
}

} // namespace tavrin
