/*
 * Declares a widget whose parts are built through helpers that hand labels and tables back by
 * pointer, and are then filled by one private reload method for each block of the page. Requests
 * for other pages leave as signals that carry only ids, so this class needs no knowledge of who
 * answers them.
 */
#pragma once

#include "shell/gui/PageFirstLoad.h"

#include "reports/ReceivedRowsCache.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace tavrin {

class AppContext;
class TrendBarsWidget;

// The first page: today's figures, this year's payments and commissions, due visits,
// recent activity and the six-month trend. It only reads; what it wants done elsewhere
// it asks of the window through its signals.
class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    // The context is kept as a reference, so it must outlive the page. The default for firstLoad
    // is InConstructor, so a caller that wants the first load at another time has to say so.
    explicit DashboardPage(AppContext& context, QWidget* parent = nullptr,
                           PageFirstLoad firstLoad = PageFirstLoad::InConstructor);

    void refresh();

signals:
    void navigateRequested(QString pageId);
    void followupRequested(qlonglong customerId);
    void orderOpenRequested(qlonglong customerId, qlonglong orderId);

protected:
    // Receives events only from objects on which this page was installed as a filter; returning
    // true stops the event from reaching its target.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeStatCard(const QString& caption, const QString& pageId, QLabel** valueOut, QLabel** subOut);
    QWidget* makeSummaryPage(const QString& title, QLabel** totalOut, const QString& linkText,
                             const QString& linkPage, QLabel** captionOut, const QString& caption,
                             QTableView** tableOut, const QStringList& headers);
    void showSummaryCard(int index);
    // The table comes in as an argument, so one handler can serve several tables.
    void openOrderOfRow(const QTableView* table, int row);
    void reloadReceivedSummary();
    void reloadCommissionSummary();
    void reloadDueList();
    void reloadRecentActivity();
    void reloadTrend();

    AppContext& context_;
    // The widget pointers from here on start null and must not be dereferenced before the widgets
    // exist.
    QLabel* heroDate_ = nullptr;
    QLabel* heroTitle_ = nullptr;
    QLabel* heroTip_ = nullptr;
    QLabel* dueValue_ = nullptr;
    QLabel* dueSub_ = nullptr;
    QLabel* newValue_ = nullptr;
    QLabel* newSub_ = nullptr;
    QLabel* dealValue_ = nullptr;
    QLabel* dealSub_ = nullptr;
    QLabel* unreceivedValue_ = nullptr;
    QLabel* unreceivedSub_ = nullptr;
    QLabel* warrantyValue_ = nullptr;
    QLabel* warrantySub_ = nullptr;
    QStackedWidget* summaryStack_ = nullptr;
    QPushButton* summaryPrev_ = nullptr;
    QLabel* summaryPager_ = nullptr;
    QPushButton* summaryNext_ = nullptr;
    QLabel* receivedTotal_ = nullptr;
    QLabel* receivedCaption_ = nullptr;
    QTableView* receivedTable_ = nullptr;
    QLabel* commissionTotal_ = nullptr;
    QLabel* commissionCaption_ = nullptr;
    QTableView* commissionTable_ = nullptr;
    QTableView* dueTable_ = nullptr;
    QWidget* activityHost_ = nullptr;
    QVBoxLayout* activityLayout_ = nullptr;
    TrendBarsWidget* trend_ = nullptr;
    ReceivedRowsCache received_;
};

} // namespace tavrin
