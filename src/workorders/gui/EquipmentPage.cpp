/*
 * Shows equipment categories beside the items of the chosen one and edits both through dialogs.
 * Control runs from a button to the equipment service in the context and, once a save or delete
 * succeeds, back into a fresh read, so the widgets hold no unsaved state. The two lists share
 * selectedCategory_, the filter taken from the category list and handed to the item query.
 * Rebuilding the categories always ends in rebuilding the items, while item changes reload the
 * table alone. Row ids travel in the widgets' user data, not in their texts.
 */
#include "workorders/gui/EquipmentPage.h"

#include "shell/gui/ColumnFitter.h"
#include "shell/gui/FormDialogLayout.h"
#include "shell/gui/NamedButton.h"

#include "app/AppContext.h"
#include "common/KeptValue.h"
#include "common/MoneyUnit.h"
#include "shell/gui/UserPrompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Carries the record id on each category entry and on the name cell of each table row. The entry
// 全部 holds an invalid variant under it, which is how "no filter" is told from a real id.
constexpr int IdRole = Qt::UserRole;

} // namespace

EquipmentPage::EquipmentPage(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("设备管理"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    auto* subtitle = new QLabel(QStringLiteral("维护分类与型号后，订单设备可直接选用"), this);
    subtitle->setObjectName(QStringLiteral("pageSub"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* newItem = makeNamedButton(QStringLiteral("新增设备"), QString(), this);
    header->addWidget(newItem);
    root->addLayout(header, 0);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    auto* left = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("分类"), this);
    caption->setStyleSheet(QStringLiteral("font-weight:700;"));
    left->addWidget(caption);
    categoryList_ = new QListWidget(this);
    categoryList_->setFixedWidth(180);
    left->addWidget(categoryList_, 1);
    auto* categoryButtons = new QHBoxLayout;
    auto* addCategoryButton = makeNamedButton(QStringLiteral("新增"), QStringLiteral("ghost"), this);
    auto* renameButton = makeNamedButton(QStringLiteral("改名"), QStringLiteral("ghost"), this);
    auto* removeCategoryButton = makeNamedButton(QStringLiteral("删除"), QStringLiteral("ghost"), this);
    categoryButtons->addWidget(addCategoryButton);
    categoryButtons->addWidget(renameButton);
    categoryButtons->addWidget(removeCategoryButton);
    left->addLayout(categoryButtons);
    body->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    itemTable_ = new QTableWidget(this);
    itemTable_->setColumnCount(6);
    itemTable_->setHorizontalHeaderLabels({QStringLiteral("设备名称"), QStringLiteral("型号"), QStringLiteral("价格"),
                                           QStringLiteral("单位"), QStringLiteral("分类"), QStringLiteral("备注")});
    itemTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    itemTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    itemTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemTable_->setAlternatingRowColors(true);
    itemTable_->horizontalHeader()->setStretchLastSection(true);
    itemTable_->verticalHeader()->setVisible(false);
    fitColumnsToContents(itemTable_, {0, 1}); // 设备名称, 型号
    right->addWidget(itemTable_, 1);
    auto* itemButtons = new QHBoxLayout;
    auto* editButton = makeNamedButton(QStringLiteral("编辑"), QStringLiteral("secondary"), this);
    auto* removeItemButton = makeNamedButton(QStringLiteral("删除"), QStringLiteral("danger"), this);
    itemButtons->addWidget(editButton);
    itemButtons->addWidget(removeItemButton);
    itemButtons->addStretch();
    right->addLayout(itemButtons);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    // The row number the signal passes is dropped, because onCategoryChanged reads the current
    // item itself. That lets reloadCategories call it directly as well.
    connect(categoryList_, &QListWidget::currentRowChanged, this, [this] { onCategoryChanged(); });
    connect(addCategoryButton, &QPushButton::clicked, this, &EquipmentPage::addCategory);
    connect(renameButton, &QPushButton::clicked, this, &EquipmentPage::renameCategory);
    connect(removeCategoryButton, &QPushButton::clicked, this, &EquipmentPage::removeCategory);
    connect(newItem, &QPushButton::clicked, this, &EquipmentPage::addItem);
    connect(editButton, &QPushButton::clicked, this, &EquipmentPage::editSelectedItem);
    connect(removeItemButton, &QPushButton::clicked, this, &EquipmentPage::removeItem);
    connect(itemTable_, &QTableWidget::cellDoubleClicked, this, [this] { editSelectedItem(); });

    // Comes last because the reload fills categoryList_ and itemTable_, which have to exist by
    // then.
    reload();
}

void EquipmentPage::reload()
{
    reloadCategories();
    reloadItems();
}

// Id of the item in the selected row, or 0 when nothing is selected. Callers treat 0 as "ask the
// user to pick one".
qint64 EquipmentPage::selectedItemId() const
{
    // Selection is by whole row and one row at a time, so all cells returned here share a row and
    // the first is enough to find it.
    const QList<QTableWidgetItem*> selected = itemTable_->selectedItems();
    if (selected.isEmpty())
        return 0;
    // Only column 0 carries the id; the selected cell that comes first may be looked up in any
    // column, so the row's name cell is fetched explicitly.
    const QTableWidgetItem* first = itemTable_->item(selected.first()->row(), 0);
    return first ? first->data(IdRole).toLongLong() : 0;
}

// Rebuilds the category list, puts the selection back on the category chosen before, and then
// refreshes the items. Without an equipment service both lists stay as they are.
void EquipmentPage::reloadCategories()
{
    if (!context_.equipment)
        return;
    const QList<EquipmentCategory> categories = context_.equipment->listCategories();
    const std::optional<qint64> remembered = selectedCategory_;
    {
        // Clearing and refilling moves the current row, and each move would run onCategoryChanged,
        // overwriting selectedCategory_ and querying the items for half-built lists. The inner
        // scope ends the blocking before the single call by hand below.
        const QSignalBlocker blocker(categoryList_);
        categoryList_->clear();
        auto* all = new QListWidgetItem(QStringLiteral("全部"));
        all->setData(IdRole, QVariant());
        categoryList_->addItem(all);
        for (const EquipmentCategory& c : categories) {
            auto* item = new QListWidgetItem(c.name);
            item->setData(IdRole, c.id);
            categoryList_->addItem(item);
        }
        // Row 0 is 全部 and serves as the fallback when the remembered category no longer exists.
        // The search starts at 1 to pass over it: with ids 3 and 8 listed and 8 remembered, i
        // reaches 2 and row 2 is selected.
        int row = 0;
        if (remembered) {
            for (int i = 1; i < categoryList_->count(); ++i) {
                if (categoryList_->item(i)->data(IdRole).toLongLong() == *remembered) {
                    row = i;
                    break;
                }
            }
        }
        categoryList_->setCurrentRow(row);
    }
    // The row was set with signals blocked, so the filter and the item table are brought into line
    // here.
    onCategoryChanged();
}

// Turns the current list entry into the filter and reloads the table with it. An entry with id 8
// gives a filter of 8; 全部, or no current entry at all, gives nullopt.
void EquipmentPage::onCategoryChanged()
{
    const QListWidgetItem* current = categoryList_->currentItem();
    const QVariant value = current ? current->data(IdRole) : QVariant();
    selectedCategory_ = value.isValid() && !value.isNull() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    reloadItems();
}

// Reads the items for the current filter and rebuilds every row. The settings are needed as well
// as the equipment service, since prices are written in the money unit kept there; if either is
// absent the table is left alone.
void EquipmentPage::reloadItems()
{
    if (!context_.equipment || !context_.settings)
        return;
    const QList<EquipmentItem> items = context_.equipment->listItems(selectedCategory_, QString());
    // Going through zero rows discards the old cells, and the selection with them, before the new
    // rows are made. After a reload the user therefore has to select an item again.
    itemTable_->setRowCount(0);
    itemTable_->setRowCount(int(items.size()));
    // Read on each reload, so a changed unit setting appears the next time the table is filled.
    const QString unit = MoneyUnit::globalUnit(*context_.settings);
    for (int r = 0; r < items.size(); ++r) {
        const EquipmentItem& item = items.at(r);
        auto* name = new QTableWidgetItem(item.name);
        name->setData(IdRole, item.id);
        itemTable_->setItem(r, 0, name);
        itemTable_->setItem(r, 1, new QTableWidgetItem(item.model));
        // A missing price shows as a dash, which keeps it apart from a price of 0.
        itemTable_->setItem(r, 2, new QTableWidgetItem(item.price ? MoneyUnit::formatAmount(*item.price, unit)
                                                                  : QStringLiteral("-")));
        itemTable_->setItem(r, 3, new QTableWidgetItem(item.unit));
        itemTable_->setItem(r, 4, new QTableWidgetItem(item.categoryName));
        itemTable_->setItem(r, 5, new QTableWidgetItem(item.note));
    }
}

// Guards the actions that need a real category: false, after telling the user, when the current
// entry is missing or is 全部. Callers may use currentItem() without a null check once this has
// returned true.
bool EquipmentPage::concreteCategorySelected() const
{
    const QListWidgetItem* current = categoryList_->currentItem();
    if (!current || categoryList_->currentRow() == 0 || current->data(IdRole).isNull()) {
        // The method is const but the message box wants a mutable parent widget, hence the cast;
        // the page itself is not altered.
        showInformation(const_cast<EquipmentPage*>(this), QStringLiteral("提示"), QStringLiteral("请先选择一个具体分类。"));
        return false;
    }
    return true;
}

// Asks for a name and stores a new category. Cancelling and entering only blanks both end it
// silently, while a refused save shows the service's own text.
void EquipmentPage::addCategory()
{
    QString name;
    if (!askText(this, QStringLiteral("新增分类"), QStringLiteral("分类名称"), QString(), &name)
        || name.trimmed().isEmpty())
        return;
    EquipmentCategory category;
    category.name = name;
    QString error;
    // A positive result is the saved id. reloadCategories keeps the present selection, so the new
    // category appears in the list without being opened.
    if (context_.equipment->saveCategory(category, &error) > 0)
        reloadCategories();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

// Stores the selected category again under its existing id with the new name. The list reload also
// refreshes the table, whose 分类 column shows the category names.
void EquipmentPage::renameCategory()
{
    if (!concreteCategorySelected())
        return;
    const QListWidgetItem* current = categoryList_->currentItem();
    QString name;
    if (!askText(this, QStringLiteral("改名"), QStringLiteral("分类名称"), current->text(), &name)
        || name.trimmed().isEmpty())
        return;
    EquipmentCategory category;
    category.id = current->data(IdRole).toLongLong();
    category.name = name;
    category.sortIndex = 0;
    QString error;
    if (context_.equipment->saveCategory(category, &error) > 0)
        reloadCategories();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

// Deletes the selected category after a confirmation that tells the user what happens to its
// items.
void EquipmentPage::removeCategory()
{
    if (!concreteCategorySelected())
        return;
    if (askQuestion(this, QStringLiteral("删除分类"), QStringLiteral("删除后该分类下设备将变为未分类，是否继续？"))
        != QMessageBox::Yes)
        return;
    QString error;
    if (context_.equipment->removeCategory(categoryList_->currentItem()->data(IdRole).toLongLong(), &error)) {
        // The filter still names the deleted category, so it is dropped before the rebuild; the
        // list then settles on 全部 and the table shows the items of all categories.
        selectedCategory_.reset();
        reloadCategories();
    } else {
        showWarning(this, QStringLiteral("失败"), error);
    }
}

// Opens the item dialog on a blank record. The category being viewed is preselected, so the saved
// item shows up in the current table; under 全部 it starts without a category.
void EquipmentPage::addItem()
{
    EquipmentItem item;
    item.unit = QStringLiteral("台");
    item.categoryId = selectedCategory_;
    if (editItem(this, item))
        reloadItems();
}

// Opens the dialog on the stored record, not on the table's texts, because the cells hold
// formatted values such as a price with its unit.
void EquipmentPage::editSelectedItem()
{
    const qint64 id = selectedItemId();
    if (id == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择一台设备。"));
        return;
    }
    // Searches the whole catalogue without a filter, read anew from the store. If the item has
    // been deleted in the meantime, the loop finds nothing and no dialog opens.
    for (const EquipmentItem& stored : context_.equipment->listItems(std::nullopt, QString())) {
        if (stored.id != id)
            continue;
        EquipmentItem copy = stored;
        if (editItem(this, copy))
            reloadItems();
        return;
    }
}

// Deletes the selected item after a confirmation. The categories are not affected, so only the
// table is read again.
void EquipmentPage::removeItem()
{
    const qint64 id = selectedItemId();
    if (id == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择一台设备。"));
        return;
    }
    if (askQuestion(this, QStringLiteral("删除设备"), QStringLiteral("确定删除所选设备？")) != QMessageBox::Yes)
        return;
    QString error;
    if (context_.equipment->removeItem(id, &error))
        reloadItems();
    else
        showWarning(this, QStringLiteral("失败"), error);
}

// Shared by adding and editing: shows the item in a dialog, saves it from within the dialog, and
// returns true only after a successful save. On success item receives the saved record with its
// id; on cancel it is left as passed in.
bool EquipmentPage::editItem(QWidget* parent, EquipmentItem& item)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(item.id < 1 ? QStringLiteral("新增设备") : QStringLiteral("编辑设备"));
    dialog.resize(420, 320);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(item.name, &dialog);
    name->setObjectName(QStringLiteral("equipmentName"));
    auto* model = new QLineEdit(item.model, &dialog);
    auto* unit = new QLineEdit(item.unit.isEmpty() ? QStringLiteral("台") : item.unit, &dialog);
    auto* price = new QDoubleSpinBox(&dialog);
    price->setObjectName(QStringLiteral("equipmentPrice"));
    price->setDecimals(2);
    price->setRange(0, 1e12);
    // Lowers the minimum one cent below zero to make room for "no price": a spin box shows its
    // special text exactly when its value is the minimum. Thus -0.01 reads （空）, while 0.00 remains
    // an ordinary price.
    price->setMinimum(-0.01);
    price->setSpecialValueText(QStringLiteral("（空）"));
    price->setValue(item.price ? *item.price : -0.01);
    // The box shows cents within its range; a stored price goes back as it is unless changed.
    const KeptValue<std::optional<double>> keptPrice(item.price, price->text());
    auto* category = new QComboBox(&dialog);
    category->setObjectName(QStringLiteral("equipmentCategory"));
    category->addItem(QStringLiteral("（未分类）"), QVariant());
    for (const EquipmentCategory& c : context_.equipment->listCategories())
        category->addItem(c.name, c.id);
    // An id that is not in the list leaves the box on （未分类）, its first entry.
    if (item.categoryId) {
        const int index = category->findData(*item.categoryId);
        if (index >= 0)
            category->setCurrentIndex(index);
    }
    auto* note = new QLineEdit(item.note, &dialog);
    form->addRow(QStringLiteral("设备名称*"), name);
    form->addRow(QStringLiteral("型号"), model);
    form->addRow(QStringLiteral("单位"), unit);
    form->addRow(QStringLiteral("参考价格"), price);
    form->addRow(QStringLiteral("分类"), category);
    form->addRow(QStringLiteral("备注"), note);

    // The item is saved before the dialog closes: a refused or failed save leaves it open with
    // everything typed.
    EquipmentItem edited = item;
    // Runs when the user confirms the dialog; returning false keeps it open. The captures by
    // reference hold because the dialog runs to its end inside this method.
    layOutFormDialog(dialog, form, [&] {
        edited.name = name->text().trimmed();
        edited.model = model->text().trimmed();
        edited.unit = unit->text().trimmed();
        edited.note = note->text().trimmed();
        // An unchanged text returns the stored number: a price of 99.999 shows as 100.00 and still
        // goes back as 99.999. Only a changed text is read from the box, where a value below 0
        // means no price.
        edited.price = keptPrice.valueFor(price->text(), [price](const QString&) {
            return price->value() < 0 ? std::nullopt : std::optional<double>(price->value());
        });
        // A category that is gone cannot be kept: the book refuses a link to it.
        const QVariant value = category->currentData();
        edited.categoryId =
            value.isValid() && !value.isNull() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
        QString error;
        const qint64 id = context_.equipment->saveItem(edited, &error);
        if (id <= 0) {
            showWarning(&dialog, QStringLiteral("保存失败"), error);
            name->setFocus();
            return false;
        }
        // A new item gets its id only from the save, so it is copied into the record handed back
        // to the caller.
        edited.id = id;
        return true;
    });

    if (dialog.exec() != QDialog::Accepted)
        return false;
    item = edited;
    return true;
}

} // namespace tavrin
