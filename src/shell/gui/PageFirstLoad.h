#pragma once

namespace tavrin {

// Where a page reads its first figures: in its constructor (a page on its own), or at the
// window's first navigation to it, which refreshes every page it shows, so that a window
// building all its pages does not read them twice.
enum class PageFirstLoad { InConstructor, OnNavigation };

} // namespace tavrin
