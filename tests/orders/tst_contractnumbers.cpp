/*
 * Checks how contract numbers are proposed, committed, parsed and listed, against a real database
 * file. Every test row starts with a new database holding one customer and no orders, so a test
 * states its whole situation through addOrder and the settings keys it writes. In global mode a
 * proposal is the larger of the stored counter and the highest used sequence plus one; in per_date
 * mode only numbers of the order's day count and no counter is kept. Proposing a number does not
 * raise an existing counter, which moves when a saved number is committed. The pattern tests cover
 * templates, examples and stored JSON, which all lead to the same pattern type.
 */
#include "orders/ContractNumbers.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::S;

namespace {
// Passed in as the current time, so the expected dates don't depend on the clock.
const QDateTime kMarch7(QDate(2024, 3, 7), QTime(10, 0));
} // namespace

class ContractNumbersTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void globalSequence_data();
    void globalSequence();
    void commitRaisesOnlyForward_data();
    void commitRaisesOnlyForward();
    void perDateCountsTheOrderDay();
    void perDatePastNineHundredNinetyNine();
    void perDateProposalAndPreviewDiffer();
    void templates_data();
    void templates();
    void examples_data();
    void examples();
    void storedPatternIsNormalised_data();
    void storedPatternIsNormalised();
    void learnOnlyWhenUnset();
    void modesAndNextNumber();
    void trailingSequence_data();
    void trailingSequence();
    void recentIsOldestFirst();

private:
    void addOrder(const QString& contractNo);
    // settings_ works on the handle of db_. Declared in this order, the members are also destroyed
    // with settings_ first.
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsService> settings_;
};

// Qt Test calls this before every data row, not just once per test function. The static counter
// gives each call its own file name, so no orders or settings leak from one row to the next.
void ContractNumbersTest::init()
{
    static int n = 0;
    AppPaths p;
    p.databasePath = tavrin::test::TestEnvironment::instance().path(QStringLiteral("contracts-%1.sqlite3").arg(++n));
    db_ = std::make_unique<Database>(p);
    QVERIFY(db_->open(nullptr));
    settings_ = std::make_unique<SettingsService>(db_->handle());
    // addOrder links its orders to customer 1, and the recent list reads the company name from
    // here.
    QSqlQuery(db_->handle()).exec(QStringLiteral("INSERT INTO customers(id, company_name) VALUES(1, '丙机械')"));
}

void ContractNumbersTest::cleanup()
{
    // The settings go first because they use the database handle.
    settings_.reset();
    db_.reset();
}

// The order time is always 2024-03-01, whatever date the number contains, so a test can tell
// whether code reads the day from the number or from the order. A failed insert marks the test as
// failed but returns only from this helper.
void ContractNumbersTest::addOrder(const QString& contractNo)
{
    QSqlQuery q(db_->handle());
    q.prepare(QStringLiteral("INSERT INTO orders(customer_id, contract_no, order_time, subject) VALUES(1, ?, '2024-03-01', ?)"));
    q.addBindValue(contractNo);
    q.addBindValue(QStringLiteral("压片机 ") + contractNo);
    QVERIFY(q.exec());
}

void ContractNumbersTest::globalSequence_data()
{
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QString>("storedNext"); // empty: none
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("nextAfter");
    // With no orders and no counter the sequence starts at 1, and the missing counter is written
    // as 1.
    QTest::newRow("empty book") << QStringList{} << QString() << S("20240307-001") << S("1");
    // Highest used 57 gives 58, which beats the stored 1. The counter still reads 1 afterwards,
    // because proposing leaves an existing value alone.
    QTest::newRow("scan wins over low next") << QStringList{S("20240301-057")} << S("1") << S("20240307-058") << S("1");
    QTest::newRow("stored next wins") << QStringList{S("20240301-057")} << S("100") << S("20240307-100") << S("100");
    // A missing counter is filled from the scan: 57 + 1 = 58 is both proposed and stored.
    QTest::newRow("missing next from scan") << QStringList{S("20240301-057")} << QString() << S("20240307-058") << S("58");
    QTest::newRow("wide sequence in full") << QStringList{} << S("1234") << S("20240307-1234") << S("1234");
    // Sequences compare as numbers, so 1000 ranks above 999. A reading limited to the last three
    // digits would see 000 and propose 1000 again.
    QTest::newRow("past 999 in use") << QStringList{S("20240301-999"), S("20240302-1000")} << S("1000")
                                     << S("20240307-1001") << S("1000");
    QTest::newRow("past 999, next missing") << QStringList{S("20240302-1000"), S("20240303-0999")} << QString()
                                            << S("20240307-1001") << S("1001");
    // A number with another prefix counts as well: 1005 leads to 1006 although the current pattern
    // has no HT-.
    QTest::newRow("older form past 999") << QStringList{S("HT-20240302-1005")} << S("7") << S("20240307-1006") << S("7");
}

void ContractNumbersTest::globalSequence()
{
    QFETCH(QStringList, orders);
    QFETCH(QString, storedNext);
    QFETCH(QString, proposal);
    QFETCH(QString, nextAfter);
    for (const QString& o : orders)
        addOrder(o);
    // An empty column leaves the key unset, which is a different case from a stored value.
    if (!storedNext.isEmpty())
        settings_->setString(QStringLiteral("contract_seq_next"), storedNext);
    // The global mode stamps today's date, whatever the order time says.
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2023-01-01"), kMarch7), proposal);
    QCOMPARE(settings_->getString(QStringLiteral("contract_seq_next")).value_or(QString()), nextAfter);
}

void ContractNumbersTest::commitRaisesOnlyForward_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("after");
    QTest::newRow("first save") << S("1") << S("20240307-001") << S("2");
    // The counter becomes the larger of its old value and the saved sequence plus one. Here 3 + 1
    // = 4 stays below 7, so 7 remains; with 009 below, 10 replaces it.
    QTest::newRow("lower typed number") << S("7") << S("20240307-003") << S("7");
    QTest::newRow("higher typed number") << S("7") << S("20240307-009") << S("10");
    QTest::newRow("zero sequence") << S("7") << S("20240307-000") << S("7");
    QTest::newRow("past 999") << S("1000") << S("20240307-1000") << S("1001");
}

void ContractNumbersTest::commitRaisesOnlyForward()
{
    QFETCH(QString, next);
    QFETCH(QString, saved);
    QFETCH(QString, after);
    settings_->setString(QStringLiteral("contract_seq_next"), next);
    commitContractNumber(db_->handle(), *settings_, saved);
    QCOMPARE(settings_->getString(QStringLiteral("contract_seq_next")).value_or(QString()), after);
    // The per-date mode keeps no counter.
    setContractSequenceMode(*settings_, QStringLiteral("per_date"));
    commitContractNumber(db_->handle(), *settings_, QStringLiteral("20240307-500"));
    QCOMPARE(settings_->getString(QStringLiteral("contract_seq_next")).value_or(QString()), after);
}

void ContractNumbersTest::perDateCountsTheOrderDay()
{
    setContractSequenceMode(*settings_, QStringLiteral("per_date"));
    addOrder(QStringLiteral("20240307-001"));
    addOrder(QStringLiteral("20240307-002"));
    // Both orders carry the order time 2024-03-01, so the count of this day comes from the date
    // inside their numbers. The next day starts again at 001.
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2024-03-07 15:00:00"), kMarch7), QStringLiteral("20240307-003"));
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2024-03-08"), kMarch7), QStringLiteral("20240308-001"));
    // Neither proposal may create the counter, unlike global mode, which fills in a missing one.
    QVERIFY(!settings_->getString(QStringLiteral("contract_seq_next")).has_value());
}

void ContractNumbersTest::perDatePastNineHundredNinetyNine()
{
    setContractSequenceMode(*settings_, QStringLiteral("per_date"));
    addOrder(QStringLiteral("20240307-999"));
    addOrder(QStringLiteral("20240307-1000"));
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2024-03-07"), kMarch7), QStringLiteral("20240307-1001"));
    const ContractNumberPreview preview = previewContractNumbers(db_->handle(), *settings_, kMarch7);
    // The preview must read four digits like the proposal does, although the pattern is three
    // wide. The width is a minimum for padding, not a limit.
    QCOMPARE(preview.highestUsed, 1000);
    QCOMPARE(preview.nextNumber, QStringLiteral("20240307-1001"));

    // Without a separator the sequence follows the date directly.
    ContractNumberPattern glued;
    glued.prefix = QStringLiteral("HT");
    glued.middle = QStringLiteral("");
    saveContractNumberPattern(*settings_, glued);
    // The digits form one run, 202403071200, so the sequence is what remains after the date: 1200,
    // then 1201. Taking the last three digits would give 200.
    addOrder(QStringLiteral("HT202403071200"));
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2024-03-07"), kMarch7), QStringLiteral("HT202403071201"));
    setContractSequenceMode(*settings_, QStringLiteral("global"));
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2024-03-07"), kMarch7), QStringLiteral("HT202403071201"));
}

void ContractNumbersTest::perDateProposalAndPreviewDiffer()
{
    // Written directly to the settings, because setContractSequenceMode would turn this value into
    // global. On reading, it counts as per_date.
    settings_->setString(QStringLiteral("contract_seq_mode"), QStringLiteral("manual")); // older value
    QCOMPARE(contractSequenceMode(*settings_), QStringLiteral("per_date"));
    addOrder(QStringLiteral("OLD-20240307-009"));
    // The proposal accepts any number containing the day, so the 009 under a foreign prefix leads
    // to 010. The preview ignores that order and starts at 001, so the two can differ for the same
    // data.
    QCOMPARE(generateContractNumber(db_->handle(), *settings_, QStringLiteral("2024-03-07"), kMarch7), QStringLiteral("20240307-010"));
    const ContractNumberPreview preview = previewContractNumbers(db_->handle(), *settings_, kMarch7);
    QCOMPARE(preview.nextNumber, QStringLiteral("20240307-001"));
    QCOMPARE(preview.highestUsed, 0);
    QCOMPARE(preview.templateText, QStringLiteral("YYYYMMDD-XXX"));
}

void ContractNumbersTest::templates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("example"); // formatted for 2024-03-07, sequence 5
    QTest::newRow("HT-YYYYMMDD-XXX") << S("HT-YYYYMMDD-XXX") << true << S("HT-") << S("YYYYMMDD") << S("-") << 3 << S("HT-20240307-005");
    // Letter case is ignored in the date token and placeholders but kept in the prefix. # works as
    // a placeholder like X, and the middle may be empty.
    QTest::newRow("lower case yymm###") << S("htyymm###") << true << S("ht") << S("YYMM") << S("") << 3 << S("ht2403005");
    // Ten placeholders are cut to the maximum width of 8, so 5 becomes 00000005.
    QTest::newRow("dashed date, wide run") << S("A/YYYY-MM-DD/xxxxxxxxxx") << true << S("A/") << S("YYYY-MM-DD") << S("/") << 8 << S("A/2024-03-07/00000005");
    // The date must come before the sequence, and a sequence needs at least two placeholders.
    // Rejected rows leave the remaining columns empty, since the test returns before it reads
    // them.
    QTest::newRow("placeholder before date") << S("XXX-YYYYMMDD") << false << S("") << S("") << S("") << 0 << S("");
    QTest::newRow("no date token") << S("HT-XXX") << false << S("") << S("") << S("") << 0 << S("");
    QTest::newRow("single X") << S("YYYYMMDD-X") << false << S("") << S("") << S("") << 0 << S("");
}

void ContractNumbersTest::templates()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, prefix);
    QFETCH(QString, token);
    QFETCH(QString, middle);
    QFETCH(int, width);
    QFETCH(QString, example);
    const auto p = parseContractTemplate(text);
    QCOMPARE(p.has_value(), ok);
    if (!ok)
        return;
    QCOMPARE(p->prefix, prefix);
    QCOMPARE(p->dateToken, token);
    QCOMPARE(p->middle, middle);
    QCOMPARE(p->seqWidth, width);
    QCOMPARE(formatContractNumber(*p, kMarch7, 5), example);
    // The stored form comes back the same.
    saveContractNumberPattern(*settings_, *p);
    const ContractNumberPattern loaded = loadContractNumberPattern(*settings_);
    // An empty middle must survive saving. If loading took it for a missing value, it would turn
    // into the default dash.
    QCOMPARE(loaded.middle, middle);
    QCOMPARE(formatContractNumber(loaded, kMarch7, 5), example);
}

void ContractNumbersTest::examples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("next"); // the proposal for 2024-03-07 with sequence 1; empty: no pattern
    QTest::newRow("dated example") << S("HT20240307001") << S("HT20240307001");
    // The date in the example only marks its place: 20240101 is replaced by the day being
    // formatted, while the slash and the three-digit width stay.
    QTest::newRow("middle kept") << S("HT-20240101/017") << S("HT-20240307/001");
    // Without a date in the example, one is put between the prefix and the sequence, with nothing
    // in between.
    QTest::newRow("no date learns one") << S("HT-001") << S("HT-20240307001");
    QTest::newRow("too short") << S("HT-01") << QString();
}

void ContractNumbersTest::examples()
{
    QFETCH(QString, text);
    QFETCH(QString, next);
    const auto p = parseContractExample(text);
    QCOMPARE(p.has_value(), !next.isEmpty());
    if (p)
        QCOMPARE(formatContractNumber(*p, kMarch7, 1), next);
}

void ContractNumbersTest::storedPatternIsNormalised_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("middle");
    // Width 0 falls back to the default 3, while other values are brought into the range 2 to 8.
    QTest::newRow("width 0 reads 3") << S("{\"seq_width\":0}") << 3 << S("-");
    QTest::newRow("width 1 reads 2") << S("{\"seq_width\":1}") << 2 << S("-");
    // An explicit empty middle is kept; the rows without that key get the dash.
    QTest::newRow("width 12 reads 8") << S("{\"seq_width\":12,\"middle\":\"\"}") << 8 << S("");
    // JSON that is not an object, like blank text, gives the default pattern instead of an error.
    QTest::newRow("not an object") << S("[1,2]") << 3 << S("-");
    QTest::newRow("blank") << S("  ") << 3 << S("-");
}

void ContractNumbersTest::storedPatternIsNormalised()
{
    QFETCH(QString, json);
    QFETCH(int, width);
    QFETCH(QString, middle);
    settings_->setString(QStringLiteral("order_contract_pattern_v1"), json);
    const ContractNumberPattern p = loadContractNumberPattern(*settings_);
    QCOMPARE(p.seqWidth, width);
    QCOMPARE(p.middle, middle);
    QCOMPARE(p.dateStrftime, QStringLiteral("%Y%m%d"));
}

void ContractNumbersTest::learnOnlyWhenUnset()
{
    learnContractPatternIfUnset(*settings_, QStringLiteral("HT20240307001"));
    QCOMPARE(loadContractNumberPattern(*settings_).prefix, QStringLiteral("HT"));
    // A pattern is now stored, so this second example must not replace the prefix HT with XY-.
    learnContractPatternIfUnset(*settings_, QStringLiteral("XY-20240307-001"));
    QCOMPARE(loadContractNumberPattern(*settings_).prefix, QStringLiteral("HT"));
}

void ContractNumbersTest::modesAndNextNumber()
{
    // The setter stores an unsupported mode as global, whereas the same word already in the
    // settings reads as per_date.
    setContractSequenceMode(*settings_, QStringLiteral("manual"));
    QCOMPARE(settings_->getString(QStringLiteral("contract_seq_mode")).value_or(QString()), QStringLiteral("global"));
    setContractSequenceNext(*settings_, 0);
    QCOMPARE(contractSequenceNext(*settings_), 1);
    // Written past the setter, so this checks that reading also raises values below 1 to 1.
    settings_->setString(QStringLiteral("contract_seq_next"), QStringLiteral("-5"));
    QCOMPARE(contractSequenceNext(*settings_), 1);
}

void ContractNumbersTest::trailingSequence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");
    QTest::newRow("width match") << S("20240307-057") << 3 << 57;
    QTest::newRow("zero") << S("20240307-000") << 3 << 0;
    // Three digits are wanted but only two exist, so the fallback takes the run of 2 to 8 digits
    // at the end: 12.
    QTest::newRow("fallback to 2..8 digits") << S("HT-12") << 3 << 12;
    // The fallback takes at most eight digits, so the leading 1 of the nine is dropped.
    QTest::newRow("width 1 uses fallback") << S("A-123456789") << 1 << 23456789;
    // No sequence gives 0, the same result as a real 000, so a caller can't tell the two apart.
    QTest::newRow("no digits") << S("HT-") << 3 << 0;
    QTest::newRow("blank") << S("  ") << 3 << 0;
}

void ContractNumbersTest::trailingSequence()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, expected);
    QCOMPARE(trailingSequenceNumber(text, width), expected);
}

void ContractNumbersTest::recentIsOldestFirst()
{
    for (int i = 1; i <= 10; ++i)
        addOrder(QStringLiteral("20240307-%1").arg(i, 3, 10, QLatin1Char('0')));
    addOrder(QStringLiteral("")); // no number: never listed
    // The newest six are 005 to 010, returned in ascending order. The order without a number was
    // added last; if it took a place, the list would start at 006.
    const QList<RecentContractNumber> recent = recentContractNumbers(db_->handle(), 6);
    QCOMPARE(recent.size(), 6);
    QCOMPARE(recent.first().contractNo, QStringLiteral("20240307-005"));
    QCOMPARE(recent.last().contractNo, QStringLiteral("20240307-010"));
    QCOMPARE(recent.last().companyName, QStringLiteral("丙机械"));
}

TAVRIN_TEST_MAIN(ContractNumbersTest)
#include "tst_contractnumbers.moc"
