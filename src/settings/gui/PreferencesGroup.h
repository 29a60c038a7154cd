#pragma once

#include "settings/gui/SettingsGroup.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QSpinBox;

namespace tavrin {

class AppContext;

// 常用偏好: money unit, closing, the start-up and corner reminders with their sound and
// target, clipboard paste, the daily tip and the reminder hours. Nothing stores on change:
// the sound file at once through its two buttons, the hours and the rest through theirs.
class PreferencesGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit PreferencesGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void savePreferences();
    void saveReminderHours();
    void chooseReminderSound();
    void resetReminderSound();
    void previewReminderSound();
    void loadReminderSoundWidgets();
    void editKnowledgeList();

private:
    QCheckBox* addCheckRow(QFormLayout* form, const QString& label, const QString& text);

    AppContext& context_;
    QComboBox* unit_ = nullptr;
    QCheckBox* closeToTray_ = nullptr;
    QCheckBox* remindOnStart_ = nullptr;
    QCheckBox* cornerToast_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QLabel* soundFile_ = nullptr;
    QComboBox* viewTarget_ = nullptr;
    QCheckBox* clipboard_ = nullptr;
    QCheckBox* knowledge_ = nullptr;
    QComboBox* hoursMode_ = nullptr;
    QSpinBox* startHour_ = nullptr;
};

} // namespace tavrin
