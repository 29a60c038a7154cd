#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// Sales orders with their payments.
// Until its own work lands the page shows only its header and its operations change nothing.
class OrdersPage : public QWidget
{
    Q_OBJECT
public:
    explicit OrdersPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void showUnreceived();
    void showForCustomer(qint64 customerId);
    void addOrder();

signals:
    void navigateRequested(QString pageId);

private:
    AppContext& context_;
};

} // namespace tavrin
