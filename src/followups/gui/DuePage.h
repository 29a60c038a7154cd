#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// Follow-ups whose next visit is due up to today.
// Until its own work lands the page shows only its header and its operations change nothing.
class DuePage : public QWidget
{
    Q_OBJECT
public:
    explicit DuePage(AppContext& context, QWidget* parent = nullptr);

    void reload();

private:
    AppContext& context_;
};

} // namespace tavrin
