#pragma once

#include <QDialog>

#include <optional>

namespace tavrin {

class AppContext;

// Edits one order of a customer (a new one without an order id). Until the editor's own
// work lands it saves nothing and closes rejected.
class OrderEditor : public QDialog
{
    Q_OBJECT
public:
    OrderEditor(AppContext& context, qint64 customerId, std::optional<qint64> orderId, QWidget* parent = nullptr);

    bool wasSaved() const { return saved_; }

private:
    AppContext& context_;
    qint64 customerId_;
    std::optional<qint64> orderId_;
    bool saved_ = false;
};

} // namespace tavrin
