/*
 * Tests the customer service on real SQLite books: creating, changing, ordering, deleting and
 * searching customers, and making their folders. Tests write through the service or with plain
 * statements, then check the outcome through get(), list() or a direct query; triggers make SQLite
 * refuse a statement where a failure is needed. Listing is compared with referenceList(), which
 * runs simple statements over the same filter, with fingerprint() reducing each customer to one
 * text. compareKeywords() repeats that comparison on one service object between changes, so an
 * answer left over from an earlier search shows up as a difference.
 */
#include "storage/CustomersService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace tavrin;
using tavrin::test::TestBook;

namespace {

// Leaves the id unset, which create() needs no value for and update() rejects, and the other
// fields at their initial values.
Customer named(const QString& name, int pinGroup = PinNormal)
{
    Customer c;
    c.companyName = name;
    c.pinGroup = pinGroup;
    return c;
}

// Keeps the order of the list. A customer without an id shows as -1 instead of being skipped, so
// positions and length still match.
QList<qint64> idsOf(const QList<Customer>& list)
{
    QList<qint64> ids;
    for (const Customer& c : list)
        ids << c.id.value_or(-1);
    return ids;
}

// The customer list exactly as first written: count and page over the same filter, the page
// with one latest-follow-up subquery per column. The service's faster form must agree with it.
CustomerListResult referenceList(QSqlDatabase db, const CustomerQuery& query)
{
    // An always-true start lets each condition below be appended with AND, whether or not another
    // came before it.
    QString where = QStringLiteral("WHERE 1=1");
    QVariantList values;
    // An empty status and "all" both mean no status filter.
    if (!query.status.isEmpty() && query.status != QLatin1String("all")) {
        where += QStringLiteral(" AND status = ?");
        values << query.status;
    }
    const QString keyword = query.keyword.trimmed();
    // A keyword of blanks filters nothing. Wildcards in the keyword are not escaped: "3_" finds a
    // 3 followed by any one character, and the service has to behave the same way.
    if (!keyword.isEmpty()) {
        where += QStringLiteral(" AND (company_name LIKE ? OR contact_name LIKE ? OR phone LIKE ? OR contract_no LIKE ?)");
        // One value for each of the four LIKE conditions. They follow the status value because
        // placeholders are bound in the order they appear in the statement.
        for (int i = 0; i < 4; ++i)
            values << QStringLiteral("%") + keyword + QStringLiteral("%");
    }
    CustomerListResult r;
    QSqlQuery count(db);
    // Counts with the same condition and values as the page but without a limit, so the total
    // doesn't depend on the page asked for.
    count.prepare(QStringLiteral("SELECT COUNT(1) AS c FROM customers c ") + where);
    for (const QVariant& v : values)
        count.addBindValue(v);
    if (count.exec() && count.next())
        r.total = count.value(0).toInt();
    QSqlQuery page(db);
    // Pin group 1 comes first, -1 last and any other value, stray ones included, in between.
    // Within a group the larger sort index leads, and the larger id breaks ties. The latest
    // follow-up is the one with the highest id, not the one with the latest time.
    page.prepare(QStringLiteral(
        "SELECT c.*, (SELECT f.followup_time FROM followups f WHERE f.customer_id = c.id  ORDER BY f.id DESC LIMIT 1) AS last_followup_time, "
        "(SELECT f.content FROM followups f WHERE f.customer_id = c.id  ORDER BY f.id DESC LIMIT 1) AS last_followup_content "
        "FROM customers c ") + where + QStringLiteral(
        " ORDER BY (CASE WHEN IFNULL(c.pin_group,0)=1 THEN 0 WHEN IFNULL(c.pin_group,0)=-1 THEN 2 ELSE 1 END) ASC, "
        "IFNULL(c.sort_index,0) DESC, c.id DESC LIMIT ? OFFSET ?"));
    for (const QVariant& v : values)
        page.addBindValue(v);
    // Limit and offset are bound last because their placeholders end the statement. SQLite reads a
    // negative limit as no limit, which one of the data rows uses.
    page.addBindValue(query.limit);
    page.addBindValue(query.offset);
    // A statement that SQLite refuses leaves the items empty, and the total stays 0 when the count
    // fails too. keywordPastPatternLimit() depends on this.
    if (page.exec()) {
        while (page.next())
            r.items << customerFromRecord(page.record());
    }
    return r;
}

// Covers what listing can get wrong: the customer, its place in the order and the two follow-up
// columns. Other fields, such as the phone, are not compared here.
QString fingerprint(const Customer& c)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(c.id.value_or(-1))
        .arg(c.companyName, c.status)
        .arg(c.pinGroup)
        .arg(c.sortIndex)
        .arg(c.lastFollowupTime, c.lastFollowupContent, c.customFieldsJson);
}

} // namespace

// Has no fields, so tests share nothing. Those that need a book declare it before the service,
// which is therefore destroyed first.
class CustomersServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void createPlacesByPinGroup_data();
    void createPlacesByPinGroup();
    void createStoresDefaultsAndIgnoresListOnlyFields();
    void updateKeepsOrderColumnsAndStoresEmptyStatus();
    void updateWithoutIdExecutesNothing();
    void oneColumnUpdates_data();
    void oneColumnUpdates();
    void oneColumnUpdatesOfMissingCustomerFail_data();
    void oneColumnUpdatesOfMissingCustomerFail();
    void moveSwapsWithNeighbourOfWholeTable();
    void moveErrors_data();
    void moveErrors();
    void moveRollsBackWhenSecondUpdateFails();
    void removeTakesDependentRowsAndDetachesMail();
    void removeFailureLeavesEverything();
    void recordReaderDefaults();
    void listOrdersByPinGroupAndPages();
    void listFiltersAndLatestFollowup();
    void listMatchesReferenceStatements_data();
    void listMatchesReferenceStatements();
    void keywordWithManyMatchesMatchesReference();
    void keywordSearchFollowsChanges();
    void keywordSearchWithOddSortValues();
    void keywordSearchInsideTransaction();
    void keywordPastPatternLimit();
    void listAllIgnoresPaging();
    void lookups();
    void folderName_data();
    void folderName();
    void ensureFolder();
};

// Each row gives the pin groups to create in turn and, at the same positions, the group and sort
// index that must be stored.
void CustomersServiceTest::createPlacesByPinGroup_data()
{
    QTest::addColumn<QList<int>>("pinGroups");
    QTest::addColumn<QList<int>>("storedPins");
    QTest::addColumn<QList<int>>("storedSorts");

    QTest::newRow("first normal") << QList<int>{0} << QList<int>{0} << QList<int>{1};
    QTest::newRow("first top") << QList<int>{1} << QList<int>{1} << QList<int>{1};
    QTest::newRow("first bottom") << QList<int>{-1} << QList<int>{-1} << QList<int>{-1};
    // A new top customer goes above the earlier ones (1, then 2), and a new bottom customer below
    // them (-1, then -2), because a larger index is shown first.
    QTest::newRow("tops and bottoms stack") << QList<int>{1, 1, -1, -1} << QList<int>{1, 1, -1, -1}
                                            << QList<int>{1, 2, -1, -2};
    // A normal customer comes first among the normal ones, above the top group's largest index too.
    QTest::newRow("normal above tops") << QList<int>{1, 1, 1, 0} << QList<int>{1, 1, 1, 0} << QList<int>{1, 2, 3, 4};
    // Group 5 does not exist and is stored as 0, so that customer takes the next index among the
    // normal ones, 2.
    QTest::newRow("unknown group is normal") << QList<int>{0, 5} << QList<int>{0, 0} << QList<int>{1, 2};
}

void CustomersServiceTest::createPlacesByPinGroup()
{
    QFETCH(QList<int>, pinGroups);
    QFETCH(QList<int>, storedPins);
    QFETCH(QList<int>, storedSorts);
    TestBook book;
    QVERIFY(book.isOpen());
    CustomersService service(book.db());
    // All customers of a row go into the same book, in order, since each new index depends on
    // those stored before it. Checking right after each create ties a wrong index to the customer
    // that got it.
    for (int i = 0; i < pinGroups.size(); ++i) {
        QString error;
        const qint64 id = service.create(named(QStringLiteral("客户%1").arg(i), pinGroups[i]), &error);
        QVERIFY2(id > 0, qPrintable(error));
        const std::optional<Customer> stored = service.get(id);
        QVERIFY(stored);
        QCOMPARE(stored->pinGroup, storedPins[i]);
        QCOMPARE(stored->sortIndex, storedSorts[i]);
    }
}

void CustomersServiceTest::createStoresDefaultsAndIgnoresListOnlyFields()
{
    TestBook book;
    CustomersService service(book.db());
    Customer c;
    c.companyName = QStringLiteral("甲公司");
    // A null status is passed on purpose; create() replaces it with "unconverted".
    c.status = QString();
    // Colour, font size, sort index and creation time are not create()'s to take. The values here
    // differ from what must be stored, so a field that slipped through would be noticed.
    c.rowColor = QStringLiteral("#FF0000");
    c.rowFontSize = 20;
    c.sortIndex = 77;
    // An explicit 0 has to survive, as it differs from the 1 that customerFromRecord() gives when
    // the column is absent.
    c.wechatAdded = 0;
    c.customFieldsJson = QStringLiteral(R"({"k":"v"})");
    c.createdAt = QStringLiteral("1999-01-01 00:00:00");
    const qint64 id = service.create(c);
    QVERIFY(id > 0);

    const std::optional<Customer> stored = service.get(id);
    QVERIFY(stored);
    QCOMPARE(stored->status, QStringLiteral("unconverted"));
    QCOMPARE(stored->rowColor, QString(""));
    QCOMPARE(stored->rowFontSize, 0);
    QCOMPARE(stored->sortIndex, 1);
    QCOMPARE(stored->wechatAdded, 0);
    QCOMPARE(stored->customFieldsJson, c.customFieldsJson);
    // 19 is the length of a time written like 1999-01-01 00:00:00. The current time isn't known to
    // the test, so it checks the length, that the passed value was not used and that both times
    // agree.
    QCOMPARE(stored->createdAt.size(), 19);
    QVERIFY(stored->createdAt != c.createdAt);
    QCOMPARE(stored->createdAt, stored->updatedAt);
    // Fields never set are stored as '' rather than NULL.
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM customers WHERE notes IS NULL OR email IS NULL")).toInt(), 0);
}

void CustomersServiceTest::updateKeepsOrderColumnsAndStoresEmptyStatus()
{
    TestBook book;
    CustomersService service(book.db());
    const qint64 id = service.create(named(QStringLiteral("乙公司")));
    QVERIFY(service.setRowColor(id, QStringLiteral("#00FF00")));
    QVERIFY(service.setRowFontSize(id, 14));
    // Values that the service would not choose itself, so it is plain below whether update() left
    // them alone.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET sort_index=42, created_at='2000-01-01 00:00:00' WHERE id=?"), {id}));

    Customer c = *service.get(id);
    c.companyName = QStringLiteral("乙公司（新）");
    // Unlike create(), update() stores an empty status as it is and puts no default in its place.
    c.status = QString();
    // The pin group is a column that update() does write, after turning the unknown 7 into 0. The
    // sort index and colour set next must not reach the table.
    c.pinGroup = 7;
    c.sortIndex = 1;
    c.rowColor = QString();
    QString error;
    QVERIFY2(service.update(c, &error), qPrintable(error));

    const Customer stored = *service.get(id);
    QCOMPARE(stored.companyName, c.companyName);
    QCOMPARE(stored.status, QString(""));
    QCOMPARE(stored.pinGroup, 0);
    QCOMPARE(stored.sortIndex, 42);
    QCOMPARE(stored.rowColor, QStringLiteral("#00FF00"));
    QCOMPARE(stored.rowFontSize, 14);
    QCOMPARE(stored.createdAt, QStringLiteral("2000-01-01 00:00:00"));

    // An id that is gone: the import's overwrite relies on this being a success.
    QVERIFY(service.remove(id));
    // The same record is saved again after its customer was deleted: update() reports success and
    // must not bring the row back.
    QVERIFY(service.update(c, &error));
    QVERIFY(!service.get(id));
}

void CustomersServiceTest::updateWithoutIdExecutesNothing()
{
    TestBook book;
    CustomersService service(book.db());
    service.create(named(QStringLiteral("丙公司")));
    // A record made by named() carries no id, so update() has no row to aim at.
    Customer c = named(QStringLiteral("改名"));
    QString error;
    QVERIFY(!service.update(c, &error));
    QCOMPARE(error, QStringLiteral("missing id"));
    // A statement run without a usable id could have renamed this one customer, so its old name
    // shows that nothing was written.
    QCOMPARE(book.scalar(QStringLiteral("SELECT company_name FROM customers")).toString(), QStringLiteral("丙公司"));
}

void CustomersServiceTest::oneColumnUpdates_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");

    // Font sizes are limited to the range 0 to 48: 60 becomes 48, the -3 of the next row becomes
    // 0, and 16 passes unchanged.
    QTest::newRow("font size above 48") << "font" << QVariant(60) << "row_font_size" << QVariant(48);
    QTest::newRow("font size below 1") << "font" << QVariant(-3) << "row_font_size" << QVariant(0);
    QTest::newRow("font size kept") << "font" << QVariant(16) << "row_font_size" << QVariant(16);
    QTest::newRow("pin group 2") << "pin" << QVariant(2) << "pin_group" << QVariant(0);
    QTest::newRow("pin group bottom") << "pin" << QVariant(-1) << "pin_group" << QVariant(-1);
    QTest::newRow("colour trimmed") << "color" << QVariant(QStringLiteral("  #AABBCC ")) << "row_color"
                                    << QVariant(QStringLiteral("#AABBCC"));
    // A null colour clears the column to an empty text.
    QTest::newRow("colour cleared") << "color" << QVariant(QString()) << "row_color" << QVariant(QString(""));
    // The status is stored exactly as given, blanks included, while a colour is trimmed.
    QTest::newRow("status as passed") << "status" << QVariant(QStringLiteral(" vip ")) << "status"
                                      << QVariant(QStringLiteral(" vip "));
}

void CustomersServiceTest::oneColumnUpdates()
{
    QFETCH(QString, operation);
    QFETCH(QVariant, value);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    TestBook book;
    CustomersService service(book.db());
    const qint64 id = service.create(named(QStringLiteral("丁公司")));
    // The old time makes the renewed updated_at visible even when the test runs within one second,
    // and the preset colour gives the clearing row something to clear.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET updated_at='2000-01-01 00:00:00', row_color='#123456'")));
    bool ok = false;
    if (operation == QLatin1String("font"))
        ok = service.setRowFontSize(id, value.toInt());
    else if (operation == QLatin1String("pin"))
        ok = service.setPinGroup(id, value.toInt());
    else if (operation == QLatin1String("color"))
        ok = service.setRowColor(id, value.toString());
    else
        ok = service.setStatus(id, value.toString());
    QVERIFY(ok);
    const QString sql = QStringLiteral("SELECT %1 FROM customers WHERE id=?").arg(column);
    // Compared as text, so a number read from the column and the number in the data row agree
    // whatever their variant types are.
    QCOMPARE(book.scalar(sql, {id}).toString(), stored.toString());
    // Each of these setters has to renew updated_at along with its own column.
    QVERIFY(book.scalar(QStringLiteral("SELECT updated_at FROM customers")).toString() != QStringLiteral("2000-01-01 00:00:00"));
}

void CustomersServiceTest::oneColumnUpdatesOfMissingCustomerFail_data()
{
    QTest::addColumn<QString>("operation");
    for (const char* op : {"font", "pin", "color", "status", "folders"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

// An UPDATE that matches no row is no error for SQLite, so the setters have to find out for
// themselves that the customer is gone.
void CustomersServiceTest::oneColumnUpdatesOfMissingCustomerFail()
{
    QFETCH(QString, operation);
    TestBook book;
    CustomersService service(book.db());
    const qint64 gone = service.create(named(QStringLiteral("已删公司")));
    QVERIFY(book.exec(QStringLiteral("DELETE FROM customers WHERE id=?"), {gone}));
    QString error;
    // Starts as true, so the test passes only if the chosen setter really returned false.
    bool ok = true;
    if (operation == QLatin1String("font"))
        ok = service.setRowFontSize(gone, 12, &error);
    else if (operation == QLatin1String("pin"))
        ok = service.setPinGroup(gone, 1, &error);
    else if (operation == QLatin1String("color"))
        ok = service.setRowColor(gone, QStringLiteral("#AABBCC"), &error);
    else if (operation == QLatin1String("status"))
        ok = service.setStatus(gone, QStringLiteral("vip"), &error);
    else
        ok = service.setFolderPaths(gone, QStringLiteral("a"), QStringLiteral("b"), &error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("客户不存在"));

    // The whole-record update keeps its contract: no row is not an error (the import relies on it).
    Customer c = named(QStringLiteral("已删公司"));
    c.id = gone;
    QVERIFY(service.update(c));
}

void CustomersServiceTest::moveSwapsWithNeighbourOfWholeTable()
{
    TestBook book;
    CustomersService service(book.db());
    // Sort indexes of 0 stand for the ids: 7 is shown above 5, and a move swaps the ids in.
    for (int id = 1; id <= 7; ++id)
        QVERIFY(book.exec(QStringLiteral("INSERT INTO customers(id, company_name, sort_index) VALUES(?, ?, 0)"),
                          {id, QStringLiteral("c%1").arg(id)}));
    // Leaves a gap in the ids: the neighbour of 5 is now 7, so a move that assumed consecutive ids
    // would fail.
    QVERIFY(book.exec(QStringLiteral("DELETE FROM customers WHERE id = 6")));
    // Four pinned customers sit above the normal ones and must not count as neighbours of 5 or 7.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET pin_group=1 WHERE id IN (1,2,3,4)")));

    CustomerQuery all;
    // The pinned group comes first, then the normal one. All indexes are 0, so the higher id leads
    // in both.
    QCOMPARE(idsOf(service.list(all).items), (QList<qint64>{4, 3, 2, 1, 7, 5}));
    QString error;
    // Both stored indexes are 0, and swapping zeros would change nothing. The ids are used
    // instead: 5 receives 7, 7 receives 5, and 5 is then shown first.
    QVERIFY2(service.moveUp(5, &error), qPrintable(error));
    QCOMPARE(book.scalar(QStringLiteral("SELECT sort_index FROM customers WHERE id=5")).toInt(), 7);
    QCOMPARE(book.scalar(QStringLiteral("SELECT sort_index FROM customers WHERE id=7")).toInt(), 5);
    QCOMPARE(idsOf(service.list(all).items), (QList<qint64>{4, 3, 2, 1, 5, 7}));

    // A filtered page does not matter: the neighbour comes from all normal customers.
    QVERIFY(service.moveDown(5, &error));
    QCOMPARE(idsOf(service.list(all).items), (QList<qint64>{4, 3, 2, 1, 7, 5}));

    // Equal positive sort indexes: success, and the order stays.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET sort_index=9 WHERE id IN (5,7)")));
    // Swapping 9 with 9 leaves the rows as they were, and the tie is still decided by the id, so 7
    // stays above 5.
    QVERIFY(service.moveUp(5, &error));
    QCOMPARE(idsOf(service.list(all).items), (QList<qint64>{4, 3, 2, 1, 7, 5}));
}

// The ids are those of the three customers the test creates: 1 is pinned, 2 and 3 are normal. The
// newer one is shown higher, so 3 can't go up and 2 can't go down. No customer has the id 99.
void CustomersServiceTest::moveErrors_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("error");
    QTest::newRow("first up") << qint64(3) << true << QStringLiteral("已经无法再上移");
    QTest::newRow("last down") << qint64(2) << false << QStringLiteral("已经无法再下移");
    QTest::newRow("pinned") << qint64(1) << true << QStringLiteral("置顶/置底客户请先取消固定后再上下移");
    QTest::newRow("missing") << qint64(99) << false << QStringLiteral("客户不存在");
}

void CustomersServiceTest::moveErrors()
{
    QFETCH(qint64, id);
    QFETCH(bool, up);
    QFETCH(QString, error);
    TestBook book;
    CustomersService service(book.db());
    service.create(named(QStringLiteral("置顶"), PinTop));
    service.create(named(QStringLiteral("普通一")));
    service.create(named(QStringLiteral("普通二")));
    QString message;
    QVERIFY(!service.move(id, up, &message));
    QCOMPARE(message, error);
}

void CustomersServiceTest::moveRollsBackWhenSecondUpdateFails()
{
    TestBook book;
    CustomersService service(book.db());
    // Created first, so it has sort index 1, and the next customer gets 2 and is shown above it.
    const qint64 lower = service.create(named(QStringLiteral("下")));
    const qint64 upper = service.create(named(QStringLiteral("上")));
    // Refuses a new sort index for the upper customer and nothing else. A swap needs both rows
    // changed, so it can't be completed.
    QVERIFY(book.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF sort_index ON customers "
                                     "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(upper)));
    QString error;
    QVERIFY(!service.moveUp(lower, &error));
    // The message from SQLite has to reach the caller, which shows that the trigger stopped the
    // move and not some check before it.
    QVERIFY2(error.contains(QStringLiteral("refused")), qPrintable(error));
    // The first update must not survive alone: no two customers share a sort index.
    QCOMPARE(book.scalar(QStringLiteral("SELECT sort_index FROM customers WHERE id=?"), {lower}).toInt(), 1);
    // Both customers still hold the indexes they were created with, 1 and 2.
    QCOMPARE(book.scalar(QStringLiteral("SELECT sort_index FROM customers WHERE id=?"), {upper}).toInt(), 2);
}

namespace {

// Gives the customer one row in each dependent table. Some refer to it directly, while the
// attachment is tied to it through its follow-up.
void addDependents(const TestBook& book, qint64 customer)
{
    QVERIFY(book.exec(QStringLiteral("INSERT INTO orders(customer_id, contract_no) VALUES(?, 'HT')"), {customer}));
    // The highest id is that of the row just inserted, as nothing else writes to this book in
    // between.
    const qint64 order = book.scalar(QStringLiteral("SELECT MAX(id) FROM orders")).toLongLong();
    QVERIFY(book.exec(QStringLiteral("INSERT INTO work_orders(order_id, customer_id) VALUES(?, ?)"), {order, customer}));
    QVERIFY(book.exec(QStringLiteral("INSERT INTO mold_orders(order_id, customer_id) VALUES(?, ?)"), {order, customer}));
    QVERIFY(book.exec(QStringLiteral("INSERT INTO followups(customer_id, content) VALUES(?, 'x')"), {customer}));
    const qint64 followup = book.scalar(QStringLiteral("SELECT MAX(id) FROM followups")).toLongLong();
    QVERIFY(book.exec(QStringLiteral("INSERT INTO followup_attachments(followup_id, stored_name, original_name, created_at) "
                                     "VALUES(?, 's', 'o', 'now')"), {followup}));
    QVERIFY(book.exec(QStringLiteral("INSERT INTO email_logs(customer_id, to_email, subject, body, mode, success, created_at) "
                                     "VALUES(?, 'a@b.c', 's', 'b', 'send_now', 1, 'now')"), {customer}));
}

// Returns seven numbers: five counts for the given customer, then all attachments and all mails in
// the book. The last two are totals because attachments carry no customer id here and a detached
// mail has lost its own.
QString rowCounts(const TestBook& book, qint64 customer)
{
    QStringList counts;
    for (const char* table : {"orders", "work_orders", "mold_orders", "followups", "email_logs"})
        counts << book.scalar(QStringLiteral("SELECT COUNT(1) FROM %1 WHERE customer_id=?").arg(QLatin1String(table)),
                              {customer}).toString();
    counts << book.scalar(QStringLiteral("SELECT COUNT(1) FROM followup_attachments")).toString();
    counts << book.scalar(QStringLiteral("SELECT COUNT(1) FROM email_logs")).toString();
    return counts.join(QLatin1Char(','));
}

} // namespace

void CustomersServiceTest::removeTakesDependentRowsAndDetachesMail()
{
    TestBook book;
    CustomersService service(book.db());
    const qint64 gone = service.create(named(QStringLiteral("删除")));
    const qint64 kept = service.create(named(QStringLiteral("保留")));
    addDependents(book, gone);
    addDependents(book, kept);

    QString error;
    QVERIFY2(service.remove(gone, &error), qPrintable(error));
    QVERIFY(!service.get(gone));
    // Nothing refers to the deleted customer any more. The one attachment left belongs to the kept
    // customer, while both mails are still in the book.
    QCOMPARE(rowCounts(book, gone), QStringLiteral("0,0,0,0,0,1,2"));
    QCOMPARE(rowCounts(book, kept), QStringLiteral("1,1,1,1,1,1,2"));
    // The deleted customer's mail is kept with a NULL customer, so the record of what was sent
    // survives.
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM email_logs WHERE customer_id IS NULL")).toInt(), 1);
    QVERIFY(service.remove(12345, &error)); // nothing to delete is still a success
}

void CustomersServiceTest::removeFailureLeavesEverything()
{
    TestBook book;
    CustomersService service(book.db());
    const qint64 id = service.create(named(QStringLiteral("删不掉")));
    addDependents(book, id);
    // Refuses to delete the customer row itself, so whatever was removed along with it has to come
    // back.
    QVERIFY(book.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON customers BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    QString error;
    QVERIFY(!service.remove(id, &error));
    QVERIFY(error.contains(QStringLiteral("kept")));
    QVERIFY(service.get(id));
    // All seven counts are 1 because this book has a single customer with one row of each kind,
    // the detachable mail included.
    QCOMPARE(rowCounts(book, id), QStringLiteral("1,1,1,1,1,1,1"));
}

void CustomersServiceTest::recordReaderDefaults()
{
    TestBook book;
    QSqlQuery q(book.db());
    // A record built by hand, with columns that are absent, NULL or of the wrong type, which a
    // well-formed customers table would hardly give.
    QVERIFY(q.exec(QStringLiteral("SELECT 5 AS id, NULL AS sort_index, 'abc' AS pin_group, NULL AS company_name")));
    QVERIFY(q.next());
    const Customer c = customerFromRecord(q.record());
    QCOMPARE(c.id, std::optional<qint64>(5));
    // The column is absent, so the field keeps its initial 1.
    QCOMPARE(c.wechatAdded, 1);
    QVERIFY(c.firstContactDate.isNull()); // absent: keeps the initial value
    // A column that is present but NULL reads as 0, and so does the text 'abc' for the pin group
    // below.
    QCOMPARE(c.sortIndex, 0);
    QCOMPARE(c.pinGroup, 0);
    QCOMPARE(c.companyName, QString(""));
    QCOMPARE(c.status, QString("")); // read unconditionally
}

void CustomersServiceTest::listOrdersByPinGroupAndPages()
{
    TestBook book;
    CustomersService service(book.db());
    QList<qint64> tops, normals, bottoms;
    for (int i = 0; i < 15; ++i) {
        // Makes 3 top, 10 normal and 2 bottom customers.
        const int pin = i < 3 ? PinTop : (i < 13 ? PinNormal : PinBottom);
        const qint64 id = service.create(named(QStringLiteral("客户%1").arg(i), pin));
        // Larger sort index first: the newest top and normal, the oldest bottom customer.
        if (pin == PinBottom)
            bottoms.append(id);
        else
            (pin == PinTop ? tops : normals).prepend(id);
    }
    // Equal sort indexes: the newer id first.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET sort_index=100 WHERE id IN (?, ?)"), {normals[8], normals[9]}));
    // normals has the newest first, so [8] and [9] are its two oldest. With index 100 they rise
    // above the other eight, and [8], having the higher id, comes before [9].
    const QList<qint64> expected = tops + QList<qint64>{normals[8], normals[9]} + normals.mid(0, 8) + bottoms;

    QList<qint64> seen;
    // Three pages of five cover the 15 customers. Joined together they must give the full order,
    // so a row repeated or lost at a page border is caught.
    for (int offset = 0; offset < 15; offset += 5) {
        CustomerQuery q;
        q.limit = 5;
        q.offset = offset;
        const CustomerListResult page = service.list(q);
        QCOMPARE(page.total, 15);
        QCOMPARE(page.items.size(), 5);
        seen += idsOf(page.items);
    }
    QCOMPARE(seen, expected);

    CustomerQuery none;
    // A limit of 0 returns no customers but still the full total.
    none.limit = 0;
    const CustomerListResult empty = service.list(none);
    QCOMPARE(empty.items.size(), 0);
    QCOMPARE(empty.total, 15);
}

void CustomersServiceTest::listFiltersAndLatestFollowup()
{
    TestBook book;
    CustomersService service(book.db());
    Customer a = named(QStringLiteral("华东机械"));
    a.status = QStringLiteral("converted");
    a.phone = QStringLiteral("13800001111");
    const qint64 ida = service.create(a);
    Customer b = named(QStringLiteral("西南设备"));
    // Has the word in the contact name, while the first customer has it in the company name, so
    // one keyword has to search both columns.
    b.contactName = QStringLiteral("王机械");
    const qint64 idb = service.create(b);
    Customer c = named(QStringLiteral("北方贸易"));
    c.contractNo = QStringLiteral("HT-2024-9");
    const qint64 idc = service.create(c);

    // Entered last but with the older time: still the latest follow-up of the list.
    QVERIFY(book.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?, '新时间', '2024-05-01')"), {ida}));
    QVERIFY(book.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?, '后录入', '2024-01-01')"), {ida}));

    // Runs one search with the default limit and returns the ids in list order.
    auto ids = [&](const QString& keyword, const QString& status) {
        CustomerQuery q;
        q.keyword = keyword;
        q.status = status;
        return idsOf(service.list(q).items);
    };
    QCOMPARE(ids(QString(), QStringLiteral("all")), (QList<qint64>{idc, idb, ida}));
    QCOMPARE(ids(QString(), QString()), (QList<qint64>{idc, idb, ida}));
    QCOMPARE(ids(QString(), QStringLiteral("converted")), QList<qint64>{ida});
    // A keyword of blanks is trimmed to nothing and finds all three.
    QCOMPARE(ids(QStringLiteral("   "), QStringLiteral("all")).size(), 3);
    QCOMPARE(ids(QStringLiteral("  机械 "), QStringLiteral("all")), (QList<qint64>{idb, ida}));
    // Matches in the middle of the phone number 13800001111, not just at its start.
    QCOMPARE(ids(QStringLiteral("0000111"), QStringLiteral("all")), QList<qint64>{ida});
    // Lower case finds "HT-2024-9", since LIKE ignores the case of ASCII letters.
    QCOMPARE(ids(QStringLiteral("ht-2024"), QStringLiteral("all")), QList<qint64>{idc});
    QCOMPARE(ids(QStringLiteral("机械"), QStringLiteral("converted")), QList<qint64>{ida});
    QCOMPARE(ids(QStringLiteral("不存在"), QStringLiteral("all")), QList<qint64>{});

    CustomerQuery q;
    q.keyword = QStringLiteral("华东");
    const CustomerListResult r = service.list(q);
    QCOMPARE(r.total, 1);
    QCOMPARE(r.items[0].lastFollowupContent, QStringLiteral("后录入"));
    QCOMPARE(r.items[0].lastFollowupTime, QStringLiteral("2024-01-01"));
    q.keyword = QStringLiteral("西南");
    // This customer has no follow-up, so the time comes back empty.
    QCOMPARE(service.list(q).items[0].lastFollowupTime, QString(""));
    // A keyword page past the end still reports the total.
    q.keyword = QStringLiteral("机械");
    q.offset = 10;
    const CustomerListResult past = service.list(q);
    QCOMPARE(past.items.size(), 0);
    QCOMPARE(past.total, 2);
}

void CustomersServiceTest::listMatchesReferenceStatements_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("offset");
    QTest::newRow("all, first page") << QString() << "all" << 7 << 0;
    QTest::newRow("all, middle page") << QString() << "all" << 7 << 14;
    QTest::newRow("all, past the end") << QString() << "all" << 7 << 500;
    QTest::newRow("status") << QString() << "converted" << 10 << 3;
    QTest::newRow("keyword") << "公司" << "all" << 9 << 4;
    // Typed wildcards work as in LIKE: "3_" needs one more character after the 3, and the "%" of
    // the next row matches any text.
    QTest::newRow("keyword wildcard") << "3_" << "all" << 50 << 0;
    QTest::newRow("keyword percent") << "%" << "all" << 50 << 0;
    QTest::newRow("keyword and status") << "公司" << "unconverted" << 5 << 0;
    QTest::newRow("keyword, limit 0") << "公司" << "all" << 0 << 0;
    // A limit of -1 returns all matches, just as it does in the reference statement.
    QTest::newRow("keyword, no limit") << "公司" << "all" << -1 << 0;
    QTest::newRow("keyword, past the end") << "公司" << "all" << 10 << 1000;
}

void CustomersServiceTest::listMatchesReferenceStatements()
{
    QFETCH(QString, keyword);
    QFETCH(QString, status);
    QFETCH(int, limit);
    QFETCH(int, offset);
    TestBook book;
    // Pin groups, sort indexes (ties, zero, negative, a stray group value) and follow-ups mixed.
    const char* statuses[] = {"unconverted", "converted", "blacklisted", ""};
    // One transaction for the whole set, so SQLite doesn't commit after every insert.
    QVERIFY(book.db().transaction());
    for (int id = 1; id <= 60; ++id) {
        // Multiples of 9 are pinned to the top, other multiples of 11 to the bottom, and 13 gets
        // the unknown group 5, which has to sort among the normal ones.
        const int pin = id % 9 == 0 ? 1 : (id % 11 == 0 ? -1 : (id == 13 ? 5 : 0));
        // For example 8 gets 0, 7 gets -7, and 6 and 11 both get 3, which makes a tie that the id
        // decides.
        const int sort = id % 4 == 0 ? 0 : (id % 7 == 0 ? -id : (id % 5) * 3);
        QVERIFY(book.exec(QStringLiteral("INSERT INTO customers(id, company_name, contact_name, phone, status, pin_group, sort_index) "
                                         "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                          {id, id % 3 ? QStringLiteral("测试公司%1").arg(id) : QStringLiteral("Shop %1").arg(id),
                           QStringLiteral("联系人%1").arg(id % 10), QStringLiteral("1390000%1").arg(id),
                           QString::fromLatin1(statuses[id % 4]), pin, sort}));
        // A customer has 0 to 3 follow-ups. Their months run backwards from 09, so the last one
        // entered has the oldest time, and picking the latest by time would give another answer
        // than by id.
        for (int k = 0; k < id % 4; ++k)
            QVERIFY(book.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?, ?, ?)"),
                              {id, QStringLiteral("内容%1-%2").arg(id).arg(k), QStringLiteral("2024-0%1-01").arg(9 - k)}));
    }
    QVERIFY(book.db().commit());
    CustomersService service(book.db());
    CustomerQuery q;
    q.keyword = keyword;
    q.status = status;
    q.limit = limit;
    q.offset = offset;
    const CustomerListResult expected = referenceList(book.db(), q);
    const CustomerListResult actual = service.list(q);
    QCOMPARE(actual.total, expected.total);
    QStringList want, got;
    for (const Customer& c : expected.items)
        want << fingerprint(c);
    for (const Customer& c : actual.items)
        got << fingerprint(c);
    // Compares the texts in order, so a right set of customers in the wrong order fails too.
    QCOMPARE(got, want);

    // listAll() takes no notice of limit and offset, but the reference does, so it gets a limit
    // well above the 60 customers.
    q.limit = 100000;
    q.offset = 0;
    QStringList wantAll, gotAll;
    for (const Customer& c : referenceList(book.db(), q).items)
        wantAll << fingerprint(c);
    for (const Customer& c : service.listAll(q))
        gotAll << fingerprint(c);
    QCOMPARE(gotAll, wantAll);
}

void CustomersServiceTest::keywordWithManyMatchesMatchesReference()
{
    // Past a thousand matches the page is found another way; it must still be the same page.
    TestBook book;
    QVERIFY(book.db().transaction());
    // Taking the sort index from the remainder by 13 gives many ties, so the id has to decide
    // often.
    for (int id = 1; id <= 1200; ++id)
        QVERIFY(book.exec(QStringLiteral("INSERT INTO customers(id, company_name, pin_group, sort_index) VALUES(?, ?, ?, ?)"),
                          {id, QStringLiteral("机械公司%1").arg(id), id % 50 == 0 ? 1 : (id % 70 == 0 ? -1 : 0), id % 13}));
    QVERIFY(book.db().commit());
    CustomersService service(book.db());
    // The first keyword matches all 1200. The second matches 1, 10 to 19, 100 to 199 and 1000 to
    // 1199, which makes 311, so both sides of the thousand are covered.
    for (const QString& keyword : {QStringLiteral("公司"), QStringLiteral("公司1")}) {
        // With 30 to a page, offset 1190 leaves the last 10 of 1200 matches, while for the 311
        // matches both 555 and 1190 lie past the end.
        for (const int offset : {0, 555, 1190}) {
            CustomerQuery q;
            q.keyword = keyword;
            q.limit = 30;
            q.offset = offset;
            const CustomerListResult expected = referenceList(book.db(), q);
            const CustomerListResult actual = service.list(q);
            QCOMPARE(actual.total, expected.total);
            QCOMPARE(idsOf(actual.items), idsOf(expected.items));
        }
    }
}

namespace {

// Every keyword length and kind the search meets, with and without a status.
void compareKeywords(QSqlDatabase db, const CustomersService& service, const char* when)
{
    // Single characters, pairs, ASCII letters in lower case, both wildcards and a keyword without
    // matches.
    const QStringList keywords = {QStringLiteral("远东"), QStringLiteral("远"), QStringLiteral("东"),
                                  QStringLiteral("公司"), QStringLiteral("shop"), QStringLiteral("HT-1"),
                                  QStringLiteral("13_"), QStringLiteral("远%司"), QStringLiteral("无此客户")};
    for (const QString& keyword : keywords) {
        for (const QString& status : {QStringLiteral("all"), QStringLiteral("converted")}) {
            for (const int offset : {0, 3}) {
                CustomerQuery q;
                q.keyword = keyword;
                q.status = status;
                // Pages of 4 at offsets 0 and 3 overlap by one row and stay small enough for a
                // wrong order to show even with few customers.
                q.limit = 4;
                q.offset = offset;
                const CustomerListResult expected = referenceList(db, q);
                const CustomerListResult actual = service.list(q);
                // Names the step, keyword, status and offset in a failure message, which a line
                // number inside these loops could not tell. It is a named variable because the
                // checks take a plain pointer to its text.
                const QByteArray where = QStringLiteral("%1: \"%2\" %3 @%4").arg(QString::fromLatin1(when), keyword, status)
                                             .arg(offset).toUtf8();
                // A failed check leaves just this helper; the calling test goes on to its next
                // step and is still reported as failed.
                QVERIFY2(actual.total == expected.total, where.constData());
                QStringList want, got;
                for (const Customer& c : expected.items)
                    want << fingerprint(c);
                for (const Customer& c : actual.items)
                    got << fingerprint(c);
                QVERIFY2(got == want, where.constData());
            }
        }
    }
}

} // namespace

void CustomersServiceTest::keywordSearchFollowsChanges()
{
    TestBook book;
    CustomersService service(book.db());
    // The two characters appear side by side in some names and alone in others (华东, 远大, 东方), so a
    // search that looked for them separately would find too much. "Shop" and "SHOP" test letter
    // case.
    const QStringList names = {QStringLiteral("远东机械有限公司"), QStringLiteral("华东制药"), QStringLiteral("Far East Shop"),
                               QStringLiteral("远大公司"), QStringLiteral("东方设备"), QStringLiteral("SHOP 远东")};
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i) {
        // Customers 0, 5 and 10 are pinned to the top, and every third one, starting with 0, is
        // converted, so each later step has both groups and statuses to mix up.
        Customer c = named(names[i % names.size()] + QString::number(i), i % 5 == 0 ? PinTop : PinNormal);
        c.phone = QStringLiteral("13%1").arg(i);
        c.contractNo = QStringLiteral("HT-%1").arg(i);
        c.status = i % 3 ? QStringLiteral("unconverted") : QStringLiteral("converted");
        ids << service.create(c);
    }
    // The first search on this service object. The later calls use the same object, so they show
    // whether it noticed the changes made since.
    compareKeywords(book.db(), service, "built");

    // Writes through the same connection: the service's own and a statement of another part.
    Customer changed = *service.get(ids[1]);
    // This customer was 华东制药 and did not contain 远东, so the rename must make it appear in a search
    // that missed it before.
    changed.companyName = QStringLiteral("远东重工");
    QVERIFY(service.update(changed));
    QVERIFY(service.setStatus(ids[2], QStringLiteral("converted")));
    QVERIFY(service.setPinGroup(ids[3], PinBottom));
    QVERIFY(service.remove(ids[4]));
    compareKeywords(book.db(), service, "own writes");
    // Changes the match and the position together: the contact name now holds the keyword, and
    // index 99 lifts the customer within its group.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET contact_name='远东联系人', sort_index=99 WHERE id=?"), {ids[6]}));
    compareKeywords(book.db(), service, "plain statement");
    // Writes elsewhere keep the texts; a customer changed along with them does not.
    QVERIFY(book.exec(QStringLiteral("INSERT INTO followups(customer_id, content) VALUES(?, 'x')"), {ids[0]}));
    QVERIFY(book.exec(QStringLiteral("INSERT OR REPLACE INTO app_settings(key, value) VALUES('k', 'v')")));
    compareKeywords(book.db(), service, "other tables");
    QVERIFY(book.exec(QStringLiteral("INSERT INTO followups(customer_id, content) VALUES(?, 'y')"), {ids[0]}));
    // Comes right after a write to another table with no search between them, so both changes have
    // to be told apart at the next search.
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET company_name='远东改名' WHERE id=?"), {ids[9]}));
    compareKeywords(book.db(), service, "other tables and customers");
    // A statement that fails halfway counted rows it did not keep.
    QVERIFY(book.exec(QStringLiteral("CREATE TRIGGER refuse_last BEFORE UPDATE ON customers WHEN NEW.id = %1 "
                                     "BEGIN SELECT RAISE(ABORT, 'no'); END").arg(ids[11])));
    // One statement changes two customers and is refused at ids[11]. SQLite takes the whole
    // statement back, so ids[10] must not be found under the longer name either.
    QVERIFY(!book.exec(QStringLiteral("UPDATE customers SET company_name = company_name || '远东' WHERE id IN (?, ?)"),
                       {ids[10], ids[11]}));
    compareKeywords(book.db(), service, "failed statement");
    QVERIFY(book.exec(QStringLiteral("DROP TRIGGER refuse_last")));

    // Writes through a second connection to the file: seen through PRAGMA data_version.
    {
        // The connection and its query live in their own block, since both must be gone before
        // removeDatabase() may be called with their name.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
        other.setDatabaseName(book.db().databaseName());
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("UPDATE customers SET phone='远东电话' WHERE id=%1").arg(ids[7])));
        // Inserts, updates and deletes are all made from outside. Index 500 puts the new customer
        // ahead of the other normal ones, so it belongs on the first page of its searches.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name, status, sort_index) VALUES('远东新客户', 'converted', 500)")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM customers WHERE id=%1").arg(ids[8])));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
    compareKeywords(book.db(), service, "second connection");

    // A whole table emptied at once, which SQLite does without reporting each row.
    QVERIFY(book.exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
    // With foreign keys off, SQLite need not look at the rows that refer to customers and can
    // clear the table in one go.
    QVERIFY(book.exec(QStringLiteral("DELETE FROM customers")));
    compareKeywords(book.db(), service, "table emptied");
}

void CustomersServiceTest::keywordSearchWithOddSortValues()
{
    // Sort values a hand-edited book may hold: texts and reals mixed with integers.
    TestBook book;
    // SQLite ranks texts above numbers, so in descending order "abc" comes before even 1e20. The
    // two fives are a tie that the later customer wins.
    const QVariantList sorts = {5, QStringLiteral("abc"), 2.5, 1e20, -3, QStringLiteral("7"), 0, 5};
    for (int i = 0; i < sorts.size(); ++i)
        QVERIFY(book.exec(QStringLiteral("INSERT INTO customers(company_name, contract_no, status, sort_index) VALUES(?, ?, 'converted', ?)"),
                          {QStringLiteral("远东%1").arg(i), QStringLiteral("HT-1%1").arg(i), sorts[i]}));
    CustomersService service(book.db());
    compareKeywords(book.db(), service, "odd sort values");
    // The export reads the same values as the list's records do.
    CustomerQuery q;
    q.limit = 100000;
    QStringList want, got;
    // Adds the font size and contract number to the fingerprint, so that more of the columns read
    // by listAll() are compared with the list's record reader.
    for (const Customer& c : referenceList(book.db(), q).items)
        want << fingerprint(c) + QString::number(c.rowFontSize) + c.contractNo;
    for (const Customer& c : service.listAll(q))
        got << fingerprint(c) + QString::number(c.rowFontSize) + c.contractNo;
    QCOMPARE(got, want);
}

void CustomersServiceTest::keywordSearchInsideTransaction()
{
    TestBook book;
    CustomersService service(book.db());
    service.create(named(QStringLiteral("远东一")));
    // Searches once before the transaction starts, so the service has already answered without the
    // second customer.
    compareKeywords(book.db(), service, "before");
    // Rows written inside a transaction are seen, and gone again after its rollback.
    QVERIFY(book.db().transaction());
    service.create(named(QStringLiteral("远东二")));
    compareKeywords(book.db(), service, "inside");
    // After the rollback the table is back to what it was at the first search, and the customer
    // seen in between must be gone from the results.
    QVERIFY(book.db().rollback());
    compareKeywords(book.db(), service, "after rollback");
    CustomerQuery q;
    q.keyword = QStringLiteral("远东");
    // Just 远东一 is left. The fixed number guards against both sides of the comparison being wrong
    // in the same way.
    QCOMPARE(service.list(q).total, 1);
}

void CustomersServiceTest::keywordPastPatternLimit()
{
    // SQLite refuses LIKE patterns longer than its limit; the list then finds nothing.
    TestBook book;
    CustomersService service(book.db());
    // Longer than both keywords, so a search that finds nothing fails because of the pattern's
    // length and not for lack of a match.
    service.create(named(QString(60000, QLatin1Char('a'))));
    CustomerQuery q;
    // With the % at both ends the pattern has 50002 characters, above SQLite's default limit of
    // 50000. The reference statement fails and gives a total of 0, and the service has to answer
    // the same.
    q.keyword = QString(50000, QLatin1Char('a'));
    const CustomerListResult expected = referenceList(book.db(), q);
    const CustomerListResult actual = service.list(q);
    QCOMPARE(actual.total, expected.total);
    QCOMPARE(actual.items.size(), expected.items.size());
    // Now the pattern has 49992 characters, which is within the limit, and the customer is found.
    q.keyword = QString(49990, QLatin1Char('a'));
    QCOMPARE(service.list(q).total, referenceList(book.db(), q).total);
    QCOMPARE(service.list(q).total, 1);
}

void CustomersServiceTest::listAllIgnoresPaging()
{
    TestBook book;
    CustomersService service(book.db());
    for (int i = 0; i < 4; ++i)
        service.create(named(QStringLiteral("客户%1").arg(i)));
    CustomerQuery q;
    // As a page this would give one customer, the last of four; listAll() has to return all four.
    q.limit = 1;
    q.offset = 3;
    QCOMPARE(service.listAll(q).size(), 4);
}

void CustomersServiceTest::lookups()
{
    TestBook book;
    CustomersService service(book.db());
    const qint64 a = service.create(named(QStringLiteral("同名公司")));
    const qint64 b = service.create(named(QStringLiteral("同名公司")));
    // Ends in a blank, which makes it a different name: the lookup below finds two customers and
    // not three.
    service.create(named(QStringLiteral("同名公司 ")));
    service.create(named(QStringLiteral("Acme")));
    // The same texts go into both columns: one country with and without outer blanks, two blank
    // entries and another country.
    for (const char* country : {" 德国 ", "德国", "", "  ", "巴西"})
        QVERIFY(book.exec(QStringLiteral("INSERT INTO customers(country_region, industry) VALUES(?, ?)"),
                          {QString::fromUtf8(country), QString::fromUtf8(country)}));

    QCOMPARE(idsOf(service.findByCompanyName(QStringLiteral("  同名公司  "))).size(), 2);
    // The second argument leaves that customer out, so a record can be checked for namesakes
    // without finding itself.
    QCOMPARE(idsOf(service.findByCompanyName(QStringLiteral("同名公司"), a)), QList<qint64>{b});
    // The lookup respects case, unlike the keyword search, so "acme" does not find "Acme".
    QVERIFY(service.findByCompanyName(QStringLiteral("acme")).isEmpty());
    QVERIFY(service.findByCompanyName(QStringLiteral("   ")).isEmpty());
    // The blank entries are left out, " 德国 " and "德国" count as one, and the result is sorted.
    QCOMPARE(service.distinctCountries(40), (QStringList{QStringLiteral("巴西"), QStringLiteral("德国")}));
    // The argument limits the number of results, and the first one in sorted order is kept.
    QCOMPARE(service.distinctIndustries(1), QStringList{QStringLiteral("巴西")});
    QVERIFY(service.remove(a));
    QVERIFY(!service.get(a));
}

void CustomersServiceTest::folderName_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain, trimmed") << " 华东机械 " << "华东机械";
    QTest::newRow("reserved characters") << R"(a\b/c:d*e?f"g<h>i|j)" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("only reserved") << "/:*" << "___";
    QTest::newRow("empty") << "  " << "customer_42";
    // "." and ".." would mean the current and the parent folder, so they are replaced by a name
    // made from the id, just like an empty company name.
    QTest::newRow("dot") << "." << "customer_42";
    QTest::newRow("dot dot") << " .. " << "customer_42";
    // With the slash replaced, the two dots are an ordinary part of a single name and no longer
    // lead out of the parent folder.
    QTest::newRow("climbing") << "../x" << ".._x";
    QTest::newRow("dots inside") << "A.B." << "A.B.";
}

void CustomersServiceTest::folderName()
{
    QFETCH(QString, company);
    QFETCH(QString, expected);
    QCOMPARE(customerFolderName(company, 42), expected);
}

void CustomersServiceTest::ensureFolder()
{
    TestBook book;
    CustomersService service(book.db());
    const qint64 a = service.create(named(QStringLiteral("共用")));
    const qint64 b = service.create(named(QStringLiteral("共用")));
    const QString root = book.path(QStringLiteral("attachments"));

    QString error;
    const QString folder = service.ensureFilesFolder(a, root, &error);
    // The returned path may use the platform's own separators, so it is converted before
    // comparing. The stored path, checked below, has forward slashes.
    QCOMPARE(QDir::fromNativeSeparators(folder), root + QStringLiteral("/files/共用"));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(service.get(a)->filesFolderPath, root + QStringLiteral("/files/共用"));
    QCOMPARE(service.ensureFilesFolder(b, root, &error), folder); // same name, same folder
    // Making the files folder must not touch the other path column.
    QVERIFY(service.get(a)->contractFolderPath.isEmpty());
    QCOMPARE(QDir::fromNativeSeparators(service.ensureContractFolder(a, root, &error)),
             root + QStringLiteral("/contracts/共用"));

    // A stored folder that is gone from disk: a fresh one, and the stored path stays.
    QVERIFY(service.setFolderPaths(a, book.path(QStringLiteral("moved/away")), QString()));
    QCOMPARE(QDir::fromNativeSeparators(service.ensureFilesFolder(a, root, &error)), root + QStringLiteral("/files/共用"));
    // The replacement folder is returned but not recorded, so the old location is used again once
    // it is back.
    QCOMPARE(service.get(a)->filesFolderPath, book.path(QStringLiteral("moved/away")));
    // An existing stored folder is returned as it is.
    QVERIFY(QDir().mkpath(book.path(QStringLiteral("elsewhere"))));
    QVERIFY(service.setFolderPaths(a, book.path(QStringLiteral("elsewhere")), QString()));
    QCOMPARE(QDir::fromNativeSeparators(service.ensureFilesFolder(a, root, &error)), book.path(QStringLiteral("elsewhere")));

    // No customer has this id, so there is neither a name nor a stored path to work with; the
    // result is empty and the error says why.
    QVERIFY(service.ensureFilesFolder(999, root, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("客户不存在"));
    // A plain file stands where the root folder should be, so no folder can be created below it.
    QFile blocker(book.path(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(service.ensureContractFolder(b, blocker.fileName(), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("无法创建目录"));
    // "company_name" is a real column but not one that holds a folder path, so the call is refused
    // and returns an empty path.
    QVERIFY(service.ensureFolder(a, root, QStringLiteral("company_name"), QStringLiteral("x"), &error).isEmpty());
}

TAVRIN_TEST_MAIN(CustomersServiceTest)
#include "tst_customersservice.moc"
