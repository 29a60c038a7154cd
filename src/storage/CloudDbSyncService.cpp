#include "storage/CloudDbSyncService.h"

#include "app/AppContext.h"
#include "common/AppInfo.h"
#include "common/DeviceCode.h"
#include "common/Http.h"
#include "common/ServiceUrl.h"
#include "common/Timestamp.h"
#include "storage/SqliteHandle.h"
#include "storage/StorageFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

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

} // namespace

CloudDbSyncService::CloudDbSyncService(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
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
    return context_.settings && isCloudDbSyncEnabled(*context_.settings);
}

// What tells a change: the main file and its write-ahead log (a committed change usually
// sits in the log until a checkpoint), their sizes, and the rows the book's connection has
// changed. File times move in steps of a few milliseconds here, so two writes in one step
// would look the same by time alone. 0 while the file does not exist.
qint64 CloudDbSyncService::fileStamp() const
{
    const QString path = context_.paths.databasePath;
    const QFileInfo main(path);
    if (!main.exists())
        return 0;
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const qint64 changes = context_.db ? sqliteTotalChanges(context_.db->handle()) : 0;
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
    QString ignored;
    syncNow(&ignored);
}

bool CloudDbSyncService::syncNow(QString* message)
{
    if (syncing_)
        return fail(message, QStringLiteral("正在同步中"));
    if (!enabled())
        return fail(message, QStringLiteral("未开启云同步"));
    const QString path = context_.paths.databasePath;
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
        context_.settings->setString(kLastMsgKey, text);
        lastSeenStamp_ = fileStamp();
        emit statusChanged(statusText());
        return false;
    }
    // A change saved while the copy was on its way leaves the file newer than the copy; then
    // the copy's time is kept, and the next check sends the book again.
    const bool changedMeanwhile = snapshotStamp_ > 0 && fileStamp() != snapshotStamp_;
    context_.settings->setString(kLastAtKey, nowTimestampString());
    context_.settings->setString(kLastMsgKey, QStringLiteral("上传成功"));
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

    QSqlDatabase db = context_.db ? context_.db->handle() : QSqlDatabase();
    const bool isOpenBook = db.isOpen()
        && QFileInfo(databasePath).canonicalFilePath() == QFileInfo(db.databaseName()).canonicalFilePath();
    if (isOpenBook) {
        QSqlQuery checkpoint(db);
        checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    // A private folder: the copy is the whole book and must not sit where others can read it.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(message, QStringLiteral("无法创建临时文件"));
    const QString copyPath = dir.filePath(QStringLiteral("crm.sqlite3"));

    bool copied = false;
    if (isOpenBook) {
        // A snapshot through the book's own connection is consistent even when the checkpoint
        // above could not move every change out of the log.
        copied = vacuumInto(db, copyPath);
        snapshotStamp_ = fileStamp();
    } else {
        copied = QFile::copy(databasePath, copyPath);
    }
    if (!copied)
        return fail(message, QStringLiteral("无法复制数据库"));

    QByteArray bytes;
    {
        QFile copy(copyPath);
        if (!copy.open(QIODevice::ReadOnly)) {
            QFile::remove(copyPath);
            return fail(message, QStringLiteral("无法读取临时库"));
        }
        if (copy.size() > kMaxUploadBytes) {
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
    if (bytes.size() > kMaxUploadBytes)
        return fail(message, QStringLiteral("数据库体积超出上传限制（80MB）"));

    const QHash<QString, QString> fields = {
        {QStringLiteral("deviceId"), deviceCode()},
        {QStringLiteral("bookId"), context_.paths.activeBookId},
        {QStringLiteral("bookName"), context_.paths.activeBookName},
        {QStringLiteral("appVersion"), appVersion()},
        {QStringLiteral("softwareId"), serviceSoftwareId()},
    };
    const HttpResult reply = httpPostMultipart(url, fields, QStringLiteral("file"), QStringLiteral("crm.sqlite3"),
                                               bytes, uploadTimeoutMs_);
    if (reply.body.isEmpty() && !reply.ok())
        return fail(message, reply.error);

    // The service's refusal text is read from an error answer too.
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    const QJsonObject answer = doc.isObject() ? doc.object() : QJsonObject();
    const int status = reply.status;
    if (isSuccessStatus(status) && answer.value(QStringLiteral("ok")).toBool(false))
        return true;
    const QString refusal = answer.value(QStringLiteral("message")).toString();
    return fail(message, refusal.isEmpty() ? QStringLiteral("服务器拒绝上传 (%1)").arg(status) : refusal);
}

QString CloudDbSyncService::statusText() const
{
    if (!context_.settings)
        return QStringLiteral("尚未同步");
    const QString at = context_.settings->getString(kLastAtKey).value_or(QString());
    if (at.trimmed().isEmpty())
        return QStringLiteral("尚未同步");
    const std::optional<QString> msg = context_.settings->getString(kLastMsgKey);
    return QStringLiteral("%1 · %2").arg(at, msg ? *msg : QStringLiteral("—"));
}

bool isCloudDbSyncEnabled(const SettingsService& settings)
{
    return settings.getBool(kEnabledKey, false);
}

void setCloudDbSyncEnabled(SettingsService& settings, bool on)
{
    settings.setBool(kEnabledKey, on);
}

QString cloudDbSyncDisclaimer()
{
    return QStringLiteral(
        "云数据库同步仅供为您提供跨设备/重装后的方便备份，不提供数据永久保存服务。\n\n"
        "服务器可能清理、迁移或因故障丢失备份；请仍以本地数据库与自行导出备份为准。\n\n"
        "开启后，本地数据有更新时会自动上传到服务器（按本机设备码与当前帐套）。是否仍要开启？");
}

} // namespace tavrin
