#include "shell/gui/FormDialogLayout.h"

#include "shell/gui/DialogScrollArea.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <algorithm>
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
    // On a screen too low for every row the form scrolls; OK and Cancel stay in sight below it.
    layout->addWidget(scrollingForm(&dialog, form), 1);
    layout->addWidget(buttons);
}

void resizeForContent(QDialog& dialog, const QSize& preferred)
{
    // Sizes are read with the style sheet applied, as the dialog will be shown.
    dialog.ensurePolished();
    QSize size = preferred;
    if (QLayout* layout = dialog.layout()) {
        size = size.expandedTo(layout->totalMinimumSize());
        if (layout->hasHeightForWidth())
            size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    }
    dialog.resize(size);
}

} // namespace tavrin
