#pragma once

#include <QDate>
#include <QString>

namespace tavrin {

class CustomersService;
class SettingsService;

// The access password, the day it may be skipped and the report user name of the open
// book. The dialogs around them live in shell/gui/AccessGuardDialogs.h.

// Minimum length of a new access password, counted as typed (blanks included).
constexpr int kMinAccessPasswordLength = 4;

bool hasAccessPassword(SettingsService& settings);
// True when the typed text (not trimmed) is the stored password.
bool accessPasswordMatches(SettingsService& settings, const QString& typed);
bool storeAccessPassword(SettingsService& settings, const QString& password);
bool accessCheckSkippedOn(SettingsService& settings, const QDate& day);
bool skipAccessCheckOn(SettingsService& settings, const QDate& day);

// The trimmed name, or "用户名未设置".
QString reportUserName(SettingsService& settings);
bool storeReportUserName(SettingsService& settings, const QString& name);

// The first-use setup is offered to a book without user name, password and customers.
bool needsFirstUseSetup(SettingsService& settings, const CustomersService& customers);
// The user name (trimmed), then the password digest; false when a write failed.
bool storeFirstUseSetup(SettingsService& settings, const QString& userName, const QString& password);

} // namespace tavrin
