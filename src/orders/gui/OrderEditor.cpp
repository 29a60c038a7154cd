#include "orders/gui/OrderEditor.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

OrderEditor::OrderEditor(AppContext& context, qint64 customerId, std::optional<qint64> orderId, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , customerId_(customerId)
    , orderId_(orderId)
{
    buildHeaderOnlyDialog(this, QStringLiteral("订单"));
}

} // namespace tavrin
