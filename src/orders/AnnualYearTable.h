#pragma once

#include "orders/PerformanceRecord.h"

#include <QList>
#include <QString>

#include <array>

namespace tavrin {

enum class AnnualRowKind { YearTotal = 0, MonthTotal = 1, QuarterTotal = 2, RecordRow = 3 };

// One row of the year ledger. totals follow the seven amount columns from amount_total to
// commission and stay zero for record rows; record is empty for total rows.
struct AnnualYearRow
{
    AnnualRowKind kind = AnnualRowKind::RecordRow;
    QString label;
    PerformanceRecord record;
    std::array<double, 7> totals{};
};

// The year total, then every month's total and records, with a quarter total after every
// third month. Records without a readable date are left out of rows and totals.
QList<AnnualYearRow> buildAnnualYearTable(const QList<PerformanceRecord>& records);
QString annualTitleText(int year, const QString& signer, const QString& code);

} // namespace tavrin
