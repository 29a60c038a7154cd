/*
 * Offers two check lists of bar buttons and ends with OK or Cancel. The constructor creates both
 * lists empty and fills them from the given items. Later ticks live only in the rows, so a caller
 * reads them from the lists while the dialog still exists.
 */
#include "settings/gui/ToolbarItemsDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace tavrin {

void fillBarCheckList(QListWidget* list, const QList<BarItem>& items)
{
    if (!list)
        return;
    for (const BarItem& item : items) {
        // Passing the list to the row's constructor appends the row and makes the list its owner.
        auto* row = new QListWidgetItem(item.label, list);
        row->setData(Qt::UserRole, item.id);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Set for disabled items too: a row without a check state shows no check box.
        row->setCheckState(item.enabled ? Qt::Checked : Qt::Unchecked);
    }
}

ToolbarItemsDialog::ToolbarItemsDialog(const QList<BarItem>& top, const QList<BarItem>& bottom, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("全局工具条"));
    resize(480, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("勾选要显示的顶栏/底栏按钮："), this));
    layout->addWidget(new QLabel(QStringLiteral("顶栏"), this));
    topList_ = new QListWidget(this);
    layout->addWidget(topList_, 1);
    layout->addWidget(new QLabel(QStringLiteral("底栏"), this));
    bottomList_ = new QListWidget(this);
    layout->addWidget(bottomList_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fillBarCheckList(topList_, top);
    fillBarCheckList(bottomList_, bottom);
}

} // namespace tavrin
