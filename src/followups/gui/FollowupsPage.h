#pragma once

#include <QWidget>

class QComboBox;
class QTableView;

namespace tavrin {

class AppContext;
class CustomerFollowupsModel;

// The follow-ups of one chosen customer, newest first; adds a new one or edits the selected
// one in the follow-up editor.
class FollowupsPage : public QWidget
{
    Q_OBJECT
public:
    explicit FollowupsPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    void reloadCustomers();
    void addFollowup();
    void editSelected();

signals:
    // A follow-up was saved from this page (the window's due count follows).
    void followupSaved();

private:
    AppContext& context_;
    QComboBox* customer_ = nullptr;
    CustomerFollowupsModel* model_ = nullptr;
    QTableView* table_ = nullptr;
};

} // namespace tavrin
