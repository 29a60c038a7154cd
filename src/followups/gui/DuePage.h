#pragma once

#include <QWidget>

class QLabel;
class QTableView;

namespace tavrin {

class AppContext;
class DueFollowupsModel;

// The customers whose next visit is due today or overdue; a row opens a new follow-up for
// its customer, and the list is read again after a saved one.
class DuePage : public QWidget
{
    Q_OBJECT
public:
    explicit DuePage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void recordFollowupForSelected();

signals:
    // A follow-up was saved from this page (the window's due count follows).
    void followupSaved();

private:
    AppContext& context_;
    QLabel* subtitle_ = nullptr;
    DueFollowupsModel* model_ = nullptr;
    QTableView* table_ = nullptr;
};

} // namespace tavrin
