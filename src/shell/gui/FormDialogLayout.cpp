#include "shell/gui/FormDialogLayout.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <utility>

namespace tavrin {

void layOutFormDialog(QDialog& dialog, QFormLayout* form, std::function<bool()> canAccept)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                     [&dialog, check = std::move(canAccept)] {
                         if (!check || check())
                             dialog.accept();
                     });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
}

} // namespace tavrin
