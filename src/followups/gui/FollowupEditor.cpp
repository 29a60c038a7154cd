/*
 * Runs the dialog that adds or edits one follow-up, suggests the next visit and lets an AI service
 * draft texts for the customer. The constructor builds the widgets, loads the stored record, lays
 * a saved draft over it and only then turns on autosave. From then on edits restart a draft timer
 * and a cost estimate timer, and save() writes the record and drops the draft. The AI calls share
 * busy_, closed_ and estimateRun_, which tell a returning call whether its answer may still be
 * used.
 */
#include "followups/gui/FollowupEditor.h"

#include "app/AppContext.h"
#include "common/Timestamp.h"
#include "customers/gui/CompanyNameBanner.h"
#include "customers/gui/RevealCompanyNameGuard.h"
#include "followups/AiPowerText.h"
#include "followups/AiRequestContext.h"
#include "followups/CornerReminder.h"
#include "followups/FollowupHistoryText.h"
#include "followups/VisitPlan.h"
#include "followups/gui/AiAssistConfirm.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/UserPrompts.h"
#include "storage/FormDrafts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavrin {

namespace {

// These keys carry no customer or follow-up id, so the weekend and AI style choices are shared by
// all editors, while each draft has a key of its own.
const QString kSkipSaturdayKey = QStringLiteral("followup_skip_saturday_v1");
const QString kSkipSundayKey = QStringLiteral("followup_skip_sunday_v1");
const QString kStyleTagsKey = QStringLiteral("ai_assist_last_style_tags_v1");
const QString kCustomReqKey = QStringLiteral("ai_assist_last_custom_req_v1");
const QString kBlacklisted = QStringLiteral("blacklisted");
const QString kCustomDays = QStringLiteral("custom_days");
// Both this and the estimate delay belong to single-shot timers that restart on a change, so the
// work runs once after a pause and not on each keystroke.
constexpr int kDraftDelayMs = 700;
constexpr int kEstimateDelayMs = 650;
// With the seven texts of thinkingSteps() one round takes 7 x 1200 ms = 8.4 s, then the texts
// start over.
constexpr int kThinkingStepMs = 1200;

// Returns a reference to a function-local static, so it is created on first use and
// setNowTextProvider can assign through it.
std::function<QString()>& nowTextProvider()
{
    static std::function<QString()> provider;
    return provider;
}

QString nowText()
{
    const auto& provider = nowTextProvider();
    return provider ? provider() : nowTimestampString();
}

// The draft members that hold fields of the stored follow-up, in the order of its columns.
const QStringList& recordDraftFields()
{
    static const QStringList fields{QStringLiteral("content"), QStringLiteral("followup_time"),
                                    QStringLiteral("next_visit_time"), QStringLiteral("method")};
    return fields;
}

const QStringList& thinkingSteps()
{
    // The texts advance on a timer alone and do not report how far the service has got.
    static const QStringList steps{
        QStringLiteral("分析客户基础信息…"),     QStringLiteral("正在查看过往沟通记录…"),
        QStringLiteral("查看订单情况…"),         QStringLiteral("分析跟进时长与节奏…"),
        QStringLiteral("对照风格与自定义限制…"), QStringLiteral("整理客户回复要点…"),
        QStringLiteral("生成三条可选话术…")};
    return steps;
}

// An estimate is accepted if it is marked ok or names a cost: ok = false with a cost of 12 passes,
// ok = false with 0 does not. Callers check the remaining balance separately.
bool usable(const AiEstimate& e)
{
    return e.ok || e.estimatedPower > 0;
}

// A negative spacing leaves the style's own default in place.
QHBoxLayout* bareRow(int spacing = -1)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        row->setSpacing(spacing);
    return row;
}

QLabel* subLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("pageSub"));
    return label;
}

} // namespace

// The provider applies to the whole process, not to one dialog. Set it before creating an editor,
// because the constructor already reads the time; an empty function brings back the real clock.
void FollowupEditor::setNowTextProvider(std::function<QString()> provider)
{
    nowTextProvider() = std::move(provider);
}

FollowupEditor::FollowupEditor(AppContext& context, qint64 customerId, std::optional<qint64> followupId,
                               QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , customerId_(customerId)
    , followupId_(followupId)
{
    // An edited follow-up has a draft of its own, while new ones share one draft per customer:
    // follow-up 34 gives "form_draft:followup:edit:34", a new one for customer 12 gives
    // "form_draft:followup:12".
    draftKey_ = followupId_ ? QStringLiteral("form_draft:followup:edit:%1").arg(*followupId_)
                            : QStringLiteral("form_draft:followup:%1").arg(customerId_);

    setWindowTitle(followupId_ ? QStringLiteral("编辑跟进（自动草稿）") : QStringLiteral("新增跟进（自动草稿）"));
    resize(1020, 680);
    setMinimumSize(860, 560);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    const std::optional<Customer> customer = context_.customers->get(customerId_);
    // The status selects the visit rules below, so it must be set before loadVisitRules(). A
    // customer that cannot be read is treated as unconverted.
    status_ = customer ? customer->status : QStringLiteral("unconverted");

    auto* layout = new QVBoxLayout(this);
    banner_ = new CompanyNameBanner(this, QStringLiteral("公司"));
    banner_->setRevealGuard(revealCompanyNameGuard(*context_.settings, this));
    if (customer)
        banner_->setCompanyName(customer->companyName, false);
    layout->addWidget(banner_);

    tabs_ = new QTabWidget(this);
    historyView_ = new QPlainTextEdit(tabs_);
    historyView_->setReadOnly(true);
    historyView_->setPlaceholderText(QStringLiteral("暂无历史跟进"));
    tabs_->addTab(historyView_, QStringLiteral("历史跟进"));
    replyTab_ = new QWidget(tabs_);
    buildReplyTab(replyTab_);
    tabs_->addTab(replyTab_, QStringLiteral("发给客户"));
    tabs_->setCurrentIndex(0);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tabs_);
    splitter->addWidget(buildForm());
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({360, 560});
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    statusLabel_ = subLabel(QStringLiteral("就绪 · 可点「AI帮写」"), this);
    statusLabel_->setAccessibleDescription(QStringLiteral("状态")); // its name is the status text
    bottom->addWidget(statusLabel_, 1);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Save)->setDefault(true);
    bottom->addWidget(buttons_);
    layout->addLayout(bottom);

    buildThinkingOverlay();
    // Needs the combo box from buildForm() and runs before the signals are connected, so choosing
    // the default rule does not yet compute a visit.
    loadVisitRules();

    connect(rule_, &QComboBox::currentIndexChanged, this, &FollowupEditor::onRuleChanged);
    connect(skipSaturday_, &QCheckBox::toggled, this, &FollowupEditor::saveWeekendDefaults);
    connect(skipSunday_, &QCheckBox::toggled, this, &FollowupEditor::saveWeekendDefaults);
    connect(customDays_, &QSpinBox::valueChanged, this, &FollowupEditor::recomputeNextVisit);
    connect(followupTime_, &QLineEdit::editingFinished, this, &FollowupEditor::onTimeEditingFinished);
    connect(buttons_, &QDialogButtonBox::accepted, this, &FollowupEditor::save);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    estimateTimer_ = new QTimer(this);
    estimateTimer_->setSingleShot(true);
    estimateTimer_->setInterval(kEstimateDelayMs);
    thinkingTimer_ = new QTimer(this);
    thinkingTimer_->setInterval(kThinkingStepMs);
    connect(estimateTimer_, &QTimer::timeout, this, &FollowupEditor::refreshEstimate);
    connect(thinkingTimer_, &QTimer::timeout, this, &FollowupEditor::advanceThinkingStep);
    // The AI button asks for confirmation and takes its estimate from that dialog; the send button
    // requires a customer reply and goes ahead on the cached estimate without asking.
    connect(aiButton_, &QPushButton::clicked, this, [this] { runAiAssist(false, false); });
    connect(sendButton_, &QPushButton::clicked, this, [this] { runAiAssist(true, true); });
    connect(customerReply_, &QPlainTextEdit::textChanged, this, &FollowupEditor::scheduleEstimate);
    connect(chineseButton_, &QPushButton::clicked, this, &FollowupEditor::toggleScriptLanguage);
    connect(copyButton_, &QPushButton::clicked, this, &FollowupEditor::copySelectedScript);
    connect(prevButton_, &QPushButton::clicked, this, [this] { stepOption(-1); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { stepOption(1); });

    // While this is set, recomputeNextVisit() and the draft writers do nothing, so filling the
    // widgets cannot replace a stored visit date or save a half-filled form as the draft.
    loading_ = true;
    if (followupId_)
        loadExisting();
    // The draft comes after loadExisting(), because the check below compares it with the stored
    // record and with what the widgets show for it.
    QJsonObject draft = loadFormDraft(*context_.settings, draftKey_);
    if (draftMayReplaceRecord(draft)
        && !askYesNo(this, QStringLiteral("草稿"),
                     QStringLiteral("这条跟进有一份未保存的草稿，它可能比已保存的跟进记录旧。\n"
                                    "是否使用草稿？选「否」则显示已保存的记录。")))
        draft = QJsonObject();
    restoreDraft(draft);
    loading_ = false;

    // A stored next visit (the edited follow-up's, or one kept in the draft) is the user's
    // own choice: opening the form must not overwrite it with the rule's suggestion.
    const bool keepStoredNextVisit =
        followupId_ || !draft.value(QStringLiteral("next_visit_time")).toString().trimmed().isEmpty();
    // This branch only shows or hides the custom days row; onRuleChanged() would also write a
    // suggested date into the next-visit field.
    if (keepStoredNextVisit)
        updateCustomDaysVisibility();
    else
        onRuleChanged();
    // An edited follow-up's date is moved off the skipped weekend days, using the check boxes as
    // the draft may just have set them.
    if (followupId_) {
        if (!nextVisit_->text().trimmed().isEmpty())
            nextVisit_->setText(adjustVisitForWeekend(nextVisit_->text(), skipSaturday_->isChecked(),
                                                      skipSunday_->isChecked()));
    } else if (nextVisit_->text().trimmed().isEmpty()) {
        recomputeNextVisit();
    }
    // The baseline is the text the form would show for the stored date, not the field's present
    // text. A different date brought in by a draft therefore still counts as an edit, while the
    // weekend shift alone does not.
    if (stored_)
        keptNextVisit_.reset(stored_->nextVisitTime, shownNextVisit(stored_->nextVisitTime));
    // Remembers the time the present date goes with, so that merely leaving the time field later
    // does not recompute the visit.
    plannedFromTime_ = followupTime_->text();

    loadHistory();
    // Created last, so filling the form above starts no draft write. Until here draftTimer_ is
    // null, which is why its users test it.
    setupDraftAutosave();
    setTabOrders();
    // The balance request runs an event loop, so it waits until the form is complete and its
    // widgets can be used.
    refreshBalance();
    scheduleEstimate();
}

// Covers a dialog destroyed without passing through done(), for instance with its parent. A draft
// write still waiting on the timer is done now; after done() the timer is stopped and nothing is
// written twice.
FollowupEditor::~FollowupEditor()
{
    if (draftTimer_ && draftTimer_->isActive() && context_.settings) {
        draftTimer_->stop();
        saveDraft();
    }
}

// Both accepting and rejecting end here. closed_ is set first, so that an AI call still waiting
// further down the stack gives up when it returns.
void FollowupEditor::done(int result)
{
    closed_ = true;
    estimateTimer_->stop();
    // Cancelling keeps the last edits as a draft even within the 700 ms delay. After a successful
    // save the timer is already stopped, so the cleared draft is not written again.
    if (draftTimer_ && draftTimer_->isActive()) {
        draftTimer_->stop();
        saveDraft();
    }
    QDialog::done(result);
}

// ---- building ----

QWidget* FollowupEditor::buildForm()
{
    auto* panel = new QWidget(this);
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(4, 4, 4, 4);

    // The current time is only a starting value; loadExisting() or a draft may replace it.
    followupTime_ = new QLineEdit(nowText(), panel);
    followupTime_->setAccessibleName(QStringLiteral("跟进时间"));
    form->addRow(QStringLiteral("跟进时间"), followupTime_);

    method_ = new QComboBox(panel);
    // Editable, so a stored method that is not among the five entries can still be shown, and
    // others can be typed.
    method_->setEditable(true);
    method_->addItems({QStringLiteral("微信"), QStringLiteral("电话"), QStringLiteral("邮件"), QStringLiteral("拜访"),
                       QStringLiteral("其他")});
    method_->setCurrentIndex(0);
    method_->setAccessibleName(QStringLiteral("跟进方式"));
    form->addRow(QStringLiteral("跟进方式"), method_);

    auto* ruleRow = bareRow();
    rule_ = new QComboBox(panel);
    rule_->setAccessibleName(QStringLiteral("回访规则"));
    skipSaturday_ = new QCheckBox(QStringLiteral("跳过周六"), panel);
    skipSunday_ = new QCheckBox(QStringLiteral("跳过周日"), panel);
    // Both days are skipped unless the settings say otherwise. The boxes are set before their
    // signals are connected, so reading the defaults does not write them back.
    skipSaturday_->setChecked(context_.settings->getBool(kSkipSaturdayKey, true));
    skipSunday_->setChecked(context_.settings->getBool(kSkipSundayKey, true));
    ruleRow->addWidget(rule_, 1);
    ruleRow->addWidget(skipSaturday_);
    ruleRow->addWidget(skipSunday_);
    form->addRow(QStringLiteral("回访规则"), ruleRow);

    // The label and the spin box share one widget, so a single setVisible() hides the whole row.
    customDaysRow_ = new QWidget(panel);
    auto* daysRow = new QHBoxLayout(customDaysRow_);
    daysRow->setContentsMargins(0, 0, 0, 0);
    daysRow->addWidget(new QLabel(QStringLiteral("自定义天数"), customDaysRow_));
    customDays_ = new QSpinBox(customDaysRow_);
    // The spin box clamps to this range, which also bounds whatever number a draft brings in.
    customDays_->setRange(1, 3650);
    customDays_->setValue(7);
    customDays_->setAccessibleName(QStringLiteral("自定义天数"));
    daysRow->addWidget(customDays_, 1);
    form->addRow(customDaysRow_);

    blacklistHint_ = subLabel(QStringLiteral("已结束客户：回访时间以客户信息手动设置为准"), panel);
    blacklistHint_->setWordWrap(true);
    blacklistHint_->hide();
    form->addRow(blacklistHint_);

    auto* nextRow = bareRow(8);
    nextVisit_ = new QLineEdit(panel);
    nextVisit_->setAccessibleName(QStringLiteral("下次回访"));
    aiButton_ = new QPushButton(QStringLiteral("AI帮写"), panel);
    aiButton_->setCursor(Qt::PointingHandCursor);
    aiButton_->setMinimumHeight(34);
    aiButton_->setMinimumWidth(104);
    QFont bold = aiButton_->font();
    bold.setBold(true);
    // One point larger than the default but at least 11: 9 pt becomes 11, 12 pt becomes 13. A font
    // sized in pixels reports -1 and also ends at 11.
    bold.setPointSizeF(qMax(bold.pointSizeF() + 1, 11.0));
    aiButton_->setFont(bold);
    balanceLabel_ = subLabel(QStringLiteral("剩余 — 算力"), panel);
    balanceLabel_->setAccessibleDescription(QStringLiteral("剩余算力")); // its name is the balance text
    nextRow->addWidget(nextVisit_, 1);
    nextRow->addWidget(aiButton_, 0, Qt::AlignVCenter);
    nextRow->addWidget(balanceLabel_, 0, Qt::AlignVCenter);
    form->addRow(QStringLiteral("下次回访"), nextRow);

    auto* contentBlock = new QVBoxLayout;
    contentBlock->setContentsMargins(0, 0, 0, 0);
    contentBlock->setSpacing(4);
    contentBlock->addWidget(subLabel(QStringLiteral("跟进记录（上级审核版）"), panel));
    content_ = new QPlainTextEdit(panel);
    content_->setPlaceholderText(
        QStringLiteral("跟进内容…（复制话术后自动写入简洁摘要，不含客户名 / 本次 / 回访摘要 / 下一步）"));
    content_->setTabChangesFocus(true);
    contentBlock->addWidget(content_);
    contentHint_ = subLabel(QStringLiteral("未选用时可手写；选用后写客观短句，不套模板标题"), panel);
    contentHint_->setWordWrap(true);
    contentBlock->addWidget(contentHint_);
    form->addRow(contentBlock);
    return panel;
}

// The lower half of the page has two states that swap places: the empty-state label until the
// first result, then the script card, which applyAiResult() shows.
void FollowupEditor::buildReplyTab(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(subLabel(QStringLiteral("客户回复内容发给AI"), page));

    auto* row = bareRow(8);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    customerReply_ = new QPlainTextEdit(page);
    customerReply_->setPlaceholderText(QStringLiteral("粘贴客户刚发来的内容，点「发送」交给 AI 生成针对性回复话术。"));
    customerReply_->setMaximumHeight(120);
    customerReply_->setTabChangesFocus(true);
    column->addWidget(customerReply_, 1);
    translationLabel_ = subLabel(QString(), page);
    translationLabel_->setWordWrap(true);
    translationLabel_->setStyleSheet(QStringLiteral(
        "color:#475569;background:#f8fafc;border:1px solid #e2e8f0;border-radius:6px;padding:6px 8px;"));
    translationLabel_->hide();
    column->addWidget(translationLabel_);
    estimateLabel_ = new QLabel(QStringLiteral("本次预估 — 算力"), page);
    estimateLabel_->setStyleSheet(QStringLiteral("color:#9aa5b5;font-size:11px;"));
    estimateLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(estimateLabel_);
    row->addLayout(column, 1);
    sendButton_ = new QPushButton(QStringLiteral("发送"), page);
    sendButton_->setObjectName(QStringLiteral("primary"));
    sendButton_->setCursor(Qt::PointingHandCursor);
    sendButton_->setMinimumHeight(32);
    sendButton_->setFixedWidth(72);
    // Push buttons in a dialog take the Enter key by default once focused; turning that off here
    // and on the card's buttons leaves Enter to the dialog's own default, Save.
    sendButton_->setAutoDefault(false);
    row->addWidget(sendButton_, 0, Qt::AlignBottom);
    layout->addLayout(row);

    layout->addWidget(subLabel(QStringLiteral("发给客户（AI 生成）"), page));
    emptyStateLabel_ = subLabel(QStringLiteral("尚未生成话术。\n可将客户回复内容发给 AI（点发送），或点右侧「AI帮写」。"), page);
    emptyStateLabel_->setWordWrap(true);
    emptyStateLabel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(emptyStateLabel_, 1);

    scriptCard_ = new QFrame(page);
    scriptCard_->setObjectName(QStringLiteral("aiScriptCard"));
    auto* card = new QVBoxLayout(scriptCard_);
    auto* header = new QHBoxLayout;
    header->addWidget(subLabel(QStringLiteral("AI 生成 · 三条可选"), scriptCard_));
    header->addStretch();
    const ThemeTokens tokens = ThemeEngine::currentTokens();
    const QString arrowStyle =
        QStringLiteral(
            "QPushButton{background:transparent;border:none;color:%1;font-size:18px;font-weight:600;padding:0 4px;"
            "min-width:18px;max-width:22px;}QPushButton:hover{color:%2;}QPushButton:pressed{color:%3;}"
            "QPushButton:disabled{color:%4;}")
            .arg(ThemeEngine::lightOnlyColor(tokens, QStringLiteral("#64748b"), tokens.muted),
                 ThemeEngine::lightOnlyColor(tokens, QStringLiteral("#2d59bd"), tokens.text),
                 ThemeEngine::lightOnlyColor(tokens, QStringLiteral("#1e3a8a"), tokens.text),
                 // A dark card's disabled arrow is dimmer than its enabled one, as on a light card.
                 ThemeEngine::lightOnlyColor(tokens, QStringLiteral("#cbd5e1"),
                                             ThemeEngine::mixColor(tokens.muted, tokens.card, 0.55)));
    // Captures by reference, so the helper may only be used inside this function, while arrowStyle
    // is alive.
    auto arrow = [&](const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, scriptCard_);
        b->setToolTip(tip);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(22, 22);
        b->setStyleSheet(arrowStyle);
        b->setAutoDefault(false);
        return b;
    };
    prevButton_ = arrow(QString(QChar(0x2039)), QStringLiteral("上一条"));
    counterLabel_ = new QLabel(QStringLiteral("方案 1 / 3"), scriptCard_);
    nextButton_ = arrow(QString(QChar(0x203A)), QStringLiteral("下一条"));
    header->addWidget(prevButton_);
    header->addWidget(counterLabel_);
    header->addWidget(nextButton_);
    card->addLayout(header);

    auto* area = new QGridLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    scriptView_ = new QPlainTextEdit(scriptCard_);
    scriptView_->setReadOnly(true);
    scriptView_->setTabChangesFocus(true);
    chineseButton_ = new QPushButton(QStringLiteral("显示中文"), scriptCard_);
    chineseButton_->setFlat(true);
    chineseButton_->setCursor(Qt::PointingHandCursor);
    chineseButton_->setAutoDefault(false);
    chineseButton_->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(255,255,255,220);border:1px solid #cfd8e6;border-radius:10px;padding:2px 8px;"
        "color:#2d59bd;font-size:11px;}QPushButton:hover{background:#eff4ff;border-color:#2d59bd;}"));
    chineseButton_->hide();
    area->addWidget(scriptView_, 0, 0);
    // Placed in the same grid cell as the text view, so the button floats over the text's lower
    // right corner instead of taking a row.
    area->addWidget(chineseButton_, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    card->addLayout(area, 1);

    auto* footer = new QHBoxLayout;
    copyButton_ = new QPushButton(QStringLiteral("复制话术"), scriptCard_);
    copyButton_->setObjectName(QStringLiteral("primary"));
    copyButton_->setAutoDefault(false);
    footer->addWidget(copyButton_, 0, Qt::AlignLeft);
    footer->addStretch();
    costLabel_ = new QLabel(QStringLiteral("本次消耗 — 算力"), scriptCard_);
    costLabel_->setStyleSheet(QStringLiteral("color:#9aa5b5;font-size:11px;"));
    costLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footer->addWidget(costLabel_);
    card->addLayout(footer);
    scriptCard_->hide();
    layout->addWidget(scriptCard_, 1);
}

// The overlay belongs to no layout; placeThinkingOverlay() has to fit it to the dialog whenever
// the size changes.
void FollowupEditor::buildThinkingOverlay()
{
    thinkingOverlay_ = new QFrame(this);
    thinkingOverlay_->setObjectName(QStringLiteral("aiThinking"));
    thinkingOverlay_->setStyleSheet(QStringLiteral("#aiThinking{background:transparent;}"));
    // The overlay takes mouse events itself, so while it is shown clicks do not reach the form
    // beneath it.
    thinkingOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* outer = new QVBoxLayout(thinkingOverlay_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setAlignment(Qt::AlignCenter);
    auto* card = new QFrame(thinkingOverlay_);
    card->setObjectName(QStringLiteral("aiThinkingCard"));
    const ThemeTokens tokens = ThemeEngine::currentTokens();
    card->setStyleSheet(QStringLiteral("#aiThinkingCard{background:%1;border:1px solid %2;"
                                       "border-radius:12px;padding:14px 22px;}")
                            .arg(ThemeEngine::lightOnlyColor(tokens, QStringLiteral("rgba(255,255,255,245)"), tokens.card),
                                 ThemeEngine::lightOnlyColor(tokens, QStringLiteral("#dbe3f0"), tokens.border)));
    card->setFixedWidth(280);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(8, 6, 8, 6);
    inner->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("AI 正在思考"), card);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight:600;color:%1;font-size:14px;")
                             .arg(ThemeEngine::readableTone(tokens, QStringLiteral("#2d59bd"))));
    inner->addWidget(title);
    thinkingStepLabel_ = subLabel(thinkingSteps().first(), card);
    thinkingStepLabel_->setAlignment(Qt::AlignCenter);
    thinkingStepLabel_->setWordWrap(true);
    inner->addWidget(thinkingStepLabel_);
    outer->addWidget(card);
    thinkingOverlay_->hide();
}

// Tab goes top to bottom, left to right: banner, the two tabs' contents, the form, the buttons.
void FollowupEditor::setTabOrders()
{
    const QList<QWidget*> order{historyView_, customerReply_,     sendButton_, prevButton_, nextButton_,
                                scriptView_,  chineseButton_,     copyButton_, followupTime_, method_,
                                rule_,        skipSaturday_,      skipSunday_, customDays_, nextVisit_,
                                aiButton_,    content_,
                                buttons_->button(QDialogButtonBox::Save),
                                buttons_->button(QDialogButtonBox::Cancel)};
    // Links each widget to the one after it; the condition stops at the last pair, so 19 widgets
    // give 18 links.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

// ---- rules and weekends ----

void FollowupEditor::loadVisitRules()
{
    // Clearing and refilling the box would emit currentIndexChanged several times with half-built
    // contents.
    const QSignalBlocker blocker(rule_);
    rule_->clear();
    const QList<VisitPlanOption> options = visitPlanOptions(status_);
    const bool blacklisted = status_ == kBlacklisted;
    // A blacklisted customer's visit date is not planned by rule here, so the rule and weekend
    // controls are locked and the hint is shown instead.
    rule_->setEnabled(!blacklisted && !options.isEmpty());
    skipSaturday_->setEnabled(!blacklisted);
    skipSunday_->setEnabled(!blacklisted);
    blacklistHint_->setVisible(blacklisted);
    for (const VisitPlanOption& o : options)
        rule_->addItem(o.label, o.code);
    // findData() gives -1 when the default code is not among the options, and the first entry is
    // taken then. In an empty list index 0 selects nothing.
    const int index = rule_->findData(defaultVisitPlan(status_), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    rule_->setCurrentIndex(index >= 0 ? index : 0);
}

// Looks the rule up by its visible label. A label unknown for this status, such as the empty text
// of an empty list, falls back to the status's default rule.
QString FollowupEditor::currentPlanCode() const
{
    const QString code = visitPlanCodeForLabel(status_, rule_->currentText());
    return code.isEmpty() ? defaultVisitPlan(status_) : code;
}

void FollowupEditor::updateCustomDaysVisibility()
{
    customDaysRow_->setVisible(currentPlanCode() == kCustomDays && status_ != kBlacklisted);
}

// Also called directly by the constructor for a new follow-up without a stored date. The draft
// timer does not exist at that point, so the suggested date alone creates no draft.
void FollowupEditor::onRuleChanged()
{
    updateCustomDaysVisibility();
    recomputeNextVisit();
    scheduleDraftSave();
}

// Puts the rule's suggestion into the next-visit field and replaces what is there, including a
// typed date. Callers must therefore call it only when the time, the rule, the days or the weekend
// choice has changed.
void FollowupEditor::recomputeNextVisit()
{
    if (loading_ || status_ == kBlacklisted)
        return;
    const QString plan = currentPlanCode();
    // The day count is passed only with the custom rule; with other rules the hidden spin box must
    // not influence the result.
    const std::optional<int> days = plan == kCustomDays ? std::optional<int>(customDays_->value()) : std::nullopt;
    const std::optional<VisitSuggestion> suggestion = suggestNextVisit(
        status_, followupTime_->text(), plan, days, skipSaturday_->isChecked(), skipSunday_->isChecked());
    // With no suggestion, for instance for a time that cannot be read, the field keeps its present
    // text.
    if (suggestion)
        nextVisit_->setText(suggestion->nextVisit);
}

// editingFinished also fires when the field merely loses focus. Without the comparison, tabbing
// through the time field would overwrite a next visit typed by hand.
void FollowupEditor::onTimeEditingFinished()
{
    if (followupTime_->text() == plannedFromTime_)
        return;
    plannedFromTime_ = followupTime_->text();
    recomputeNextVisit();
}

// A toggle changes the default for later editors at once, whether or not this follow-up is saved,
// and then recomputes the date for this one.
void FollowupEditor::saveWeekendDefaults()
{
    context_.settings->setBool(kSkipSaturdayKey, skipSaturday_->isChecked());
    context_.settings->setBool(kSkipSundayKey, skipSunday_->isChecked());
    recomputeNextVisit();
    scheduleDraftSave();
}

// ---- stored follow-up, draft, history ----

void FollowupEditor::loadExisting()
{
    // Searches the customer's list for the id. If it is not there, stored_ stays empty and the
    // fields keep their starting values.
    const QList<Followup> all = context_.followups->listForCustomer(customerId_);
    for (const Followup& f : all) {
        if (!f.id || *f.id != *followupId_)
            continue;
        content_->setPlainText(f.content);
        // A follow-up stored without a time shows the current one. Its baseline below pairs the
        // empty stored text with that shown time, so saving it untouched keeps it empty.
        followupTime_->setText(f.followupTime.isEmpty() ? nowText() : f.followupTime);
        nextVisit_->setText(f.nextVisitTime);
        method_->setCurrentText(f.method.isEmpty() ? QStringLiteral("微信") : f.method);
        // What the widgets give back for the stored texts (they may normalise line breaks
        // or cut very long lines): an untouched field compares equal to this.
        stored_ = f;
        // Each baseline pairs the stored text with the text the widget returns for it, and has to
        // be taken before a draft changes the widget.
        keptContent_.reset(f.content, content_->toPlainText());
        keptTime_.reset(f.followupTime, followupTime_->text());
        keptMethod_.reset(f.method, method_->currentText());
        return;
    }
}

// The next-visit text the form shows for a stored one: moved off the skipped weekend days
// when it can be read.
QString FollowupEditor::shownNextVisit(const QString& stored) const
{
    // A line edit cuts text at its maximum length, so the same cut is made here; otherwise a long
    // stored value would look edited when compared with the field.
    const QString text = stored.left(nextVisit_->maxLength());
    if (text.trimmed().isEmpty())
        return text;
    return adjustVisitForWeekend(text, skipSaturday_->isChecked(), skipSunday_->isChecked())
        .left(nextVisit_->maxLength());
}

// A draft of an edited follow-up is laid over the record silently only when it was written
// for the record as it is now; one from before the record last changed (saved elsewhere, or
// its visit cleared by a newer follow-up) would bring back older values, so the user is asked
// first, unless it holds nothing that differs from the record.
bool FollowupEditor::draftMayReplaceRecord(const QJsonObject& d) const
{
    // A new follow-up has no record that could be overwritten, so its draft is restored without a
    // question.
    if (!stored_ || d.isEmpty())
        return false;
    // The same update stamp means the record has not changed since the draft was written, so the
    // draft is the newer of the two.
    const QJsonValue base = d.value(QLatin1String("record_updated_at"));
    if (base.isString() && base.toString() == stored_->updatedAt)
        return false;
    const QStringList untouched = untouchedDraftFields(d);
    auto differs = [&d, &untouched](const char* key, const QString& shown) {
        const QLatin1String name(key);
        return d.contains(name) && !untouched.contains(name) && d.value(name).toString() != shown;
    };
    // The date is compared with the shifted text, not with the field, because the constructor
    // moves the field off the weekend only after this check. A draft holding the shifted date
    // would otherwise seem to differ.
    return differs("content", content_->toPlainText()) || differs("followup_time", followupTime_->text())
        || differs("next_visit_time", shownNextVisit(stored_->nextVisitTime))
        || differs("method", method_->currentText());
}

// The record's fields that a draft of an edited follow-up marks as left as they were shown
// (such as the current time shown for a follow-up stored without one): they are not edits
// and stay as stored. A draft without the mark counts every field as typed.
QStringList FollowupEditor::untouchedDraftFields(const QJsonObject& d) const
{
    if (!stored_ || !d.value(QLatin1String("edited_fields")).isArray())
        return {};
    const QJsonArray edited = d.value(QLatin1String("edited_fields")).toArray();
    QStringList untouched;
    for (const QString& field : recordDraftFields())
        if (!edited.contains(field))
            untouched << field;
    return untouched;
}

// Applies just the members the draft contains, so an incomplete draft leaves the other widgets
// alone. It expects loading_ to be set, as changing the rule and the boxes triggers their slots.
void FollowupEditor::restoreDraft(const QJsonObject& d)
{
    if (d.isEmpty())
        return;
    const QStringList untouched = untouchedDraftFields(d);
    // A field marked as untouched is passed over, so the record's present value stays even if the
    // draft holds an older one.
    auto has = [&d, &untouched](const char* key) {
        return d.contains(QLatin1String(key)) && !untouched.contains(QLatin1String(key));
    };
    auto text = [&d](const char* key) { return d.value(QLatin1String(key)).toString(); };
    if (has("content"))
        content_->setPlainText(text("content"));
    if (has("followup_time"))
        followupTime_->setText(text("followup_time"));
    if (has("next_visit_time"))
        nextVisit_->setText(text("next_visit_time"));
    if (has("method"))
        method_->setCurrentText(text("method"));
    if (d.contains(QLatin1String("var_rule_display"))) {
        // The rule is saved by its label. If the customer's status has changed and the label is no
        // longer offered, the default rule stays selected.
        const int index = rule_->findText(text("var_rule_display"), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            rule_->setCurrentIndex(index);
    }
    if (d.contains(QLatin1String("var_custom_days"))) {
        const QJsonValue v = d.value(QLatin1String("var_custom_days"));
        // A value that is not a finite number counts as 7 days.
        const double days = v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : 7.0;
        // The bound keeps the conversion to int within range before the spin box applies its own
        // limits: 2.6 gives 3, 9999999 is cut to 1000000 and then to 3650, and -5 gives 1.
        customDays_->setValue(int(std::lround(qBound(-1.0e6, days, 1.0e6))));
    }
    if (d.contains(QLatin1String("skip_saturday")))
        skipSaturday_->setChecked(d.value(QLatin1String("skip_saturday")).toBool(false));
    if (d.contains(QLatin1String("skip_sunday")))
        skipSunday_->setChecked(d.value(QLatin1String("skip_sunday")).toBool(false));
    if (d.contains(QLatin1String("customer_reply")))
        customerReply_->setPlainText(text("customer_reply"));
}

QJsonObject FollowupEditor::draftJson() const
{
    // These member names are the ones restoreDraft() reads, and drafts outlive the dialog in the
    // settings, so renaming one here makes older drafts lose that field.
    QJsonObject d;
    d.insert(QStringLiteral("content"), content_->toPlainText());
    d.insert(QStringLiteral("followup_time"), followupTime_->text());
    d.insert(QStringLiteral("next_visit_time"), nextVisit_->text());
    d.insert(QStringLiteral("method"), method_->currentText());
    d.insert(QStringLiteral("var_rule_display"), rule_->currentText());
    d.insert(QStringLiteral("var_custom_days"), customDays_->value());
    d.insert(QStringLiteral("skip_saturday"), skipSaturday_->isChecked());
    d.insert(QStringLiteral("skip_sunday"), skipSunday_->isChecked());
    d.insert(QStringLiteral("customer_reply"), customerReply_->toPlainText());
    // Which state of the record the edits were made on (see draftMayReplaceRecord), and which
    // of its fields were edited at all (see untouchedDraftFields).
    if (stored_) {
        d.insert(QStringLiteral("record_updated_at"), stored_->updatedAt);
        QJsonArray edited;
        // The entries must stand in the order of recordDraftFields(), because the loop takes the
        // field name from there by position. Swapping two entries would mark the wrong field as
        // edited.
        const QList<std::pair<const KeptValue<QString>*, QString>> fields{
            {&keptContent_, content_->toPlainText()},
            {&keptTime_, followupTime_->text()},
            {&keptNextVisit_, nextVisit_->text()},
            {&keptMethod_, method_->currentText()}};
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).first->isEdited(fields.at(i).second))
                edited.append(recordDraftFields().at(i));
        d.insert(QStringLiteral("edited_fields"), edited);
    }
    return d;
}

// Writes the whole form each time, not just the field that changed.
void FollowupEditor::saveDraft()
{
    if (!loading_)
        saveFormDraft(*context_.settings, draftKey_, draftJson());
}

void FollowupEditor::scheduleDraftSave()
{
    // Starting a running timer begins the delay again: edits at 0, 300 and 600 ms lead to one
    // write at 1300 ms.
    if (!loading_ && draftTimer_)
        draftTimer_->start();
}

// The rule and weekend boxes are not connected here, since onRuleChanged() and
// saveWeekendDefaults() schedule the write themselves.
void FollowupEditor::setupDraftAutosave()
{
    draftTimer_ = new QTimer(this);
    draftTimer_->setSingleShot(true);
    draftTimer_->setInterval(kDraftDelayMs);
    connect(content_, &QPlainTextEdit::textChanged, this, &FollowupEditor::scheduleDraftSave);
    connect(followupTime_, &QLineEdit::textChanged, this, &FollowupEditor::scheduleDraftSave);
    connect(nextVisit_, &QLineEdit::textChanged, this, &FollowupEditor::scheduleDraftSave);
    connect(customerReply_, &QPlainTextEdit::textChanged, this, &FollowupEditor::scheduleDraftSave);
    connect(method_, &QComboBox::currentTextChanged, this, &FollowupEditor::scheduleDraftSave);
    connect(draftTimer_, &QTimer::timeout, this, &FollowupEditor::saveDraft);
}

void FollowupEditor::loadHistory()
{
    // The edited follow-up's id is passed along with the list. The resulting text is shown and is
    // also what buildAiRequest() sends as the history.
    historyView_->setPlainText(followupHistoryText(context_.followups->listForCustomer(customerId_), followupId_));
    historyView_->moveCursor(QTextCursor::Start);
}

void FollowupEditor::save()
{
    // The overlay stops the mouse but not the keyboard, so a save during an AI call has to be
    // refused here as well.
    if (busy_)
        return;
    const bool skipSaturday = skipSaturday_->isChecked();
    const bool skipSunday = skipSunday_->isChecked();
    const auto typed = [](const QString& text) { return text.trimmed(); };
    // An empty next visit stays empty and is not handed to the weekend adjustment, so clearing the
    // field stores no date.
    const auto typedVisit = [skipSaturday, skipSunday](const QString& text) {
        const QString visit = text.trimmed();
        return visit.isEmpty() ? visit : adjustVisitForWeekend(visit, skipSaturday, skipSunday);
    };
    // A stored follow-up keeps every field the user left as it was shown.
    const auto value = [this](const KeptValue<QString>& kept, const QString& current, const auto& parse) {
        // A new follow-up has no baseline, so its fields are parsed from the widgets as they
        // stand.
        return stored_ ? kept.valueFor(current, parse) : parse(current);
    };
    Followup f;
    f.id = followupId_;
    f.customerId = customerId_;
    f.content = value(keptContent_, content_->toPlainText(), typed);
    f.followupTime = value(keptTime_, followupTime_->text(), typed);
    f.nextVisitTime = value(keptNextVisit_, nextVisit_->text(), typedVisit);
    f.method = value(keptMethod_, method_->currentText(), typed);
    // Checks the value that would be stored, so content made up of spaces alone is refused too.
    if (f.content.trimmed().isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请填写跟进内容。"));
        return;
    }
    QString error;
    // After a failure the dialog stays open with the text in place, and neither the reminders nor
    // the draft have been touched.
    if (!context_.followups->save(f, &error)) {
        showWarning(this, QStringLiteral("保存失败"), error.isEmpty() ? QStringLiteral("无法保存跟进记录。") : error);
        return;
    }
    // Reminders are cleared only once the new follow-up has been stored, as the service is passed
    // in along with the customer id.
    clearCornerRemindersForCustomer(*context_.settings, *context_.followups, customerId_);
    // The saved form must not come back as a draft through a pending write.
    draftTimer_->stop();
    clearFormDraft(*context_.settings, draftKey_);
    accept();
}

// ---- AI request texts ----

AiAssistRequest FollowupEditor::buildAiRequest() const
{
    // Reads the history and the reply from the widgets, so the request reflects the text on
    // screen, including a reply not yet saved in a draft.
    return buildAiContextRequest(*context_.customers, *context_.orders, customerId_, historyView_->toPlainText(),
                                 customerReply_->toPlainText());
}

// Appends to the tags already in the request, so call it once on a freshly built one; a second
// call would list the tags twice.
void FollowupEditor::loadAiPreferences(AiAssistRequest& request) const
{
    const std::optional<QString> tags = context_.settings->getString(kStyleTagsKey);
    if (tags && !tags->trimmed().isEmpty()) {
        // Parts are trimmed and blank ones dropped: "a, b, ,c" gives the three tags a, b and c.
        for (const QString& part : tags->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString tag = part.trimmed();
            if (!tag.isEmpty())
                request.styleTags << tag;
        }
    }
    if (const std::optional<QString> custom = context_.settings->getString(kCustomReqKey))
        request.customRequirements = custom->trimmed();
}

// ---- AI assist ----
// Every service call below waits in a nested event loop; the dialog may be closed or even
// destroyed meanwhile, so each answer is checked against a guard before it is used.

void FollowupEditor::setBalanceText(double remaining)
{
    balanceLabel_->setText(QStringLiteral("剩余 %1 算力").arg(formatPower(remaining)));
}

void FollowupEditor::refreshBalance()
{
    // The pointer becomes null if the dialog is destroyed during the call, and closed_ covers one
    // that is finished but still exists. The null test must come first, since reading closed_
    // needs a living object.
    const QPointer<FollowupEditor> self(this);
    const AiPowerStatus status = aiClient_.status();
    if (!self || self->closed_)
        return;
    if (status.ok)
        setBalanceText(status.remaining);
    else
        balanceLabel_->setText(QStringLiteral("剩余 — 算力"));
}

void FollowupEditor::scheduleEstimate()
{
    // During an assist run no estimate is started; runAiAssist() asks for a new one itself after a
    // successful result.
    if (busy_ || !estimateTimer_ || closed_)
        return;
    estimateLabel_->setText(QStringLiteral("本次预估计算中…"));
    estimateTimer_->start();
}

void FollowupEditor::refreshEstimate()
{
    if (busy_ || !estimateLabel_ || closed_)
        return;
    AiAssistRequest request = buildAiRequest();
    loadAiPreferences(request);
    // Numbers this request so a late answer can be recognised. If run 3 is waiting and typing
    // starts run 4 inside its event loop, run 3 returns last, finds 4 in estimateRun_ and is
    // dropped instead of overwriting the newer figure.
    const int mine = ++estimateRun_;
    const QPointer<FollowupEditor> self(this);
    const AiEstimate e = aiClient_.estimate(request);
    if (!self || self->closed_ || mine != estimateRun_)
        return; // closed, or a newer estimate was asked meanwhile
    // Stored even when it is not usable, so a failed estimate replaces an older good one and the
    // next send asks again.
    cachedEstimate_ = e;
    if (!usable(e)) {
        estimateLabel_->setText(QStringLiteral("本次预估 — 算力"));
        return;
    }
    estimateLabel_->setText(QStringLiteral("本次预估约 %1 算力").arg(formatPower(e.estimatedPower)));
    // A negative balance is not displayed; the label then keeps its previous text.
    if (e.remaining >= 0)
        setBalanceText(e.remaining);
}

// Runs one assist from start to end: check the input, get an estimate, check the balance, show the
// overlay, call the service and use the answer. Several steps let events run, so after each of
// them the dialog's existence and state are tested again before a member is touched.
void FollowupEditor::runAiAssist(bool replyMode, bool useCachedEstimate)
{
    if (busy_ || closed_)
        return;
    // The tab is switched first, so the reply box is visible if the message below asks the user to
    // fill it.
    tabs_->setCurrentWidget(replyTab_);
    if (replyMode && customerReply_->toPlainText().trimmed().isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先填写要发给 AI 的客户回复内容。"));
        customerReply_->setFocus();
        return;
    }
    AiAssistRequest request = buildAiRequest();
    loadAiPreferences(request);

    const QPointer<FollowupEditor> self(this);
    AiEstimate estimate;
    if (useCachedEstimate) {
        // The cached figure only decides whether the run may start. The request that is sent was
        // built above from the present text.
        if (usable(cachedEstimate_)) {
            estimate = cachedEstimate_;
        } else {
            estimateLabel_->setText(QStringLiteral("本次预估计算中…"));
            // Lets the new label text be painted before the call; user input is held back so that
            // no second click gets in between.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!self || self->closed_)
                return;
            // Taking a number also makes any estimate still under way outdated. The answer is
            // cached only if no newer run has started, but this run uses it either way.
            const int mine = ++estimateRun_;
            estimate = aiClient_.estimate(request);
            if (!self || self->closed_)
                return;
            if (mine == estimateRun_)
                cachedEstimate_ = estimate;
            if (usable(estimate))
                estimateLabel_->setText(QStringLiteral("本次预估约 %1 算力").arg(formatPower(estimate.estimatedPower)));
        }
    } else {
        statusLabel_->setText(QStringLiteral("请确认风格与算力…"));
        // On OK the dialog has put the chosen tags and requirement into the request and the fresh
        // figures into estimate, replacing what loadAiPreferences() read from the settings.
        const bool confirmed = confirmAiAssist(this, *context_.settings, aiClient_, request, &estimate);
        if (!self || self->closed_)
            return;
        if (!confirmed) {
            statusLabel_->setText(QStringLiteral("已取消帮写"));
            return;
        }
    }
    if (busy_)
        return; // another run started while this one waited for its estimate

    if (!usable(estimate)) {
        showWarning(this, QStringLiteral("AI帮写"),
                    estimate.message.isEmpty() ? QStringLiteral("预估失败，请检查网络") : estimate.message);
        return;
    }
    // Stops before the paid call when nothing is left, even though the estimate itself was usable.
    if (estimate.remaining <= 0) {
        showWarning(this, QStringLiteral("AI帮写"),
                    estimate.message.isEmpty() ? QStringLiteral("算力余额已用完，请充值后再试。") : estimate.message);
        // The dialog may go away while the message box is open, so it is tested before the balance
        // is asked for.
        if (self && !self->closed_)
            refreshBalance();
        return;
    }

    // Sets busy_ and then processes events, which is why the dialog is checked again right after
    // it.
    setThinking(true);
    if (!self)
        return;
    if (closed_) {
        // The dialog is closed but still exists, so the overlay, its timer and busy_ are reset
        // before leaving.
        setThinking(false);
        return;
    }
    const AiAssistResult result = aiClient_.assist(request);
    if (!self)
        return;
    // The busy state must end before the result is used: scheduleEstimate() returns at once while
    // busy_ is set, and the user could not step through the options.
    setThinking(false);
    if (!self || self->closed_)
        return;

    if (result.ok) {
        applyAiResult(result);
        scheduleEstimate();
        // The wording follows the request and not replyMode, because the AI button also sends a
        // reply if the box holds one.
        statusLabel_->setText(request.customerReply.isEmpty() ? QStringLiteral("已生成三条可选话术 · 切换后复制即选用")
                                                              : QStringLiteral("已将客户回复发给 AI · 三条回复话术可切换复制"));
    } else if (result.code == QLatin1String("INSUFFICIENT_POWER")) {
        // The thinking text must not stay once the assistant has stopped.
        statusLabel_->setText(QStringLiteral("就绪 · 可点「AI帮写」"));
        showWarning(this, QStringLiteral("AI帮写"),
                    result.message.isEmpty() ? QStringLiteral("算力余额已用完，请充值后再试。") : result.message);
        if (self && !self->closed_)
            refreshBalance();
    } else {
        showWarning(this, QStringLiteral("AI帮写"), result.message.isEmpty() ? QStringLiteral("帮写失败") : result.message);
        if (self)
            statusLabel_->setText(QStringLiteral("帮写失败"));
    }
}

void FollowupEditor::applyAiResult(const AiAssistResult& result)
{
    // Options and index are replaced together; an old index could lie beyond the end of a shorter
    // new list.
    options_ = result.options;
    shownIndex_ = 0;
    replyTranslation_ = result.customerReplyZh.trimmed();
    showChinese_ = false;
    setBalanceText(result.remaining);
    costLabel_->setText(QStringLiteral("本次消耗 %1 算力").arg(formatPower(result.cost)));
    // The translation is shown only when it differs from the reply itself, so a reply already
    // written in Chinese is not repeated below the box.
    if (!replyTranslation_.isEmpty() && replyTranslation_ != customerReply_->toPlainText().trimmed()) {
        translationLabel_->setText(QStringLiteral("中文译文：%1").arg(replyTranslation_));
        translationLabel_->show();
    } else {
        translationLabel_->clear();
        translationLabel_->hide();
    }
    emptyStateLabel_->hide();
    scriptCard_->show();
    showOption(0);
    tabs_->setCurrentWidget(replyTab_);
}

void FollowupEditor::showOption(int index)
{
    if (options_.isEmpty())
        return;
    const int count = int(options_.size());
    // Wraps in both directions. With three options, index 3 gives 0; index -1 gives -1 % 3 = -1,
    // then -1 + 3 = 2, because % keeps the sign in C++.
    shownIndex_ = ((index % count) + count) % count;
    counterLabel_->setText(QStringLiteral("方案 %1 / %2").arg(shownIndex_ + 1).arg(count));
    const AiReplyOption& option = options_.at(shownIndex_);
    if (!option.title.isEmpty())
        counterLabel_->setToolTip(option.title);
    // An option without a Chinese text switches the display back to the original, and it stays
    // there when the user steps on to an option that has one.
    if (option.scriptZh.trimmed().isEmpty())
        showChinese_ = false;
    updateScriptView();
}

// Moves within the options already received and calls no service, so switching costs nothing.
void FollowupEditor::stepOption(int delta)
{
    if (options_.isEmpty() || busy_)
        return;
    showOption(shownIndex_ + delta);
    statusLabel_->setText(QStringLiteral("已切到方案 %1（未重新计费）").arg(shownIndex_ + 1));
}

void FollowupEditor::updateScriptView()
{
    if (options_.isEmpty() || !scriptView_)
        return;
    const AiReplyOption& option = options_.at(shownIndex_);
    const bool hasChinese = !option.scriptZh.trimmed().isEmpty();
    chineseButton_->setVisible(hasChinese);
    if (hasChinese)
        chineseButton_->setText(showChinese_ ? QStringLiteral("显示原文") : QStringLiteral("显示中文"));
    // The button offers the other language, while this line shows the present one; without a
    // Chinese text the original is used whatever the flag says.
    scriptView_->setPlainText(showChinese_ && hasChinese ? option.scriptZh : option.script);
}

void FollowupEditor::toggleScriptLanguage()
{
    // Does nothing without a translation, so showChinese_ cannot be switched on for an option that
    // has no Chinese text to show.
    if (options_.isEmpty() || options_.at(shownIndex_).scriptZh.trimmed().isEmpty())
        return;
    showChinese_ = !showChinese_;
    updateScriptView();
}

void FollowupEditor::copySelectedScript()
{
    if (options_.isEmpty() || busy_)
        return;
    // Copies what is on screen, so after switching to Chinese the clipboard receives the Chinese
    // text and not the original.
    QGuiApplication::clipboard()->setText(scriptView_->toPlainText());
    const AiReplyOption& option = options_.at(shownIndex_);
    const QString review = option.review.trimmed();
    // Replaces the whole record text, including anything typed by hand. The option's review is
    // preferred; without one the Chinese script, or else the original, is cut to 80 characters, so
    // a script of 200 leaves its first 80.
    content_->setPlainText(!review.isEmpty() ? review
                                             : (option.scriptZh.isEmpty() ? option.script : option.scriptZh).left(80));
    contentHint_->setText(QStringLiteral("已由复制话术选用写入 · 可再手改后保存"));
    statusLabel_->setText(QStringLiteral("已复制并选用方案 %1 · 跟进记录已写入").arg(shownIndex_ + 1));
    scheduleDraftSave();
}

void FollowupEditor::setThinking(bool on)
{
    // Set before events are processed below, so that slots running there already see the new
    // state.
    busy_ = on;
    placeThinkingOverlay();
    if (on) {
        thinkingStep_ = 0;
        thinkingStepLabel_->setText(thinkingSteps().first());
        thinkingOverlay_->show();
        thinkingOverlay_->raise();
        thinkingTimer_->start();
    } else {
        thinkingTimer_->stop();
        thinkingOverlay_->hide();
    }
    // The overlay does not stop the keyboard, so both buttons are also disabled against a second
    // run.
    aiButton_->setEnabled(!on);
    sendButton_->setEnabled(!on);
    if (on)
        statusLabel_->setText(QStringLiteral("AI 正在思考…"));
    // The service call follows directly, so the overlay has to be painted now. Other events run
    // here too and may close or destroy the dialog; callers must test for that before using it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FollowupEditor::advanceThinkingStep()
{
    // Wraps around after the last text: with seven steps, (6 + 1) % 7 returns to 0.
    thinkingStep_ = (thinkingStep_ + 1) % int(thinkingSteps().size());
    thinkingStepLabel_->setText(thinkingSteps().at(thinkingStep_));
}

void FollowupEditor::placeThinkingOverlay()
{
    // A resize can be handled before the constructor has built the overlay.
    if (!thinkingOverlay_)
        return;
    // Covers the whole dialog, including the banner and the buttons at the bottom.
    thinkingOverlay_->setGeometry(rect());
    if (thinkingOverlay_->isVisible())
        thinkingOverlay_->raise();
}

void FollowupEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeThinkingOverlay();
}

void FollowupEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The size may settle only when the dialog is first shown, so the overlay is fitted here as
    // well.
    placeThinkingOverlay();
}

} // namespace tavrin
