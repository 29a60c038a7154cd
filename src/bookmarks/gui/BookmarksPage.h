#pragma once

#include <QWidget>

namespace tavrin {

class AppContext;

// Web bookmarks as cards.
// Until its own work lands the page shows only its header and its operations change nothing.
class BookmarksPage : public QWidget
{
    Q_OBJECT
public:
    explicit BookmarksPage(AppContext& context, QWidget* parent = nullptr);

    void reload();

private:
    AppContext& context_;
};

} // namespace tavrin
