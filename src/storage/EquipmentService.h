#pragma once

#include "storage/DataService.h"
#include "storage/EquipmentItem.h"

#include <QList>
#include <optional>

namespace tavrin {

// The equipment catalogue of the open book: categories and the items in them.
class EquipmentService : public DataService
{
public:
    using DataService::DataService;

    // Empty list on a failed query. The keyword is trimmed and matched in name, model and note.
    QList<EquipmentItem> listItems(std::optional<qint64> categoryId = std::nullopt, const QString& keyword = QString());
    QList<EquipmentCategory> listCategories();
    // The stored row's id, 0 on failure.
    qint64 saveItem(const EquipmentItem& item, QString* error = nullptr);
    qint64 saveCategory(const EquipmentCategory& category, QString* error = nullptr);
    bool removeItem(qint64 id, QString* error = nullptr);
    // The category's items stay, uncategorised.
    bool removeCategory(qint64 id, QString* error = nullptr);

    // The four built-in categories, only while the book has none at all: a category the
    // user deleted stays deleted.
    void seedDefaultCategories();
};

} // namespace tavrin
