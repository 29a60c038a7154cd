#pragma once

#include "common/KeptValue.h"
#include "reports/DailyReportOptions.h"
#include "reports/DealOverride.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tavrin {

class AppContext;

// The salesperson's daily work report: its settings, today's report as an editable preview,
// copying, the daily/weekly/monthly/yearly text exports and a keyword search of earlier days.
class DailyPage : public QWidget
{
    Q_OBJECT
public:
    explicit DailyPage(AppContext& context, QWidget* parent = nullptr);
    ~DailyPage() override;

    struct SearchHit
    {
        QDate date;
        QString text;
    };

    void refresh();
    void saveAndRegenerate();
    void loadSettings();
    void saveSettings();
    void clearSearch();
    void setSearchResultMode(bool on);
    void nextSearchPage();
    void prevSearchPage();
    void runSearch(bool explicitSearch);
    void renderSearchPage();
    void copyOrExport();
    void exportDateReport();
    void exportWeekReport();
    void exportMonthReport();
    void exportYearReport();
    void refreshDealAmounts();
    void storeDealOverride(bool month);

    QString buildDailyReport(const QDate& date, bool full, bool saveFirst);
    QString buildPeriodReport(const QString& title, const QDate& first, const QDate& last);
    double amountInYuan(const QString& text, double defaultYuan) const;
    bool isSearchMode() const { return searchMode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildUi();
    void scheduleSave();
    void regeneratePreview();
    void onUnitChanged(const QString& unit);
    void onKeywordChanged();
    void onRefreshClicked();
    void onPreviewEdited();
    DailyReportOptions options() const;
    double targetYuan() const;
    QString targetToStore() const;
    QString exportName() const;
    void saveTextReport(const QString& proposedName, const QString& text);

    AppContext& context_;
    QLineEdit* keywordEdit_ = nullptr;
    QLabel* searchStatusLabel_ = nullptr;
    QPushButton* prevPageButton_ = nullptr;
    QPushButton* nextPageButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QLineEdit* reporterEdit_ = nullptr;
    QLineEdit* targetEdit_ = nullptr;
    QComboBox* unitCombo_ = nullptr;
    QLineEdit* monthDealEdit_ = nullptr;
    QLineEdit* totalDealEdit_ = nullptr;
    QPlainTextEdit* todayEntriesEdit_ = nullptr;
    QPlainTextEdit* planEntriesEdit_ = nullptr;
    QPlainTextEdit* previewEdit_ = nullptr;
    QCheckBox* includeNameBox_ = nullptr;
    QCheckBox* includeRegionBox_ = nullptr;
    QCheckBox* includeIndustryBox_ = nullptr;
    QCheckBox* includeNewCustomersBox_ = nullptr;
    QCheckBox* includeTomorrowBox_ = nullptr;
    QTimer* saveTimer_ = nullptr;
    QTimer* previewTimer_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QString currentUnit_ = QStringLiteral("元");
    std::optional<DealOverride> monthOverride_;
    std::optional<DealOverride> totalOverride_;
    bool updatingDealFields_ = false;
    bool generatingPreview_ = false;
    bool loadingSettings_ = false;
    bool previewEditedByHand_ = false;
    bool searchMode_ = false;
    // The user name and the money unit are shared with other pages: written only while the
    // box differs from what was loaded or last saved here, so this page never reverts what
    // was chosen elsewhere meanwhile.
    KeptValue<QString> keptReporter_;
    KeptValue<QString> keptUnit_;
    // The target in yuan as stored; the box shows it rounded to the unit.
    KeptValue<QString> keptTarget_;
    // The shown deal figures in yuan; passing through a box (Enter, Tab) is no correction.
    KeptValue<double> keptMonthDeal_;
    KeptValue<double> keptTotalDeal_;
    QList<SearchHit> searchResults_;
    QString searchExportText_;
    int searchPage_ = 0;
    int searchPageSize_ = 5;
};

} // namespace tavrin
