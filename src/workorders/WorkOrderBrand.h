#pragma once

#include <QString>

#include <optional>

namespace tavrin {

class SettingsService;

// The firm's names printed on work orders, and a notes text kept beside them.
struct WorkOrderBrand
{
    QString shortName;
    QString companyFull;
    QString notesTemplate;
};

QString defaultWorkOrderBrandShort();
QString defaultWorkOrderCompanyFull();

// A stored key gives its value even when that is empty; only a missing key gives the default.
WorkOrderBrand loadWorkOrderBrand(const SettingsService& settings);
// The names as the documents print them: trimmed, a blank one replaced by its default.
WorkOrderBrand printedWorkOrderBrand(const SettingsService& settings);
// Trims every text; a blank short name or company name is stored as its default.
// All three keys or none; false with *error when a write fails.
bool saveWorkOrderBrand(SettingsService& settings, const WorkOrderBrand& brand, QString* error = nullptr);

// The names a form changed; one left out keeps its stored row exactly as it is.
struct WorkOrderBrandChange
{
    std::optional<QString> shortName;
    std::optional<QString> companyFull;
    std::optional<QString> notesTemplate;
};
// Stores the given names by the rules of saveWorkOrderBrand, together or not at all.
bool saveWorkOrderBrandChange(SettingsService& settings, const WorkOrderBrandChange& change, QString* error = nullptr);

} // namespace tavrin
