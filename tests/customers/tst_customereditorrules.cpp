/*
 * Tests the rules behind editing a customer: reading and writing the source text, turning a
 * company name into a folder name, and saving changes to a customer that already exists. The text
 * rules are table driven and need no book. The two update tests each open a book of their own,
 * create a customer through the service and check the result with plain SQL.
 */
#include "customers/CustomerFolderNames.h"
#include "customers/CustomerSourceText.h"
#include "customers/ExistingCustomerUpdate.h"
#include "storage/CustomersService.h"
#include "support/OtherConnection.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::TestBook;

class CustomerEditorRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void sourceTextIsRead_data();
    void sourceTextIsRead();
    void sourceTextIsWritten_data();
    void sourceTextIsWritten();
    void folderNameIsSafe_data();
    void folderNameIsSafe();
    void updateStoresAnExistingCustomer();
    void updateOfADeletedCustomerFails();
};

// The name is found by going through a fixed order of names and taking the first that occurs
// anywhere in the text, so 转介绍:抖音用户 gives 抖音 although 转介绍 stands first. With no match the name is
// 视频号. A note is read after 转介绍 or 其他 with a half-width or full-width colon and ends at a comma or
// semicolon; the one after 展会 is ignored.
void CustomerEditorRulesTest::sourceTextIsRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::newRow("referral with note") << QStringLiteral("转介绍:张三") << QStringLiteral("转介绍") << QStringLiteral("张三");
    QTest::newRow("full-width colon stops at comma")
        << QStringLiteral("其他：展销会名单，补充") << QStringLiteral("其他") << QStringLiteral("展销会名单");
    // Blanks around the text and after the colon are trimmed, and the semicolon cuts off 老客户,
    // leaving 李四 as the note.
    QTest::newRow("space after colon") << QStringLiteral(" 转介绍:  李四 ; 老客户 ") << QStringLiteral("转介绍")
                                       << QStringLiteral("李四");
    QTest::newRow("bare referral") << QStringLiteral("转介绍") << QStringLiteral("转介绍") << QString();
    QTest::newRow("contained name") << QStringLiteral("老客户转介绍") << QStringLiteral("转介绍") << QString();
    QTest::newRow("first of the order wins") << QStringLiteral("转介绍:抖音用户") << QStringLiteral("抖音")
                                             << QStringLiteral("抖音用户");
    QTest::newRow("none") << QStringLiteral("朋友圈") << QStringLiteral("视频号") << QString();
    QTest::newRow("empty") << QString() << QStringLiteral("视频号") << QString();
    QTest::newRow("note of another name ignored") << QStringLiteral("展会:广交会") << QStringLiteral("展会") << QString();
}

void CustomerEditorRulesTest::sourceTextIsRead()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(QString, note);
    const CustomerSourceChoice choice = parseCustomerSource(stored);
    QCOMPARE(choice.name, name);
    QCOMPARE(choice.note, note);
}

// 转介绍 and 其他 carry a trimmed note after a half-width colon. A note of blanks adds no colon, and 展会
// drops its note.
void CustomerEditorRulesTest::sourceTextIsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("stored");
    QTest::newRow("referral") << QStringLiteral("转介绍") << QStringLiteral(" 张三 ") << QStringLiteral("转介绍:张三");
    QTest::newRow("other without note") << QStringLiteral("其他") << QStringLiteral("  ") << QStringLiteral("其他");
    QTest::newRow("other with note") << QStringLiteral("其他") << QStringLiteral("广交会") << QStringLiteral("其他:广交会");
    QTest::newRow("fair never carries one") << QStringLiteral("展会") << QStringLiteral("广交会") << QStringLiteral("展会");
}

void CustomerEditorRulesTest::sourceTextIsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(QString, stored);
    QCOMPARE(customerSourceText(name, note), stored);
}

// Each forbidden character becomes one underscore, so <>| gives three. The base name is trimmed
// first; if it is then empty, or is one or two dots, which a file system reads as the current or
// parent folder, customer takes its place. The suffix is added after that, as customer_合同 shows.
// Dots within a longer name stay.
void CustomerEditorRulesTest::folderNameIsSafe_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("slash with date") << QStringLiteral("远东/贸易") << QString() << true << QStringLiteral("20250301远东_贸易");
    QTest::newRow("contract") << QStringLiteral("远东/贸易") << QStringLiteral("_合同") << true
                              << QStringLiteral("20250301远东_贸易_合同");
    QTest::newRow("no date") << QStringLiteral(" 远东贸易 ") << QString() << false << QStringLiteral("远东贸易");
    QTest::newRow("forbidden only") << QStringLiteral("<>|") << QString() << false << QStringLiteral("___");
    QTest::newRow("blank") << QStringLiteral("  ") << QString() << false << QStringLiteral("customer");
    QTest::newRow("one dot") << QStringLiteral(".") << QString() << false << QStringLiteral("customer");
    QTest::newRow("two dots") << QStringLiteral("..") << QStringLiteral("_合同") << false
                              << QStringLiteral("customer_合同");
    QTest::newRow("dots inside stay") << QStringLiteral("A.B.") << QString() << false << QStringLiteral("A.B.");
}

void CustomerEditorRulesTest::folderNameIsSafe()
{
    QFETCH(QString, base);
    QFETCH(QString, suffix);
    QFETCH(bool, withDate);
    QFETCH(QString, expected);
    // The date is passed in, so the prefix is 20250301 whatever day the test runs.
    QCOMPARE(customerEditorFolderName(base, suffix, withDate, QDate(2025, 3, 1)), expected);
}

void CustomerEditorRulesTest::updateStoresAnExistingCustomer()
{
    TestBook book;
    QVERIFY(book.isOpen());
    CustomersService customers(book.db());
    Customer c;
    c.companyName = QStringLiteral("远东贸易");
    const qint64 id = customers.create(c);
    QVERIFY(id > 0);
    // The id returned by create is set on the object by hand, because the update needs it to know
    // which row to write.
    c.id = id;
    c.phone = QStringLiteral("13800000000");
    QString error;
    QVERIFY2(updateExistingCustomer(customers, c, &error), qPrintable(error));
    // Read with SQL and not through the service, so the check sees what the table holds.
    QCOMPARE(book.scalar(QStringLiteral("SELECT phone FROM customers WHERE id=?"), {id}).toString(),
             QStringLiteral("13800000000"));
}

// The row is deleted through a second connection, so the service is not told about it. The update
// must then report that the customer is gone and must not insert it again, which the count of 0
// checks.
void CustomerEditorRulesTest::updateOfADeletedCustomerFails()
{
    TestBook book;
    QVERIFY(book.isOpen());
    CustomersService customers(book.db());
    Customer c;
    c.companyName = QStringLiteral("远东贸易");
    const qint64 id = customers.create(c);
    QVERIFY(id > 0);
    // Another program on the same book removes the customer.
    QVERIFY(tavrin::test::OtherConnection(book.db().databaseName()).exec(QStringLiteral("DELETE FROM customers WHERE id=?"), {id}));

    c.id = id;
    QString error;
    QVERIFY(!updateExistingCustomer(customers, c, &error));
    QCOMPARE(error, QStringLiteral("客户不存在"));
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 0);

    // A customer that never got an id is refused too, with a message of its own that tells it
    // apart from a deleted one.
    Customer noId;
    QVERIFY(!updateExistingCustomer(customers, noId, &error));
    QCOMPARE(error, QStringLiteral("missing id"));
}

TAVRIN_TEST_MAIN(CustomerEditorRulesTest)
#include "tst_customereditorrules.moc"
