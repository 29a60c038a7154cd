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
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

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

// Runs on the upload thread: the copy, the checks and the send.
bool runUpload(const UploadJob& job, QString* message)
{
    // A private folder: the copy is the whole book and must not sit where others can read it.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(message, QStringLiteral("无法创建临时文件"));
    const QString copyPath = dir.filePath(QStringLiteral("crm.sqlite3"));
    const bool copied = job.openBook ? snapshotBook(job.databasePath, copyPath) : QFile::copy(job.databasePath, copyPath);
    if (!copied)
        return fail(message, QStringLiteral("无法复制数据库"));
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

    QNetworkAccessManager manager; // this thread's own
    const HttpResult reply = httpPostMultipart(job.url, job.fields, QStringLiteral("file"), QStringLiteral("crm.sqlite3"),
                                               bytes, job.timeoutMs, &manager);
    if (reply.body.isEmpty() && !reply.ok())
        return fail(message, reply.error);

    // The service's refusal text is read from an error answer too.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    const QJsonObject answer = doc.isObject() ? doc.object() : QJsonObject();
    if (isSuccessStatus(reply.status) && answer.value(QStringLiteral("ok")).toBool(false))
        return true;
    const QString refusal = answer.value(QStringLiteral("message")).toString();
    return fail(message, refusal.isEmpty() ? QStringLiteral("服务器拒绝上传 (%1)").arg(reply.status) : refusal);
}

} // namespace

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

void CloudDbSyncService::pollFileTime()
{
    if (!enabled() || isNetworkBusy() || syncing_)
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
    // The outcome is kept in the status rows; the timer has no one to tell.
    QString outcome;
    if (!syncNow(&outcome))
        qCWarning(lcStorage) << "cloud upload failed:" << outcome;
}

bool CloudDbSyncService::syncNow(QString* message)
{
    if (syncing_)
        return fail(message, QStringLiteral("正在同步中"));
    if (!enabled())
        return fail(message, QStringLiteral("未开启云同步"));
    const QString path = paths_.databasePath;
    if (!QFileInfo::exists(path))
        return fail(message, QStringLiteral("本地数据库不存在"));
    const qint64 t = fileStamp();
    if (t > 0 && t == lastUploadedStamp_) {
        if (message)
            *message = QStringLiteral("无新变更");
        return true;
    }

    syncing_ = true;
    snapshotStamp_ = 0;
    QString uploadMessage;
    const bool ok = uploadDatabase(path, &uploadMessage);
    syncing_ = false;
    if (message)
        *message = uploadMessage;

    // The status rows live in the book itself; writing them is no change of the user's, so
    // the poll must not take it for one.
    if (!ok) {
        const QString text = uploadMessage.isEmpty() ? QStringLiteral("上传失败") : uploadMessage;
        if (!settings_.setString(kLastMsgKey, text))
            qCWarning(lcStorage) << "cloud upload: the status could not be stored";
        lastSeenStamp_ = fileStamp();
        emit statusChanged(statusText());
        return false;
    }
    // A change saved while the copy was on its way leaves the file newer than the copy; then
    // the copy's time is kept, and the next check sends the book again.
    const bool changedMeanwhile = snapshotStamp_ > 0 && fileStamp() != snapshotStamp_;
    const QString at = QDateTime::fromMSecsSinceEpoch(nowMs()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool atStored = settings_.setString(kLastAtKey, at);
    if (!settings_.setString(kLastMsgKey, QStringLiteral("上传成功")) || !atStored)
        qCWarning(lcStorage) << "cloud upload: the status could not be stored";
    lastUploadedStamp_ = changedMeanwhile ? snapshotStamp_ : fileStamp();
    lastSeenStamp_ = fileStamp();
    emit statusChanged(statusText());
    return true;
}

bool CloudDbSyncService::uploadDatabase(const QString& databasePath, QString* message)
{
    QString addressError;
    const QString url = serviceUrl(QStringLiteral("/?r=/db-sync/upload"), &addressError);
    if (url.isEmpty())
        return fail(message, addressError);
    if (!isTlsOrLoopbackUrl(url))
        return fail(message, QStringLiteral("服务器地址不是 https，已拒绝上传数据库"));

    QSqlDatabase db = db_.handle();
    const bool isOpenBook = db.isOpen()
        && QFileInfo(databasePath).canonicalFilePath() == QFileInfo(db.databaseName()).canonicalFilePath();
    if (isOpenBook) {
        QSqlQuery checkpoint(db);
        if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            qCWarning(lcStorage) << "cloud upload: checkpoint failed, the copy reads the log:" << checkpoint.lastError().text();
        // Taken before the copy: a change saved after this point makes the next check send
        // the book again, even when the copy already holds it.
        snapshotStamp_ = fileStamp();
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

    bool ok = false;
    QString text;
    {
        NetworkBusyScope busy; // periodic work skips its tick while this loop runs
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&job, &ok, &text] { ok = runUpload(job, &text); }));
        connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
    }
    if (!ok)
        return fail(message, text);
    return true;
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
