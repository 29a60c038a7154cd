#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// Backup and restore of the open book.
// Until its own work lands the page shows only its header and its operations change nothing.
class BackupPage : public QWidget
{
    Q_OBJECT
public:
    explicit BackupPage(AppContext& context, QWidget* parent = nullptr);

    void refreshPathLabel();

private:
    AppContext& context_;
};

} // namespace tavrin
