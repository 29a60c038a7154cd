#pragma once

#include "shell/AccessGuard.h" // hasAccessPassword, reportUserName

#include <QString>

class QWidget;

namespace tavrin {

// Every sensitive action calls this first and goes ahead only on true. Asks for the access
// password unless the check was skipped for today; offers to set one when none is set.
bool requireAccessPassword(SettingsService& settings, QWidget* parent, const QString& actionText);
// True when a new password was stored.
bool askNewAccessPassword(SettingsService& settings, QWidget* parent);
// True when a new user name was stored.
bool editReportUserName(SettingsService& settings, QWidget* parent);
// Offers user name and password once for a new, empty book.
void runFirstUseSetup(SettingsService& settings, CustomersService& customers, QWidget* parent);

} // namespace tavrin
