/*
 * Edits the mould order of a sales order in a form and stores the changes. The static edit()
 * drives it: make sure the record exists, read it, run the dialog, then pass the record as read
 * and the edited copy to the service, which writes the differing columns. Each text and choice
 * field is paired with a KeptValue holding the stored text and the text first shown, so defaults
 * and shortened dates that are merely displayed never count as changes.
 */
#include "workorders/gui/MoldOrderEditorDialog.h"

#include "app/AppContext.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/DialogScrollArea.h"
#include "shell/gui/UserPrompts.h"
#include "workorders/WorkOrderBrand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

MoldOrderEditorDialog::MoldOrderEditorDialog(const MoldOrder& order, const QString& shownBrand, QWidget* parent)
    : QDialog(parent)
    , order_(order)
{
    setWindowTitle(QStringLiteral("编辑模具单"));
    resize(560, 640);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* form = new QFormLayout;
    // Adds one text row and remembers which member it edits, so edited() can walk lines_ without
    // naming fields. The shown text is read back from the widget, since a line edit may alter what
    // it is given.
    auto addLine = [this, form](const char* label, QString MoldOrder::*field, const QString& shown) {
        auto* edit = new QLineEdit(shown, this);
        form->addRow(QString::fromUtf8(label), edit);
        lines_.append(LineField{field, edit, KeptValue<QString>(order_.*field, edit->text())});
    };
    addLine("模具单号", &MoldOrder::mold_order_no, order_.mold_order_no);
    addLine("客户单位", &MoldOrder::customer_unit, order_.customer_unit);
    addLine("销售经理", &MoldOrder::sales_manager, order_.sales_manager);
    addLine("机型", &MoldOrder::machine_model, order_.machine_model);
    addLine("品牌", &MoldOrder::brand_name, order_.brand_name.trimmed().isEmpty() ? shownBrand : order_.brand_name);
    // Ten characters hold a date such as yyyy-MM-dd; a time stored behind it is hidden but
    // survives if the field is left alone.
    addLine("出厂日", &MoldOrder::factory_date, order_.factory_date.left(10));
    addLine("规格数量", &MoldOrder::spec_qty, order_.spec_qty);
    addLine("材料", &MoldOrder::material,
            order_.material.isEmpty() ? QStringLiteral("S7/D2") : order_.material);

    speed_ = new QComboBox(this);
    speed_->addItems({QStringLiteral("低速"), QStringLiteral("高速")});
    const QString speed = order_.speed_mode.trimmed().isEmpty() ? QStringLiteral("低速") : order_.speed_mode.trimmed();
    // findText gives -1 for a speed the list lacks, and max turns that into 0, 低速. The stored text
    // is kept unless the user picks another entry.
    speed_->setCurrentIndex(std::max(0, speed_->findText(speed)));
    speedKept_.reset(order_.speed_mode, speed_->currentText());
    form->addRow(QStringLiteral("速度"), speed_);

    addLine("交期", &MoldOrder::delivery_date, order_.delivery_date.left(10));

    cap_ = new QComboBox(this);
    // The blank first entry stands for no cap, and is also shown for a stored cap the list lacks.
    cap_->addItems({QString(), QStringLiteral("厚帽"), QStringLiteral("薄帽")});
    cap_->setCurrentIndex(std::max(0, cap_->findText(order_.cap_mode.trimmed())));
    capKept_.reset(order_.cap_mode, cap_->currentText());
    form->addRow(QStringLiteral("帽型"), cap_);

    auto* options = new QWidget(this);
    auto* grid = new QGridLayout(options);
    grid->setContentsMargins(0, 0, 0, 0);
    struct Flag
    {
        const char* label;
        bool MoldOrder::*field;
    };
    // Row by row, left to right: the order Tab walks them in.
    const Flag grid_flags[] = {
        {"样片", &MoldOrder::has_sample_tablet},   {"片型图", &MoldOrder::has_tablet_drawing},
        {"样冲", &MoldOrder::has_sample_punch},    {"圆冲带键", &MoldOrder::round_punch_keyed},
        {"表面镀铬", &MoldOrder::chrome_plated}, {"圆冲上下带键", &MoldOrder::round_punch_ul_keyed},
    };
    // Two boxes to a row: i = 3 gives row 1, column 1, which is 圆冲带键. The bound of 6 has to match
    // the table above.
    for (int i = 0; i < 6; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(grid_flags[i].label), options);
        box->setChecked(order_.*grid_flags[i].field);
        grid->addWidget(box, i / 2, i % 2);
        flags_.append(FlagField{grid_flags[i].field, box});
    }
    form->addRow(QStringLiteral("选项"), options);

    remarks_ = new QPlainTextEdit(order_.remarks, this);
    // Tab moves on to the next field instead of typing a tab into the remarks.
    remarks_->setTabChangesFocus(true);
    remarksKept_.reset(order_.remarks, remarks_->toPlainText());
    form->addRow(QStringLiteral("备注"), remarks_);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrollingForm(this, form), 1);
    layout->addWidget(box);
}

// Builds the result on a copy of the stored record, so members without a field in the form, such
// as its id, pass through unchanged. Changed texts are trimmed; untouched ones keep even their
// outer blanks.
MoldOrder MoldOrderEditorDialog::edited() const
{
    const auto trimmed = [](const QString& text) { return text.trimmed(); };
    MoldOrder m = order_;
    for (const LineField& line : lines_)
        m.*line.field = line.kept.valueFor(line.edit->text(), trimmed);
    m.speed_mode = speedKept_.valueFor(speed_->currentText(), trimmed);
    m.cap_mode = capKept_.valueFor(cap_->currentText(), trimmed);
    // A check box shows its value exactly, so the flags need no kept value.
    for (const FlagField& flag : flags_)
        m.*flag.field = flag.box->isChecked();
    m.remarks = remarksKept_.valueFor(remarks_->toPlainText(), trimmed);
    return m;
}

bool MoldOrderEditorDialog::edit(QWidget* parent, AppContext& ctx, qint64 orderId)
{
    if (!ctx.workOrders || !ctx.settings)
        return false;
    QString error;
    // Returns the existing mould order's id or creates the record. This happens before the dialog
    // opens, so a newly created one remains even if the user cancels.
    if (ctx.workOrders->createMoldOrder(orderId, &error) == 0) {
        showWarning(parent, QStringLiteral("失败"), error);
        return false;
    }
    const std::optional<MoldOrder> order = ctx.workOrders->getMoldOrder(orderId);
    if (!order)
        return false;
    MoldOrderEditorDialog dialog(*order, printedWorkOrderBrand(*ctx.settings).shortName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The record as read is the basis of the comparison. Pressing OK without a change therefore
    // writes nothing and still returns true.
    if (!ctx.workOrders->updateMoldOrderChanges(*order, dialog.edited(), &error)) {
        showWarning(parent, QStringLiteral("失败"), error);
        return false;
    }
    return true;
}

} // namespace tavrin
