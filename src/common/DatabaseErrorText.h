#pragma once

#include <QString>

class QSqlError;

namespace tavrin {

// What a user reads for a failure of the database: for the failures a user can meet (a
// read-only file or folder, a full disk, a busy file, a disk or network location gone while the
// file is open, a damaged file or no database at all, a file that cannot be opened) a Chinese
// sentence first, the driver's own text after it for support; any other failure keeps the
// driver's text as it is.
QString databaseErrorText(const QSqlError& error);
// The same from the driver's text alone, for a failure that lost its code on the way. A text
// that already says it in Chinese is returned unchanged.
QString databaseErrorText(const QString& driverText);
// The same from SQLite's result code (primary or extended) and its message.
QString databaseErrorText(int resultCode, const QString& driverText);

// Writes databaseErrorText(sqlError) when the caller asked for the error.
void setDatabaseError(QString* error, const QSqlError& sqlError);

} // namespace tavrin
