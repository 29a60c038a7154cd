/*
 * Lets a typed deal figure keep growing with the automatic one: the pair of typed value and
 * automatic figure is stored, and their difference is added to whatever the automatic figure is
 * later. A member absent from the stored JSON travels as NaN, and each function that reads the
 * figures chooses its own replacement.
 */
#include "reports/DealOverride.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tavrin {

namespace {

constexpr double kNoChange = 0.02;

} // namespace

double applyDealOverride(double automatic, const std::optional<DealOverride>& override)
{
    if (!override)
        return automatic;
    const double value = std::isnan(override->value) ? automatic : override->value;
    // Without an anchor the automatic figure cancels out below and the typed value is shown as it
    // is.
    const double anchor = std::isnan(override->anchorAuto) ? automatic : override->anchorAuto;
    if (std::fabs(value - anchor) < kNoChange)
        return automatic;
    // Typed 1200 over an automatic 1000, with the automatic figure now at 1500, shows 1700.
    return automatic - anchor + value;
}

void pruneDealOverride(std::optional<DealOverride>& override)
{
    if (!override)
        return;
    // No automatic figure is at hand here, so a missing member counts as 0; an override missing
    // both is dropped.
    const double value = std::isnan(override->value) ? 0 : override->value;
    const double anchor = std::isnan(override->anchorAuto) ? 0 : override->anchorAuto;
    if (std::fabs(value - anchor) < kNoChange)
        override.reset();
}

std::optional<DealOverride> makeDealOverride(double typedYuan, double automatic, const QString& savedAt)
{
    if (std::fabs(typedYuan - automatic) < kNoChange)
        return std::nullopt;
    return DealOverride{typedYuan, automatic, savedAt};
}

QString dealOverrideToJson(const std::optional<DealOverride>& override)
{
    // dealOverrideFromJson reads this text back as no override.
    if (!override)
        return QStringLiteral("null");
    const QJsonObject object{{QStringLiteral("value"), override->value},
                             {QStringLiteral("anchor_auto"), override->anchorAuto},
                             {QStringLiteral("saved_at"), override->savedAt}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<DealOverride> dealOverrideFromJson(const std::optional<QString>& stored)
{
    if (!stored)
        return std::nullopt;
    const QString text = stored->trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse, or parses to an array, counts as no override.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    DealOverride override;
    // A missing member is filled in by the reader of the figure: keep it distinguishable.
    override.value = o.value(QLatin1String("value")).toDouble(qQNaN());
    override.anchorAuto = o.value(QLatin1String("anchor_auto")).toDouble(qQNaN());
    override.savedAt = o.value(QLatin1String("saved_at")).toString();
    return override;
}

} // namespace tavrin
