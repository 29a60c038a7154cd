/*
 * Keeps the brand texts of work orders in three settings rows. Loading returns what is stored, and
 * printedWorkOrderBrand cleans that up for documents. Both save functions end in
 * saveWorkOrderBrandChange, so the trimming, the defaults and the transaction live in one place.
 */
#include "workorders/WorkOrderBrand.h"

#include "storage/SettingsService.h"
#include "storage/SqlTransaction.h"

namespace tavrin {

namespace {
// Values are found by these exact texts; a changed key would make the stored value count as
// missing and bring back the default.
const QString kShortKey = QStringLiteral("workorder_brand_short_v1");
const QString kCompanyKey = QStringLiteral("workorder_company_full_v1");
const QString kNotesKey = QStringLiteral("workorder_notes_template_v1");

QString orDefault(const QString& text, const QString& fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}
} // namespace

QString defaultWorkOrderBrandShort()
{
    return QStringLiteral("恒岳");
}

QString defaultWorkOrderCompanyFull()
{
    return QStringLiteral("江城恒岳机械有限公司");
}

WorkOrderBrand loadWorkOrderBrand(const SettingsService& settings)
{
    WorkOrderBrand brand;
    brand.shortName = settings.getString(kShortKey).value_or(defaultWorkOrderBrandShort());
    brand.companyFull = settings.getString(kCompanyKey).value_or(defaultWorkOrderCompanyFull());
    brand.notesTemplate = settings.getString(kNotesKey).value_or(QString());
    return brand;
}

WorkOrderBrand printedWorkOrderBrand(const SettingsService& settings)
{
    WorkOrderBrand brand = loadWorkOrderBrand(settings);
    // Loading passes a stored blank name through, so the defaults have to be applied again here.
    // The notes template stays as stored.
    brand.shortName = orDefault(brand.shortName, defaultWorkOrderBrandShort());
    brand.companyFull = orDefault(brand.companyFull, defaultWorkOrderCompanyFull());
    return brand;
}

bool saveWorkOrderBrand(SettingsService& settings, const WorkOrderBrand& brand, QString* error)
{
    // Each of the three optionals gets a value, even an empty one, so blank notes overwrite the
    // stored notes instead of leaving them alone.
    return saveWorkOrderBrandChange(settings, {brand.shortName, brand.companyFull, brand.notesTemplate}, error);
}

bool saveWorkOrderBrandChange(SettingsService& settings, const WorkOrderBrandChange& change, QString* error)
{
    // Nothing was given, so success is reported without opening a transaction.
    if (!change.shortName && !change.companyFull && !change.notesTemplate)
        return true;
    // The names belong together: either all given are stored or none.
    return runInTransaction(
        settings.handle(),
        [&](QString* bodyError) {
            // After the first failed write the remaining ones are skipped, and the false result is
            // handed to runInTransaction.
            bool ok = true;
            if (change.shortName)
                ok = settings.setString(kShortKey, orDefault(*change.shortName, defaultWorkOrderBrandShort()));
            if (ok && change.companyFull)
                ok = settings.setString(kCompanyKey, orDefault(*change.companyFull, defaultWorkOrderCompanyFull()));
            // Notes have no default: blank text is stored as an empty string.
            if (ok && change.notesTemplate)
                ok = settings.setString(kNotesKey, change.notesTemplate->trimmed());
            if (!ok && bodyError)
                *bodyError = QStringLiteral("无法保存工单品牌设置。");
            return ok;
        },
        error);
}

} // namespace tavrin
