/*
 * Checks the table built for one year of performance records and the title printed above it. The
 * tests feed hand-made records to buildAnnualYearTable and read back the flat list of rows: a year
 * total first, then each month total followed by that month's records, with a quarter total
 * closing every third month. Row positions, label texts and sums are all compared, so a change to
 * the layout or wording of the table shows up here. The tests share no state and can run in any
 * order.
 */
#include "orders/AnnualYearTable.h"
#include "support/TestMain.h"

#include <QStringList>

using namespace tavrin;

namespace {

// The received amount is half the total, so a mix-up of the first two totals gives a wrong figure
// instead of passing unnoticed.
PerformanceRecord record(const QString& code, const QString& date, double total, double commission = 0)
{
    PerformanceRecord r;
    r.record_code = code;
    r.order_date = date;
    r.amount_total = total;
    r.amount_received = total / 2;
    r.commission = commission;
    return r;
}

QStringList labels(const QList<AnnualYearRow>& rows)
{
    QStringList out;
    for (const AnnualYearRow& row : rows)
        out << row.label;
    return out;
}

// The result refers into rows, so the list must outlive it. An absent label gives a default row
// instead of a crash, and the caller's comparison then fails.
const AnnualYearRow& rowLabelled(const QList<AnnualYearRow>& rows, const QString& label)
{
    for (const AnnualYearRow& row : rows)
        if (row.label == label)
            return row;
    static const AnnualYearRow none;
    return none;
}

} // namespace

class TestAnnualYearTable : public QObject
{
    Q_OBJECT

private slots:
    void emptyYearHasAllTotalRows();
    void recordsSitUnderTheirMonth();
    void totalsAddUp();
    void title_data();
    void title();
};

void TestAnnualYearTable::emptyYearHasAllTotalRows()
{
    const QList<AnnualYearRow> rows = buildAnnualYearTable({});
    // One year, twelve month and four quarter rows give 17 even without records. The wording is
    // uneven between months and between quarters, and it is compared exactly.
    QCOMPARE(labels(rows),
             (QStringList{"年度合计", "一月份合计", "二月份合计", "三月份合计", "1-3月份合计", "四月份合计", "五月份合计",
                          "六月份合计", "4-6月份合计金额", "七月份合计", "八月份合计", "九月份合计", "7-9月份金额合计",
                          "十月份合计", "十一月合计", "十二月合计", "10-12月份金额合计"}));
    QCOMPARE(rows[0].kind, AnnualRowKind::YearTotal);
    QCOMPARE(rows[1].kind, AnnualRowKind::MonthTotal);
    QCOMPARE(rows[4].kind, AnnualRowKind::QuarterTotal);
    for (const AnnualYearRow& row : rows) {
        QCOMPARE(row.record.id, qint64(0));
        for (double t : row.totals)
            QCOMPARE(t, 0.0);
    }
}

void TestAnnualYearTable::recordsSitUnderTheirMonth()
{
    PerformanceRecord first = record(QStringLiteral("M5"), QStringLiteral("2026-03-05"), 100);
    first.id = 11;
    const QList<AnnualYearRow> rows = buildAnnualYearTable({
        first,
        record(QStringLiteral("M20"), QStringLiteral("2026-03-20 14:00:00"), 200),
        record(QStringLiteral("A2"), QStringLiteral("20260402"), 400),
        record(QStringLiteral("BAD"), QStringLiteral("2026-02-30"), 9999), // kept by the year list, no month
        record(QStringLiteral("M1"), QStringLiteral("2026-03-01"), 50), // list order wins within a month
    });
    // Each month total stands above its records, while the quarter total comes after the records
    // of its last month. March therefore fills indexes 3 to 6 and the first quarter lands on 7.
    QCOMPARE(labels(rows).mid(0, 10),
             (QStringList{"年度合计", "一月份合计", "二月份合计", "三月份合计", "M5", "M20", "M1", "1-3月份合计",
                          "四月份合计", "A2"}));
    QCOMPARE(labels(rows).at(10), QStringLiteral("五月份合计"));
    QCOMPARE(rows.size(), 17 + 4);
    QVERIFY(!labels(rows).contains(QStringLiteral("BAD")));

    const AnnualYearRow& m5 = rows[4];
    QCOMPARE(m5.kind, AnnualRowKind::RecordRow);
    QCOMPARE(m5.record.id, qint64(11));
    QCOMPARE(m5.record.amount_total, 100.0);
    // A record row carries its amounts in record and leaves totals at zero.
    for (double t : m5.totals)
        QCOMPARE(t, 0.0);

    // March is 100 + 200 + 50 = 350 and April adds 400, so the year is 750, with half of it, 375,
    // received. The undatable 9999 must stay out of the year total too.
    QCOMPARE(rowLabelled(rows, QStringLiteral("三月份合计")).totals[0], 350.0);
    QCOMPARE(rowLabelled(rows, QStringLiteral("1-3月份合计")).totals[0], 350.0);
    QCOMPARE(rowLabelled(rows, QStringLiteral("4-6月份合计金额")).totals[0], 400.0);
    QCOMPARE(rows[0].totals[0], 750.0);
    QCOMPARE(rows[0].totals[1], 375.0);
}

void TestAnnualYearTable::totalsAddUp()
{
    QList<PerformanceRecord> records;
    for (int m = 1; m <= 12; ++m)
        for (int k = 0; k < m % 4; ++k)
            records << record(QStringLiteral("R%1-%2").arg(m).arg(k), QStringLiteral("2026-%1-1%2").arg(m, 2, 10, QLatin1Char('0')).arg(k),
                              m * 1000 + k * 0.25, m * 1.5);
    const QList<AnnualYearRow> rows = buildAnnualYearTable(records);

    std::array<double, 7> months{};
    std::array<double, 7> quarters{};
    for (const AnnualYearRow& row : rows) {
        // This choice alone would send year and record rows to quarters, so the kind check below
        // is what keeps them out.
        auto& sum = row.kind == AnnualRowKind::MonthTotal ? months : quarters;
        if (row.kind == AnnualRowKind::MonthTotal || row.kind == AnnualRowKind::QuarterTotal)
            for (int i = 0; i < 7; ++i)
                sum[i] += row.totals[i];
    }
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(months[i], rows[0].totals[i]);
        QCOMPARE(quarters[i], rows[0].totals[i]);
    }
    QVERIFY(rows[0].totals[6] > 0); // commission is the seventh total
    QCOMPARE(rowLabelled(rows, QStringLiteral("二月份合计")).totals[0], 2000.0 + 2000.25);
}

void TestAnnualYearTable::title_data()
{
    QTest::addColumn<QString>("signer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults") << "" << "" << "2026年全年销售回款表（工作/编号Y）";
    QTest::newRow("blank signer") << "   " << " A7 " << "2026年全年销售回款表（工作/A7）";
    // Percent marks inside the values must survive. Filling the title with chained arg() calls
    // would replace the %2 that came in as the code, or the %1 in the signer.
    QTest::newRow("placeholders stay") << "%1张三" << "%2" << "2026年全年销售回款表（%1张三/%2）";
}

void TestAnnualYearTable::title()
{
    QFETCH(QString, signer);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(annualTitleText(2026, signer, code), expected);
}

// The class with Q_OBJECT lives in this source file, so the .moc include after this line is needed
// to link its meta-object code.
TAVRIN_TEST_MAIN(TestAnnualYearTable)
#include "tst_annualyeartable.moc"
