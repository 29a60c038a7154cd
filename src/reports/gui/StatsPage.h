#pragma once

#include "reports/StatsReportCache.h"

#include <QWidget>

#include <thread>

class QDateEdit;
class QLabel;
class QTableWidget;

namespace tavrin {

class AppContext;

// Figures of a chosen range of days: six cards, a per-day table with CSV export and the
// customers with the most follow-ups.
class StatsPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatsPage(AppContext& context, QWidget* parent = nullptr);
    ~StatsPage() override;

    void reload();
    // What a return to the page asks for: the kept figures while the book is unchanged, else
    // the figures read on a thread of their own, shown when they are in. Without a book file
    // to read there (or inside a transaction) this is reload().
    void reloadInBackground();
    // True while figures are being read on the thread.
    bool isReading() const { return reader_.joinable(); }
    void presetLastDays(int days);
    void presetThisMonth();
    void presetThisYear();
    void presetAllTime();
    void exportCsv();

private:
    QWidget* makeStatCard(QWidget* parent, const QString& caption, QLabel** valueOut);
    void setRange(const QDate& from, const QDate& to);
    // The range of the two date edits, swapped back into them when from is after to.
    std::pair<QDate, QDate> orderedRange();
    void showReport(const StatsReport& report, const QDate& from, const QDate& to);
    void finishBackgroundReport(int generation, const StatsReport& report, bool read,
                                const std::optional<ConnectionStamp>& stamp, const QDate& from, const QDate& to);

    AppContext& context_;
    QDateEdit* fromDateEdit_ = nullptr;
    QDateEdit* toDateEdit_ = nullptr;
    QLabel* rangeNoteLabel_ = nullptr;
    QLabel* newCustomersValue_ = nullptr;
    QLabel* followupsValue_ = nullptr;
    QLabel* ordersValue_ = nullptr;
    QLabel* dealValue_ = nullptr;
    QLabel* receivedValue_ = nullptr;
    QLabel* unreceivedValue_ = nullptr;
    QTableWidget* dailyTable_ = nullptr;
    QTableWidget* activeCustomersTable_ = nullptr;
    StatsReportCache kept_;
    std::thread reader_;
    // Moves with every reload, so a thread's figures for an older request are dropped.
    int generation_ = 0;
    bool readAgain_ = false;
};

} // namespace tavrin
