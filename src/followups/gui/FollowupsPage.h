#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// The follow-ups of one customer.
// Until its own work lands the page shows only its header and its operations change nothing.
class FollowupsPage : public QWidget
{
    Q_OBJECT
public:
    explicit FollowupsPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void addFollowup();

private:
    AppContext& context_;
};

} // namespace tavrin
