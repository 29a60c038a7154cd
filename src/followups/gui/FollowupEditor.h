#pragma once

#include "common/KeptValue.h"
#include "followups/AiAssistRecords.h"
#include "followups/AiPowerClient.h"
#include "storage/Followup.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QWidget;

namespace tavrin {

class AppContext;
class CompanyNameBanner;

// Writes a new follow-up for a customer or edits one; accepted only after the follow-up was
// saved. The form is kept as a draft in the book's settings until a save succeeds, and the
// AI assistant can write reply scripts for the customer beside it.
class FollowupEditor : public QDialog
{
    Q_OBJECT
public:
    FollowupEditor(AppContext& context, qint64 customerId, std::optional<qint64> followupId,
                   QWidget* parent = nullptr);
    ~FollowupEditor() override;

    // The text of "now" for a new follow-up's time; tests fix it, an empty function restores
    // the clock.
    static void setNowTextProvider(std::function<QString()> provider);

    // A pending draft write is done before the dialog closes.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildReplyTab(QWidget* page);
    QWidget* buildForm();
    void buildThinkingOverlay();
    void setTabOrders();

    void loadVisitRules();
    QString currentPlanCode() const;
    void onRuleChanged();
    void updateCustomDaysVisibility();
    void recomputeNextVisit();
    void onTimeEditingFinished();
    void saveWeekendDefaults();
    void loadExisting();
    bool draftMayReplaceRecord(const QJsonObject& draft) const;
    QStringList untouchedDraftFields(const QJsonObject& draft) const;
    QString shownNextVisit(const QString& stored) const;
    void restoreDraft(const QJsonObject& draft);
    QJsonObject draftJson() const;
    void saveDraft();
    void scheduleDraftSave();
    void setupDraftAutosave();
    void loadHistory();
    void save();

    AiAssistRequest buildAiRequest() const;
    void loadAiPreferences(AiAssistRequest& request) const;
    void refreshBalance();
    void scheduleEstimate();
    void refreshEstimate();
    void runAiAssist(bool replyMode, bool useCachedEstimate);
    void applyAiResult(const AiAssistResult& result);
    void showOption(int index);
    void stepOption(int delta);
    void updateScriptView();
    void toggleScriptLanguage();
    void copySelectedScript();
    void setThinking(bool on);
    void advanceThinkingStep();
    void placeThinkingOverlay();
    void setBalanceText(double remaining);

    AppContext& context_;
    qint64 customerId_;
    std::optional<qint64> followupId_;
    QString status_;
    QString draftKey_;
    // The follow-up as stored (edit mode) and what each field showed for it: a field the user
    // did not change goes back exactly as stored.
    std::optional<Followup> stored_;
    KeptValue<QString> keptContent_;
    KeptValue<QString> keptTime_;
    KeptValue<QString> keptNextVisit_;
    KeptValue<QString> keptMethod_;
    // The follow-up time the next visit was last planned from: Enter or Tab through the
    // time field is no reason to plan again.
    QString plannedFromTime_;
    bool loading_ = false;
    bool busy_ = false;
    bool closed_ = false;

    AiPowerClient aiClient_;
    AiEstimate cachedEstimate_;
    int estimateRun_ = 0;
    QList<AiReplyOption> options_;
    int shownIndex_ = 0;
    bool showChinese_ = false;
    QString replyTranslation_;
    int thinkingStep_ = 0;

    QTimer* draftTimer_ = nullptr;
    QTimer* estimateTimer_ = nullptr;
    QTimer* thinkingTimer_ = nullptr;

    CompanyNameBanner* banner_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* historyView_ = nullptr;
    QWidget* replyTab_ = nullptr;
    QLineEdit* followupTime_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* rule_ = nullptr;
    QCheckBox* skipSaturday_ = nullptr;
    QCheckBox* skipSunday_ = nullptr;
    QWidget* customDaysRow_ = nullptr;
    QSpinBox* customDays_ = nullptr;
    QLabel* blacklistHint_ = nullptr;
    QLineEdit* nextVisit_ = nullptr;
    QPushButton* aiButton_ = nullptr;
    QLabel* balanceLabel_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QLabel* contentHint_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;

    QPlainTextEdit* customerReply_ = nullptr;
    QLabel* translationLabel_ = nullptr;
    QLabel* estimateLabel_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QLabel* emptyStateLabel_ = nullptr;
    QFrame* scriptCard_ = nullptr;
    QPushButton* prevButton_ = nullptr;
    QLabel* counterLabel_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPlainTextEdit* scriptView_ = nullptr;
    QPushButton* chineseButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QLabel* costLabel_ = nullptr;

    QFrame* thinkingOverlay_ = nullptr;
    QLabel* thinkingStepLabel_ = nullptr;
};

} // namespace tavrin
