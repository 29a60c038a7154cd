#include "settings/gui/BooksDialog.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

BooksDialog::BooksDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , context_(context)
{
    buildHeaderOnlyDialog(this, QStringLiteral("帐套管理"));
}

} // namespace tavrin
