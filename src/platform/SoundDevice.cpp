/*
 * Plays sounds through Qt Multimedia, with one player and audio output per alias. An alias has to
 * be opened before play() and closed before it can be opened with another file. Loading goes on
 * after open() has returned, so a file that cannot be decoded shows up later, when play() or
 * stop() asks failed(). soundDevice() returns the replacement while one is set.
 */
#include "platform/SoundDevice.h"

#include "platform/PlatformLog.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

namespace tavrin::platform {

namespace {

class QtSoundDevice : public SoundDevice
{
public:
    void stop(const QString& alias) override
    {
        // value() yields a null pointer for an unknown alias. The raw pointer stays valid after
        // the temporary is gone because the hash holds its own reference.
        Player* p = players_.value(alias).get();
        if (!p)
            return;
        // Stopping a player whose file failed to load blocks for a second (GStreamer waits
        // for a pipeline that never started): such a player is dropped instead.
        if (p->failed()) {
            qCWarning(lcPlatform) << "sound player failed, dropped without stopping:" << p->player.errorString();
            players_.remove(alias);
            return;
        }
        p->player.stop();
    }

    void close(const QString& alias) override { players_.remove(alias); }

    bool open(const QString& path, const QString& type, const QString& alias) override
    {
        Q_UNUSED(type); // the player recognises the format itself
        const QFileInfo info(path);
        // An alias already in use is refused rather than replaced, so the earlier sound is not cut
        // off.
        if (!info.isFile() || !info.isReadable() || players_.contains(alias))
            return false;
        auto p = std::make_shared<Player>();
        p->player.setAudioOutput(&p->output);
        p->player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        players_.insert(alias, p);
        return true;
    }

    bool play(const QString& alias) override
    {
        Player* p = players_.value(alias).get();
        if (!p || p->failed())
            return false;
        // Rewinding first makes a repeated play() start from the beginning.
        p->player.setPosition(0);
        p->player.play();
        return true;
    }

    QUrl source(const QString& alias) const override
    {
        const Player* p = players_.value(alias).get();
        return p ? p->player.source() : QUrl();
    }

private:
    struct Player
    {
        // Declared before the player so that it is destroyed after it, as the player points to
        // this output.
        QAudioOutput output;
        QMediaPlayer player;
        bool failed() const
        {
            return player.error() != QMediaPlayer::NoError || player.mediaStatus() == QMediaPlayer::InvalidMedia;
        }
    };
    // Shared pointers are used because QHash copies its values and a Player, holding QObjects,
    // cannot be copied.
    QHash<QString, std::shared_ptr<Player>> players_;
};

// Not owned here; the replacement must stay alive until it is taken out again.
SoundDevice* g_replacement = nullptr;

} // namespace

SoundDevice& soundDevice()
{
    if (g_replacement)
        return *g_replacement;
    static QtSoundDevice device;
    return device;
}

void replaceSoundDevice(SoundDevice* device)
{
    g_replacement = device;
}

} // namespace tavrin::platform
