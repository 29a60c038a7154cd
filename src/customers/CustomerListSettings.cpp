/*
 * Loads and stores the customer list's font size and page size as text settings, and defines the
 * values allowed for each. Font sizes pass through snapFontSize on the way in and on the way out,
 * so a caller gets one of the candidates whatever is stored. The pixel flag is written along with
 * the size and decides how loadListFontSize reads the number.
 */
#include "customers/CustomerListSettings.h"

#include "storage/SettingsService.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace tavrin {

namespace {
const QString kFontSizeKey = QStringLiteral("home_customer_list_font_size_v1");
const QString kFontPxFlagKey = QStringLiteral("home_customer_list_font_qt_px_v1");
const QString kPageSizeKey = QStringLiteral("home_list_page_size_v1");
constexpr int kDefaultFontSize = 11;
constexpr int kDefaultPageSize = 30;
} // namespace

QList<int> fontSizeCandidates()
{
    QList<int> sizes;
    for (int delta : {-2, -1, 0, 1, 2, 3, 5, 7, 9}) {
        // The default of 11 with -2 gives 9, raised to 10, which -1 gives as well; the contains
        // check drops the repeat. The result is 10, 11, 12, 13, 14, 16, 18, 20.
        const int size = qBound(10, kDefaultFontSize + delta, 28);
        if (!sizes.contains(size))
            sizes << size;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

int snapFontSize(int n)
{
    const QList<int> sizes = fontSizeCandidates();
    int best = sizes.first();
    for (int size : sizes) {
        // Ascending, so a tie keeps the smaller size found first.
        if (std::abs(size - n) < std::abs(best - n))
            best = size;
    }
    return best;
}

int loadListFontSize(const SettingsService& settings)
{
    const std::optional<QString> text = settings.getString(kFontSizeKey);
    if (!text || text->trimmed().isEmpty())
        return kDefaultFontSize;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok, 10);
    if (!ok)
        return kDefaultFontSize;
    // With the flag, 18 stays 18. Without it, 18 becomes 12, and 15 becomes 9, which is raised to
    // 11.
    if (settings.getBool(kFontPxFlagKey, false) || value < 15)
        return snapFontSize(value);
    // Older versions stored point-like sizes of 15 and more.
    return snapFontSize(qMax(value - 6, kDefaultFontSize));
}

void storeListFontSize(SettingsService& settings, int px)
{
    settings.setString(kFontSizeKey, QString::number(snapFontSize(px)));
    // Without the flag a stored 18 would be read back as 12.
    settings.setBool(kFontPxFlagKey, true);
}

QList<int> pageSizeChoices()
{
    return {10, 30, 50, 100};
}

int loadListPageSize(const SettingsService& settings)
{
    const std::optional<QString> text = settings.getString(kPageSizeKey);
    if (!text)
        return kDefaultPageSize;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    return ok && pageSizeChoices().contains(value) ? value : kDefaultPageSize;
}

void storeListPageSize(SettingsService& settings, int size)
{
    // Written as given; loadListPageSize is where a size outside the choices turns into 30.
    settings.setString(kPageSizeKey, QString::number(size));
}

} // namespace tavrin
