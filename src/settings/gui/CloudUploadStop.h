#pragma once

#include <QString>

class QWidget;

namespace tavrin {

class AppContext;

// Before the open book is closed, replaced or left: a cloud upload still under way reads the
// book's file and reports into its settings, so it ends first. Asks whether to cancel it
// (`action` names what waits, such as "恢复数据库"); true when no upload runs any more and
// the action may go on, false when the user keeps the upload (nothing else happened).
bool endCloudUploadFirst(AppContext& context, QWidget* parent, const QString& action);

} // namespace tavrin
