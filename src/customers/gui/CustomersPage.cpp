#include "customers/gui/CustomersPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

CustomersPage::CustomersPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("客户列表"));
}

void CustomersPage::reload()
{
}

void CustomersPage::rebuildAndReload()
{
}

void CustomersPage::addCustomer()
{
}

void CustomersPage::openCustomer(qint64 /*customerId*/)
{
}

void CustomersPage::addFollowupFor(qint64 /*customerId*/)
{
}

void CustomersPage::layoutDetailPanel()
{
}

} // namespace tavrin
