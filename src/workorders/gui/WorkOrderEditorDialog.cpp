/*
 * Edits an existing work order, its equipment list included, and stores what changed. The form is
 * built largely from a table of labels and member pointers, and each field keeps its stored value
 * beside the text first shown. When OK is pressed, edited() applies the changed fields to a copy
 * of the record, and edit() hands the original and the copy to the service for comparison.
 * Anything the constructor alters for display has to happen before the matching kept value is set,
 * or it would be saved as a user's change.
 */
#include "workorders/gui/WorkOrderEditorDialog.h"

#include "app/AppContext.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/FormScrollArea.h"
#include "shell/gui/UserPrompts.h"
#include "workorders/gui/WorkOrderItemsTable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin {

WorkOrderEditorDialog::WorkOrderEditorDialog(const WorkOrder& order, QWidget* parent)
    : QDialog(parent)
    , order_(order)
{
    setWindowTitle(QStringLiteral("编辑工作单"));
    resize(720, 760);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    // Made without a parent; the scroll area takes ownership of it in setWidget below.
    auto* container = new QWidget;
    auto* form = new QFormLayout(container);
    form->setContentsMargins(4, 4, 4, 4);

    // Describes one text row. dateOnly cuts the shown text to its first ten characters, and
    // fallback is what a blank field displays.
    struct Row
    {
        const char* label;
        QString WorkOrder::*field;
        bool dateOnly;
        const char* fallback;
    };
    const Row before[] = {
        {"销售合同号", &WorkOrder::sales_contract_no, false, ""},
        {"客户合同号", &WorkOrder::customer_contract_no, false, ""},
        {"工作单号", &WorkOrder::sheet_no, false, ""},
        {"任务日", &WorkOrder::task_date, true, ""},
        {"计划发货", &WorkOrder::plan_ship_date, true, ""},
        {"实际发货", &WorkOrder::actual_ship_date, true, ""},
        {"联系人", &WorkOrder::contact_person, false, ""},
        {"制单日", &WorkOrder::doc_date, true, ""},
        {"片型", &WorkOrder::tablet_shape, false, ""},
        {"直径", &WorkOrder::diameter, false, ""},
        {"厚度", &WorkOrder::thickness, false, ""},
        {"加料模式", &WorkOrder::feed_mode, false, "封闭式强迫加料"},
        {"转盘转速", &WorkOrder::turret_speed, false, ""},
        {"上冲", &WorkOrder::punch_upper, false, ""},
        {"下冲", &WorkOrder::punch_lower, false, ""},
        {"中模", &WorkOrder::die_middle, false, ""},
        {"物料名称", &WorkOrder::material_name, false, ""},
        {"预压", &WorkOrder::has_prepress, false, "无"},
        {"辅机", &WorkOrder::auxiliary_equip, false, "有"},
        {"键槽切削", &WorkOrder::keyslot_cut, false, "是"},
    };
    for (const Row& row : before) {
        // The cut comes first and the fallback second, both for display only. An empty 加料模式 shows
        // 封闭式强迫加料, and the record stays empty unless the user changes that text.
        QString text = order_.*row.field;
        if (row.dateOnly)
            text = text.left(10);
        if (text.isEmpty())
            text = QString::fromUtf8(row.fallback);
        auto* edit = new QLineEdit(text, container);
        form->addRow(QString::fromUtf8(row.label), edit);
        // What the field really holds: a line edit caps the length of what it is given.
        lines_.append(LineField{row.field, edit, KeptValue<QString>(order_.*row.field, edit->text())});
    }

    mainConfig_ = new QPlainTextEdit(order_.main_config, container);
    mainConfig_->setMinimumHeight(60);
    mainConfig_->setTabChangesFocus(true);
    // The text is read back from the widget because a plain text edit may normalise line endings;
    // comparing with the stored text directly could report a change nobody made.
    mainConfigKept_.reset(order_.main_config, mainConfig_->toPlainText());
    form->addRow(QStringLiteral("主机配置"), mainConfig_);

    auto* block = new QWidget(container);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(6);
    items_ = WorkOrderItemsTable::create(block);
    WorkOrderItemsTable::fill(items_, order_.items_json);
    // Gives the user a row to type in when the order has no items yet.
    if (items_->rowCount() == 0)
        WorkOrderItemsTable::addRow(items_);
    // Taken after the blank row was added, so that row belongs to the starting state and an empty
    // list does not look edited.
    itemsKept_.reset(order_.items_json, WorkOrderItemsTable::toJson(items_));
    blockLayout->addWidget(items_);
    auto* buttons = new QHBoxLayout;
    auto* addButton = new QPushButton(QStringLiteral("添加行"), block);
    addButton->setObjectName(QStringLiteral("ghost"));
    // Push buttons in a dialog take over as default when focused. Switching that off for both row
    // buttons leaves the Enter key with OK.
    addButton->setAutoDefault(false);
    auto* removeButton = new QPushButton(QStringLiteral("删除行"), block);
    removeButton->setObjectName(QStringLiteral("ghost"));
    removeButton->setAutoDefault(false);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    blockLayout->addLayout(buttons);
    form->addRow(QStringLiteral("设备明细"), block);
    connect(addButton, &QPushButton::clicked, this, [this] { WorkOrderItemsTable::addRow(items_); });
    connect(removeButton, &QPushButton::clicked, this, [this] { WorkOrderItemsTable::removeSelectedRows(items_); });

    notes_ = new QPlainTextEdit(order_.notes_text, container);
    notes_->setMinimumHeight(80);
    notes_->setTabChangesFocus(true);
    notesKept_.reset(order_.notes_text, notes_->toPlainText());
    form->addRow(QStringLiteral("注意事项"), notes_);

    auto* scroll = new FormScrollArea(this);
    scroll->setWidget(container);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(box);
}

// Copies the stored record and overwrites the fields the form covers, so everything else in it is
// carried along. A field whose text equals what was first shown gets its stored value back; the
// others get the typed text, trimmed.
WorkOrder WorkOrderEditorDialog::edited() const
{
    const auto trimmed = [](const QString& text) { return text.trimmed(); };
    WorkOrder w = order_;
    for (const LineField& line : lines_)
        w.*line.field = line.kept.valueFor(line.edit->text(), trimmed);
    w.main_config = mainConfigKept_.valueFor(mainConfig_->toPlainText(), trimmed);
    // The table's text is compared as a whole: an untouched table keeps the stored text as it is.
    w.items_json = itemsKept_.valueFor(WorkOrderItemsTable::toJson(items_), [](const QString& json) { return json; });
    w.notes_text = notesKept_.valueFor(notes_->toPlainText(), trimmed);
    return w;
}

// Runs the dialog for a work order that must already exist: unlike the mould order editor, nothing
// is created here, and an unknown id returns false without a message. True means OK was pressed
// and the service accepted the result, even if there was nothing to write.
bool WorkOrderEditorDialog::edit(QWidget* parent, AppContext& ctx, qint64 workOrderId)
{
    if (!ctx.workOrders)
        return false;
    const std::optional<WorkOrder> order = ctx.workOrders->getWorkOrder(workOrderId);
    if (!order)
        return false;
    WorkOrderEditorDialog dialog(*order, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString error;
    // Receives the record as it was read before the dialog opened, so the columns the user left
    // alone are not written again.
    if (!ctx.workOrders->updateWorkOrderChanges(*order, dialog.edited(), &error)) {
        showWarning(parent, QStringLiteral("失败"), error);
        return false;
    }
    return true;
}

} // namespace tavrin
