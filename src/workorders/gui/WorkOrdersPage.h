#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// Production work orders and mould orders.
// Until its own work lands the page shows only its header and its operations change nothing.
class WorkOrdersPage : public QWidget
{
    Q_OBJECT
public:
    explicit WorkOrdersPage(AppContext& context, QWidget* parent = nullptr);

    void reload();

private:
    AppContext& context_;
};

} // namespace tavrin
