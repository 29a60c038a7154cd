#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// The daily work report.
// Until its own work lands the page shows only its header and its operations change nothing.
class DailyPage : public QWidget
{
    Q_OBJECT
public:
    explicit DailyPage(AppContext& context, QWidget* parent = nullptr);

    void refresh();

private:
    AppContext& context_;
};

} // namespace tavrin
