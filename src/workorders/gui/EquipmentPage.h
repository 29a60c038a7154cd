#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// The equipment catalogue.
// Until its own work lands the page shows only its header and its operations change nothing.
class EquipmentPage : public QWidget
{
    Q_OBJECT
public:
    explicit EquipmentPage(AppContext& context, QWidget* parent = nullptr);

    void reload();

private:
    AppContext& context_;
};

} // namespace tavrin
