#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// Statistics of a chosen date range.
// Until its own work lands the page shows only its header and its operations change nothing.
class StatsPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatsPage(AppContext& context, QWidget* parent = nullptr);

    void reload();

private:
    AppContext& context_;
};

} // namespace tavrin
