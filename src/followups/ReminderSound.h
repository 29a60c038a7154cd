#pragma once

#include <QString>

namespace tavrin {

class SettingsService;

bool isReminderSoundEnabled(const SettingsService& settings);
void setReminderSoundEnabled(SettingsService& settings, bool on);
void setReminderSoundPath(SettingsService& settings, const QString& path);
void resetReminderSoundPath(SettingsService& settings);

// The shipped chime beside the program ("assets", then "../assets"); empty when absent.
QString defaultReminderSoundPath();
QString defaultReminderSoundPath(const QString& programFolder);

// The file that will play; a chosen file that has disappeared is forgotten for good.
QString reminderSoundPath(SettingsService& settings, const QString& programFolder = QString());

// Plays once when enabled; a sound still playing is cut off first. Never reports anything.
void playReminderSound(SettingsService& settings, const QString& programFolder = QString());
void stopReminderSound();

} // namespace tavrin
