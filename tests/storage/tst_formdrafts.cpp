#include "storage/Database.h"
#include "storage/FormDrafts.h"
#include "storage/SettingsService.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;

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

private:
    int rowCount() const;
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsService> settings_;
};

void FormDraftsTest::init()
{
    AppPaths paths;
    paths.databasePath = dir_.filePath(QStringLiteral("drafts-%1.sqlite3").arg(QTest::currentTestFunction()));
    db_ = std::make_unique<Database>(paths);
    QString error;
    QVERIFY2(db_->open(&error), qPrintable(error));
    settings_ = std::make_unique<SettingsService>(db_->handle());
}

void FormDraftsTest::cleanup()
{
    settings_.reset();
    db_.reset();
}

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
    QVERIFY(stored.startsWith(QLatin1String("{\"amount\":12.5,")));

    saveFormDraft(*settings_, key, QJsonObject());
    QCOMPARE(settings_->getString(key).value_or(QString()), QStringLiteral("{}"));
    QVERIFY(loadFormDraft(*settings_, key).isEmpty());
}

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
    QCOMPARE(settings_->getString(key).value_or(QStringLiteral("missing")), QString());
    QVERIFY(loadFormDraft(*settings_, key).isEmpty());
}

void FormDraftsTest::blankKeyWritesNothing()
{
    const int rows = rowCount();
    saveFormDraft(*settings_, QStringLiteral("   "), QJsonObject{{QStringLiteral("a"), 1}});
    clearFormDraft(*settings_, QStringLiteral("   "));
    QCOMPARE(rowCount(), rows);
}

TAVRIN_TEST_MAIN(FormDraftsTest)
#include "tst_formdrafts.moc"
