#pragma once

#include <QWidget>

class QLabel;

namespace tavrin {

class AppContext;

// The database file of the open book as a whole: back up, restore, align deal data, switch
// to another database and move the data. The operations themselves live in
// DatabaseFileActions, so the settings page runs the same ones.
class BackupPage : public QWidget
{
    Q_OBJECT
public:
    explicit BackupPage(AppContext& context, QWidget* parent = nullptr);
    ~BackupPage() override;

    void refreshPathLabel();

    void backupNow();
    void restoreBackup();
    void alignDeals();
    void switchDatabase();
    void changeLocation();

private:
    AppContext& context_;
    QLabel* pathLabel_ = nullptr;
};

} // namespace tavrin
