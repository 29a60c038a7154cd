/*
 * A test opens the book once, wipes it before each case, puts rows in with plain SQL and then
 * checks the stored result through probe() or setting(). The inserts go past the application's own
 * saving code, so a test can store text that the editor would not produce. PromptRecorder replaces
 * the installed prompt handler while it lives, which lets code that would stop at a message box
 * run on and leave a record. The finder templates return the first match, or null when there is
 * none.
 */
#pragma once

// Shared by the follow-up widget tests: an open book in the test's temporary home, rows put in
// with the book's own connection, read back through a second connection, and finders for the
// editor's fields.

#include "app/AppContext.h"
#include "shell/gui/UserPrompts.h"

#include <QAbstractButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <QVariant>
#include <QWidget>

namespace tavrin::test {

class FollowupGuiTestBook
{
public:
    bool open(QString* error) { return ctx.open(error); }

    // Follow-ups go before the customers they point to, so the deletes also work where foreign
    // keys are enforced.
    void wipe()
    {
        QSqlQuery q(ctx.db->handle());
        for (const char* table : {"followups", "orders", "customers"})
            q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // In LIKE an underscore matches any one character, so these patterns are slightly wider
        // than the prefixes they spell.
        q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'followup_skip_%' OR key LIKE 'form_draft:%' "
                              "OR key LIKE 'ai_assist_%' OR key LIKE 'reminder_corner_%'"));
    }

    qint64 addCustomer(const QString& name, const QString& status = QStringLiteral("unconverted"))
    {
        QSqlQuery q(ctx.db->handle());
        q.prepare(QStringLiteral("INSERT INTO customers(company_name, status) VALUES(?, ?)"));
        q.addBindValue(name);
        q.addBindValue(status);
        return q.exec() ? q.lastInsertId().toLongLong() : 0;
    }

    // Returns the new row's id, or 0 when the insert fails. Both times are stored exactly as
    // given, without parsing.
    qint64 addFollowup(qint64 customerId, const QString& time, const QString& nextVisit,
                       const QString& content = QStringLiteral("电话沟通"), const QString& method = QStringLiteral("电话"))
    {
        QSqlQuery q(ctx.db->handle());
        q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time, method) "
                                 "VALUES(?, ?, ?, ?, ?)"));
        // A null QString would be bound as SQL NULL; this stores empty text instead.
        auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("") : v; };
        q.addBindValue(customerId);
        q.addBindValue(text(content));
        q.addBindValue(text(time));
        q.addBindValue(text(nextVisit));
        q.addBindValue(text(method));
        return q.exec() ? q.lastInsertId().toLongLong() : 0;
    }

    // One value read through a connection of its own, as another program would see the file.
    QVariant probe(const QString& sql, const QVariantList& values = {}) const
    {
        // A fresh name per call, because adding a connection under a name in use would replace
        // that connection.
        const QString name = QStringLiteral("probe-") + QUuid::createUuid().toString();
        QVariant result;
        {
            // The connection and its query must be gone before removeDatabase(), hence the inner
            // block. A failed open, a failed query and an empty result all give an invalid
            // QVariant, which toInt() reads as 0 and toString() as empty text.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(ctx.paths.databasePath);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                if (!q.exec())
                    qWarning() << "probe:" << q.lastError().text();
                else if (q.next())
                    result = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }

    QString setting(const QString& key) const
    {
        return probe(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key}).toString();
    }

    AppContext ctx;
};

// Records every message box instead of showing it.
class PromptRecorder
{
public:
    PromptRecorder()
    {
        // The handler captures this object, so the destructor has to put the previous one back.
        // Nested recorders must therefore end in reverse order.
        previous_ = setPromptHandler([this](const PromptRecord& r) {
            records.append(r);
            return QMessageBox::Ok;
        });
    }
    ~PromptRecorder() { setPromptHandler(previous_); }
    QStringList texts() const
    {
        QStringList out;
        for (const PromptRecord& r : records)
            out << r.title + QLatin1Char('|') + r.text;
        return out;
    }
    QList<PromptRecord> records;

private:
    PromptHandler previous_;
};

template <typename T>
T* byAccessibleName(QWidget* root, const QString& name)
{
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

// Labels that show a value are named by their text; what they are is their description.
template <typename T>
T* byAccessibleDescription(QWidget* root, const QString& description)
{
    for (T* w : root->findChildren<T*>())
        if (w->accessibleDescription() == description)
            return w;
    return nullptr;
}

// The text must match exactly, including any ampersand that marks a shortcut key.
template <typename T = QAbstractButton>
T* buttonByText(QWidget* root, const QString& text)
{
    for (T* b : root->findChildren<T*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace tavrin::test
