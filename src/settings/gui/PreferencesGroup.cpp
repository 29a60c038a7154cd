/*
 * Builds the form of everyday preferences and moves their values between the controls and the
 * settings store. refresh() fills the controls and then records how each one looks; the save
 * methods compare the controls with that record, store the differences and record again. The money
 * unit is handled apart: it is compared with the stored unit and needs a confirmation. The sound
 * file is stored as soon as it is picked or reset, and the knowledge list is edited in a dialog
 * whose switch is copied back here. Every path needs context_.settings to be set, since it is
 * dereferenced without a check.
 */
#include "settings/gui/PreferencesGroup.h"

#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "followups/ReminderHours.h"
#include "followups/ReminderSound.h"
#include "platform/ProgramFolder.h"
#include "settings/gui/KnowledgeListDialog.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/OrdersChangeNotice.h"
#include "shell/gui/UserPrompts.h"
#include "storage/DailyKnowledge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tavrin {

namespace {

// Renaming one of these keys makes the stored choice unreachable, and the control falls back to
// its default at the next refresh().
const QString kCloseToTrayKey = QStringLiteral("close_to_tray_v1");
const QString kRemindOnStartKey = QStringLiteral("remind_on_start_v1");
const QString kCornerToastKey = QStringLiteral("reminder_corner_toast_enabled_v1");
const QString kViewTargetKey = QStringLiteral("reminder_corner_view_target_v1");
const QString kClipboardKey = QStringLiteral("clipboard_autopaste_enabled_v1");
// The hours are written under these two keys but read back through loadReminderActiveHours(), so
// both sides have to agree on the names for a saved choice to show again.
const QString kHoursModeKey = QStringLiteral("reminder_active_hours_mode_v1");
const QString kStartHourKey = QStringLiteral("reminder_active_start_hour_v1");
const QString kKnowledgeFileName = QStringLiteral("每日知识提醒清单.txt");

// The item whose data is value, else the first one.
void selectByData(QComboBox* combo, const QString& value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Based on the executable's own path, not on the working directory, which depends on how the
// program was started.
QString programFolder()
{
    return QFileInfo(platform::executablePath()).absolutePath();
}

// The text form of a check box for KeptValue. keep() and edited() both go through it, so a box is
// compared in the same form in which it was recorded.
QString shownState(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void keep(KeptValue<bool>& kept, const QCheckBox* box)
{
    kept.reset(box->isChecked(), shownState(box));
}

// Call this after the selection is set. For a stored view target the combo lacks, selectByData()
// shows the first item and that item's text becomes the reference; saving without touching the
// combo then leaves the stored target alone.
void keep(KeptValue<QString>& kept, const QComboBox* combo)
{
    kept.reset(combo->currentData().toString(), combo->currentText());
}

bool edited(const KeptValue<bool>& kept, const QCheckBox* box)
{
    return kept.isEdited(shownState(box));
}

// Compares the visible text, not the item data, so two items of one combo must not share a label:
// switching between them would not count as an edit.
bool edited(const KeptValue<QString>& kept, const QComboBox* combo)
{
    return kept.isEdited(combo->currentText());
}

} // namespace

// Only builds and connects the controls; they hold no stored values until refresh() runs.
PreferencesGroup::PreferencesGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("常用偏好"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();

    QHBoxLayout* unitRow = addFormRow(form, QStringLiteral("全局金额单位"));
    unitRow->setSpacing(0);
    unit_ = new QComboBox(this);
    unit_->addItems(MoneyUnit::units());
    unit_->setMaximumWidth(96);
    unit_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    unitRow->addWidget(unit_);
    unitRow->addStretch(1);

    closeToTray_ = addCheckRow(form, QStringLiteral("关闭行为"), QStringLiteral("关闭窗口时最小化到托盘"));
    remindOnStart_ = addCheckRow(form, QStringLiteral("启动提醒"), QStringLiteral("启动时弹出待回访提醒"));
    cornerToast_ = addCheckRow(form, QStringLiteral("角标提醒"), QStringLiteral("回访提醒右下角弹窗（托盘气泡）"));
    sound_ = addCheckRow(form, QStringLiteral("提示音乐"),
                         QStringLiteral("弹出回访提醒时同步播放提示音乐（每次只播放一遍）"));

    soundFile_ = makeHint(QString());
    form->addRow(QStringLiteral("音乐文件"), soundFile_);

    QHBoxLayout* soundButtons = addFormRow(form, QString());
    QPushButton* choose = makeNamedButton(QStringLiteral("选择音乐…"), QStringLiteral("secondary"), this);
    QPushButton* reset = makeNamedButton(QStringLiteral("恢复默认"), QStringLiteral("ghost"), this);
    QPushButton* preview = makeNamedButton(QStringLiteral("试听"), QStringLiteral("ghost"), this);
    soundButtons->addWidget(choose);
    soundButtons->addWidget(reset);
    soundButtons->addWidget(preview);
    soundButtons->addStretch(1);
    connect(choose, &QPushButton::clicked, this, &PreferencesGroup::chooseReminderSound);
    connect(reset, &QPushButton::clicked, this, &PreferencesGroup::resetReminderSound);
    connect(preview, &QPushButton::clicked, this, &PreferencesGroup::previewReminderSound);

    viewTarget_ = new QComboBox(this);
    // The second argument is the data that gets stored and that selectByData() looks up; the label
    // can be reworded freely, the data cannot without losing saved choices.
    viewTarget_->addItem(QStringLiteral("打开待回访清单"), QStringLiteral("followups"));
    viewTarget_->addItem(QStringLiteral("打开客户列表"), QStringLiteral("customer"));
    viewTarget_->setMaximumWidth(220);
    form->addRow(QStringLiteral("查看跳转"), viewTarget_);

    clipboard_ = addCheckRow(form, QStringLiteral("剪贴板"), QStringLiteral("剪贴板自动粘贴到聚焦输入框"));
    knowledge_ = addCheckRow(form, QStringLiteral("每日知识"), QStringLiteral("启动时弹出每日知识提醒"));

    QHBoxLayout* knowledgeRow = addFormRow(form, QString());
    QPushButton* editKnowledge = makeNamedButton(QStringLiteral("编辑知识清单…"), QStringLiteral("ghost"), this);
    knowledgeRow->addWidget(editKnowledge);
    knowledgeRow->addStretch(1);
    connect(editKnowledge, &QPushButton::clicked, this, &PreferencesGroup::editKnowledgeList);

    hoursMode_ = new QComboBox(this);
    // This first item is also what selectByData() falls back to when the loaded mode matches
    // neither entry.
    hoursMode_->addItem(QStringLiteral("全天可提醒"), QStringLiteral("all_day"));
    hoursMode_->addItem(QStringLiteral("从指定整点起"), QStringLiteral("from_hour"));
    hoursMode_->setMaximumWidth(200);
    form->addRow(QStringLiteral("提醒时段"), hoursMode_);

    startHour_ = new QSpinBox(this);
    // setValue() clamps to this range, so an hour of 30 would be shown as 23.
    startHour_->setRange(0, 23);
    startHour_->setSuffix(QStringLiteral(" 点"));
    startHour_->setMaximumWidth(120);
    form->addRow(QStringLiteral("起始整点"), startHour_);

    QHBoxLayout* hoursRow = addFormRow(form, QString());
    QPushButton* saveHours = makeNamedButton(QStringLiteral("保存提醒时段"), QString(), this);
    hoursRow->addWidget(saveHours);
    hoursRow->addStretch(1);
    connect(saveHours, &QPushButton::clicked, this, &PreferencesGroup::saveReminderHours);

    QHBoxLayout* saveRow = addFormRow(form, QString());
    QPushButton* save = makeNamedButton(QStringLiteral("保存偏好"), QString(), this);
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    connect(save, &QPushButton::clicked, this, &PreferencesGroup::savePreferences);
}

QCheckBox* PreferencesGroup::addCheckRow(QFormLayout* form, const QString& label, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    form->addRow(label, box);
    return box;
}

// Discards edits that were not saved: the controls go back to the stored values, and new
// references are taken from them.
void PreferencesGroup::refresh()
{
    SettingsService& settings = *context_.settings;
    unit_->setCurrentText(MoneyUnit::globalUnit(settings));
    closeToTray_->setChecked(settings.getBool(kCloseToTrayKey, true));
    remindOnStart_->setChecked(settings.getBool(kRemindOnStartKey, true));
    cornerToast_->setChecked(settings.getBool(kCornerToastKey, true));
    // Covers the sound switch, the file label and the view target, which is why those are not set
    // in this method.
    loadReminderSoundWidgets();
    clipboard_->setChecked(settings.getBool(kClipboardKey, false));
    knowledge_->setChecked(isDailyKnowledgeEnabled(settings));
    const ReminderActiveHours hours = loadReminderActiveHours(settings);
    selectByData(hoursMode_, hours.mode);
    startHour_->setValue(hours.startHour);
    // Both keep calls have to follow the last setter. Taken earlier, a reference would describe
    // the previous display, and the next save would treat a freshly loaded value as a user edit.
    keepPreferences();
    keepHours();
}

// The money unit is left out on purpose of this record: savePreferences() compares it with the
// stored unit instead.
void PreferencesGroup::keepPreferences()
{
    keep(closeToTrayKept_, closeToTray_);
    keep(remindOnStartKept_, remindOnStart_);
    keep(cornerToastKept_, cornerToast_);
    keep(soundKept_, sound_);
    keep(viewTargetKept_, viewTarget_);
    keep(clipboardKept_, clipboard_);
    keep(knowledgeKept_, knowledge_);
}

void PreferencesGroup::keepHours()
{
    keep(hoursModeKept_, hoursMode_);
    // text() includes the suffix, so hour 9 is recorded as "9 点"; saveReminderHours() must compare
    // with text() too, not with the bare number.
    startHourKept_.reset(startHour_->value(), startHour_->text());
}

// Besides refresh(), the choose and reset buttons run this, so the sound switch and the view
// target also return to their stored values after either button.
void PreferencesGroup::loadReminderSoundWidgets()
{
    SettingsService& settings = *context_.settings;
    sound_->setChecked(isReminderSoundEnabled(settings));
    const QString path = reminderSoundPath(settings);
    // An empty path means no sound file was found, and the label says so; otherwise the path is
    // tidied and shown with the platform's separators.
    soundFile_->setText(path.isEmpty() ? QStringLiteral("（未找到默认提示音文件）")
                                       : QDir::toNativeSeparators(QDir::cleanPath(path)));
    // The window opens the customer when nothing was chosen.
    selectByData(viewTarget_, settings.getString(kViewTargetKey).value_or(QStringLiteral("customer")));
    // When a button led here, keepPreferences() does not run, so the two controls set above need
    // their references renewed here. The other controls keep theirs and with them their pending
    // edits.
    keep(soundKept_, sound_);
    keep(viewTargetKept_, viewTarget_);
}

// Stores the edited controls, except the reminder hours, which have their own button. A refused
// unit change does not stop the rest from being saved.
void PreferencesGroup::savePreferences()
{
    SettingsService& settings = *context_.settings;
    // Read from storage and not from the combo, which already shows the user's new choice.
    const QString oldUnit = MoneyUnit::globalUnit(settings);
    const QString newUnit = MoneyUnit::normalize(unit_->currentText());
    bool unitChanged = false;
    if (newUnit != oldUnit) {
        const QString question =
            QStringLiteral("即将把全局金额单位从「%1」改为「%2」。\n\n此为全系统联动设置，影响订单/收款、统计、日报等金额的显示与录入。"
                           "数据库仍按「元」存储，切换后按比例换算显示。\n\n确定要修改吗？")
                .arg(oldUnit, newUnit);
        // Any answer other than Yes counts as a refusal, and No is the answer passed last as the
        // default, since the unit affects amounts throughout the program.
        if (askQuestion(this, QStringLiteral("确认修改金额单位"), question, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No)
            == QMessageBox::Yes) {
            MoneyUnit::setGlobalUnit(settings, newUnit);
            unitChanged = true;
        } else {
            // Puts the combo back on the stored unit; otherwise the page would show a unit that is
            // not in force and ask again at the next save.
            unit_->setCurrentText(oldUnit);
        }
    }

    if (edited(closeToTrayKept_, closeToTray_))
        settings.setBool(kCloseToTrayKey, closeToTray_->isChecked());
    if (edited(remindOnStartKept_, remindOnStart_))
        settings.setBool(kRemindOnStartKey, remindOnStart_->isChecked());
    if (edited(cornerToastKept_, cornerToast_))
        settings.setBool(kCornerToastKey, cornerToast_->isChecked());
    if (edited(soundKept_, sound_))
        setReminderSoundEnabled(settings, sound_->isChecked());
    if (edited(viewTargetKept_, viewTarget_))
        settings.setString(kViewTargetKey, viewTarget_->currentData().toString());
    if (edited(clipboardKept_, clipboard_))
        settings.setBool(kClipboardKey, clipboard_->isChecked());
    if (edited(knowledgeKept_, knowledge_))
        setDailyKnowledgeEnabled(settings, knowledge_->isChecked());
    // What is shown now becomes the reference, so a second save without further changes writes
    // none of these values again.
    keepPreferences();

    // After everything is stored: the pages reload and show amounts in the new unit.
    if (unitChanged)
        notifyOrdersChanged(this);
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("偏好设置已更新。"));
}

// Mode and hour are checked separately: changing the mode alone does not write the hour, and the
// other way round.
void PreferencesGroup::saveReminderHours()
{
    if (!hoursMode_ || !startHour_)
        return;
    SettingsService& settings = *context_.settings;
    if (edited(hoursModeKept_, hoursMode_))
        settings.setString(kHoursModeKey, hoursMode_->currentData().toString());
    // The edit test uses the text with its suffix, while the stored value is the plain number: "9
    // 点" on screen is stored as "9".
    if (startHourKept_.isEdited(startHour_->text()))
        settings.setString(kStartHourKey, QString::number(startHour_->value()));
    keepHours();
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("提醒时段已更新（弹窗与自动邮件共用）。"));
}

void PreferencesGroup::chooseReminderSound()
{
    const QString path = chooseOpenFile(this, QStringLiteral("选择提示音乐"), QString(),
                                        QStringLiteral("音频 (*.mp3 *.wav *.wma *.m4a);;所有文件 (*.*)"));
    // An empty or blank path ends here, with the stored sound and the widgets unchanged.
    if (path.trimmed().isEmpty())
        return;
    setReminderSoundPath(*context_.settings, path);
    loadReminderSoundWidgets();
}

void PreferencesGroup::resetReminderSound()
{
    resetReminderSoundPath(*context_.settings);
    loadReminderSoundWidgets();
}

// Goes through the full save, so a question about a changed money unit and the saved message come
// before the sound.
void PreferencesGroup::previewReminderSound()
{
    // Plays what was just saved, so the switch counts as the user left it.
    savePreferences();
    playReminderSound(*context_.settings);
}

void PreferencesGroup::editKnowledgeList()
{
    SettingsService& settings = *context_.settings;
    const QString program = programFolder();
    // The data folder and the program folder are both handed to the search; the path it returns is
    // also where the dialog will write.
    const QString path = findKnowledgeFile(context_.paths.dataDir, program);
    QString text = readKnowledgeFile(path);
    // With no text at that path, the list from the program's assets folder is offered as a start.
    // The dialog compares the text with the file at the path, finds the difference and writes the
    // list on OK even if it was not edited.
    if (text.isEmpty())
        text = readKnowledgeFile(QDir(program).filePath(QStringLiteral("assets/") + kKnowledgeFileName));

    KnowledgeListDialog dialog(settings, path, text, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog has already dealt with storing the switch. Copying its state here and renewing
    // the reference keeps the next savePreferences() from comparing against the state before the
    // dialog; a pending edit of this box is replaced by the dialog's choice.
    knowledge_->setChecked(dialog.dailyKnowledgeEnabled());
    keep(knowledgeKept_, knowledge_);
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("已保存知识清单（%1 条）。").arg(dialog.savedItemCount()));
}

} // namespace tavrin
