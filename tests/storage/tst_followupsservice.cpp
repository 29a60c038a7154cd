/*
 * Runs FollowupsService against a database that the tests fill through plain SQL, so the service
 * is judged on rows it did not write itself. Three things are checked: which follow-ups count as
 * due on a day, how a save moves a customer's planned visit, and that a refused save leaves the
 * stored rows as they were. The due results are compared with hand-made lists and with
 * kReferenceWhere, a slow statement of the same rule. A test opens its own TestBook, adds
 * customers before their follow-ups, since the foreign key asks for that, and then builds the
 * service on the book's connection.
 */
#include "storage/CustomersService.h"
#include "storage/FollowupsService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::TestBook;

namespace {

// A fixed day keeps the results independent of the clock. Days are compared as text, so they must
// be written as yyyy-MM-dd with leading zeros.
const QString kToday = QStringLiteral("2024-06-15");

// The id is read back as MAX(id), which works because rows are added without an id and SQLite then
// gives a new row a higher one than those present.
qint64 addCustomer(const TestBook& book, const QString& name, const QString& status = QStringLiteral("unconverted"))
{
    book.exec(QStringLiteral("INSERT INTO customers(company_name, contact_name, phone, status) VALUES(?, ?, ?, ?)"),
              {name, name + QStringLiteral("经理"), QStringLiteral("139"), status});
    return book.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();
}

// The updated_at stamp is a fixed old time, so a test can tell a row that a save has touched from
// one it left alone. For "no visit" the callers pass an empty string that is not null, which keeps
// the stored value '' apart from NULL.
qint64 addFollowup(const TestBook& book, qint64 customer, const QString& time, const QString& next)
{
    book.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time, updated_at) "
                             "VALUES(?, 'c', ?, ?, '2000-01-01 00:00:00')"),
              {customer, time, next});
    return book.scalar(QStringLiteral("SELECT MAX(id) FROM followups")).toLongLong();
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the choice of
// customers.
QList<qint64> customersOf(const QList<DueFollowup>& due)
{
    QList<qint64> ids;
    for (const DueFollowup& d : due)
        ids << d.customerId;
    return ids;
}

// The due rule exactly as first written, one correlated subquery per follow-up.
const QString kReferenceWhere = QStringLiteral(
    " FROM followups f JOIN customers c ON c.id = f.customer_id WHERE f.id = (  SELECT f2.id FROM followups f2 "
    "  WHERE f2.customer_id = f.customer_id   ORDER BY f2.followup_time DESC, f2.id DESC LIMIT 1) "
    "AND TRIM(IFNULL(f.next_visit_time,'')) <> '' AND substr(f.next_visit_time,1,10) <= ? "
    "AND IFNULL(c.status,'') <> 'blacklisted'");

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The slots share no members, so they can be reordered or run alone.
class FollowupsServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void dueRule();
    void dueFollowsStatus();
    void dueMatchesReferenceStatements_data();
    void dueMatchesReferenceStatements();
    void saveNewClearsOtherVisits();
    void saveOlderKeepsOnlyItsOwnVisit();
    void saveOfMissingFollowupChangesNothing_data();
    void saveOfMissingFollowupChangesNothing();
    void saveWhoseClearingFailsChangesNothing_data();
    void saveWhoseClearingFailsChangesNothing();
    void listForCustomerNewestFirst();
    void dueCountFollowsChanges();
};

void FollowupsServiceTest::dueRule()
{
    // On 2024-06-15 three customers are due, sorted by visit day: weekAgo (06-08), tie (06-10) and
    // today (06-15). The others each fail one condition of the rule.
    TestBook book;
    QVERIFY(book.isOpen());
    // Each customer shows one part of the rule.
    const qint64 laterWithout = addCustomer(book, QStringLiteral("后一次无计划"));
    // This visit of 06-14 would be due by itself, but the follow-up of 06-02 is later and plans
    // nothing. Just the latest follow-up counts, so the customer is not due.
    addFollowup(book, laterWithout, QStringLiteral("2024-06-01 10:00"), QStringLiteral("2024-06-14"));
    addFollowup(book, laterWithout, QStringLiteral("2024-06-02 10:00"), QString(""));
    const qint64 tie = addCustomer(book, QStringLiteral("同一时间"));
    // Both rows have the same follow-up time, so the higher id decides. The second row is the
    // latest and its visit on 06-10 counts.
    addFollowup(book, tie, QStringLiteral("2024-06-03"), QString(""));
    const qint64 tieLatest = addFollowup(book, tie, QStringLiteral("2024-06-03"), QStringLiteral("2024-06-10"));
    const qint64 today = addCustomer(book, QStringLiteral("今天"));
    // The visit carries a time of day. Compared whole, "2024-06-15 16:30" sorts after "2024-06-15"
    // and would be missed; the rule compares the first ten characters.
    addFollowup(book, today, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-15 16:30"));
    const qint64 tomorrow = addCustomer(book, QStringLiteral("明天"));
    addFollowup(book, tomorrow, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-16"));
    const qint64 weekAgo = addCustomer(book, QStringLiteral("一周前"));
    addFollowup(book, weekAgo, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-08"));
    const qint64 blanks = addCustomer(book, QStringLiteral("空白"));
    // Blanks must be trimmed before the test for emptiness. Otherwise "   " would count as a visit
    // and, since a space sorts before a digit, as one long overdue.
    addFollowup(book, blanks, QStringLiteral("2024-06-01"), QStringLiteral("   "));
    const qint64 blacklisted = addCustomer(book, QStringLiteral("黑名单"), QStringLiteral("blacklisted"));
    addFollowup(book, blacklisted, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"));
    // A follow-up whose customer row is gone is never due.
    QVERIFY(book.exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
    addFollowup(book, 9999, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"));
    QVERIFY(book.exec(QStringLiteral("PRAGMA foreign_keys = ON")));

    FollowupsService service(book.db());
    const QList<DueFollowup> due = service.listDue(kToday, 200);
    QCOMPARE(customersOf(due), (QList<qint64>{weekAgo, tie, today}));
    // The id must be that of the second row of the tie, not just some follow-up of the right
    // customer.
    QCOMPARE(due[1].id, std::optional<qint64>(tieLatest));
    QCOMPARE(due[2].companyName, QStringLiteral("今天"));
    QCOMPARE(due[2].contactName, QStringLiteral("今天经理"));
    QCOMPARE(due[2].phone, QStringLiteral("139"));
    QCOMPARE(due[2].nextVisitTime, QStringLiteral("2024-06-15 16:30"));
    // The row does have an updated_at, yet the due list leaves both stamps empty. Code that needs
    // them has to read the follow-up another way, such as listForCustomer.
    QVERIFY(due[2].createdAt.isEmpty() && due[2].updatedAt.isEmpty());
    QCOMPARE(service.countDue(kToday), 3);
    // The limit cuts after sorting, so the two earliest visits stay and today's drops out. The
    // count above takes no limit.
    QCOMPARE(customersOf(service.listDue(kToday, 2)), (QList<qint64>{weekAgo, tie}));
    // One day later the visit of 06-16 is reached too: 3 + 1 = 4.
    QCOMPARE(service.countDue(QStringLiteral("2024-06-16")), 4);
}

// The same service object is asked again after plain SQL has changed the status, so a result
// remembered from the first call would show here. An empty status counts as not blacklisted.
void FollowupsServiceTest::dueFollowsStatus()
{
    TestBook book;
    const qint64 c = addCustomer(book, QStringLiteral("状态"), QStringLiteral("blacklisted"));
    addFollowup(book, c, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-02"));
    FollowupsService service(book.db());
    QCOMPARE(service.countDue(kToday), 0);
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET status='unconverted'")));
    QCOMPARE(service.countDue(kToday), 1);
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET status=''")));
    QCOMPARE(customersOf(service.listDue(kToday, 10)), QList<qint64>{c});
}

void FollowupsServiceTest::dueMatchesReferenceStatements_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("limit");
    // At most one follow-up per customer can be due and the test adds 40 customers, so a limit of
    // 500 cuts nothing, while 7 also checks which rows survive the cut.
    QTest::newRow("mid range") << "2024-06-15" << 500;
    QTest::newRow("small limit") << "2024-06-20" << 7;
    QTest::newRow("before all") << "2024-01-01" << 500;
    QTest::newRow("after all") << "2025-01-01" << 500;
    // A day with a time still includes visits of that day: "2024-06-15" is a prefix of "2024-06-15
    // 23:59" and sorts before it, while "2024-06-16" sorts after.
    QTest::newRow("day with time") << "2024-06-15 23:59" << 500;
}

void FollowupsServiceTest::dueMatchesReferenceStatements()
{
    QFETCH(QString, day);
    QFETCH(int, limit);
    TestBook book;
    // Visits left on older follow-ups, ties on follow-up time, blanks, times of day and
    // blacklisted customers: the faster statements must agree with the rule row for row.
    const char* statuses[] = {"unconverted", "converted", "blacklisted", ""};
    // One transaction around the inserts spares SQLite a commit per row. The loops add 40
    // customers with 120 follow-ups.
    QVERIFY(book.db().transaction());
    for (int c = 1; c <= 40; ++c) {
        // The remainder spreads the statuses evenly, ten customers for each: c = 1 is converted, 2
        // blacklisted, 3 empty, 4 unconverted.
        const qint64 id = addCustomer(book, QStringLiteral("客户%1").arg(c), QString::fromLatin1(statuses[c % 4]));
        for (int k = 0; k < c % 5 + 1; ++k) {
            // Gives a day from 1 to 28, valid in June. For c = 1 and k = 0 it is 7 % 28 + 1 = 8,
            // padded to "08" below so that it compares correctly as text.
            const int dayOfMonth = (c * 7 + k * 3) % 28 + 1;
            // There are just three follow-up days, 10 to 12 May, so a customer with four or five
            // follow-ups must have ties. For c = 4 both k = 1 and k = 4 fall on the 12th, and the
            // higher id has to win.
            const QString time = QStringLiteral("2024-05-%1").arg((c + k) % 3 + 10);
            QString next = QString("");
            // When c + k is divisible by three there is no visit: an empty string for even k, two
            // spaces for odd k. Otherwise an odd c + k adds a time of day.
            if ((c + k) % 3 != 0)
                next = QStringLiteral("2024-06-%1").arg(dayOfMonth, 2, 10, QLatin1Char('0'))
                       + ((c + k) % 2 ? QStringLiteral(" 09:30") : QString());
            else if (k % 2)
                next = QStringLiteral("  ");
            addFollowup(book, id, time, next);
        }
    }
    QVERIFY(book.db().commit());

    QSqlQuery ref(book.db());
    // The first placeholder is the day inside kReferenceWhere and the second the limit, so the
    // values must be bound in that order. Sorting by id as well settles visits on the same day,
    // without which the small limit could cut differently on the two sides.
    ref.prepare(QStringLiteral("SELECT f.id") + kReferenceWhere
                + QStringLiteral(" ORDER BY substr(f.next_visit_time,1,10) ASC, f.id DESC LIMIT ?"));
    ref.addBindValue(day);
    ref.addBindValue(limit);
    QVERIFY(ref.exec());
    QList<qint64> expected;
    while (ref.next())
        expected << ref.value(0).toLongLong();
    const int expectedCount = book.scalar(QStringLiteral("SELECT COUNT(1)") + kReferenceWhere, {day}).toInt();

    FollowupsService service(book.db());
    QList<qint64> actual;
    // A row without an id becomes -1, which matches no stored id, so the comparison fails cleanly
    // instead of reading an empty optional.
    for (const DueFollowup& d : service.listDue(day, limit))
        actual << d.id.value_or(-1);
    QCOMPARE(actual, expected);
    QCOMPARE(service.countDue(day), expectedCount);
    // The limit is far above the number of follow-ups, so the list is complete and its size must
    // equal the count.
    QCOMPARE(service.countDue(day), int(service.listDue(day, 100000).size()));
}

// A customer has one open visit at a time: saving a follow-up empties next_visit_time on the
// customer's other follow-ups. Rows that had no visit, and rows of other customers, keep even
// their updated_at.
void FollowupsServiceTest::saveNewClearsOtherVisits()
{
    TestBook book;
    const qint64 c = addCustomer(book, QStringLiteral("甲"));
    const qint64 other = addCustomer(book, QStringLiteral("乙"));
    const qint64 old1 = addFollowup(book, c, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-05"));
    const qint64 old2 = addFollowup(book, c, QStringLiteral("2024-06-02"), QString(""));
    const qint64 foreign = addFollowup(book, other, QStringLiteral("2024-06-02"), QStringLiteral("2024-06-05"));
    FollowupsService service(book.db());

    // No id is set, so the save inserts and fills in the id and both stamps on the object passed
    // to it.
    Followup f;
    f.customerId = c;
    f.content = QStringLiteral("新的回访");
    f.followupTime = QStringLiteral("2024-06-10 09:00");
    f.nextVisitTime = QStringLiteral("2024-06-12");
    QString error;
    QVERIFY2(service.save(f, &error), qPrintable(error));
    QVERIFY(f.id && *f.id > foreign);
    // Nineteen characters is the length of a stamp such as "2000-01-01 00:00:00". The two stamps
    // are equal because the insert sets them together.
    QCOMPARE(f.createdAt.size(), 19);
    QCOMPARE(f.createdAt, f.updatedAt);

    // SQL cannot bind a column name as a value, so the name goes into the text and just the id is
    // bound.
    auto column = [&](const char* name, qint64 id) {
        return book.scalar(QStringLiteral("SELECT %1 FROM followups WHERE id=?").arg(QLatin1String(name)), {id}).toString();
    };
    QCOMPARE(column("next_visit_time", old1), QString(""));
    QVERIFY(column("updated_at", old1) != QStringLiteral("2000-01-01 00:00:00"));
    QCOMPARE(column("updated_at", old2), QStringLiteral("2000-01-01 00:00:00")); // had no visit: untouched
    QCOMPARE(column("next_visit_time", foreign), QStringLiteral("2024-06-05"));
    QCOMPARE(column("method", *f.id), QString("")); // never set: stored as ''
    // Ordered by visit day: other on 06-05, then c on 06-12. Had old1 kept its visit, the stored
    // value checked above would show it, though this list would not, as old1 is not the latest.
    QCOMPARE(customersOf(service.listDue(QStringLiteral("2024-06-30"), 10)), (QList<qint64>{other, c}));

    // Saved again without a visit: the customer is no longer due.
    const QString created = f.createdAt;
    // The object now has an id, so this save updates its row. It is still the customer's latest
    // follow-up, and without a visit it takes the customer off the due list.
    f.nextVisitTime = QString();
    QVERIFY(service.save(f, &error));
    QCOMPARE(f.createdAt, created);
    QCOMPARE(customersOf(service.listDue(QStringLiteral("2024-06-30"), 10)), QList<qint64>{other});
}

// Clearing goes by customer, not by age: saving an older follow-up with a visit empties the visit
// of a newer one too.
void FollowupsServiceTest::saveOlderKeepsOnlyItsOwnVisit()
{
    TestBook book;
    const qint64 c = addCustomer(book, QStringLiteral("丙"));
    const qint64 older = addFollowup(book, c, QStringLiteral("2024-06-01"), QString(""));
    const qint64 latest = addFollowup(book, c, QStringLiteral("2024-06-09"), QStringLiteral("2024-06-10"));
    FollowupsService service(book.db());

    // The list runs from newest to oldest, so last() is the older follow-up; the next check makes
    // sure of it.
    Followup f = service.listForCustomer(c).last();
    QCOMPARE(f.id, std::optional<qint64>(older));
    f.nextVisitTime = QStringLiteral("2024-06-11");
    QVERIFY(service.save(f));
    QCOMPARE(book.scalar(QStringLiteral("SELECT next_visit_time FROM followups WHERE id=?"), {older}).toString(),
             QStringLiteral("2024-06-11"));
    QCOMPARE(book.scalar(QStringLiteral("SELECT next_visit_time FROM followups WHERE id=?"), {latest}).toString(), QString(""));
    // The edited one is not the latest, so the customer stops being due.
    QCOMPARE(service.countDue(QStringLiteral("2024-12-31")), 0);
}

// Two ways in which the id and the customer in the object no longer match a stored row. Both must
// end in the same error.
void FollowupsServiceTest::saveOfMissingFollowupChangesNothing_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted meanwhile") << true;
    QTest::newRow("other customer") << false;
}

void FollowupsServiceTest::saveOfMissingFollowupChangesNothing()
{
    QFETCH(bool, deleted);
    TestBook book;
    const qint64 c = addCustomer(book, QStringLiteral("丁"));
    const qint64 open = addFollowup(book, c, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-10"));
    const qint64 edited = addFollowup(book, c, QStringLiteral("2024-05-01"), QString(""));
    FollowupsService service(book.db());
    Followup f = service.listForCustomer(c).last();
    QCOMPARE(f.id, std::optional<qint64>(edited));
    // Either the row is removed, or the object names a new customer while the row still belongs to
    // the first one.
    if (deleted)
        QVERIFY(book.exec(QStringLiteral("DELETE FROM followups WHERE id=?"), {edited}));
    else
        f.customerId = addCustomer(book, QStringLiteral("别家"));
    // A text that no other row has, so the count at the end shows whether the edit was stored
    // anywhere.
    f.content = QStringLiteral("改过");
    const QString updatedBefore = f.updatedAt;

    QString error;
    QVERIFY(!service.save(f, &error));
    QCOMPARE(error, QStringLiteral("跟进记录不存在或已被删除"));
    // A failed save must leave the caller's object unchanged too, not just the table.
    QCOMPARE(f.updatedAt, updatedBefore);
    // The other follow-up must keep its visit. Clearing it for a save that stored nothing would
    // lose the customer's planned visit.
    QCOMPARE(book.scalar(QStringLiteral("SELECT next_visit_time FROM followups WHERE id=?"), {open}).toString(),
             QStringLiteral("2024-06-10"));
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM followups WHERE content='改过'")).toInt(), 0);
}

void FollowupsServiceTest::saveWhoseClearingFailsChangesNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new follow-up") << false;
    QTest::newRow("edited follow-up") << true;
}

void FollowupsServiceTest::saveWhoseClearingFailsChangesNothing()
{
    QFETCH(bool, existing);
    TestBook book;
    const qint64 c = addCustomer(book, QStringLiteral("戊"));
    const qint64 open = addFollowup(book, c, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-10"));
    const qint64 edited = addFollowup(book, c, QStringLiteral("2024-05-01"), QString(""));
    // The trigger refuses to change next_visit_time on the open follow-up, so clearing it fails
    // with the text 'held'. ABORT undoes just the failing statement, so whatever the save wrote
    // earlier has to be rolled back separately. The id is put into the text because SQLite allows
    // no bound parameters in a trigger.
    QVERIFY(book.exec(QStringLiteral("CREATE TRIGGER hold BEFORE UPDATE OF next_visit_time ON followups WHEN old.id=%1 "
                                     "BEGIN SELECT RAISE(ABORT, 'held'); END").arg(open)));
    FollowupsService service(book.db());
    Followup f;
    if (existing)
        f = service.listForCustomer(c).last();
    f.customerId = c;
    f.content = QStringLiteral("改过");
    f.nextVisitTime = QStringLiteral("2024-06-20");
    // Empty for the new follow-up. An id left behind by a failed insert would make the next save
    // try to update a row that does not exist.
    const std::optional<qint64> idBefore = f.id;

    QString error;
    QVERIFY(!service.save(f, &error));
    QVERIFY2(error.contains(QLatin1String("held")), qPrintable(error));
    QCOMPARE(f.id, idBefore);
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM followups WHERE content='改过'")).toInt(), 0);
    // Still the two rows added above: a new follow-up must not stay behind when the clearing
    // fails.
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(1) FROM followups")).toInt(), 2);
    QCOMPARE(book.scalar(QStringLiteral("SELECT next_visit_time FROM followups WHERE id=?"), {edited}).toString(), QString(""));
}

void FollowupsServiceTest::listForCustomerNewestFirst()
{
    TestBook book;
    const qint64 c = addCustomer(book, QStringLiteral("戊"));
    const qint64 a = addFollowup(book, c, QStringLiteral("2024-06-01"), QString(""));
    const qint64 b = addFollowup(book, c, QStringLiteral("2024-06-03"), QString(""));
    const qint64 d = addFollowup(book, c, QStringLiteral("2024-06-01"), QString(""));
    FollowupsService service(book.db());
    QList<qint64> ids;
    for (const Followup& f : service.listForCustomer(c))
        ids << *f.id;
    // The follow-up of 06-03 comes first. The other two share a time, so the one added later, with
    // the higher id, goes before the earlier one.
    QCOMPARE(ids, (QList<qint64>{b, d, a}));
    QCOMPARE(service.listForCustomer(c).first().updatedAt, QStringLiteral("2000-01-01 00:00:00"));

    Followup orphan;
    orphan.customerId = 4242;
    QString error;
    QVERIFY(!service.save(orphan, &error)); // the foreign key refuses a follow-up without customer
    QVERIFY(!error.isEmpty());
    QVERIFY(!orphan.id);
}

// One service object lives through the whole test and the data changes around it in different
// ways. A count kept too long would show as the old number at the step that follows.
void FollowupsServiceTest::dueCountFollowsChanges()
{
    // The count is kept between calls; every change of the rules' inputs must show at once.
    TestBook book;
    FollowupsService service(book.db());
    // Runs the reference statement afresh at each call, so it cannot share a stale value with the
    // service.
    auto expected = [&book](const QString& day) {
        return book.scalar(QStringLiteral("SELECT COUNT(1)") + kReferenceWhere, {day}).toInt();
    };
    const qint64 a = addCustomer(book, QStringLiteral("甲"));
    const qint64 b = addCustomer(book, QStringLiteral("乙"));
    addFollowup(book, a, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-10"));
    QCOMPARE(service.countDue(kToday), 1);
    QCOMPARE(service.countDue(kToday), expected(kToday));

    // Another day.
    QCOMPARE(service.countDue(QStringLiteral("2024-06-09")), 0);
    QCOMPARE(service.countDue(kToday), 1);

    // The service's own save, another service on the same connection, a plain statement.
    Followup f;
    f.customerId = b;
    f.followupTime = QStringLiteral("2024-06-02");
    f.nextVisitTime = QStringLiteral("2024-06-12");
    QVERIFY(service.save(f));
    QCOMPARE(service.countDue(kToday), 2);
    // Blacklisting the first customer takes the count from 2 to 1, and the plain statement below
    // brings it back to 2.
    QVERIFY(CustomersService(book.db()).setStatus(a, QStringLiteral("blacklisted")));
    QCOMPARE(service.countDue(kToday), 1);
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET status='converted' WHERE id=?"), {a}));
    QCOMPARE(service.countDue(kToday), 2);

    // A second connection to the file.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
        other.setDatabaseName(book.db().databaseName());
        QVERIFY(other.open());
        QSqlQuery q(other);
        // The second customer gets a later follow-up without a visit. It replaces the one of 06-02
        // as the latest, so the count must drop from 2 to 1 although the service's own connection
        // wrote nothing.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) "
                                      "VALUES(%1, 'x', '2024-06-14', '')").arg(b)));
        other.close();
    }
    // The connection may be removed only after the QSqlDatabase and QSqlQuery objects using it are
    // gone, which is why they live in a block of their own.
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
    QCOMPARE(service.countDue(kToday), 1);
    QCOMPARE(service.countDue(kToday), expected(kToday));

    // Inside a transaction that is rolled back.
    QVERIFY(book.db().transaction());
    // Within the transaction the first customer's latest follow-up has no visit, so nobody is due.
    // The rollback restores the visit of 06-10, and the 0 seen meanwhile must not be kept.
    addFollowup(book, a, QStringLiteral("2024-06-14"), QStringLiteral(""));
    QCOMPARE(service.countDue(kToday), 0);
    QVERIFY(book.db().rollback());
    QCOMPARE(service.countDue(kToday), 1);
}

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp file; without
// it the meta-object code would be missing.
TAVRIN_TEST_MAIN(FollowupsServiceTest)
#include "tst_followupsservice.moc"
