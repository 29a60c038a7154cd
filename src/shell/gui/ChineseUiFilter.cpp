#include "shell/gui/ChineseUiFilter.h"

namespace tavrin {

void installChineseUiFilter(QObject* application)
{
    (void)application;
}

} // namespace tavrin
