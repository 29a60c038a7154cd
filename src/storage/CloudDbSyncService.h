#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace tavrin {

class Database;
class SettingsService;
struct AppPaths;

// Keeps a copy of the open book's database file with the maker's web service while
// cloud keeping is switched on: polls the file's time, waits for a quiet period after a
// change, then uploads a consistent copy of the whole book. Used from the GUI thread; the
// copy and the send run on a thread of their own. An upload the timers start runs in the
// background; syncNow waits for its upload in a local event loop, so the window goes on
// painting and taking input. Whatever closes or replaces the book cancels a running upload
// first, and the service never outlives the book it reads: destroying it ends its upload.
class CloudDbSyncService : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    // The book's paths are read at every check (a book switch changes them in place).
    CloudDbSyncService(SettingsService& settings, Database& db, const AppPaths& paths, Clock clock = {},
                       QObject* parent = nullptr);
    // Ends a running upload and waits for its thread; nothing of the attempt is stored.
    ~CloudDbSyncService() override;

    void setActive(bool on);
    // True while the book's file is watched.
    bool isActive() const;
    // True when the file was uploaded or had no new change. Waits for the upload; when the
    // service is destroyed or the application quits meanwhile, false with cancelledText().
    bool syncNow(QString* message = nullptr);
    // True from the start of an upload until its outcome is stored.
    bool isSyncing() const;
    // Stops a running upload at once and waits for its thread: the attempt ends as a failure
    // with cancelledText(), stored and signalled like any other. Nothing runs afterwards.
    void cancelUpload();
    QString statusText() const;
    // True when the service accepted the upload. Waits like syncNow; stores nothing.
    bool uploadDatabase(const QString& databasePath, QString* message);

    // The poll, quiet period and upload time limit (4000, 3500, 120000 ms); tests shorten them.
    void setTimings(int pollMs, int quietMs, int uploadTimeoutMs);

    static constexpr qint64 kMaxUploadBytes = 83886080; // 80 MiB
    static QString cancelledText(); // "上传已取消"

signals:
    void statusChanged(const QString& text);
    // After every upload attempt has ended (and, for a sync, once its outcome is stored).
    void uploadFinished(bool ok, const QString& message);

private:
    struct Upload;
    enum class Start { Started, Refused, NothingNew, Failed };

    bool enabled() const;
    qint64 fileStamp() const;
    void pollFileTime();
    void restartDebounce();
    void onDebounceElapsed();
    // The checks of a sync, then its upload started in the background.
    Start startSync(QString* message);
    bool startUpload(const QString& databasePath, bool record, QString* message);
    bool waitForUpload(QString* message);
    void finishUpload(quint64 serial);
    void recordOutcome(bool ok, const QString& message, qint64 snapshotStamp);

    qint64 nowMs() const;

    SettingsService& settings_;
    Database& db_;
    const AppPaths& paths_;
    Clock clock_;
    QTimer debounceTimer_;
    QTimer pollTimer_;
    qint64 lastUploadedStamp_ = 0;
    qint64 lastSeenStamp_ = 0;
    std::unique_ptr<Upload> upload_; // the upload under way, if any
    quint64 uploadSerial_ = 0;
    int uploadTimeoutMs_ = 120000;
};

bool isCloudDbSyncEnabled(const SettingsService& settings);
void setCloudDbSyncEnabled(SettingsService& settings, bool on);
QString cloudDbSyncDisclaimer();

} // namespace tavrin
