/*
 * Builds a dialog with one check box per action bar item and hands back the items with the ticked
 * states. Items, boxes and opening states are kept in parallel lists matched by index, so all
 * three must be filled in the same order. The edited list exists only as the result of
 * chosenItems(); the copy taken by the constructor is left as it came.
 */
#include "customers/gui/CustomersToolbarDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kToolbarItemId = QStringLiteral("toolbar");

} // namespace

CustomersToolbarDialog::CustomersToolbarDialog(const QList<BarItem>& items, QWidget* parent)
    : QDialog(parent)
    , items_(items)
{
    setWindowTitle(QStringLiteral("客户页工具条"));
    resize(360, 360);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("勾选要显示的按钮（「工具条」始终可见）："), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    for (const BarItem& item : std::as_const(items_)) {
        auto* box = new QCheckBox(item.label, this);
        box->setProperty("itemId", item.id);
        box->setChecked(item.enabled);
        if (item.id == kToolbarItemId) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        layout->addWidget(box);
        boxes_.append(box);
        // Recorded after the forced tick above, so a toolbar item that arrives disabled does not
        // count as a change in accept().
        shownStates_.append(box->isChecked());
    }
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so OK ends up in the override below, which compares the states
    // before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

void CustomersToolbarDialog::accept()
{
    bool changed = false;
    for (int i = 0; i < boxes_.size(); ++i)
        changed = changed || boxes_.at(i)->isChecked() != shownStates_.at(i);
    if (!changed) {
        reject();
        return;
    }
    QDialog::accept();
}

QList<BarItem> CustomersToolbarDialog::chosenItems() const
{
    QList<BarItem> chosen = items_;
    const int count = qMin(chosen.size(), boxes_.size());
    for (int i = 0; i < count; ++i)
        chosen[i].enabled = boxes_.at(i)->isChecked() || chosen.at(i).id == kToolbarItemId;
    return chosen;
}

} // namespace tavrin
