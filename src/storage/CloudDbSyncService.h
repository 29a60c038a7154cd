#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace tavrin {

class AppContext;
class SettingsService;

// Keeps a copy of the open book's database file with the maker's web service while
// cloud keeping is switched on: polls the file's time, waits for a quiet period after a
// change, then uploads a consistent copy of the whole book. GUI thread only.
class CloudDbSyncService : public QObject
{
    Q_OBJECT
public:
    explicit CloudDbSyncService(AppContext& context, QObject* parent = nullptr);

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

    AppContext& context_;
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
