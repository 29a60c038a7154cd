/*
 * Shows the daily report of today beside the settings that shape it, and lets the user search past
 * reports or export one for a day, week, month or year. A change in a box starts short timers that
 * save the settings and rebuild the preview from what the boxes hold. Two flags hold the preview
 * back from these rebuilds: one while search results occupy it, one after the user has edited it
 * by hand. Amounts are kept in yuan and shown in the chosen unit, with the exact value remembered
 * beside the rounded text. Hiding the page saves at once and stops the timers.
 */
#include "reports/gui/DailyPage.h"

#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "reports/DailyReportService.h"
#include "reports/ReportText.h"
#include "reports/TextReportFile.h"
#include "reports/gui/FitTextLineEdit.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/UserPrompts.h"
#include "shell/gui/WrapRowLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tavrin {

namespace {

const QString kUserNameKey = QStringLiteral("report_user_name_v1");
// Stands in the name box while no name is stored; saveSettings does not write it as a name.
const QString kPlaceholderName = QStringLiteral("XXX");

// The layout moves the editor from its first parent into the frame, and the stretch of 1 gives it
// the height that the caption leaves.
QWidget* card(QWidget* parent, const QString& caption, QPlainTextEdit* editor)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("pageCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(new QLabel(caption, frame));
    layout->addWidget(editor, 1);
    return frame;
}

// Commas are dropped as group marks: "1,234.50" reads as 1234.5. Empty text, words, "inf" and
// "nan" give no number, so each caller picks its own fallback.
std::optional<double> numberOf(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char(','));
    bool ok = false;
    const double value = cleaned.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Fixed notation with a point and no group marks, so a large amount gets no exponent and numberOf
// reads the text back.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

DailyPage::DailyPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    // Each start() begins the wait anew, so a run of keystrokes ends in one save 280 ms after the
    // last one. The preview follows sooner, after 220 ms.
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(280);
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(220);
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(280);
    connect(saveTimer_, &QTimer::timeout, this, &DailyPage::saveAndRegenerate);
    // Both flags are tested again when the timer fires, because a search or a hand edit may have
    // begun since it was started.
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        if (!searchMode_ && !previewEditedByHand_)
            regeneratePreview();
    });
    connect(searchTimer_, &QTimer::timeout, this, [this] { runSearch(false); });

    // The order matters: loading fills the widgets that buildUi creates, the deal amounts need the
    // loaded unit and overrides, and the preview reads all of them.
    buildUi();
    loadSettings();
    refreshDealAmounts();
    regeneratePreview();
}

DailyPage::~DailyPage() = default;

void DailyPage::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("搜索日报"), this));
    keywordEdit_ = new QLineEdit(this);
    keywordEdit_->setPlaceholderText(QStringLiteral("关键字…"));
    keywordEdit_->setMaximumWidth(220);
    searchRow->addWidget(keywordEdit_);
    auto* searchButton = new QPushButton(QStringLiteral("搜索"), this);
    auto* clearButton = new QPushButton(QStringLiteral("清空"), this);
    clearButton->setObjectName(QStringLiteral("secondary"));
    searchStatusLabel_ = new QLabel(QStringLiteral("未检索"), this);
    searchStatusLabel_->setObjectName(QStringLiteral("pageSub"));
    prevPageButton_ = new QPushButton(QStringLiteral("上一页"), this);
    nextPageButton_ = new QPushButton(QStringLiteral("下一页"), this);
    // Paging stays off until a search finds more days than one page holds.
    prevPageButton_->setEnabled(false);
    nextPageButton_->setEnabled(false);
    searchRow->addWidget(searchButton);
    searchRow->addWidget(clearButton);
    searchRow->addWidget(searchStatusLabel_);
    searchRow->addWidget(prevPageButton_);
    searchRow->addWidget(nextPageButton_);
    searchRow->addStretch();
    root->addLayout(searchRow);

    // The settings row continues on a second line where the page is too narrow for it, so no
    // figure box is squeezed below its value; each label stays with its box.
    auto* settingsRow = new WrapRowLayout;
    reporterEdit_ = new FitTextLineEdit(120, FitTextLineEdit::Growth::UpToCap, this);
    settingsRow->addTogether({new QLabel(QStringLiteral("汇报人"), this), reporterEdit_});
    targetEdit_ = new FitTextLineEdit(100, FitTextLineEdit::Growth::PastCap, this);
    unitCombo_ = new QComboBox(this);
    unitCombo_->addItems(MoneyUnit::units());
    unitCombo_->setMaximumWidth(72);
    settingsRow->addTogether({new QLabel(QStringLiteral("年销售目标"), this), targetEdit_, unitCombo_});
    monthDealEdit_ = new FitTextLineEdit(100, FitTextLineEdit::Growth::PastCap, this);
    settingsRow->addTogether({new QLabel(QStringLiteral("本月成交（可改）"), this), monthDealEdit_});
    totalDealEdit_ = new FitTextLineEdit(100, FitTextLineEdit::Growth::PastCap, this);
    settingsRow->addTogether({new QLabel(QStringLiteral("累计成交（可改）"), this), totalDealEdit_});
    auto* exportButton = new QToolButton(this);
    exportButton->setText(QStringLiteral("导出日报"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    QAction* dateAction = exportMenu->addAction(QStringLiteral("导出指定日期"));
    QAction* weekAction = exportMenu->addAction(QStringLiteral("导出周报"));
    QAction* monthAction = exportMenu->addAction(QStringLiteral("导出月报"));
    QAction* yearAction = exportMenu->addAction(QStringLiteral("导出年报"));
    exportButton->setMenu(exportMenu);
    copyButton_ = new QPushButton(QStringLiteral("复制日报"), this);
    settingsRow->addTogether({exportButton, copyButton_});
    root->addLayout(settingsRow);

    auto* entriesRow = new QHBoxLayout;
    todayEntriesEdit_ = new QPlainTextEdit(this);
    planEntriesEdit_ = new QPlainTextEdit(this);
    for (QPlainTextEdit* editor : {todayEntriesEdit_, planEntriesEdit_}) {
        editor->setPlaceholderText(QStringLiteral("每行一条…"));
        editor->setMaximumHeight(110);
        // The filter lets the page see when an editor loses the focus.
        editor->installEventFilter(this);
    }
    entriesRow->addWidget(card(this, QStringLiteral("今日工作内容 - 自定义条目（每行一条）"), todayEntriesEdit_), 1);
    entriesRow->addWidget(card(this, QStringLiteral("明天工作计划 - 自定义条目（每行一条）"), planEntriesEdit_), 1);
    root->addLayout(entriesRow);

    auto* switchesRow = new QHBoxLayout;
    includeNameBox_ = new QCheckBox(QStringLiteral("内容中带客户名称"), this);
    includeRegionBox_ = new QCheckBox(QStringLiteral("内容中带客户地区"), this);
    includeIndustryBox_ = new QCheckBox(QStringLiteral("内容中带客户所属行业"), this);
    includeNewCustomersBox_ = new QCheckBox(QStringLiteral("包含当日新增客户录入"), this);
    includeTomorrowBox_ = new QCheckBox(QStringLiteral("显示明日跟进"), this);
    // The switches, too, continue on a second line rather than squeeze their texts.
    auto* switches = new WrapRowLayout;
    for (QCheckBox* box : {includeNameBox_, includeRegionBox_, includeIndustryBox_, includeNewCustomersBox_,
                           includeTomorrowBox_})
        switches->addWidget(box);
    switchesRow->addLayout(switches, 1);
    switchesRow->addStretch();
    auto* refreshButton = new QPushButton(QStringLiteral("刷新"), this);
    refreshButton->setObjectName(QStringLiteral("secondary"));
    switchesRow->addWidget(refreshButton);
    root->addLayout(switchesRow);

    previewEdit_ = new QPlainTextEdit(this);
    auto* previewCard = card(this, QStringLiteral("日报预览（可手改；点刷新恢复自动生成）"), previewEdit_);
    root->addWidget(previewCard, 1);

    // The signals are connected after the widgets have been set up, so filling the unit list above
    // does not already run onUnitChanged.
    connect(searchButton, &QPushButton::clicked, this, [this] { runSearch(true); });
    connect(keywordEdit_, &QLineEdit::returnPressed, this, [this] { runSearch(true); });
    connect(clearButton, &QPushButton::clicked, this, &DailyPage::clearSearch);
    connect(prevPageButton_, &QPushButton::clicked, this, &DailyPage::prevSearchPage);
    connect(nextPageButton_, &QPushButton::clicked, this, &DailyPage::nextSearchPage);
    connect(keywordEdit_, &QLineEdit::textChanged, this, &DailyPage::onKeywordChanged);
    connect(copyButton_, &QPushButton::clicked, this, &DailyPage::copyOrExport);
    connect(dateAction, &QAction::triggered, this, &DailyPage::exportDateReport);
    connect(weekAction, &QAction::triggered, this, &DailyPage::exportWeekReport);
    connect(monthAction, &QAction::triggered, this, &DailyPage::exportMonthReport);
    connect(yearAction, &QAction::triggered, this, &DailyPage::exportYearReport);
    connect(refreshButton, &QPushButton::clicked, this, &DailyPage::onRefreshClicked);
    connect(previewEdit_, &QPlainTextEdit::textChanged, this, &DailyPage::onPreviewEdited);
    connect(reporterEdit_, &QLineEdit::textChanged, this, &DailyPage::scheduleSave);
    connect(targetEdit_, &QLineEdit::textChanged, this, &DailyPage::scheduleSave);
    connect(todayEntriesEdit_, &QPlainTextEdit::textChanged, this, &DailyPage::scheduleSave);
    connect(planEntriesEdit_, &QPlainTextEdit::textChanged, this, &DailyPage::scheduleSave);
    for (QCheckBox* box : {includeNameBox_, includeRegionBox_, includeIndustryBox_, includeNewCustomersBox_,
                           includeTomorrowBox_})
        connect(box, &QCheckBox::toggled, this, &DailyPage::scheduleSave);
    connect(unitCombo_, &QComboBox::currentTextChanged, this, &DailyPage::onUnitChanged);
    // A correction is taken when the edit is finished, not at each keystroke, so a half-typed
    // amount does not become an override.
    connect(monthDealEdit_, &QLineEdit::editingFinished, this, [this] { storeDealOverride(true); });
    connect(totalDealEdit_, &QLineEdit::editingFinished, this, [this] { storeDealOverride(false); });
}

// Reads the boxes rather than the stored settings, so a report also shows changes that have not
// been saved yet. The overrides come from their members, because the deal boxes hold only rounded
// figures in the chosen unit.
DailyReportOptions DailyPage::options() const
{
    DailyReportOptions o;
    o.reporter = reporterEdit_->text();
    o.targetYuan = targetYuan();
    o.unit = unitCombo_->currentText();
    o.includeName = includeNameBox_->isChecked();
    o.includeRegion = includeRegionBox_->isChecked();
    o.includeIndustry = includeIndustryBox_->isChecked();
    o.includeNewCustomers = includeNewCustomersBox_->isChecked();
    o.includeTomorrow = includeTomorrowBox_->isChecked();
    o.customToday = entriesFromText(todayEntriesEdit_->toPlainText());
    o.customPlan = entriesFromText(planEntriesEdit_->toPlainText());
    o.monthOverride = monthOverride_;
    o.totalOverride = totalOverride_;
    return o;
}

// The target to store: as stored while its box shows what was loaded, else the typed figure.
QString DailyPage::targetToStore() const
{
    // With a unit factor of 10000, a stored 1234567.89 shows as 123.46. Converting that text back
    // would store 1234600.00, so an untouched box returns the stored text instead.
    return keptTarget_.valueFor(targetEdit_->text(),
                                [this](const QString& typed) { return twoDecimals(amountInYuan(typed, 5000000)); });
}

double DailyPage::targetYuan() const
{
    // Goes through the text to be stored, so the report counts with the same target that a save
    // would write.
    return numberOf(targetToStore()).value_or(5000000);
}

// The default is already in yuan and is not multiplied. With a factor of 10000, "12.5" gives
// 125000, while unreadable text gives defaultYuan as it is.
double DailyPage::amountInYuan(const QString& text, double defaultYuan) const
{
    const std::optional<double> number = numberOf(text);
    if (!number)
        return defaultYuan;
    return *number * MoneyUnit::factor(unitCombo_->currentText());
}

void DailyPage::scheduleSave()
{
    // Loading sets the boxes and so sends the same signals as typing; without this test, reading
    // the settings would start a save of them.
    if (loadingSettings_)
        return;
    saveTimer_->start();
    // While results are shown or the preview has been edited by hand, the settings are still saved
    // but the text stays as it is.
    if (!searchMode_ && !previewEditedByHand_)
        previewTimer_->start();
}

void DailyPage::saveAndRegenerate()
{
    // The save happens now, so a waiting one is no longer needed. Besides the timer, leaving an
    // entry editor, refresh() and hiding the page come through here.
    saveTimer_->stop();
    saveSettings();
    if (!searchMode_ && !previewEditedByHand_)
        regeneratePreview();
}

void DailyPage::regeneratePreview()
{
    if (searchMode_)
        return;
    // setPlainText sends textChanged just as typing does. The flag tells onPreviewEdited that the
    // page wrote the text itself; otherwise the first automatic preview would count as edited by
    // hand and block the next ones.
    generatingPreview_ = true;
    previewEdit_->setPlainText(buildDailyReport(QDate::currentDate(), false, true));
    previewEditedByHand_ = false;
    generatingPreview_ = false;
}

// Fills the boxes from the settings and remembers, for the name, the unit and the target, both the
// stored value and the text shown. Later saves compare against that pair to tell an edit from an
// untouched box. The deal boxes are not filled from the loaded overrides here, so a caller runs
// refreshDealAmounts afterwards.
void DailyPage::loadSettings()
{
    if (!context_.settings)
        return;
    SettingsService& settings = *context_.settings;
    loadingSettings_ = true;
    const std::optional<QString> name = settings.getString(kUserNameKey);
    reporterEdit_->setText(name ? *name : kPlaceholderName);
    // The stored side is empty when no name exists, although the box shows the placeholder; the
    // shown text is what a later edit is measured against.
    keptReporter_.reset(name.value_or(QString()), reporterEdit_->text());

    QString yuanText = settings.getString(QStringLiteral("report_target_yuan_v1")).value_or(QString());
    // A stored figure is kept as it is written; anything else is stored the way a save writes it.
    const bool storedTargetReads = !yuanText.trimmed().isEmpty() && numberOf(yuanText).has_value();
    if (yuanText.trimmed().isEmpty()) {
        // Without a target in yuan, the second key is read and multiplied by 10000: "500" becomes
        // "5000000.00". When that is no number either, the target is 5000000.
        bool ok = false;
        const double wan = settings.getString(QStringLiteral("report_target_wan_v1")).value_or(QString()).trimmed().toDouble(&ok);
        yuanText = ok ? twoDecimals(wan * 10000) : QStringLiteral("5000000");
    }
    // The unit is set before the target, because changing the combo box can run onUnitChanged,
    // which rewrites the target box. The lines below then put the loaded target in its place.
    currentUnit_ = MoneyUnit::globalUnit(settings);
    unitCombo_->setCurrentText(currentUnit_);
    keptUnit_.reset(currentUnit_, unitCombo_->currentText());
    const double yuan = numberOf(yuanText).value_or(5000000);
    targetEdit_->setText(twoDecimals(yuan / MoneyUnit::factor(currentUnit_)));
    keptTarget_.reset(storedTargetReads ? yuanText : twoDecimals(yuan), targetEdit_->text());

    includeNameBox_->setChecked(settings.getBool(QStringLiteral("report_include_customer_name_v1"), false));
    includeRegionBox_->setChecked(settings.getBool(QStringLiteral("report_include_region_v1"), true));
    includeIndustryBox_->setChecked(settings.getBool(QStringLiteral("report_include_industry_v1"), false));
    includeNewCustomersBox_->setChecked(settings.getBool(QStringLiteral("report_include_new_customer_entry_v1"), false));
    includeTomorrowBox_->setChecked(settings.getBool(QStringLiteral("report_include_tomorrow_followups_v1"), true));
    monthOverride_ = dealOverrideFromJson(settings.getString(QStringLiteral("report_month_deal_override_yuan_v1")));
    totalOverride_ = dealOverrideFromJson(settings.getString(QStringLiteral("report_total_deal_override_yuan_v1")));
    {
        const QSignalBlocker blockToday(todayEntriesEdit_);
        const QSignalBlocker blockPlan(planEntriesEdit_);
        // The stored list goes back to one entry per line, the form in which options() and
        // saveSettings() read the editors.
        todayEntriesEdit_->setPlainText(
            entriesFromSetting(settings.getString(QStringLiteral("report_custom_today_v1")).value_or(QString()))
                .join(QLatin1Char('\n')));
        planEntriesEdit_->setPlainText(
            entriesFromSetting(settings.getString(QStringLiteral("report_custom_plan_v1")).value_or(QString()))
                .join(QLatin1Char('\n')));
    }
    loadingSettings_ = false;
}

// Writes the page's settings, but the name and the unit only when they were edited here. It does
// nothing while loading, when the boxes hold a mixture of old and new values.
void DailyPage::saveSettings()
{
    if (loadingSettings_ || !context_.settings)
        return;
    SettingsService& settings = *context_.settings;
    // Once written, the name and the unit count as unchanged again: a name or unit stored
    // later by another page is then not written over by this page's next save.
    const QString reporterText = reporterEdit_->text();
    if (keptReporter_.isEdited(reporterText)) {
        const QString reporter = reporterText.trimmed();
        // The placeholder counts as dealt with and is not written. When writing a real name fails,
        // the box stays marked as edited and the next save tries again.
        if (reporter == kPlaceholderName || settings.setString(kUserNameKey, reporter))
            keptReporter_.reset(reporter, reporterText);
    }
    const QString target = targetToStore();
    // The pair moves on only after a successful write, so a typed target that failed to be stored
    // is converted and written again next time.
    if (settings.setString(QStringLiteral("report_target_yuan_v1"), target))
        keptTarget_.reset(target, targetEdit_->text());
    const QString unitText = unitCombo_->currentText();
    if (keptUnit_.isEdited(unitText)) {
        MoneyUnit::setGlobalUnit(settings, unitText);
        keptUnit_.reset(MoneyUnit::normalize(unitText), unitText);
    }
    settings.setBool(QStringLiteral("report_include_customer_name_v1"), includeNameBox_->isChecked());
    settings.setBool(QStringLiteral("report_include_region_v1"), includeRegionBox_->isChecked());
    settings.setBool(QStringLiteral("report_include_industry_v1"), includeIndustryBox_->isChecked());
    settings.setBool(QStringLiteral("report_include_new_customer_entry_v1"), includeNewCustomersBox_->isChecked());
    settings.setBool(QStringLiteral("report_include_tomorrow_followups_v1"), includeTomorrowBox_->isChecked());
    settings.setString(QStringLiteral("report_custom_today_v1"),
                       entriesToSetting(entriesFromText(todayEntriesEdit_->toPlainText())));
    settings.setString(QStringLiteral("report_custom_plan_v1"),
                       entriesToSetting(entriesFromText(planEntriesEdit_->toPlainText())));
    // Written even when no override is set, so that clearing a correction reaches the settings
    // too.
    settings.setString(QStringLiteral("report_month_deal_override_yuan_v1"), dealOverrideToJson(monthOverride_));
    settings.setString(QStringLiteral("report_total_deal_override_yuan_v1"), dealOverrideToJson(totalOverride_));
}

// currentUnit_ still names the unit in which the target was typed, so its factor is taken before
// the new unit replaces it. A typed 500 under a factor of 10000 becomes 5000000.00 yuan and shows
// as 5000000.00 under a factor of 1. Typed text that is no number becomes the default of 5000000.
void DailyPage::onUnitChanged(const QString& unit)
{
    const double oldFactor = MoneyUnit::factor(currentUnit_);
    const QString typed = targetEdit_->text();
    const std::optional<double> number = numberOf(typed);
    currentUnit_ = MoneyUnit::normalize(unit);
    // An untouched target is shown anew from what is stored, so switching units back and
    // forth loses nothing; a typed one is converted.
    const QString yuanText =
        keptTarget_.isEdited(typed) ? twoDecimals(number ? *number * oldFactor : 5000000) : keptTarget_.stored();
    const double yuan = numberOf(yuanText).value_or(5000000);
    targetEdit_->setText(twoDecimals(yuan / MoneyUnit::factor(currentUnit_)));
    // The new text counts as untouched from here on, with the yuan figure behind it, so the next
    // switch starts from that figure and not from the rounded text.
    keptTarget_.reset(yuanText, targetEdit_->text());
    // The deal boxes are filled again from their yuan amounts rather than converted from the text
    // they show.
    refreshDealAmounts();
    // A target of 0.00 reads the same under another factor and then sends no textChanged, yet the
    // new unit still has to be saved.
    if (!loadingSettings_)
        saveTimer_->start();
}

// Saving comes before loading, or the load would replace what was just typed; the load then picks
// up a name or unit that another page has stored. A preview edited by hand is given up for a new
// one, while search results stay, because regeneratePreview returns in search mode.
void DailyPage::refresh()
{
    saveAndRegenerate();
    loadSettings();
    refreshDealAmounts();
    if (context_.settings) {
        // refreshDealAmounts may have changed the overrides just loaded, so they are written back
        // without waiting for the next save.
        context_.settings->setString(QStringLiteral("report_month_deal_override_yuan_v1"), dealOverrideToJson(monthOverride_));
        context_.settings->setString(QStringLiteral("report_total_deal_override_yuan_v1"), dealOverrideToJson(totalOverride_));
    }
    previewEditedByHand_ = false;
    regeneratePreview();
}

// Reads the two automatic totals, lets the overrides act on them and shows the results in the
// chosen unit. Without an open book the boxes keep their text.
void DailyPage::refreshDealAmounts()
{
    if (!context_.db)
        return;
    const DailyReportService service(context_.db->handle());
    const double month = applyDealOverride(service.monthDealTotal(QDate::currentDate()), monthOverride_);
    const double total = applyDealOverride(service.totalDealAmount(), totalOverride_);
    pruneDealOverride(monthOverride_);
    pruneDealOverride(totalOverride_);
    const double factor = MoneyUnit::factor(unitCombo_->currentText());
    updatingDealFields_ = true;
    monthDealEdit_->setText(twoDecimals(month / factor));
    totalDealEdit_->setText(twoDecimals(total / factor));
    // The unrounded yuan amount is kept beside the text, so that storeDealOverride can tell a real
    // correction from the rounded figure shown here.
    keptMonthDeal_.reset(month, monthDealEdit_->text());
    keptTotalDeal_.reset(total, totalDealEdit_->text());
    updatingDealFields_ = false;
}

// Takes over a finished edit of one deal box: the month's when month is true, else the total's.
// References pick the override and the kept value that belong to the box, so both share the steps
// below.
void DailyPage::storeDealOverride(bool month)
{
    if (updatingDealFields_ || !context_.db)
        return;
    std::optional<DealOverride>& override = month ? monthOverride_ : totalOverride_;
    KeptValue<double>& kept = month ? keptMonthDeal_ : keptTotalDeal_;
    const QString boxText = (month ? monthDealEdit_ : totalDealEdit_)->text();
    // Enter or Tab through the box finishes an edit without a change: the rounded figure it
    // shows is no correction.
    if (!kept.isEdited(boxText))
        return;
    const QString text = boxText.trimmed();
    if (text.isEmpty()) {
        // Emptying the box removes the correction. The box stays empty until refreshDealAmounts
        // fills it again, and resetting the kept text keeps a second Enter on the empty box from
        // counting as another edit.
        override.reset();
        kept.reset(kept.stored(), boxText);
        if (!loadingSettings_)
            saveTimer_->start();
        return;
    }
    const std::optional<double> number = numberOf(text);
    // Text that is no number leaves the earlier override in force, and the box still counts as
    // edited.
    if (!number)
        return;
    const double typed = *number * MoneyUnit::factor(unitCombo_->currentText());
    const DailyReportService service(context_.db->handle());
    // The automatic total of this moment is stored together with the typed amount and the time of
    // the correction, all in yuan, so the override does not depend on the unit chosen later.
    const double automatic = month ? service.monthDealTotal(QDate::currentDate()) : service.totalDealAmount();
    override = makeDealOverride(typed, automatic, QDateTime::currentDateTime().toString(Qt::ISODate));
    kept.reset(typed, boxText);
    // The save timer is enough: saveAndRegenerate also rebuilds the preview, which then shows the
    // new amount.
    if (!loadingSettings_)
        saveTimer_->start();
}

QString DailyPage::buildDailyReport(const QDate& date, bool full, bool saveFirst)
{
    if (saveFirst)
        saveSettings();
    // Without an open book the report is an empty string, which also leaves the preview blank.
    if (!context_.db)
        return QString();
    return DailyReportService(context_.db->handle()).dailyReport(date, full, options());
}

QString DailyPage::buildPeriodReport(const QString& title, const QDate& first, const QDate& last)
{
    saveSettings();
    if (!context_.db)
        return QString();
    // Today's date goes along with the range, since the period itself may end on another day.
    return DailyReportService(context_.db->handle()).periodReport(title, first, last, QDate::currentDate(), options());
}

void DailyPage::onKeywordChanged()
{
    // Emptying the box during a search brings the daily report back at once. Any other change
    // waits for the timer, which runs the search 280 ms after the last keystroke.
    if (searchMode_ && keywordEdit_->text().trimmed().isEmpty()) {
        clearSearch();
        return;
    }
    searchTimer_->start();
}

void DailyPage::onRefreshClicked()
{
    // While results are shown, the button leaves the search; clearSearch builds the preview
    // itself, so nothing is left to do here.
    if (searchMode_) {
        clearSearch();
        return;
    }
    previewEditedByHand_ = false;
    regeneratePreview();
}

void DailyPage::onPreviewEdited()
{
    // textChanged also comes when the page writes the text. Only a change outside generation and
    // outside search results is the user's own, and it stops the automatic rebuilds until a
    // refresh.
    if (!generatingPreview_ && !searchMode_)
        previewEditedByHand_ = true;
}

// Switches between the daily report and the results. The boxes that shape the report are locked
// during a search, because the results were built with their present values and are not rebuilt
// when those change.
void DailyPage::setSearchResultMode(bool on)
{
    searchMode_ = on;
    copyButton_->setText(on ? QStringLiteral("导出内容") : QStringLiteral("复制日报"));
    for (QWidget* w : std::initializer_list<QWidget*>{reporterEdit_, targetEdit_, unitCombo_, monthDealEdit_,
                                                      totalDealEdit_, todayEntriesEdit_, planEntriesEdit_,
                                                      includeNameBox_, includeRegionBox_, includeIndustryBox_,
                                                      includeNewCustomersBox_, includeTomorrowBox_})
        w->setEnabled(!on);
}

void DailyPage::clearSearch()
{
    // A search still waiting on its timer would otherwise run after the page has been cleared.
    searchTimer_->stop();
    // Search mode must end before regeneratePreview below, which returns at once while it is on
    // and would leave the old results on view.
    setSearchResultMode(false);
    searchResults_.clear();
    searchExportText_.clear();
    searchPage_ = 0;
    {
        // Clearing the box would otherwise reach onKeywordChanged, which would start the search
        // timer again.
        const QSignalBlocker blocker(keywordEdit_);
        keywordEdit_->clear();
    }
    searchStatusLabel_->setText(QStringLiteral("未检索"));
    prevPageButton_->setEnabled(false);
    nextPageButton_->setEnabled(false);
    previewEditedByHand_ = false;
    regeneratePreview();
}

void DailyPage::nextSearchPage()
{
    if (!searchMode_)
        return;
    // Rounds up to whole pages: 11 hits at 5 a page give (11 + 4) / 5 = 3 pages, and the last page
    // index is 2.
    const int pages = (int(searchResults_.size()) + searchPageSize_ - 1) / searchPageSize_;
    if (searchPage_ < pages - 1) {
        ++searchPage_;
        renderSearchPage();
    }
}

void DailyPage::prevSearchPage()
{
    if (!searchMode_)
        return;
    if (searchPage_ > 0) {
        --searchPage_;
        renderSearchPage();
    }
}

// Runs from the button or Enter with explicitSearch true, and from the timer after typing with
// false. Only the first kind warns about an empty keyword; a pause in typing must not open a
// message box.
void DailyPage::runSearch(bool explicitSearch)
{
    const QString keyword = keywordEdit_->text().trimmed();
    if (keyword.isEmpty()) {
        if (explicitSearch)
            showWarning(this, QStringLiteral("提示"), QStringLiteral("请输入要搜索的日报关键字。"));
        else if (searchMode_)
            clearSearch();
        else
            searchStatusLabel_->setText(QStringLiteral("未检索"));
        return;
    }
    // Enter may come before the timer has fired; stopping it keeps the same search from running
    // twice.
    searchTimer_->stop();
    searchStatusLabel_->setText(QStringLiteral("检索中…"));
    // Lets the label be painted before the loop below blocks the window. Key and mouse input stays
    // queued, so a click cannot start another search in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    searchResults_.clear();
    searchExportText_.clear();
    searchPage_ = 0;
    if (!context_.db)
        return;

    const DailyReportService service(context_.db->handle());
    const DailyReportOptions opts = options();
    const QString customText = (opts.customToday + opts.customPlan).join(QLatin1Char('\n'));
    QStringList exportLines;
    // searchDates only proposes days. The finished report decides: a day is dropped when the
    // keyword does not appear in its text, for example because a switch leaves the customer's name
    // out.
    for (const QDate& date : service.searchDates(keyword, customText, QDate::currentDate())) {
        const QString report = service.dailyReport(date, true, opts);
        if (!report.contains(keyword, Qt::CaseInsensitive))
            continue;
        // The text is kept with its date, so turning pages does not build the reports again.
        searchResults_.append({date, report});
        exportLines << QStringLiteral("======== %1 ========").arg(date.toString(QStringLiteral("yyyy-MM-dd"))) << report
                    << QString();
    }
    searchExportText_ = exportLines.join(QLatin1Char('\n'));
    // Search mode is turned on before the preview is written: onPreviewEdited then ignores the
    // change, and renderSearchPage enables its buttons only in this mode.
    setSearchResultMode(true);
    if (!searchResults_.isEmpty()) {
        searchStatusLabel_->setText(QStringLiteral("共 %1 天").arg(searchResults_.size()));
        renderSearchPage();
        return;
    }
    searchStatusLabel_->setText(QStringLiteral("无匹配"));
    previewEdit_->setPlainText(QStringLiteral("未找到包含「%1」的日报。").arg(keyword));
    prevPageButton_->setEnabled(false);
    nextPageButton_->setEnabled(false);
}

void DailyPage::renderSearchPage()
{
    const int total = int(searchResults_.size());
    const int pages = (total + searchPageSize_ - 1) / searchPageSize_;
    const int shownPages = pages < 1 ? 1 : pages;
    prevPageButton_->setEnabled(searchMode_ && total > searchPageSize_ && searchPage_ > 0);
    nextPageButton_->setEnabled(searchMode_ && total > searchPageSize_ && searchPage_ < shownPages - 1);
    QStringList lines{QStringLiteral("检索结果（第 %1/%2 页，共 %3 天）").arg(searchPage_ + 1).arg(shownPages).arg(total),
                      QString()};
    // The last page may be short: with 12 hits at 5 a page, page index 2 runs from 10 up to 12 and
    // shows two reports.
    const int end = qMin(total, (searchPage_ + 1) * searchPageSize_);
    for (int i = searchPage_ * searchPageSize_; i < end; ++i) {
        const SearchHit& hit = searchResults_.at(i);
        lines << QStringLiteral("======== %1 ========").arg(hit.date.toString(QStringLiteral("yyyy-MM-dd"))) << hit.text
              << QString();
    }
    previewEdit_->setPlainText(lines.join(QLatin1Char('\n')));
}

// One button serves both modes. In a search it saves the text of all hits, not just the page on
// view; otherwise it copies the daily report.
void DailyPage::copyOrExport()
{
    if (searchMode_) {
        if (searchExportText_.trimmed().isEmpty()) {
            showInformation(this, QStringLiteral("提示"), QStringLiteral("当前没有可导出的检索内容。"));
            return;
        }
        saveTextReport(QStringLiteral("日报检索结果.txt"), searchExportText_);
        return;
    }
    // The preview is copied as it stands, hand edits included. Only a blank one is built anew, and
    // it is shown as well, so the page and the clipboard agree.
    QString text = previewEdit_->toPlainText();
    if (text.trimmed().isEmpty()) {
        text = buildDailyReport(QDate::currentDate(), false, true);
        generatingPreview_ = true;
        previewEdit_->setPlainText(text);
        previewEditedByHand_ = false;
        generatingPreview_ = false;
    }
    QApplication::clipboard()->setText(text);
    showInformation(this, QStringLiteral("已复制"), QStringLiteral("当日汇报内容已复制到剪贴板。"));
}

QString DailyPage::exportName() const
{
    const QString name = reporterEdit_->text().trimmed();
    // A blank name gives files such as "工作日报.txt".
    return name.isEmpty() ? QStringLiteral("工作") : name;
}

void DailyPage::exportDateReport()
{
    QString typed;
    if (!askText(this, QStringLiteral("导出指定日期日报"), QStringLiteral("请输入日期（格式：YYYY-MM-DD）："),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), &typed))
        return;
    // "2026-4-28" is refused for its form and "2026-02-30" because there is no such day.
    const QDate date = strictIsoDate(typed);
    if (!date.isValid()) {
        showWarning(this, QStringLiteral("日期格式错误"), QStringLiteral("请输入类似 2026-04-28 的日期。"));
        return;
    }
    // The report is built from the book for the given day, so hand edits in the preview do not
    // reach the file, even when the day is today.
    saveTextReport(QStringLiteral("%1日报.txt").arg(exportName()), buildDailyReport(date, false, true));
}

void DailyPage::exportWeekReport()
{
    const QPair<QDate, QDate> range = DailyReportService::weekRange(QDate::currentDate());
    const QString title = QStringLiteral("%1至%2-%3周报")
                              .arg(range.first.toString(QStringLiteral("yyyy年MM月dd日")),
                                   range.second.toString(QStringLiteral("yyyy年MM月dd日")), exportName());
    // The range sets both the title and the content, so the dates in the heading match the days
    // that are reported.
    saveTextReport(QStringLiteral("%1周报.txt").arg(exportName()), buildPeriodReport(title, range.first, range.second));
}

void DailyPage::exportMonthReport()
{
    const QDate today = QDate::currentDate();
    const QPair<QDate, QDate> range = DailyReportService::monthRange(today);
    const QString title = QStringLiteral("%1-%2月报").arg(today.toString(QStringLiteral("yyyy年MM月")), exportName());
    saveTextReport(QStringLiteral("%1月报.txt").arg(exportName()), buildPeriodReport(title, range.first, range.second));
}

void DailyPage::exportYearReport()
{
    const QDate today = QDate::currentDate();
    const QPair<QDate, QDate> range = DailyReportService::yearRange(today);
    // The year is filled in before the name, so a percent mark in the name is not taken for a
    // place to fill.
    const QString title = QStringLiteral("%1年-%2年度报告").arg(today.year()).arg(exportName());
    saveTextReport(QStringLiteral("%1年度报告.txt").arg(exportName()),
                   buildPeriodReport(title, range.first, range.second));
}

// The callers pass a finished text, so the report is built before the dialog opens. An empty path
// means the dialog was cancelled, and nothing is written or shown.
void DailyPage::saveTextReport(const QString& proposedName, const QString& text)
{
    const QString path =
        chooseSaveFile(this, QStringLiteral("导出汇报"), proposedName, QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeTextReport(path, text, &error)) {
        showWarning(this, QStringLiteral("导出失败"), error);
        return;
    }
    showInformation(this, QStringLiteral("导出成功"), QStringLiteral("已导出到：\n%1").arg(path));
}

bool DailyPage::eventFilter(QObject* watched, QEvent* event)
{
    // A plain text editor has no signal for a finished edit, so losing the focus takes that part
    // and saves without waiting for the timer.
    if (event->type() == QEvent::FocusOut && (watched == todayEntriesEdit_ || watched == planEntriesEdit_))
        saveAndRegenerate();
    // The event goes on as usual, so the editor still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void DailyPage::hideEvent(QHideEvent* event)
{
    // Text typed within the last 280 ms would still be waiting for its timer; it is stored now,
    // while the context still holds the book it was typed for.
    saveAndRegenerate();
    // Nothing may fire later: on a book switch the context is reopened on another book
    // right after the window hid.
    previewTimer_->stop();
    searchTimer_->stop();
    QWidget::hideEvent(event);
}

} // namespace tavrin
