/*
 * Checks the conversion between payment entries and their JSON text, and the sum over a list.
 * Reading drops entries whose amount is zero or less; if none is left, the fallback amount becomes
 * a single entry with the note 已收款 and no date. Writing drops zero entries as well, while the
 * total leaves nothing out. Lists are compared through describe, which lets a whole list fit in
 * one table column.
 */
#include "common/PaymentEntries.h"
#include "support/TestMain.h"

using namespace tavrin;

namespace {

// Writes an entry as amount|date|note and puts semicolons between entries. 17 significant digits
// tell any two doubles apart, so equal text means equal amounts. Date and note are filled in by
// one call, so a percent sign in the date is not taken for a placeholder.
QString describe(const QList<PaymentEntry>& entries)
{
    QStringList parts;
    for (const PaymentEntry& e : entries)
        parts << QStringLiteral("%1|%2|%3").arg(e.amount, 0, 'g', 17).arg(e.date, e.note);
    return parts.join(QLatin1Char(';'));
}

} // namespace

class PaymentEntriesTest : public QObject
{
    Q_OBJECT
private slots:
    void fromJson_data();
    void fromJson();
    void toJsonIsCompactInKeyOrder();
    void roundTripDropsEntriesOfZeroOrLess();
    void totalCountsEveryEntry();
};

void PaymentEntriesTest::fromJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<double>("fallback");
    QTest::addColumn<QString>("expected");

    // 0.01 still counts as nothing received and 0.02 does not, so the limit for making a fallback
    // entry lies between these two rows.
    QTest::newRow("empty text, 0.01 received") << QString() << 0.01 << QString();
    QTest::newRow("empty text, 0.02 received") << QString() << 0.02 << QStringLiteral("0.02||已收款");
    QTest::newRow("only zero entries fall back")
        << QStringLiteral(R"([{"amount":0,"date":"2024-01-02","note":"x"}])") << 500.0 << QStringLiteral("500||已收款");
    // Text is not converted to a number: the entry with "300" is dropped as zero and only the one
    // with 20 stays.
    QTest::newRow("amount as text counts as 0")
        << QStringLiteral(R"([{"amount":"300","date":"d","note":"n"},{"amount":20,"date":"2024-03-01","note":"首付"}])")
        << 0.0 << QStringLiteral("20|2024-03-01|首付");
    // A missing date or note becomes empty text and does not cost the entry its place.
    QTest::newRow("non-objects skipped, order kept")
        << QStringLiteral(R"([1,"x",{"amount":5.5},null,{"amount":7,"date":"b","note":"c"}])") << 99.0
        << QStringLiteral("5.5||;7|b|c");
    QTest::newRow("negative dropped") << QStringLiteral(R"([{"amount":-3},{"amount":4}])") << 0.0 << QStringLiteral("4||");
    // The fallback is 0 here, so the result stays empty.
    QTest::newRow("object is not a list") << QStringLiteral(R"({"amount":10})") << 0.0 << QString();
    QTest::newRow("invalid json falls back") << QStringLiteral("[{") << 12.5 << QStringLiteral("12.5||已收款");
    QTest::newRow("entries win over fallback") << QStringLiteral(R"([{"amount":1}])") << 800.0 << QStringLiteral("1||");
}

void PaymentEntriesTest::fromJson()
{
    QFETCH(QString, json);
    QFETCH(double, fallback);
    QFETCH(QString, expected);
    QCOMPARE(describe(PaymentEntries::fromJson(json, fallback)), expected);
}

void PaymentEntriesTest::toJsonIsCompactInKeyOrder()
{
    const QList<PaymentEntry> entries{{1000000, QStringLiteral("2024-05-01"), QStringLiteral("尾款 \"A\"")},
                                      {0, QStringLiteral("x"), QStringLiteral("dropped")},
                                      {0.1, QString(), QString()}};
    // The large amount must be written in plain digits, not as 1e+06. The keys come out in
    // alphabetical order, and the zero entry is gone.
    QCOMPARE(PaymentEntries::toJson(entries),
             QStringLiteral("[{\"amount\":1000000,\"date\":\"2024-05-01\",\"note\":\"尾款 \\\"A\\\"\"},"
                            "{\"amount\":0.1,\"date\":\"\",\"note\":\"\"}]"));
    QCOMPARE(PaymentEntries::toJson({}), QStringLiteral("[]"));
}

void PaymentEntriesTest::roundTripDropsEntriesOfZeroOrLess()
{
    const QList<PaymentEntry> entries{{123456.78, QStringLiteral("2024-01-31"), QStringLiteral("首付款")},
                                      {-5, QStringLiteral("2024-02-01"), QStringLiteral("冲销")},
                                      {1.0 / 3.0, QString(), QStringLiteral("零头")}};
    const QList<PaymentEntry> back = PaymentEntries::fromJson(PaymentEntries::toJson(entries), 0);
    QCOMPARE(describe(back), describe(QList<PaymentEntry>{entries[0], entries[2]}));
    QCOMPARE(back[1].amount, 1.0 / 3.0); // shortest form still reads back exactly
}

void PaymentEntriesTest::totalCountsEveryEntry()
{
    QCOMPARE(PaymentEntries::total({}), 0.0);
    const QList<PaymentEntry> mixed{{100, {}, {}}, {-30, {}, {}}, {0.5, {}, {}}};
    // 100 - 30 + 0.5 gives 70.5. The negative entry counts here, although it would not survive a
    // trip through JSON.
    QCOMPARE(PaymentEntries::total(mixed), 70.5);
}

TAVRIN_TEST_MAIN(PaymentEntriesTest)
#include "tst_paymententries.moc"
