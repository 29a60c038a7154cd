#pragma once

#include <QString>

#include <optional>

namespace tavrin {

// A user's correction of a deal figure: the figure they typed and the automatic figure at
// that moment, so later deals still add to it. Amounts in yuan.
struct DealOverride
{
    double value = 0;
    double anchorAuto = 0;
    QString savedAt;
};

// The shown figure: the automatic one moved by the override's offset.
double applyDealOverride(double automatic, const std::optional<DealOverride>& override);
// Drops an override that changes nothing (value and anchor within 0.02 yuan).
void pruneDealOverride(std::optional<DealOverride>& override);
// The override of a figure the user typed, or none when it is the automatic one.
std::optional<DealOverride> makeDealOverride(double typedYuan, double automatic, const QString& savedAt);
QString dealOverrideToJson(const std::optional<DealOverride>& override);
std::optional<DealOverride> dealOverrideFromJson(const std::optional<QString>& stored);

} // namespace tavrin
