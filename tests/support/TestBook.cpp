/*
 * Places the data folder, database and attachments below one temporary folder and opens the book
 * there. The SQL helpers ask for the handle at each call, so after reopen() they use the new one.
 */
#include "support/TestBook.h"

#include "support/TestSql.h"

#include <QtDebug>

namespace tavrin::test {

TestBook::TestBook()
{
    paths_.dataDir = dir_.path();
    paths_.databasePath = dir_.filePath(databaseFileName());
    paths_.attachmentsDir = dir_.filePath(QStringLiteral("attachments"));
    reopen();
}

bool TestBook::reopen()
{
    // Without this reset the new Database would be made while the old one still exists.
    database_.reset();
    database_ = std::make_unique<Database>(paths_);
    QString error;
    open_ = dir_.isValid() && database_->open(&error);
    if (!open_)
        qWarning("test book did not open: %s", qPrintable(error));
    return open_;
}

bool TestBook::exec(const QString& sql, const QVariantList& values) const
{
    return execLogged(db(), sql, values);
}

QVariant TestBook::scalar(const QString& sql, const QVariantList& values) const
{
    return scalarOf(db(), sql, values);
}

} // namespace tavrin::test
