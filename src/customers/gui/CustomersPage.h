#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// The customer archive: grid, filters and the detail panel.
// Until its own work lands the page shows only its header and its operations change nothing.
class CustomersPage : public QWidget
{
    Q_OBJECT
public:
    explicit CustomersPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void rebuildAndReload();
    void addCustomer();
    void openCustomer(qint64 customerId);
    void addFollowupFor(qint64 customerId);
    void layoutDetailPanel();

signals:
    void ordersForCustomerRequested(qlonglong customerId);

private:
    AppContext& context_;
};

} // namespace tavrin
