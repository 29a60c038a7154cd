#pragma once

#include "storage/EquipmentItem.h"

#include <QWidget>

#include <optional>

class QListWidget;
class QTableWidget;

namespace tavrin {

class AppContext;

// The equipment catalogue: categories on the left, their items on the right. Every change
// goes straight to the store and the lists are read again.
class EquipmentPage : public QWidget
{
    Q_OBJECT
public:
    explicit EquipmentPage(AppContext& context, QWidget* parent = nullptr);

    void reload();
    qint64 selectedItemId() const;

    void addCategory();
    void renameCategory();
    void removeCategory();
    void addItem();
    void editSelectedItem();
    void removeItem();

private:
    void onCategoryChanged();
    void reloadCategories();
    void reloadItems();
    bool editItem(QWidget* parent, EquipmentItem& item);
    bool concreteCategorySelected() const;

    AppContext& context_;
    QListWidget* categoryList_ = nullptr;
    QTableWidget* itemTable_ = nullptr;
    std::optional<qint64> selectedCategory_;
};

} // namespace tavrin
