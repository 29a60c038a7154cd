#pragma once

#include <QString>
#include <QUrl>

namespace tavrin::platform {

// Stand-in for the Windows multimedia command device: the same four verbs, addressed by
// alias. The file is handed to the player as a local-file URL, never pasted into a command.
class SoundDevice
{
public:
    virtual ~SoundDevice() = default;
    virtual void stop(const QString& alias) = 0;
    virtual void close(const QString& alias) = 0;
    // type is "waveaudio" or "mpegvideo"; false when the file cannot be opened.
    virtual bool open(const QString& path, const QString& type, const QString& alias) = 0;
    virtual bool play(const QString& alias) = 0;
    // The file handed to the player of an alias; empty when none is open.
    virtual QUrl source(const QString& alias) const = 0;
};

// The process-wide device (Qt Multimedia). No audio output, a missing file or an
// unsupported format stay silent.
SoundDevice& soundDevice();

// Tests put a recorder in place of the real device; nullptr restores it.
void replaceSoundDevice(SoundDevice* device);

} // namespace tavrin::platform
