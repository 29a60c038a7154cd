#include "shell/gui/ScreenFit.h"

namespace tavrin::screen_fit {

void installDialogAutoFit(QObject* application)
{
    (void)application;
}

} // namespace tavrin::screen_fit
