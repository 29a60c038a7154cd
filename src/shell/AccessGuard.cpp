/*
 * Keeps the access password, the day its check is skipped and the report user name as text rows in
 * the settings. Nothing is cached: each function reads or writes the SettingsService it is given,
 * so a change counts from the next call on. Passwords are stored and compared only as the result
 * of hashAccessPassword().
 */
#include "shell/AccessGuard.h"

#include "common/PasswordDigest.h"
#include "storage/CustomersService.h"
#include "storage/SettingsService.h"


namespace tavrin {

namespace {

const QString kPasswordKey = QStringLiteral("access_password_hash_v1");
const QString kSkipDateKey = QStringLiteral("access_password_skip_verification_date_v1");
const QString kUserNameKey = QStringLiteral("report_user_name_v1");

QString storedUserName(SettingsService& settings)
{
    return settings.getString(kUserNameKey).value_or(QString()).trimmed();
}

} // namespace

// A missing, empty or blank row counts as no password.
bool hasAccessPassword(SettingsService& settings)
{
    return !settings.getString(kPasswordKey).value_or(QString()).trimmed().isEmpty();
}

// Without a stored password nothing matches, not even an empty input, so callers ask
// hasAccessPassword() first to tell the two cases apart.
bool accessPasswordMatches(SettingsService& settings, const QString& typed)
{
    const QString stored = settings.getString(kPasswordKey).value_or(QString()).trimmed();
    return !stored.isEmpty() && hashAccessPassword(typed) == stored;
}

// Does not apply kMinAccessPasswordLength; the caller checks the length beforehand.
bool storeAccessPassword(SettingsService& settings, const QString& password)
{
    return settings.setString(kPasswordKey, hashAccessPassword(password));
}

bool accessCheckSkippedOn(SettingsService& settings, const QDate& day)
{
    const std::optional<QString> stored = settings.getString(kSkipDateKey);
    // Compares text, so the format has to equal the one in skipAccessCheckOn(). A stored day
    // covers that day alone.
    return stored && *stored == day.toString(QStringLiteral("yyyy-MM-dd"));
}

bool skipAccessCheckOn(SettingsService& settings, const QDate& day)
{
    return settings.setString(kSkipDateKey, day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString reportUserName(SettingsService& settings)
{
    const QString name = storedUserName(settings);
    return name.isEmpty() ? QStringLiteral("用户名未设置") : name;
}

bool storeReportUserName(SettingsService& settings, const QString& name)
{
    return settings.setString(kUserNameKey, name.trimmed());
}

bool needsFirstUseSetup(SettingsService& settings, const CustomersService& customers)
{
    // Either value settles the answer without querying the customers.
    if (!storedUserName(settings).isEmpty() || hasAccessPassword(settings))
        return false;
    CustomerQuery query;
    query.keyword = QString();
    query.status = QStringLiteral("all");
    // Only the total is used, so one row is enough.
    query.limit = 1;
    query.offset = 0;
    return customers.list(query).total < 1;
}

bool storeFirstUseSetup(SettingsService& settings, const QString& userName, const QString& password)
{
    // Either half on its own is harmless: a stored name alone ends the offer and the guard
    // then offers the password; the dialog stays open to try again.
    return storeReportUserName(settings, userName) && storeAccessPassword(settings, password);
}

} // namespace tavrin
