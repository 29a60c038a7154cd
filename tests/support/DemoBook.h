#pragma once

#include <QString>

namespace tavrin {
class AppContext;
}

namespace tavrin::test {

// Fills an open, empty book with a small, believable archive for screenshots and trying the
// program by hand: three dozen customers with follow-ups, orders and work orders, dated
// around today. False with the error when a write failed.
bool fillDemoBook(AppContext& context, QString* error);

} // namespace tavrin::test
