/*
 * Chooses and plays the reminder chime. Playing goes from the on/off setting to the chosen file,
 * then to the shipped one, and ends quietly where no file is found. Play and stop share one fixed
 * alias on the sound device, so one reminder sound is open at a time.
 */
#include "followups/ReminderSound.h"

#include "platform/SoundDevice.h"
#include "storage/SettingsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tavrin {

namespace {
const QString kEnabledKey = QStringLiteral("reminder_corner_sound_enabled_v1");
const QString kPathKey = QStringLiteral("reminder_corner_sound_path_v1");
const QString kAlias = QStringLiteral("tavrin_reminder_snd");
} // namespace

bool isReminderSoundEnabled(const SettingsService& settings)
{
    // Counts as on until the user has stored a choice.
    return settings.getBool(kEnabledKey, true);
}

void setReminderSoundEnabled(SettingsService& settings, bool on)
{
    settings.setBool(kEnabledKey, on);
}

void setReminderSoundPath(SettingsService& settings, const QString& path)
{
    settings.setString(kPathKey, path.trimmed());
}

void resetReminderSoundPath(SettingsService& settings)
{
    // An empty path stands for "no choice", which reminderSoundPath answers with the shipped
    // sound.
    settings.setString(kPathKey, QString());
}

QString defaultReminderSoundPath()
{
    return defaultReminderSoundPath(QCoreApplication::applicationDirPath());
}

QString defaultReminderSoundPath(const QString& programFolder)
{
    const QDir program(programFolder);
    for (const QString& folder : {program.filePath(QStringLiteral("assets")), program.filePath(QStringLiteral("../assets"))}) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("reminder_sound.mp3"));
        if (QFileInfo::exists(candidate))
            return QDir::toNativeSeparators(candidate);
    }
    return QString();
}

QString reminderSoundPath(SettingsService& settings, const QString& programFolder)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QString chosen = settings.getString(kPathKey).value_or(QString()).trimmed();
    if (chosen.isEmpty())
        return defaultReminderSoundPath(folder);
    // A folder does not pass here, so it is dropped like a missing file.
    if (QFileInfo(chosen).isFile())
        return QDir::toNativeSeparators(chosen);
    // Changes the setting during a lookup: a file on a drive that is merely unplugged is forgotten
    // too, and stays so when the drive returns.
    resetReminderSoundPath(settings);
    return defaultReminderSoundPath(folder);
}

void playReminderSound(SettingsService& settings, const QString& programFolder)
{
    if (!isReminderSoundEnabled(settings))
        return;
    const QString path = reminderSoundPath(settings, programFolder);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    platform::SoundDevice& device = platform::soundDevice();
    // The alias must be free before it is opened again for the new sound.
    device.stop(kAlias);
    device.close(kAlias);
    // Chosen by the ending alone, in either letter case; whatever is not .wav opens as
    // "mpegvideo".
    const QString type = path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) ? QStringLiteral("waveaudio")
                                                                                     : QStringLiteral("mpegvideo");
    if (device.open(QDir::toNativeSeparators(path), type, kAlias))
        device.play(kAlias);
}

void stopReminderSound()
{
    platform::SoundDevice& device = platform::soundDevice();
    device.stop(kAlias);
    device.close(kAlias);
}

} // namespace tavrin
