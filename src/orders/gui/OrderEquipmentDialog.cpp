/*
 * Lets the user build the list of equipment lines of an order, working on a copy so that the list
 * passed in is never changed here. Adding and editing both go through a second, modal dialog for
 * one line, which reports whether it was confirmed; only then is the copy updated and the table
 * rebuilt from it. The table is display only and shows the lines in list order, so a row number
 * serves directly as a list index. A line may be linked to a catalogue item, whose data prefills
 * the fields but stays editable.
 */
#include "orders/gui/OrderEquipmentDialog.h"

#include "app/AppContext.h"
#include "common/KeptValue.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/UserPrompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin {

OrderEquipmentDialog::OrderEquipmentDialog(AppContext& context, const QList<OrderEquipmentLine>& lines,
                                           QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , lines_(lines)
{
    setWindowTitle(QStringLiteral("订单设备明细"));
    resize(640, 420);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("可从设备库选取，也可手填；保存订单时会同步「标的 / 数量」。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("单位")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    fitColumnsToContents(table_, {0, 1}); // 名称, 型号
    layout->addWidget(table_, 1);

    auto* buttonRow = new QHBoxLayout;
    auto* fromCatalogue = new QPushButton(QStringLiteral("从设备库添加"), this);
    auto* typed = new QPushButton(QStringLiteral("手填一行"), this);
    typed->setObjectName(QStringLiteral("secondary"));
    auto* edit = new QPushButton(QStringLiteral("编辑"), this);
    edit->setObjectName(QStringLiteral("ghost"));
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("ghost"));
    for (QPushButton* b : {fromCatalogue, typed, edit, remove}) {
        // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter on
        // a focused one would press it instead of OK.
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both add buttons open the same line dialog, since it offers the catalogue choice and the
    // typed fields side by side.
    connect(fromCatalogue, &QPushButton::clicked, this, &OrderEquipmentDialog::addLine);
    connect(typed, &QPushButton::clicked, this, &OrderEquipmentDialog::addLine);
    connect(edit, &QPushButton::clicked, this, &OrderEquipmentDialog::editSelected);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { editSelected(); });
    connect(remove, &QPushButton::clicked, this, &OrderEquipmentDialog::removeSelected);

    refreshTable();
}

OrderEquipmentDialog::~OrderEquipmentDialog() = default;

void OrderEquipmentDialog::refreshTable()
{
    // Dropping to zero rows first deletes the old items and clears the selection, so after each
    // change the user has to select a row again. Sorting the table would break the match between
    // row and list index that editing and removal depend on.
    table_->setRowCount(0);
    table_->setRowCount(int(lines_.size()));
    for (int row = 0; row < lines_.size(); ++row) {
        const OrderEquipmentLine& line = lines_.at(row);
        table_->setItem(row, 0, new QTableWidgetItem(line.name));
        table_->setItem(row, 1, new QTableWidgetItem(line.model));
        table_->setItem(row, 2, new QTableWidgetItem(line.quantity));
        table_->setItem(row, 3, new QTableWidgetItem(line.unit));
    }
}

// Gives -1 when nothing is selected. Single selection of whole rows means there is at most one row
// to return.
int OrderEquipmentDialog::firstSelectedRow() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void OrderEquipmentDialog::addLine()
{
    OrderEquipmentLine line;
    if (!editLine(line))
        return;
    lines_.append(line);
    refreshTable();
}

void OrderEquipmentDialog::editSelected()
{
    const int row = firstSelectedRow();
    if (row < 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择一行。"));
        return;
    }
    if (row >= lines_.size())
        return;
    // The line dialog runs its own event loop, so it gets a copy rather than a reference into the
    // list.
    OrderEquipmentLine copy = lines_.at(row);
    if (!editLine(copy))
        return;
    lines_[row] = copy;
    refreshTable();
}

void OrderEquipmentDialog::removeSelected()
{
    const int row = firstSelectedRow();
    if (row < 0 || row >= lines_.size())
        return;
    lines_.removeAt(row);
    refreshTable();
}

// Fills the dialog from the line and writes back only after OK; on cancel it returns false and the
// line is untouched.
bool OrderEquipmentDialog::editLine(OrderEquipmentLine& line)
{
    // Lives on the stack and owns its widgets, so the field pointers are still valid when they are
    // read after exec returns.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("订单设备行"));
    dialog.resize(420, 280);
    dialog.setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* choice = new QComboBox(&dialog);
    // Index 0 carries no data and means "not linked"; real items start at index 1.
    choice->addItem(QStringLiteral("（手动填写）"), QVariant());
    for (const EquipmentItem& item : context_.equipment->listItems(std::nullopt, QString()))
        choice->addItem(item.displayName(), QVariant::fromValue<qlonglong>(item.id));
    if (line.equipmentId) {
        const int at = choice->findData(QVariant::fromValue<qlonglong>(*line.equipmentId));
        // Not found gives -1, which leaves the choice on the manual entry.
        if (at > 0)
            choice->setCurrentIndex(at);
    }

    // What the line holds goes back as it is unless its field was changed: a quantity left
    // empty, blanks around a name, a link to an item the catalogue no longer lists.
    const KeptValue<std::optional<qint64>> keptLink(line.equipmentId, QString::number(choice->currentIndex()));

    auto* name = new QLineEdit(line.name, &dialog);
    auto* model = new QLineEdit(line.model, &dialog);
    auto* quantity = new QLineEdit(line.quantity, &dialog);
    auto* unit = new QLineEdit(line.unit, &dialog);
    // The reference text is read back from the field, not taken from the line, so a change made by
    // the widget itself would not count as an edit.
    const KeptValue<QString> keptName(line.name, name->text());
    const KeptValue<QString> keptModel(line.model, model->text());
    const KeptValue<QString> keptQuantity(line.quantity, quantity->text());
    const KeptValue<QString> keptUnit(line.unit, unit->text());
    // Connected only after the linked item was preselected above; otherwise opening the dialog
    // would overwrite the line's own name and model with the catalogue's.
    connect(choice, &QComboBox::currentIndexChanged, &dialog,
            [this, choice, name, model, unit](int) { fillFromCatalogue(choice, name, model, unit); });

    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("从设备库选"), choice);
    form->addRow(QStringLiteral("名称*"), name);
    form->addRow(QStringLiteral("型号"), model);
    form->addRow(QStringLiteral("数量"), quantity);
    form->addRow(QStringLiteral("单位"), unit);
    layout->addLayout(form, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    // Checked before the line dialog closes, so a missing name costs nothing typed.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, name, model] {
        // Either text is enough: a blank name with model "X1" passes, while blanks in both keep
        // the dialog open.
        if (name->text().trimmed().isEmpty() && model->text().trimmed().isEmpty()) {
            showWarning(&dialog, QStringLiteral("提示"), QStringLiteral("请填写设备名称。"));
            name->setFocus();
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    if (dialog.exec() != QDialog::Accepted)
        return false;

    // Builds the reader for a changed field: " 3 " becomes "3", and a quantity cleared from "2"
    // becomes "1". The inner lambda holds its own copy of the fallback, as it outlives the
    // argument it was made from.
    const auto trimmedOr = [](const QString& fallback) {
        return [fallback](const QString& text) {
            const QString t = text.trimmed();
            return t.isEmpty() ? fallback : t;
        };
    };
    // Starts from a fresh line, so only fields set below survive an edit; a field added to the
    // struct must be carried over here too.
    OrderEquipmentLine edited;
    edited.name = keptName.valueFor(name->text(), trimmedOr(QString()));
    edited.model = keptModel.valueFor(model->text(), trimmedOr(QString()));
    edited.quantity = keptQuantity.valueFor(quantity->text(), trimmedOr(QStringLiteral("1")));
    edited.unit = keptUnit.valueFor(unit->text(), trimmedOr(QStringLiteral("台")));
    // The link follows the combo box alone: retyping the name keeps it, while moving from a listed
    // item to the manual entry removes it.
    edited.equipmentId = keptLink.valueFor(QString::number(choice->currentIndex()), [choice](const QString&) {
        const QVariant data = choice->currentData();
        return data.isValid() && !data.isNull() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
    });
    line = edited;
    return true;
}

// Runs whenever the choice changes. Name and model are replaced, even by empty text, but the unit
// is filled only when blank: a typed "套" stays although the item says "台". The quantity is left
// alone.
void OrderEquipmentDialog::fillFromCatalogue(QComboBox* choice, QLineEdit* name, QLineEdit* model, QLineEdit* unit)
{
    const QVariant data = choice->currentData();
    // Going back to the manual entry keeps the texts already in the fields.
    if (!data.isValid() || data.isNull())
        return;
    const qint64 id = data.toLongLong();
    for (const EquipmentItem& item : context_.equipment->listItems(std::nullopt, QString())) {
        if (item.id != id)
            continue;
        name->setText(item.name);
        model->setText(item.model);
        if (unit->text().trimmed().isEmpty())
            unit->setText(item.unit);
        return;
    }
}

} // namespace tavrin
