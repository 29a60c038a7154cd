#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// The first page: today's figures, due visits and recent orders.
// Until its own work lands the page shows only its header and its operations change nothing.
class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardPage(AppContext& context, QWidget* parent = nullptr);

    void refresh();

signals:
    void navigateRequested(QString pageId);
    void followupRequested(qlonglong customerId);
    void orderOpenRequested(qlonglong customerId, qlonglong orderId);

private:
    AppContext& context_;
};

} // namespace tavrin
