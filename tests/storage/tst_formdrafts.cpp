/*
 * Checks how form drafts are kept as JSON text in app_settings: what is stored, what loads as
 * empty, and how a customer's drafts leave and return with the customer. The draft functions work
 * through settings_, while rowCount and draftKeys read the table directly, so the checks do not
 * rely on the code they test. A new database file is opened before each test run and closed after
 * it, so no draft carries over.
 */
#include "storage/Database.h"
#include "storage/DeleteUndoService.h"
#include "storage/FormDrafts.h"
#include "storage/SettingsService.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;

// Qt Test calls init and cleanup around each test function, and for each data row of a function
// that has them.
class FormDraftsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTripsAsCompactJson();
    void unusableValuesLoadEmpty_data();
    void unusableValuesLoadEmpty();
    void clearKeepsRowWithEmptyValue();
    void blankKeyWritesNothing();
    void draftsGoAndComeBackWithTheirCustomer_data();
    void draftsGoAndComeBackWithTheirCustomer();

private:
    int rowCount() const;
    QStringList draftKeys() const;
    // Declared first, so it is destroyed last: the database is closed before the directory is
    // removed.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsService> settings_;
};

void FormDraftsTest::init()
{
    AppPaths paths;
    // The directory is shared by all runs, so the file name must differ: the row "one customer"
    // gives "..-one_customer.sqlite3". A test without data rows has a null tag, which becomes an
    // empty string.
    paths.databasePath = dir_.filePath(QStringLiteral("drafts-%1-%2.sqlite3")
                                           .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    db_ = std::make_unique<Database>(paths);
    QString error;
    QVERIFY2(db_->open(&error), qPrintable(error));
    settings_ = std::make_unique<SettingsService>(db_->handle());
}

void FormDraftsTest::cleanup()
{
    // The settings service works on the database's handle, so it goes before the database.
    settings_.reset();
    db_.reset();
}

// Returns -1 when the query yields no row, which can't be mistaken for a real count.
int FormDraftsTest::rowCount() const
{
    QSqlQuery q(db_->handle());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM app_settings"));
    return q.next() ? q.value(0).toInt() : -1;
}

void FormDraftsTest::roundTripsAsCompactJson()
{
    const QString key = QStringLiteral("form_draft:customer:edit:42");
    QJsonObject draft{{QStringLiteral("company"), QStringLiteral("上海 机械")},
                      {QStringLiteral("amount"), 12.5},
                      {QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), QStringLiteral("b")}}};
    saveFormDraft(*settings_, key, draft);
    QCOMPARE(loadFormDraft(*settings_, key), draft);
    const QString stored = settings_->getString(key).value_or(QString());
    QVERIFY(!stored.contains(QLatin1Char('\n')));
    // QJsonObject keeps its keys sorted, so "amount" comes first although "company" was given
    // first. The compact form has no space after the colon.
    QVERIFY(stored.startsWith(QLatin1String("{\"amount\":12.5,")));

    // An empty draft is stored as "{}" and its row stays. When loaded it looks the same as no
    // draft.
    saveFormDraft(*settings_, key, QJsonObject());
    QCOMPARE(settings_->getString(key).value_or(QString()), QStringLiteral("{}"));
    QVERIFY(loadFormDraft(*settings_, key).isEmpty());
}

// Just a JSON object is a usable draft. The rows cover valid JSON of other kinds, text cut off in
// the middle, and blanks.
void FormDraftsTest::unusableValuesLoadEmpty_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("array") << "[]";
    QTest::newRow("null") << "null";
    QTest::newRow("scalar") << "42";
    QTest::newRow("broken") << "{\"a\":";
    QTest::newRow("blanks") << "  \n ";
}

void FormDraftsTest::unusableValuesLoadEmpty()
{
    QFETCH(QString, stored);
    const QString key = QStringLiteral("form_draft:followup:7");
    // Written through the settings service, since saveFormDraft takes an object and could not
    // store such values.
    QVERIFY(settings_->setString(key, stored));
    QVERIFY(loadFormDraft(*settings_, key).isEmpty());
    QVERIFY(loadFormDraft(*settings_, QStringLiteral("form_draft:missing")).isEmpty());
}

void FormDraftsTest::clearKeepsRowWithEmptyValue()
{
    const QString key = QStringLiteral("form_draft:customer:new");
    saveFormDraft(*settings_, key, QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}});
    const int rows = rowCount();
    clearFormDraft(*settings_, key);
    QCOMPARE(rowCount(), rows);
    // The fallback "missing" tells an absent row from an empty value: a deleted row would give
    // "missing" and fail. An empty and a null QString compare as equal.
    QCOMPARE(settings_->getString(key).value_or(QStringLiteral("missing")), QString());
    QVERIFY(loadFormDraft(*settings_, key).isEmpty());
}

// A key of nothing but spaces is ignored by both saving and clearing, so no row appears that no
// form could find again.
void FormDraftsTest::blankKeyWritesNothing()
{
    const int rows = rowCount();
    saveFormDraft(*settings_, QStringLiteral("   "), QJsonObject{{QStringLiteral("a"), 1}});
    clearFormDraft(*settings_, QStringLiteral("   "));
    QCOMPARE(rowCount(), rows);
}

// Joins key and value, so a comparison checks the contents of the drafts as well as which ones
// exist. Sorting by key makes the order predictable.
QStringList FormDraftsTest::draftKeys() const
{
    QSqlQuery q(db_->handle());
    q.exec(QStringLiteral("SELECT key || '=' || value FROM app_settings WHERE key LIKE 'form_draft:%' ORDER BY key"));
    QStringList keys;
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

// The expected drafts are listed in key order, as draftKeys returns them. Customer 11 must keep
// its draft when customer 1 goes, so an id has to match whole and not as a prefix. The draft for a
// new customer belongs to nobody and stays in both rows.
void FormDraftsTest::draftsGoAndComeBackWithTheirCustomer_data()
{
    QTest::addColumn<QList<qint64>>("deleted");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("one customer") << QList<qint64>{1}
                                  << QStringList{QStringLiteral("form_draft:customer:edit:11={\"phone\":\"11\"}"),
                                                 QStringLiteral("form_draft:customer:edit:2={\"phone\":\"2\"}"),
                                                 QStringLiteral("form_draft:customer:new={\"company\":\"新\"}"),
                                                 QStringLiteral("form_draft:followup:2={\"content\":\"乙\"}")};
    QTest::newRow("two customers") << QList<qint64>{1, 2}
                                   << QStringList{QStringLiteral("form_draft:customer:edit:11={\"phone\":\"11\"}"),
                                                  QStringLiteral("form_draft:customer:new={\"company\":\"新\"}")};
}

// A deleted customer's drafts (its editor's, and those of its follow-ups) go with it, so none
// is laid over anything later; an undo of the deletion brings them back as they were.
void FormDraftsTest::draftsGoAndComeBackWithTheirCustomer()
{
    QFETCH(QList<qint64>, deleted);
    QFETCH(QStringList, left);
    QSqlQuery q(db_->handle());
    // The ids are fixed because the draft keys below contain them. The draft "followup:edit:10"
    // holds a follow-up's id, so it is tied to customer 1 just through this row.
    for (const char* sql : {"INSERT INTO customers(id, company_name) VALUES(1, '甲'), (2, '乙'), (11, '丙')",
                            "INSERT INTO followups(id, customer_id, content) VALUES(10, 1, '回访'), (20, 2, '回访')"})
        QVERIFY(q.exec(QString::fromUtf8(sql)));
    const QList<std::pair<QString, QJsonObject>> drafts{
        {QStringLiteral("form_draft:customer:edit:1"), {{QStringLiteral("phone"), QStringLiteral("1")}}},
        {QStringLiteral("form_draft:followup:1"), {{QStringLiteral("content"), QStringLiteral("甲")}}},
        {QStringLiteral("form_draft:followup:edit:10"), {{QStringLiteral("content"), QStringLiteral("改")}}},
        {QStringLiteral("form_draft:customer:edit:2"), {{QStringLiteral("phone"), QStringLiteral("2")}}},
        {QStringLiteral("form_draft:followup:2"), {{QStringLiteral("content"), QStringLiteral("乙")}}},
        {QStringLiteral("form_draft:customer:edit:11"), {{QStringLiteral("phone"), QStringLiteral("11")}}},
        {QStringLiteral("form_draft:customer:new"), {{QStringLiteral("company"), QStringLiteral("新")}}},
    };
    for (const auto& [key, draft] : drafts)
        saveFormDraft(*settings_, key, draft);
    const QStringList before = draftKeys();

    DeleteUndoService undo(db_->handle());
    QString error;
    // The token in the result names this deletion and is needed for the undo below.
    const DeleteResult result = undo.deleteCustomers(deleted, &error);
    QVERIFY2(!result.failed, qPrintable(error));
    QCOMPARE(draftKeys(), left);

    // A draft written under a deleted customer's key meanwhile gives way to the one kept.
    saveFormDraft(*settings_, QStringLiteral("form_draft:customer:edit:1"), QJsonObject{{QStringLiteral("x"), 1}});
    QString message;
    QVERIFY2(undo.undoLastDelete(result.token, &message), qPrintable(message));
    // Comparing contents matters here: customer 1's key must hold its phone draft again, not the
    // {"x":1} written in between.
    QCOMPARE(draftKeys(), before);
}

TAVRIN_TEST_MAIN(FormDraftsTest)
#include "tst_formdrafts.moc"
