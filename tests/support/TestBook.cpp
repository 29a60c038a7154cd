#include "support/TestBook.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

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
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    qWarning("statement failed: %s | %s", qPrintable(q.lastError().text()), qPrintable(sql));
    return false;
}

QVariant TestBook::scalar(const QString& sql, const QVariantList& values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

} // namespace tavrin::test
