/*
 * Edits one order, or enters a new one, in a form whose amounts are shown with two decimals in a
 * chosen money unit. Behind most fields a KeptValue holds the exact stored value together with the
 * text shown for it, so a field the user leaves alone is saved back exactly and not as its rounded
 * or trimmed display. The constructor builds the form, fills it, and only then connects the
 * signals that recompute the commission or convert the unit. save() starts from the row as it is
 * now, writes the form's values over it, and reuses loaded derived values wherever their inputs
 * are unchanged.
 */
#include "orders/gui/OrderEditor.h"

#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "customers/gui/CompanyNameBanner.h"
#include "customers/gui/RevealCompanyNameGuard.h"
#include "orders/ContractNumbers.h"
#include "orders/OrderCommission.h"
#include "orders/gui/OrderEquipmentDialog.h"
#include "orders/gui/PaymentEntriesDialog.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/FormScrollArea.h"
#include "shell/gui/OrdersChangeNotice.h"
#include "shell/gui/UserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

// Form rows 11 to 16: the commission block.
constexpr int kFirstCommissionRow = 10;
constexpr int kLastCommissionRow = 15;

// Compares in order, and lists of different length are unequal. Exact comparison of the amounts is
// right here: save() uses it to tell whether the entries were touched, and untouched ones are
// copies of the loaded ones.
bool sameEntries(const QList<PaymentEntry>& a, const QList<PaymentEntry>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const PaymentEntry& x, const PaymentEntry& y) {
        return x.amount == y.amount && x.date == y.date && x.note == y.note;
    });
}

// Order matters here too, so moving a line counts as a change and makes save() write the equipment
// JSON anew.
bool sameLines(const QList<OrderEquipmentLine>& a, const QList<OrderEquipmentLine>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const OrderEquipmentLine& x, const OrderEquipmentLine& y) {
                          return x.name == y.name && x.model == y.model && x.quantity == y.quantity
                              && x.unit == y.unit && x.equipmentId == y.equipmentId;
                      });
}

// A stored rate outside 0..100 is shown (and worked with) as the default.
double shownRate(double stored)
{
    // Both ends are valid rates: 0 and 100 stay as they are, while -1 or 150 gives 20.
    return (stored < 0 || stored > 100) ? 20.0 : stored;
}

// The row widget starts without a parent; adding it to the form gives it one. Its layout takes the
// field and the button over from the form host, which is why buildForm() sets the tab order
// itself.
QWidget* rowWithButton(QLineEdit* edit, QPushButton* button, int buttonWidth)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    button->setObjectName(QStringLiteral("secondary"));
    button->setFixedWidth(buttonWidth);
    layout->addWidget(button);
    return row;
}

} // namespace

OrderEditor::OrderEditor(AppContext& context, qint64 customerId, std::optional<qint64> orderId, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , customerId_(customerId)
    , orderId_(orderId)
{
    buildForm();

    {
        const QSignalBlocker blockUnit(unitBox_);
        if (orderId_) {
            loadOrder();
        } else {
            // The number is only a suggestion in the field at this point; save() commits the
            // number that was actually stored.
            contractNoEdit_->setText(
                generateContractNumber(context_.db->handle(), *context_.settings, orderTimeEdit_->text()));
            refreshEquipmentSummary();
            recomputeCommission();
            setCommissionVisible(false);
        }
        // Covers a new order and also an id whose row could not be read: in both cases there are
        // no loaded values to keep.
        if (!stored_)
            keepNewOrderFields();
        currentUnit_ = unitBox_->currentText();
    }

    // Connected only now, after the form is filled. Earlier, loading could ask the unit question
    // or mark the settled amount as typed by hand.
    connect(unitBox_, &QComboBox::currentTextChanged, this, &OrderEditor::changeMoneyUnit);
    connect(preTaxEdit_, &QLineEdit::textChanged, this, &OrderEditor::recomputeCommission);
    connect(rateEdit_, &QLineEdit::textChanged, this, &OrderEditor::recomputeCommission);
    connect(settledEdit_, &QLineEdit::textChanged, this, &OrderEditor::onSettledEdited);
    connect(hasCommissionBox_, &QCheckBox::toggled, this, &OrderEditor::setCommissionVisible);
}

OrderEditor::~OrderEditor() = default;

// Creates the widgets with the defaults of a new order; loadOrder() replaces them for an existing
// one. It reads orderId_ and customerId_, so both must be set before.
void OrderEditor::buildForm()
{
    setWindowTitle(orderId_ ? QStringLiteral("编辑订单") : QStringLiteral("新增订单"));
    resize(540, 640);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* layout = new QVBoxLayout(this);
    banner_ = new CompanyNameBanner(this, QStringLiteral("公司"));
    banner_->setRevealGuard(revealCompanyNameGuard(*context_.settings, this));
    if (const std::optional<Customer> customer = context_.customers->get(customerId_))
        banner_->setCompanyName(customer->companyName, false);
    layout->addWidget(banner_);

    auto* scroll = new FormScrollArea(this);
    auto* formHost = new QWidget(scroll);
    form_ = new QFormLayout(formHost);
    scroll->setWidget(formHost);
    layout->addWidget(scroll, 1);

    contractNoEdit_ = new QLineEdit(formHost);
    customerContractNoEdit_ = new QLineEdit(formHost);
    orderTimeEdit_ = new QLineEdit(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), formHost);
    subjectEdit_ = new QLineEdit(formHost);
    equipmentButton_ = new QPushButton(QStringLiteral("设备明细"), formHost);
    quantityEdit_ = new QLineEdit(formHost);
    equipmentSummaryLabel_ = new QLabel(formHost);
    equipmentSummaryLabel_->setObjectName(QStringLiteral("pageSub"));
    totalEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    receivedEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    paymentsButton_ = new QPushButton(QStringLiteral("明细"), formHost);
    warrantyEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    hasCommissionBox_ = new QCheckBox(QStringLiteral("有佣金"), formHost);
    preTaxEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    rateEdit_ = new QLineEdit(commissionRateText(defaultCommissionTaxPercent()), formHost);
    postTaxEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    // Post-tax and withheld amounts are results, not input; recomputeCommission() and
    // recomputeWithheld() write them.
    postTaxEdit_->setReadOnly(true);
    settledEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    withheldEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
    withheldEdit_->setReadOnly(true);
    commissionPaidBox_ = new QCheckBox(QStringLiteral("佣金已支付"), formHost);
    unitBox_ = new QComboBox(formHost);
    unitBox_->addItems(MoneyUnit::units());
    unitBox_->setCurrentText(MoneyUnit::globalUnit(*context_.settings));
    currencyBox_ = new QComboBox(formHost);
    currencyBox_->addItems({QStringLiteral("CNY"), QStringLiteral("USD"), QStringLiteral("EUR")});
    currencyBox_->setEditable(false);
    deliveryDueEdit_ = new QLineEdit(formHost);
    deliveryDueEdit_->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    warrantyDueEdit_ = new QLineEdit(formHost);
    warrantyDueEdit_->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    invoiceIssuedBox_ = new QCheckBox(QStringLiteral("已开票"), formHost);
    invoiceExemptBox_ = new QCheckBox(QStringLiteral("免开票"), formHost);
    dispatchScheduledBox_ = new QCheckBox(QStringLiteral("已安排发货"), formHost);

    // Row positions matter: setCommissionVisible() hides rows by index. Counted from 0, the
    // pre-tax amount is row 10 and the paid box is row 15, so a row added above or inside that
    // block means changing the two row constants.
    form_->addRow(QStringLiteral("内部合同号/订单号"), contractNoEdit_);
    form_->addRow(QStringLiteral("客户合同号"), customerContractNoEdit_);
    form_->addRow(QStringLiteral("订单时间"), orderTimeEdit_);
    form_->addRow(QStringLiteral("标的"), rowWithButton(subjectEdit_, equipmentButton_, 72));
    form_->addRow(QStringLiteral("数量"), quantityEdit_);
    form_->addRow(QString(), equipmentSummaryLabel_);
    form_->addRow(QStringLiteral("总额"), totalEdit_);
    form_->addRow(QStringLiteral("已收"), rowWithButton(receivedEdit_, paymentsButton_, 56));
    form_->addRow(QStringLiteral("质保金"), warrantyEdit_);
    form_->addRow(QString(), hasCommissionBox_);
    form_->addRow(QStringLiteral("税前佣金"), preTaxEdit_);
    form_->addRow(QStringLiteral("佣金扣点(%)"), rateEdit_);
    form_->addRow(QStringLiteral("佣金税后金额(自动)"), postTaxEdit_);
    form_->addRow(QStringLiteral("实际结给用户(税后)"), settledEdit_);
    form_->addRow(QStringLiteral("扣留金额(自动)"), withheldEdit_);
    form_->addRow(QString(), commissionPaidBox_);
    form_->addRow(QStringLiteral("金额单位"), unitBox_);
    form_->addRow(QStringLiteral("币种"), currencyBox_);
    form_->addRow(QStringLiteral("交货日"), deliveryDueEdit_);
    form_->addRow(QStringLiteral("质保到期"), warrantyDueEdit_);
    form_->addRow(QString(), invoiceIssuedBox_);
    form_->addRow(QString(), invoiceExemptBox_);
    form_->addRow(QString(), dispatchScheduledBox_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &OrderEditor::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(paymentsButton_, &QPushButton::clicked, this, &OrderEditor::editPaymentEntries);
    connect(equipmentButton_, &QPushButton::clicked, this, &OrderEditor::editEquipmentLines);

    // The side buttons must not take Return away from OK.
    for (QPushButton* b : {equipmentButton_, paymentsButton_})
        b->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    // Tab walks the form top to bottom; the fields moved into the button rows would come last.
    const QList<QWidget*> tabOrder{contractNoEdit_,   customerContractNoEdit_, orderTimeEdit_,   subjectEdit_,
                                   equipmentButton_,  quantityEdit_,           totalEdit_,       receivedEdit_,
                                   paymentsButton_,   warrantyEdit_,           hasCommissionBox_, preTaxEdit_,
                                   rateEdit_,         postTaxEdit_,            settledEdit_,     withheldEdit_,
                                   commissionPaidBox_, unitBox_,               currencyBox_,     deliveryDueEdit_,
                                   warrantyDueEdit_,  invoiceIssuedBox_,       invoiceExemptBox_, dispatchScheduledBox_,
                                   buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel)};
    // setTabOrder() links two widgets at a time, so the chain is built pair by pair in list order.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
}

// Fills the form from the stored row and sets the kept values beside the fields. stored_ stays as
// the snapshot save() compares with. If the row is missing, the form keeps its defaults and
// stored_ stays empty.
void OrderEditor::loadOrder()
{
    stored_ = context_.orders->get(*orderId_);
    if (!stored_)
        return;
    const Order& o = *stored_;
    contractNoEdit_->setText(o.contractNo);
    customerContractNoEdit_->setText(o.customerContractNo);
    orderTimeEdit_->setText(o.orderTime.left(10));
    subjectEdit_->setText(o.subject);
    quantityEdit_->setText(o.orderQuantity);
    keptContractNo_.reset(o.contractNo, contractNoEdit_->text());
    keptCustomerContractNo_.reset(o.customerContractNo, customerContractNoEdit_->text());
    keptOrderTime_.reset(o.orderTime, orderTimeEdit_->text());

    equipmentLines_ = equipmentLinesFromJson(o.equipmentItemsJson);
    // An order without equipment lines but with a subject or quantity gets lines derived from
    // those two texts, so that the equipment dialog has something to start from.
    if (equipmentLines_.isEmpty() && (!o.subject.isEmpty() || !o.orderQuantity.isEmpty()))
        equipmentLines_ = equipmentLinesFromSubject(o.subject, o.orderQuantity);
    // Taken after the lines were derived, not before. Otherwise derived lines would look like a
    // user's change, and save() would write them over the stored JSON.
    loadedLines_ = equipmentLines_;
    refreshEquipmentSummary();
    // The summary may have replaced what the two fields show; the stored texts stay behind them.
    keptSubject_.reset(o.subject, subjectEdit_->text());
    keptQuantity_.reset(o.orderQuantity, quantityEdit_->text());

    unitBox_->setCurrentText(MoneyUnit::normalize(o.amountDisplayUnit));
    keptUnit_.reset(o.amountDisplayUnit, unitBox_->currentText());
    // A currency the list does not offer (older books) is shown and kept, not replaced.
    const QString currency = o.currency.isEmpty() ? QStringLiteral("CNY") : o.currency;
    // setCurrentText() on a combo box that is not editable ignores a text missing from its list,
    // so the currency has to be added first.
    if (currencyBox_->findText(currency) < 0)
        currencyBox_->addItem(currency);
    currencyBox_->setCurrentText(currency);
    keptCurrency_.reset(o.currency, currencyBox_->currentText());
    // Read only after the unit box was set to the order's unit, because the amounts below are
    // shown in it.
    const QString u = unit();
    showAmount(totalEdit_, keptTotal_, o.amountTotal, u, false);
    showAmount(warrantyEdit_, keptWarranty_, o.warrantyAmount, u, false);
    showAmount(preTaxEdit_, keptPreTax_, o.commissionPreTax, u, true);
    setTextQuietly(rateEdit_, commissionRateText(shownRate(o.commissionTaxPercent)));
    // The stored rate is kept even when the field shows the default instead: a stored 150 shows as
    // 20, but goes back as 150 if the field isn't touched.
    keptRate_.reset(o.commissionTaxPercent, rateEdit_->text());

    double settled = o.commissionSettledAmount;
    bool settledDerived = false;
    // A post-tax amount with neither a settled nor a withheld part means the split was not filled
    // in. The whole amount is then shown as settled: post-tax 800 with 0 and 0 shows 800 settled.
    // The flag lets it go on following the post-tax amount.
    if (settled <= 0.0001 && o.commissionWithheldAmount <= 0.0001 && o.commissionPostTax > 0.0001) {
        settled = o.commissionPostTax;
        settledDerived = true;
    }

    paymentEntries_ = PaymentEntries::fromJson(o.paymentEntriesJson, o.amountReceived);
    loadedEntries_ = paymentEntries_;
    // Entries rule the received amount when the order has entry JSON or when more than 0.01 was
    // received; otherwise the field itself can be typed in.
    paymentEntriesMode_ = !o.paymentEntriesJson.trimmed().isEmpty() || o.amountReceived > 0.01;
    refreshReceived();
    keptReceived_.reset(o.amountReceived, receivedEdit_->text());

    deliveryDueEdit_->setText(o.deliveryDueDate.left(10));
    warrantyDueEdit_->setText(o.warrantyDueDate.left(10));
    keptDeliveryDue_.reset(o.deliveryDueDate, deliveryDueEdit_->text());
    keptWarrantyDue_.reset(o.warrantyDueDate, warrantyDueEdit_->text());
    invoiceIssuedBox_->setChecked(o.invoiceIssued);
    invoiceExemptBox_->setChecked(o.invoiceExempt);
    commissionPaidBox_->setChecked(o.commissionPaid);
    dispatchScheduledBox_->setChecked(o.dispatchScheduled);

    currentUnit_ = u;

    const bool hasCommission = orderHasCommission(o);
    commissionAtLoad_ = hasCommission;
    {
        const QSignalBlocker block(hasCommissionBox_);
        hasCommissionBox_->setChecked(hasCommission);
    }
    // Order matters from here on. setCommissionVisible() clears the by-hand flag and recomputes
    // the settled amount from the post-tax one, so the stored settled amount is shown after it and
    // the flag is set last.
    settledEditedByHand_ = false;
    setCommissionVisible(hasCommission);
    showAmount(settledEdit_, keptSettled_, settled, u, true);
    // A stored settled amount counts as typed by hand, so a later change of the pre-tax amount or
    // the rate doesn't overwrite it. A derived one goes on following.
    settledEditedByHand_ = hasCommission && !settledDerived;
    recomputeWithheld();
}

void OrderEditor::keepNewOrderFields()
{
    // Nothing is stored yet: each field stands for what it shows.
    const auto keep = [](KeptValue<QString>& kept, const QLineEdit* edit) { kept.reset(edit->text(), edit->text()); };
    keep(keptContractNo_, contractNoEdit_);
    keep(keptCustomerContractNo_, customerContractNoEdit_);
    keep(keptOrderTime_, orderTimeEdit_);
    keep(keptSubject_, subjectEdit_);
    keep(keptQuantity_, quantityEdit_);
    keep(keptDeliveryDue_, deliveryDueEdit_);
    keep(keptWarrantyDue_, warrantyDueEdit_);
    keptUnit_.reset(unitBox_->currentText(), unitBox_->currentText());
    keptCurrency_.reset(currencyBox_->currentText(), currencyBox_->currentText());
    const QString u = unit();
    // Amounts are read in the unit the form shows, so the kept numbers are in yuan like those of a
    // loaded order.
    const auto keepAmount = [&u](KeptValue<double>& kept, const QLineEdit* edit) {
        kept.reset(MoneyUnit::parseAmount(edit->text(), u), edit->text());
    };
    keepAmount(keptTotal_, totalEdit_);
    keepAmount(keptReceived_, receivedEdit_);
    keepAmount(keptWarranty_, warrantyEdit_);
    keepAmount(keptPreTax_, preTaxEdit_);
    keepAmount(keptSettled_, settledEdit_);
    // Keeps the default rate as a number, so an untouched field doesn't depend on reading its text
    // back.
    keptRate_.reset(defaultCommissionTaxPercent(), rateEdit_->text());
}

// Shows or hides the commission rows. Hiding also clears the amounts and the paid box, so ticking
// the box again starts from zero; the rate stays. Either way the settled amount goes back to
// following the post-tax amount.
void OrderEditor::setCommissionVisible(bool visible)
{
    for (int row = kFirstCommissionRow; row <= kLastCommissionRow; ++row)
        form_->setRowVisible(row, visible);
    settledEditedByHand_ = false;
    if (visible) {
        recomputeCommission();
        return;
    }
    commissionPaidBox_->setChecked(false);
    // Set quietly, because a signal from these two fields would start a recomputation or mark the
    // settled amount as typed by hand.
    setTextQuietly(preTaxEdit_, QStringLiteral("0"));
    postTaxEdit_->setText(QStringLiteral("0"));
    setTextQuietly(settledEdit_, QStringLiteral("0"));
    withheldEdit_->setText(QStringLiteral("0"));
}

// Runs on each change of the pre-tax amount or the rate. It works out the post-tax amount, lets
// the settled amount follow unless the user fixed it, and leaves the withheld rest to
// recomputeWithheld(). Without a commission the three result fields are simply 0.
void OrderEditor::recomputeCommission()
{
    if (!hasCommissionBox_->isChecked()) {
        postTaxEdit_->setText(QStringLiteral("0"));
        setTextQuietly(settledEdit_, QStringLiteral("0"));
        withheldEdit_->setText(QStringLiteral("0"));
        return;
    }
    const QString u = unit();
    const double postTax = commissionPostTax(amountOf(keptPreTax_, preTaxEdit_, u), commissionRate());
    postTaxEdit_->setText(amountText(postTax, u));
    // Must be quiet: with signals on, onSettledEdited() would take this for typing, and the
    // settled amount would stop following after the first recomputation.
    if (!settledEditedByHand_)
        showAmount(settledEdit_, keptSettled_, roundMoney2(postTax), u, true);
    recomputeWithheld();
}

void OrderEditor::recomputeWithheld()
{
    if (!hasCommissionBox_->isChecked()) {
        withheldEdit_->setText(QStringLiteral("0"));
        return;
    }
    const QString u = unit();
    const double postTax = commissionPostTax(amountOf(keptPreTax_, preTaxEdit_, u), commissionRate());
    // Never below zero: with 800 post-tax, settling 500 withholds 300, and settling 900 withholds
    // 0, not -100.
    const double withheld = std::max(postTax - amountOf(keptSettled_, settledEdit_, u), 0.0);
    withheldEdit_->setText(amountText(withheld, u));
}

// Reached only by changes that emit a signal, in practice the user's typing, since the program
// sets this field quietly. From then on the amount stays put until the commission box is toggled.
void OrderEditor::onSettledEdited()
{
    settledEditedByHand_ = true;
    recomputeWithheld();
}

// Runs after the unit box has changed, so unit() already gives the new unit and currentUnit_ still
// holds the old one. Yes keeps the real amounts and changes the digits; otherwise the digits stay
// and the amounts change.
void OrderEditor::changeMoneyUnit(const QString& newUnit)
{
    if (newUnit == currentUnit_)
        return;
    const QMessageBox::StandardButton answer = askQuestion(
        this, QStringLiteral("金额单位"),
        QStringLiteral("单位从「%1」改为「%2」。\n\n选「是」：换算数值（实际金额不变）\n选「否」：数字不变（纠正选错单位）")
            .arg(currentUnit_, newUnit),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    const QString oldUnit = currentUnit_;
    const bool sameAmounts = answer == QMessageBox::Yes;
    auto convert = [&](QLineEdit* edit, KeptValue<double>& kept, bool quietly) {
        if (sameAmounts) {
            // The same yuan, shown again in the new unit.
            showAmount(edit, kept, amountOf(kept, edit, oldUnit), newUnit, quietly);
            return;
        }
        // The digits stay and now mean the new unit; an amount the user did not type keeps
        // all of its digits, not only the two shown.
        const double yuan = kept.isEdited(edit->text())
            ? MoneyUnit::parseAmount(edit->text(), newUnit)
            : kept.stored() * MoneyUnit::factor(newUnit) / MoneyUnit::factor(oldUnit);
        kept.reset(yuan, edit->text());
    };
    convert(totalEdit_, keptTotal_, false);
    convert(warrantyEdit_, keptWarranty_, false);
    // Converted before the pre-tax amount, whose new text triggers a recomputation that reads this
    // field in the new unit. It is shown quietly so that the conversion doesn't count as typing.
    convert(settledEdit_, keptSettled_, true);
    convert(preTaxEdit_, keptPreTax_, false);
    if (!paymentEntriesMode_)
        convert(receivedEdit_, keptReceived_, false);
    else if (sameAmounts)
        refreshReceived();
    currentUnit_ = newUnit;
    // Needed even when no text changed: if the digits stay, no signal is sent, yet the amounts
    // behind them differ and so do the post-tax and withheld amounts.
    recomputeCommission();
}

// In entries mode the field only displays the total of the entries and can't be typed in;
// otherwise it is opened for input and its text is left alone.
void OrderEditor::refreshReceived()
{
    if (paymentEntriesMode_) {
        receivedEdit_->setText(amountText(PaymentEntries::total(paymentEntries_), unit()));
        receivedEdit_->setReadOnly(true);
    } else {
        receivedEdit_->setReadOnly(false);
    }
}

void OrderEditor::editPaymentEntries()
{
    if (!paymentEntriesMode_) {
        // On the first use the amount typed so far is handed over with empty JSON, so the entries
        // start from it instead of losing it.
        paymentEntries_ = PaymentEntries::fromJson(QString(), amountOf(keptReceived_, receivedEdit_, unit()));
        paymentEntriesMode_ = true;
    }
    PaymentEntriesDialog dialog(paymentEntries_, unit(), this);
    if (dialog.exec() == QDialog::Accepted)
        paymentEntries_ = dialog.entries();
    // Locked even after Cancel: from now on the entries are what gets saved, not the field.
    refreshReceived();
}

void OrderEditor::editEquipmentLines()
{
    OrderEquipmentDialog dialog(context_, equipmentLines_, this);
    if (dialog.exec() == QDialog::Accepted) {
        equipmentLines_ = dialog.lines();
        refreshEquipmentSummary();
    }
}

// Call after any change of the lines. A non-empty summary replaces the subject and quantity
// fields, including text typed there; an empty list leaves both fields as they are.
void OrderEditor::refreshEquipmentSummary()
{
    if (equipmentLines_.isEmpty()) {
        equipmentSummaryLabel_->setText(QStringLiteral("尚未添加设备明细（可点「设备明细」从设备库选取）"));
        return;
    }
    equipmentSummaryLabel_->setText(QStringLiteral("已录入 %1 行设备明细").arg(equipmentLines_.size()));
    const EquipmentSummary summary = equipmentSummary(equipmentLines_);
    if (!summary.subject.isEmpty())
        subjectEdit_->setText(summary.subject);
    if (!summary.quantity.isEmpty())
        quantityEdit_->setText(summary.quantity);
}

double OrderEditor::defaultCommissionTaxPercent() const
{
    // The tavrin:: prefix is needed: inside the class, this method hides the free function of the
    // same name.
    return tavrin::defaultCommissionTaxPercent(context_.db->handle(), customerId_);
}

// Builds the order from the form and stores it. Values the user did not change are written back
// exactly as loaded, and the dialog closes only when the store accepts the order.
void OrderEditor::save()
{
    const QString u = unit();
    Order order;
    if (orderId_) {
        // Starts from the row as it is now, so members this form doesn't set keep their latest
        // values. If the row can't be read, the order still carries its id.
        if (std::optional<Order> current = context_.orders->get(*orderId_))
            order = *current;
        order.id = orderId_;
    }
    // Against what the form was loaded with, not what the row may hold now.
    const Order* was = stored_ ? &*stored_ : nullptr;
    order.customerId = customerId_;
    order.contractNo = textOf(keptContractNo_, contractNoEdit_);
    order.customerContractNo = textOf(keptCustomerContractNo_, customerContractNoEdit_);
    order.orderTime = textOf(keptOrderTime_, orderTimeEdit_);
    order.subject = textOf(keptSubject_, subjectEdit_);
    order.orderQuantity = textOf(keptQuantity_, quantityEdit_);

    // Untouched lines keep their stored JSON and leave the subject and quantity to the fields.
    // Changed lines are written anew, and their summary then wins over what was typed in those two
    // fields.
    if (was && sameLines(equipmentLines_, loadedLines_)) {
        order.equipmentItemsJson = was->equipmentItemsJson;
    } else {
        order.equipmentItemsJson = equipmentLinesToJson(equipmentLines_);
        if (!equipmentLines_.isEmpty()) {
            const EquipmentSummary summary = equipmentSummary(equipmentLines_);
            if (!summary.subject.isEmpty())
                order.subject = summary.subject;
            if (!summary.quantity.isEmpty())
                order.orderQuantity = summary.quantity;
        }
    }

    // An untouched unit or currency keeps its stored spelling: an empty currency shows as CNY but
    // is saved empty again unless another one is chosen.
    order.amountDisplayUnit = keptUnit_.valueFor(u, [](const QString& text) { return text; });
    order.currency = keptCurrency_.valueFor(currencyBox_->currentText(), [](const QString& text) { return text; });
    order.amountTotal = amountOf(keptTotal_, totalEdit_, u);
    order.warrantyAmount = amountOf(keptWarranty_, warrantyEdit_, u);

    if (hasCommissionBox_->isChecked()) {
        order.commissionPreTax = amountOf(keptPreTax_, preTaxEdit_, u);
        order.commissionTaxPercent = keptRate_.valueFor(
            rateEdit_->text(), [](const QString& text) { return commissionRateFromText(text, 20.0); });
        // The post-tax amount is worked out again only when the pre-tax amount or the rate changed.
        const bool inputsAsStored = was && commissionAtLoad_ && order.commissionPreTax == was->commissionPreTax
            && order.commissionTaxPercent == was->commissionTaxPercent;
        order.commissionPostTax = inputsAsStored
            ? was->commissionPostTax
            : roundMoney2(commissionPostTax(order.commissionPreTax, commissionRate()));
        // Three cases: text typed by the user is parsed; an explicit amount that was loaded or
        // converted and left alone is taken from the kept value, with all its digits; anything
        // else follows the post-tax amount. In the last case unchanged inputs bring back the
        // stored amount, so a split that was only derived for display isn't written.
        if (keptSettled_.isEdited(settledEdit_->text()))
            order.commissionSettledAmount = MoneyUnit::parseAmount(settledEdit_->text(), u);
        else if (settledEditedByHand_)
            order.commissionSettledAmount = keptSettled_.stored();
        else // it follows the post-tax amount
            order.commissionSettledAmount = inputsAsStored ? was->commissionSettledAmount : order.commissionPostTax;
        // The stored withheld amount survives only if the inputs and the settled amount are all
        // unchanged; one difference is enough to work it out again.
        const bool settledAsStored = was && order.commissionSettledAmount == was->commissionSettledAmount;
        order.commissionWithheldAmount =
            (inputsAsStored && settledAsStored)
            ? was->commissionWithheldAmount
            : roundMoney2(std::max(order.commissionPostTax - order.commissionSettledAmount, 0.0));
        order.commissionPaid = commissionPaidBox_->isChecked();
    } else {
        if (was && !commissionAtLoad_) {
            // It had none and still has none: the stored amounts (all below a cent) stay.
            order.commissionPreTax = was->commissionPreTax;
            order.commissionPostTax = was->commissionPostTax;
            order.commissionSettledAmount = was->commissionSettledAmount;
            order.commissionWithheldAmount = was->commissionWithheldAmount;
            order.commissionPaid = was->commissionPaid;
        } else {
            // The order had a commission and the box was cleared, or it is a new order without
            // one: everything but the rate goes to zero.
            order.commissionPreTax = 0;
            order.commissionPostTax = 0;
            order.commissionSettledAmount = 0;
            order.commissionWithheldAmount = 0;
            order.commissionPaid = false;
        }
        // The rate is kept even without a commission. Here the customer's default is passed as the
        // fallback, not the fixed 20 used above.
        order.commissionTaxPercent = keptRate_.valueFor(rateEdit_->text(), [this](const QString& text) {
            return commissionRateFromText(text, defaultCommissionTaxPercent());
        });
    }

    if (paymentEntriesMode_) {
        // Unchanged entries keep both the stored JSON and the stored received amount, even if the
        // total of the entries would differ slightly.
        if (was && sameEntries(paymentEntries_, loadedEntries_)) {
            order.paymentEntriesJson = was->paymentEntriesJson;
            order.amountReceived = was->amountReceived;
        } else {
            order.paymentEntriesJson = PaymentEntries::toJson(paymentEntries_);
            order.amountReceived = PaymentEntries::total(paymentEntries_);
        }
    } else {
        order.amountReceived = amountOf(keptReceived_, receivedEdit_, u);
        order.paymentEntriesJson = was ? was->paymentEntriesJson : QString();
    }
    // With total and received unchanged, the stored open amount is kept. Otherwise it is worked
    // out and never goes negative: total 1000 with 1200 received leaves 0.
    if (was && order.amountTotal == was->amountTotal && order.amountReceived == was->amountReceived)
        order.amountUnreceived = was->amountUnreceived;
    else
        order.amountUnreceived = std::max(order.amountTotal - order.amountReceived, 0.0);

    order.deliveryDueDate = textOf(keptDeliveryDue_, deliveryDueEdit_);
    order.warrantyDueDate = textOf(keptWarrantyDue_, warrantyDueEdit_);
    order.invoiceIssued = invoiceIssuedBox_->isChecked();
    order.invoiceExempt = invoiceExemptBox_->isChecked();
    order.dispatchScheduled = dispatchScheduledBox_->isChecked();

    QString error;
    // On failure the dialog stays open with everything typed, and no contract number is committed.
    if (!context_.orders->save(order, &error)) {
        showWarning(this, QStringLiteral("保存失败"), error);
        return;
    }
    // A number the order already had was learnt when it was first saved.
    const QString contractNo = order.contractNo.trimmed();
    if (!contractNo.isEmpty() && (!was || order.contractNo != was->contractNo)) {
        learnContractPatternIfUnset(*context_.settings, contractNo);
        commitContractNumber(context_.db->handle(), *context_.settings, contractNo);
    }
    // Set before the dialog closes, so that wasSaved() is already true for whoever is reached by
    // the notice or the closing.
    saved_ = true;
    notifyOrdersChanged(this);
    accept();
}

QString OrderEditor::unit() const
{
    return unitBox_->currentText();
}

// An untouched field gives the exact kept amount, not its display: 12345.67 yuan at factor 10000
// shows "1.23" but still counts as 12345.67, not 12300.
double OrderEditor::amountOf(const KeptValue<double>& kept, const QLineEdit* edit, const QString& u)
{
    return kept.valueFor(edit->text(), [&u](const QString& text) { return MoneyUnit::parseAmount(text, u); });
}

// Puts an exact amount and its rounded text in place together. Amount fields should be filled
// through here; setting only the text would make the field look edited. Use quietly where the
// field's signal would count as user input.
void OrderEditor::showAmount(QLineEdit* edit, KeptValue<double>& kept, double yuan, const QString& u, bool quietly)
{
    const QString text = amountText(yuan, u);
    // Kept before the text changes, so a handler that reads the field sees the exact amount.
    kept.reset(yuan, text);
    if (quietly)
        setTextQuietly(edit, text);
    else
        edit->setText(text);
}

// Trims only text the user changed; an untouched field returns the stored text, with any spaces it
// has.
QString OrderEditor::textOf(const KeptValue<QString>& kept, const QLineEdit* edit)
{
    return kept.valueFor(edit->text(), [](const QString& text) { return text.trimmed(); });
}

// The rate the commission is worked out with: what the field shows, or what it was typed as.
double OrderEditor::commissionRate() const
{
    // An untouched field uses the loaded rate as a number, put through shownRate() so that the
    // calculation agrees with the display.
    if (!keptRate_.isEdited(rateEdit_->text()))
        return shownRate(keptRate_.stored());
    return commissionRateFromText(rateEdit_->text(), 20.0);
}

QString OrderEditor::amountText(double yuan, const QString& u)
{
    // The C locale without group separators gives the same text on every system, with a point and
    // no commas: 1234567.5 at factor 10000 becomes "123.46".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c.toString(yuan / MoneyUnit::factor(u), 'f', 2);
}

void OrderEditor::setTextQuietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

} // namespace tavrin
