#include "bookmarks/gui/BookmarksPage.h"

#include "shell/gui/HeaderOnlyPage.h"

namespace tavrin {

BookmarksPage::BookmarksPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    buildHeaderOnlyPage(this, QStringLiteral("网址收藏"));
}

void BookmarksPage::reload()
{
}

} // namespace tavrin
