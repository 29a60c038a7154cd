/*
 * Tests the dialog that scans a data directory for database files and returns the one the user
 * picks. The first slot creates three databases there, one of them registered as a book, and the
 * cases share these files. Two cases work on the dialog itself, the last on runDatabasePicker(),
 * which wraps it. The order of the slots matters, because that last case renames files and does
 * not put them back.
 */
#include "settings/gui/DatabasePickerDialog.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BooksStore.h"
#include "storage/RuntimeLocation.h"
#include "support/BookFixture.h"
#include "support/TestEnvironment.h"
#include "support/gui/WidgetTestMain.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

using namespace tavrin;
using namespace tavrin::test;

class DatabasePickerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listsScanWithoutRegisteredBooks();
    void acceptTakesTheCurrentRow();
    void nothingFoundSaysSo();

private:
    QString dataDir_;
    QString current_;
    QString older_;
    // The database that belongs to a listed book and so must not be offered.
    QString registered_;
};

void DatabasePickerTest::initTestCase()
{
    dataDir_ = TestEnvironment::instance().dataDir();
    current_ = QDir(dataDir_).filePath(QStringLiteral("corvello.sqlite3"));
    older_ = QDir(dataDir_).filePath(QStringLiteral("old/corvello.sqlite3"));
    registered_ = QDir(dataDir_).filePath(QStringLiteral("second/corvello.sqlite3"));
    QVERIFY(makeBookDatabase(current_, 2, 1));
    QVERIFY(makeBookDatabase(older_, 5, 3));
    QVERIFY(makeBookDatabase(registered_, 9, 9));
    // The new book is appended to the loaded list, so books already registered stay in it.
    BooksConfig config = loadBooks(dataDir_);
    BookInfo other;
    other.id = QStringLiteral("5f0c2a4e-0000-4000-8000-000000000003");
    other.name = QStringLiteral("私人帐");
    other.dbPath = registered_;
    config.books << other;
    QVERIFY(saveBooksMeta(dataDir_, config));
}

// Of the three files two are offered. The current one is among them, marked and preselected, and
// the path is read from the item's user data, not from its text.
void DatabasePickerTest::listsScanWithoutRegisteredBooks()
{
    DatabasePickerDialog dialog(nullptr, current_, dataDir_);
    auto* list = dialog.findChild<QListWidget*>();
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths << list->item(i)->data(Qt::UserRole).toString();
    QVERIFY(paths.contains(older_));
    QVERIFY(paths.contains(current_));
    QVERIFY(!paths.contains(registered_));
    QVERIFY(list->currentItem()->text().endsWith(QStringLiteral("  · 当前")));
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->text(), QStringLiteral("使用所选数据库"));
    QVERIFY(ok->isDefault());
}

void DatabasePickerTest::acceptTakesTheCurrentRow()
{
    DatabasePickerDialog dialog(nullptr, current_, dataDir_);
    auto* list = dialog.findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == older_)
            list->setCurrentRow(i);
    dialog.onAccept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // If nothing was chosen, value_or() yields an empty string, so the comparison fails with a
    // readable message.
    QCOMPARE(dialog.chosenPath().value_or(QString()), older_);
}

// The registered database stays in place but is still not offered, so the search ends in one
// notice, a false result and no runtime location file.
void DatabasePickerTest::nothingFoundSaysSo()
{
    QList<PromptRecord> prompts;
    // Captures a local by reference, so the handler is removed right after the call, before a
    // failing check can leave the function.
    setPromptHandler([&prompts](const PromptRecord& r) {
        prompts << r;
        return QMessageBox::Ok;
    });
    // With every database out of the way, nothing is offered and nothing is recorded.
    QVERIFY(QFile::rename(current_, current_ + QStringLiteral(".x")));
    QVERIFY(QFile::rename(older_, older_ + QStringLiteral(".x")));
    const bool result = runDatabasePicker(nullptr, current_, dataDir_);
    setPromptHandler({});
    QVERIFY(!result);
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts[0].title, QStringLiteral("未找到"));
    QVERIFY(!QFile::exists(runtimeLocationFile()));
}

TAVRIN_WIDGET_TEST_MAIN(DatabasePickerTest)
#include "tst_databasepicker.moc"
