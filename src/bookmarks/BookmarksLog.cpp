/*
 * Defines the logging category under which the bookmark code writes its warnings.
 */
#include "bookmarks/BookmarksLog.h"

namespace tavrin {

Q_LOGGING_CATEGORY(lcBookmarks, "tavrin.bookmarks")

} // namespace tavrin
