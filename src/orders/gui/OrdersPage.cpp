#include "orders/gui/OrdersPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

OrdersPage::OrdersPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("订单总览"));
}

void OrdersPage::reload()
{
}

void OrdersPage::showUnreceived()
{
}

void OrdersPage::showForCustomer(qint64 /*customerId*/)
{
}

void OrdersPage::addOrder()
{
}

} // namespace tavrin
