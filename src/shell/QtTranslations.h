#pragma once

class QCoreApplication;

namespace tavrin {

// Qt's own texts (the file chooser, the context menu of text fields, the colour and input
// dialogs) and Qt's names of months and days in Chinese, like the program's own texts: Qt's
// Chinese catalogue from Qt's translations folder, and Chinese as the default locale. Call once,
// right after the application object exists and before any widget is made. Returns false when
// the catalogue was not found (the texts then stay Qt's English ones).
bool installQtTranslations(QCoreApplication* application);

} // namespace tavrin
