#pragma once

#include "storage/BarItems.h"

#include <QDialog>
#include <QList>

class QListWidget;

namespace tavrin {

// Appends one checkable row per item, in list order: the label as text, the id as user data.
void fillBarCheckList(QListWidget* list, const QList<BarItem>& items);

// 全局工具条: which buttons the top bar and the bottom bar show. Only shows the lists; the
// caller stores them when the dialog was accepted.
class ToolbarItemsDialog : public QDialog
{
    Q_OBJECT
public:
    ToolbarItemsDialog(const QList<BarItem>& top, const QList<BarItem>& bottom, QWidget* parent = nullptr);

    QListWidget* topList() const { return topList_; }
    QListWidget* bottomList() const { return bottomList_; }

private:
    QListWidget* topList_ = nullptr;
    QListWidget* bottomList_ = nullptr;
};

} // namespace tavrin
