/*
 * Sorts performance records into twelve month buckets and flattens them into rows while month,
 * quarter and year sums build up in one pass. The year row goes in front last, because its sum is
 * known only then. A separate helper composes the title, with fixed text where the signer or code
 * is blank.
 */
#include "orders/AnnualYearTable.h"

#include "orders/AnnualDates.h"

#include <QDate>

namespace tavrin {

namespace {

using Totals = std::array<double, 7>;

const char* const kMonthLabels[12] = {
    "一月份合计", "二月份合计", "三月份合计", "四月份合计", "五月份合计", "六月份合计",
    "七月份合计", "八月份合计", "九月份合计", "十月份合计", "十一月合计", "十二月合计",
};

const char* const kQuarterLabels[4] = {
    "1-3月份合计", "4-6月份合计金额", "7-9月份金额合计", "10-12月份金额合计",
};

void addAmounts(Totals& totals, const PerformanceRecord& r)
{
    // This order is the column order of the row totals; a swapped pair would put sums into the
    // wrong column.
    const double amounts[7] = {r.amount_total, r.amount_received, r.amount_re_received, r.amount_balance,
                               r.amount_prior_year, r.warranty_amount, r.commission};
    for (int i = 0; i < 7; ++i)
        totals[i] += amounts[i];
}

AnnualYearRow totalRow(AnnualRowKind kind, const char* label, const Totals& totals)
{
    AnnualYearRow row;
    row.kind = kind;
    row.label = QString::fromUtf8(label);
    row.totals = totals;
    return row;
}

} // namespace

QList<AnnualYearRow> buildAnnualYearTable(const QList<PerformanceRecord>& records)
{
    // Only the month picks the bucket, so the same month of different years lands together; input
    // order is kept within it.
    QList<PerformanceRecord> months[12];
    for (const PerformanceRecord& r : records) {
        const QDate d = annualIsoDate(normalizeAnnualDate(r.order_date).left(10));
        if (d.isValid())
            months[d.month() - 1].append(r);
    }

    Totals year{};
    Totals quarter{};
    QList<AnnualYearRow> rows;
    for (int m = 0; m < 12; ++m) {
        Totals month{};
        for (const PerformanceRecord& r : months[m]) {
            addAmounts(month, r);
            addAmounts(quarter, r);
            addAmounts(year, r);
        }
        rows.append(totalRow(AnnualRowKind::MonthTotal, kMonthLabels[m], month));
        for (const PerformanceRecord& r : months[m]) {
            AnnualYearRow row;
            row.kind = AnnualRowKind::RecordRow;
            row.label = r.record_code;
            row.record = r;
            rows.append(row);
        }
        // True for m = 2, 5, 8 and 11, where m / 3 picks label 0 to 3. The reset keeps these
        // amounts out of the next quarter.
        if (m % 3 == 2) {
            rows.append(totalRow(AnnualRowKind::QuarterTotal, kQuarterLabels[m / 3], quarter));
            quarter = Totals{};
        }
    }
    rows.prepend(totalRow(AnnualRowKind::YearTotal, "年度合计", year));
    return rows;
}

QString annualTitleText(int year, const QString& signer, const QString& code)
{
    QString who = signer.trimmed();
    if (who.isEmpty())
        who = QStringLiteral("工作");
    QString number = code.trimmed();
    if (number.isEmpty())
        number = QStringLiteral("编号Y");
    // Signer and code go in with one arg call, so a "%3" typed in the signer is not replaced by
    // the code.
    return QStringLiteral("%1年全年销售回款表（%2/%3）").arg(year).arg(who, number);
}

} // namespace tavrin
