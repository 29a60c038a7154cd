#pragma once

#include <QDate>
#include <QString>

namespace tavrin {

// The name of a folder the customer editor creates for a customer: the company name made safe
// for a file system ("customer" when nothing usable is left), optionally after today's date
// as yyyyMMdd, then the suffix ("_合同" for the contract folder).
QString customerEditorFolderName(const QString& baseName, const QString& suffix, bool includeDate,
                                 const QDate& today);

// A bound folder as the editor shows it: "（未绑定）" for none.
QString folderPathText(const QString& path);

} // namespace tavrin
