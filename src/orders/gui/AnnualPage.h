#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// The annual sales and payment ledger.
// Until its own work lands the page shows only its header and its operations change nothing.
class AnnualPage : public QWidget
{
    Q_OBJECT
public:
    explicit AnnualPage(AppContext& context, QWidget* parent = nullptr);

    void reload();

private:
    AppContext& context_;
};

} // namespace tavrin
