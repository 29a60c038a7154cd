#pragma once

#include "storage/BarItems.h"

#include <QDialog>
#include <QList>

class QCheckBox;

namespace tavrin {

// 客户页工具条: which buttons of the customers action bar show. The 工具条设置 entry
// always stays on, or the dialog could never be reached again.
class CustomersToolbarDialog : public QDialog
{
    Q_OBJECT
public:
    CustomersToolbarDialog(const QList<BarItem>& items, QWidget* parent = nullptr);

    // The items with the boxes' states; "toolbar" always enabled.
    QList<BarItem> chosenItems() const;

    // OK with every box as it opened closes like Cancel: there is nothing to store, and the
    // stored bar stays exactly as it is.
    void accept() override;

private:
    QList<BarItem> items_;
    QList<QCheckBox*> boxes_;
    QList<bool> shownStates_;
};

} // namespace tavrin
