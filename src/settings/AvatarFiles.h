#pragma once

#include <QString>

namespace tavrin {

struct AppPaths;

// The avatar pictures of all books share one folder ("avatars" in the runtime-data folder),
// so each book writes a file of its own: "user_avatar.png" for the company book, which
// keeps the name older versions wrote, "user_avatar_<bookId>.png" for every other book.
QString avatarFolder(const AppPaths& paths);
QString avatarFileName(const QString& bookId);

} // namespace tavrin
