#pragma once

class QObject;

namespace tavrin::screen_fit {

// Keeps every dialog inside the screen it opens on.
void installDialogAutoFit(QObject* application);

} // namespace tavrin::screen_fit
