/*
 * Lets the work order page tests run without real dialogs or desktop programs. The two recorders
 * install a handler when built and put the former one back when destroyed, so they nest as scoped
 * objects and a test reads afterwards what the page asked for. The fixture owns the context and
 * the window: open comes first, then start for a fresh book, and generate before an export that
 * needs a selected work order.
 */
#pragma once

#include "orders/gui/OrderGuiTestSupport.h"
#include "platform/ExternalOpener.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "support/TestText.h"
#include "workorders/gui/WorkOrdersPage.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace tavrin::test {

// Answers every save dialog with `answer` (empty: cancel) and keeps the requests.
struct SaveDialogAnswer
{
    SaveDialogAnswer()
    {
        // The handler captures this, so the object must outlive the dialogs it answers. It reads
        // answer at call time, so a test can change the path between two clicks.
        previous = setFileDialogHandler([this](const FileDialogRequest& r) {
            requests.append(r);
            return answer;
        });
    }
    ~SaveDialogAnswer() { setFileDialogHandler(previous); }
    QString answer;
    QList<FileDialogRequest> requests;
    FileDialogHandler previous;
};

// Records what would have been handed to the desktop.
struct OpenRecorder
{
    OpenRecorder()
    {
        previous = setExternalOpenHandler([this](const QUrl& url) {
            opened.append(url.toLocalFile());
            return true;
        });
    }
    ~OpenRecorder() { setExternalOpenHandler(previous); }
    QStringList opened;
    ExternalOpenHandler previous;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A second connection on the book file, so results are read as another program would.
class BookReader
{
public:
    explicit BookReader(const QString& file)
    {
        // The connection name is fixed, so keep one reader alive at a time: a second would replace
        // the first one's connection.
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("book_reader"));
        db_.setDatabaseName(file);
        db_.open();
    }
    ~BookReader()
    {
        db_.close();
        // Qt wants no live handle when a connection is removed, so the member is emptied first.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("book_reader"));
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q(db_);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // A failed statement and an empty result both give an invalid QVariant, which count turns
        // into 0.
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    qint64 count(const QString& table) const
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }

private:
    QSqlDatabase db_;
};

// The page inside the main window on a book with one customer and one sales order.
class WorkOrdersPageFixture
{
public:
    bool open(QString* error) { return ctx.open(error); }

    bool start()
    {
        if (!resetOrderBook(ctx))
            return false;
        customer = insertCustomer(ctx, S("苏州精工机械有限公司"));
        order = insertOrder(ctx, customer,
                            {{S("contract_no"), S("HT-001")}, {S("delivery_due_date"), S("2025-03-08 14:00:00")}});
        // The rows are in the book before the window exists, so whatever the page loads first can
        // include them.
        window = std::make_unique<MainWindow>(ctx);
        window->show();
        window->navigateTo(S("workorders"));
        return customer > 0 && order > 0;
    }
    void stop() { window.reset(); }

    WorkOrdersPage* page() const { return window->findChild<WorkOrdersPage*>(); }
    QTableWidget* table() const { return page()->findChild<QTableWidget*>(); }
    QPushButton* button(const QString& text) const { return childWithText<QPushButton>(page(), text); }
    void click(const char* text) const { button(QString::fromUtf8(text))->click(); }

    // Generates the order's work order and leaves its row selected.
    qint64 generate() const
    {
        click("从订单生成");
        return page()->selectedWorkOrderId();
    }
    QString bookFile() const { return ctx.db->handle().databaseName(); }

    // Declared before window, so the window built on it is destroyed first.
    AppContext ctx;
    std::unique_ptr<MainWindow> window;
    qint64 customer = 0;
    qint64 order = 0;
};

} // namespace tavrin::test
