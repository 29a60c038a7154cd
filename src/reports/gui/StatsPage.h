#pragma once

#include <QWidget>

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

    void reload();
    void presetLastDays(int days);
    void presetThisMonth();
    void presetThisYear();
    void presetAllTime();
    void exportCsv();

private:
    QWidget* makeStatCard(QWidget* parent, const QString& caption, QLabel** valueOut);
    void setRange(const QDate& from, const QDate& to);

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
};

} // namespace tavrin
