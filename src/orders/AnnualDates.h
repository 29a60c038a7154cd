#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tavrin {

// Text forms shared by the annual ledger's store, sync, year table and export.

// Dates as typed or stored elsewhere ("20260315", "2026-03-15 08:30", ...) as yyyy-MM-dd;
// an empty text is today, a text that is no date keeps its first 10 characters.
QString normalizeAnnualDate(const QString& text);
// The normalised date as yyyyMMdd, or the text unchanged when it is no date.
QString compactDateText(const QString& text);
// A ledger cell: empty for zero, whole yuan without decimals, otherwise two decimals.
QString amountText(double x);
// The year a ledger date belongs to; no value when the text names none after 1900.
std::optional<int> yearOfDate(const QString& text);

// QDate::fromString(text, "yyyy-MM-dd"), quick on the exact ten-character form.
QDate annualIsoDate(const QString& text);

} // namespace tavrin
