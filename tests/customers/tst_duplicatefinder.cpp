/*
 * Follows the clean-up of duplicate customers through its steps: choose match columns, find groups
 * of equal values, load the members of one group, pick the customer to keep and list those to
 * delete. The first steps query a fresh TestBook. The last two work on the member list alone,
 * whose order, newest follow-up first, decides which customer is kept by default. The id from
 * chooseKeepId is then handed to duplicatesToDelete.
 */
#include "customers/DuplicateFinder.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

using namespace tavrin;
using tavrin::test::TestBook;

namespace {

// Returns the new id, or 0 if the insert failed, so a QVERIFY around the call catches the failure.
// MAX(id) is the new row because no test here deletes customers or sets ids. The default phone is
// empty and not null, as Qt would bind a null text as SQL NULL.
qint64 addCustomer(TestBook& book, const QString& company, const QString& updatedAt = QStringLiteral("2025-01-01 08:00:00"),
                   const QString& phone = QStringLiteral(""))
{
    if (!book.exec(QStringLiteral("INSERT INTO customers(company_name, phone, updated_at) VALUES(?, ?, ?)"),
                   {company, phone, updatedAt}))
        return 0;
    return book.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();
}

bool addFollowup(TestBook& book, qint64 customerId, const QString& time)
{
    return book.exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?, '', ?)"),
                     {customerId, time});
}

// One line per group in the order received, so a single comparison covers the sorting, the label,
// the value and the count.
QStringList describe(const QList<DuplicateGroup>& groups)
{
    QStringList lines;
    for (const DuplicateGroup& g : groups)
        lines << QStringLiteral("%1|%2|%3|%4").arg(g.fieldKey, g.fieldLabel, g.value).arg(g.count);
    return lines;
}

// Sets just the id and the two times; the choice of whom to keep is tested on these.
DuplicateMember member(qint64 id, const QString& updatedAt, const QString& lastFollowup)
{
    DuplicateMember m;
    m.id = id;
    m.updatedAt = updatedAt;
    m.lastFollowupTime = lastFollowup;
    return m;
}

} // namespace

class DuplicateFinderTest : public QObject
{
    Q_OBJECT
private slots:
    void onlyTheNineColumnsAreMatchFields();
    void groupsAreExactOnTrimmedTextAndSorted();
    void unknownKeysNeverReachTheStatement();
    void membersComeNewestFollowupFirst();
    void membersOfAGroupWithoutFollowups();
    void keepAndDelete_data();
    void keepAndDelete();
};

void DuplicateFinderTest::onlyTheNineColumnsAreMatchFields()
{
    QStringList keys;
    for (const auto& field : duplicateMatchFields())
        keys << field.first;
    // The order of the keys is compared too, so a new match field has to be added here at the same
    // place.
    QCOMPARE(keys, (QStringList{QStringLiteral("company_name"), QStringLiteral("contact_name"), QStringLiteral("phone"),
                                QStringLiteral("email"), QStringLiteral("wechat_whatsapp"),
                                QStringLiteral("country_region"), QStringLiteral("source"), QStringLiteral("industry"),
                                QStringLiteral("contract_no")}));
    for (const QString& key : keys)
        QVERIFY(isDuplicateMatchField(key));
    // A key has to match exactly. Another case, a real column outside the list such as id, and a
    // null text are all refused.
    QVERIFY(!isDuplicateMatchField(QStringLiteral("Company_Name")));
    QVERIFY(!isDuplicateMatchField(QStringLiteral("id")));
    QVERIFY(!isDuplicateMatchField(QString()));
}

void DuplicateFinderTest::groupsAreExactOnTrimmedTextAndSorted()
{
    TestBook book;
    QVERIFY(book.isOpen());
    // ACME three times (one with blanks around it), acme twice: two groups, not one.
    for (const QString& name : {QStringLiteral("ACME"), QStringLiteral("  ACME "), QStringLiteral("ACME"),
                                QStringLiteral("acme"), QStringLiteral("acme"), QStringLiteral("Solo"),
                                QStringLiteral("   ")})
        QVERIFY(addCustomer(book, name));
    // Ids 1..7 in that order. A phone and a contract number shared by two customers each: the
    // two-groups then sort by label (公司名称, 合同编号, 联系电话).
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET phone='138' WHERE id IN (4, 6)")));
    QVERIFY(book.exec(QStringLiteral("UPDATE customers SET contract_no='HT-1' WHERE id IN (4, 5)")));

    // The keys are passed with phone first to show that their order does not matter: the group of
    // three leads, and the label sorts the groups of two.
    const QList<DuplicateGroup> groups = findDuplicateGroups(
        book.db(), {QStringLiteral("phone"), QStringLiteral("company_name"), QStringLiteral("contract_no")});
    QCOMPARE(describe(groups),
             (QStringList{QStringLiteral("company_name|公司名称|ACME|3"), QStringLiteral("company_name|公司名称|acme|2"),
                          QStringLiteral("contract_no|合同编号|HT-1|2"), QStringLiteral("phone|联系电话|138|2")}));
    QVERIFY(findDuplicateGroups(book.db(), {}).isEmpty());
    // None of the seven customers has an email. That shared emptiness must not count as a
    // duplicate.
    QVERIFY(findDuplicateGroups(book.db(), {QStringLiteral("email")}).isEmpty());
}

void DuplicateFinderTest::unknownKeysNeverReachTheStatement()
{
    TestBook book;
    QVERIFY(addCustomer(book, QStringLiteral("ACME")));
    QVERIFY(addCustomer(book, QStringLiteral("ACME")));
    // If this text were put into the statement as a column name, it would change its meaning and
    // drop the table. The count of 2 further down shows that the table and its rows are still
    // there.
    const QString hostile = QStringLiteral("company_name,'') <> '' GROUP BY 1; DROP TABLE customers; --");
    QVERIFY(findDuplicateGroups(book.db(), {hostile}).isEmpty());
    QVERIFY(duplicateGroupMembers(book.db(), hostile, QStringLiteral("ACME")).isEmpty());
    QCOMPARE(book.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 2);
    // An unknown key is skipped and does not fail the whole call: the valid key beside it still
    // finds the ACME group.
    QCOMPARE(findDuplicateGroups(book.db(), {hostile, QStringLiteral("company_name")}).size(), 1);
}

void DuplicateFinderTest::membersComeNewestFollowupFirst()
{
    TestBook book;
    // The update times run against the follow-ups: a has the oldest update but the newest
    // follow-up, c the newest update and no follow-up. Sorting by the wrong column would therefore
    // turn the list around.
    const qint64 a = addCustomer(book, QStringLiteral("ACME"), QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("1"));
    const qint64 b = addCustomer(book, QStringLiteral(" ACME"), QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2"));
    const qint64 c = addCustomer(book, QStringLiteral("ACME"), QStringLiteral("2026-06-01 00:00:00"), QStringLiteral("3"));
    // Differs just in case and must stay out of the group, which is why three members are
    // expected.
    addCustomer(book, QStringLiteral("acme"));
    QVERIFY(addFollowup(book, a, QStringLiteral("2026-03-01 10:00")));
    // A second follow-up for the same customer. It must not list a twice, and the later of the two
    // times is the one reported.
    QVERIFY(addFollowup(book, a, QStringLiteral("2026-05-02 09:30")));
    QVERIFY(addFollowup(book, b, QStringLiteral("2025-12-01 10:00")));

    // Both sides are trimmed for the comparison, so " ACME " finds "ACME" and " ACME". The
    // returned company name still has its stored blank.
    const QList<DuplicateMember> members = duplicateGroupMembers(book.db(), QStringLiteral("company_name"), QStringLiteral(" ACME "));
    QCOMPARE(members.size(), 3);
    QCOMPARE(members.at(0).id, a);
    QCOMPARE(members.at(0).lastFollowupTime, QStringLiteral("2026-05-02 09:30"));
    QCOMPARE(members.at(0).phone, QStringLiteral("1"));
    QCOMPARE(members.at(1).id, b);
    QCOMPARE(members.at(1).companyName, QStringLiteral(" ACME"));
    QCOMPARE(members.at(2).id, c);
    QVERIFY(members.at(2).lastFollowupTime.isEmpty());

    const qint64 keep = chooseKeepId(members, QStringLiteral("followup_latest"), 0);
    QCOMPARE(keep, a);
    // Here non_recent selects c, which has no follow-up, and recent selects b, which has one. The
    // kept a is in neither list. The mode is read without regard to case or outer blanks.
    QCOMPARE(duplicatesToDelete(members, keep, QStringLiteral("non_recent")), QList<qint64>{c});
    QCOMPARE(duplicatesToDelete(members, keep, QStringLiteral(" Recent ")), QList<qint64>{b});
    // A blank value gives no members, in line with the group search, which forms no group from
    // blank text.
    QVERIFY(duplicateGroupMembers(book.db(), QStringLiteral("company_name"), QStringLiteral("  ")).isEmpty());
}

void DuplicateFinderTest::membersOfAGroupWithoutFollowups()
{
    TestBook book;
    // With no follow-ups the update time decides, and at equal times the larger id comes first. So
    // the third customer stands before the first, although both have the same time.
    const qint64 older = addCustomer(book, QStringLiteral("X"), QStringLiteral("2024-01-01 00:00:00"));
    const qint64 newer = addCustomer(book, QStringLiteral("X"), QStringLiteral("2026-01-01 00:00:00"));
    const qint64 sameTimeLarger = addCustomer(book, QStringLiteral("X"), QStringLiteral("2024-01-01 00:00:00"));
    const QList<DuplicateMember> members = duplicateGroupMembers(book.db(), QStringLiteral("company_name"), QStringLiteral("X"));
    QCOMPARE(members.size(), 3);
    QCOMPARE(members.at(0).id, newer);
    QCOMPARE(members.at(1).id, sameTimeLarger);
    QCOMPARE(members.at(2).id, older);
    const qint64 keep = chooseKeepId(members, QStringLiteral("followup_latest"), 0);
    QCOMPARE(keep, newer);
    // No member has a follow-up, so non_recent lists everyone but the kept customer, in member
    // order, and recent finds nobody.
    QCOMPARE(duplicatesToDelete(members, keep, QStringLiteral("non_recent")), (QList<qint64>{sameTimeLarger, older}));
    QVERIFY(duplicatesToDelete(members, keep, QStringLiteral("recent")).isEmpty());
}

void DuplicateFinderTest::keepAndDelete_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<qint64>("manualId");
    QTest::addColumn<qint64>("keep");

    // Members in query order: 5 (followed up), 9 (older follow-up), 3 and 7 (none; both updated last).
    QTest::newRow("followup_latest") << QStringLiteral("followup_latest") << qint64(0) << qint64(5);
    // 3 is not the first member, so getting it back shows that the manual id was used and that "
    // MANUAL " was recognised.
    QTest::newRow("manual member") << QStringLiteral(" MANUAL ") << qint64(3) << qint64(3);
    // A manual id that is not in the group must not be returned, as no member would then be kept.
    // The choice falls back to the first member, 5; the id 0 and an unknown policy end there too.
    QTest::newRow("manual non-member") << QStringLiteral("manual") << qint64(42) << qint64(5);
    QTest::newRow("manual without id") << QStringLiteral("manual") << qint64(0) << qint64(5);
    // 3 and 7 share the newest update time, 2026-03-01. The larger id wins even though 3 stands
    // earlier in the list.
    QTest::newRow("updated_latest tie to larger id") << QStringLiteral("updated_latest") << qint64(0) << qint64(7);
    QTest::newRow("unknown") << QStringLiteral("whatever") << qint64(0) << qint64(5);
}

void DuplicateFinderTest::keepAndDelete()
{
    QFETCH(QString, policy);
    QFETCH(qint64, manualId);
    QFETCH(qint64, keep);
    // Member 3 has a blank follow-up time and member 7 a null one, two forms of having none.
    const QList<DuplicateMember> members{
        member(5, QStringLiteral("2025-01-01"), QStringLiteral("2026-02-01 10:00")),
        member(9, QStringLiteral("2025-06-01"), QStringLiteral("2025-02-01 10:00")),
        member(3, QStringLiteral("2026-03-01"), QStringLiteral("  ")),
        member(7, QStringLiteral("2026-03-01"), QString()),
    };
    QCOMPARE(chooseKeepId(members, policy, manualId), keep);
    // An empty group gives 0 under each policy, even when a manual id is passed.
    QCOMPARE(chooseKeepId({}, policy, manualId), qint64(0));
    // The single member is the one kept, so nothing is left to delete.
    QVERIFY(duplicatesToDelete({members.first()}, 5, QStringLiteral("non_recent")).isEmpty());
}

TAVRIN_TEST_MAIN(DuplicateFinderTest)
#include "tst_duplicatefinder.moc"
