#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace tavrin {

class Database;
class SettingsService;
struct AppPaths;

// Keeps a copy of the open book's database file with the maker's web service while
// cloud keeping is switched on: polls the file's time, waits for a quiet period after a
// change, then uploads a consistent copy of the whole book. Used from the GUI thread; the
// copy and the send run on a thread of their own while the caller waits in a local event
// loop, so the window goes on painting and taking input.
class CloudDbSyncService : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    // The book's paths are read at every check (a book switch changes them in place).
    CloudDbSyncService(SettingsService& settings, Database& db, const AppPaths& paths, Clock clock = {},
                       QObject* parent = nullptr);

    void setActive(bool on);
    // True when the file was uploaded or had no new change.
    bool syncNow(QString* message = nullptr);
    QString statusText() const;
    // True when the service accepted the upload.
    bool uploadDatabase(const QString& databasePath, QString* message);

    // The poll, quiet period and upload time limit (4000, 3500, 120000 ms); tests shorten them.
    void setTimings(int pollMs, int quietMs, int uploadTimeoutMs);

    static constexpr qint64 kMaxUploadBytes = 83886080; // 80 MiB

signals:
    void statusChanged(const QString& text);

private:
    bool enabled() const;
    qint64 fileStamp() const;
    void pollFileTime();
    void restartDebounce();
    void onDebounceElapsed();

    qint64 nowMs() const;

    SettingsService& settings_;
    Database& db_;
    const AppPaths& paths_;
    Clock clock_;
    QTimer debounceTimer_;
    QTimer pollTimer_;
    qint64 lastUploadedStamp_ = 0;
    qint64 lastSeenStamp_ = 0;
    qint64 snapshotStamp_ = 0; // the stamp when the last copy was taken
    bool syncing_ = false;
    int uploadTimeoutMs_ = 120000;
};

bool isCloudDbSyncEnabled(const SettingsService& settings);
void setCloudDbSyncEnabled(SettingsService& settings, bool on);
QString cloudDbSyncDisclaimer();

} // namespace tavrin
