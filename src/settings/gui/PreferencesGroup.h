#pragma once

#include "common/KeptValue.h"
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

    // How each control showed its stored value at the last load: the save buttons store only
    // the controls the user changed, so a stored value the page cannot show as it is (a
    // "1" or " TRUE ", a view target the combo lacks, a start hour of 30) stays.
    void keepPreferences();
    void keepHours();
    KeptValue<bool> closeToTrayKept_;
    KeptValue<bool> remindOnStartKept_;
    KeptValue<bool> cornerToastKept_;
    KeptValue<bool> soundKept_;
    KeptValue<QString> viewTargetKept_;
    KeptValue<bool> clipboardKept_;
    KeptValue<bool> knowledgeKept_;
    KeptValue<QString> hoursModeKept_;
    KeptValue<int> startHourKept_;
};

} // namespace tavrin
