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
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

// Form rows 11 to 16: the commission block.
constexpr int kFirstCommissionRow = 10;
constexpr int kLastCommissionRow = 15;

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
            contractNoEdit_->setText(
                generateContractNumber(context_.db->handle(), *context_.settings, orderTimeEdit_->text()));
            refreshEquipmentSummary();
            recomputeCommission();
            setCommissionVisible(false);
        }
        currentUnit_ = unitBox_->currentText();
    }

    connect(unitBox_, &QComboBox::currentTextChanged, this, &OrderEditor::changeMoneyUnit);
    connect(preTaxEdit_, &QLineEdit::textChanged, this, &OrderEditor::recomputeCommission);
    connect(rateEdit_, &QLineEdit::textChanged, this, &OrderEditor::recomputeCommission);
    connect(settledEdit_, &QLineEdit::textChanged, this, &OrderEditor::onSettledEdited);
    connect(hasCommissionBox_, &QCheckBox::toggled, this, &OrderEditor::setCommissionVisible);
}

OrderEditor::~OrderEditor() = default;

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

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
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
    rateEdit_ = new QLineEdit(QString::number(defaultCommissionTaxPercent(), 'f', 0), formHost);
    postTaxEdit_ = new QLineEdit(QStringLiteral("0"), formHost);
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
    scroll->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget*> tabOrder{contractNoEdit_,   customerContractNoEdit_, orderTimeEdit_,   subjectEdit_,
                                   equipmentButton_,  quantityEdit_,           totalEdit_,       receivedEdit_,
                                   paymentsButton_,   warrantyEdit_,           hasCommissionBox_, preTaxEdit_,
                                   rateEdit_,         postTaxEdit_,            settledEdit_,     withheldEdit_,
                                   commissionPaidBox_, unitBox_,               currencyBox_,     deliveryDueEdit_,
                                   warrantyDueEdit_,  invoiceIssuedBox_,       invoiceExemptBox_, dispatchScheduledBox_,
                                   buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel)};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
}

void OrderEditor::loadOrder()
{
    const std::optional<Order> found = context_.orders->get(*orderId_);
    if (!found)
        return;
    const Order& o = *found;
    contractNoEdit_->setText(o.contractNo);
    customerContractNoEdit_->setText(o.customerContractNo);
    orderTimeEdit_->setText(o.orderTime.left(10));
    subjectEdit_->setText(o.subject);
    quantityEdit_->setText(o.orderQuantity);

    equipmentLines_ = equipmentLinesFromJson(o.equipmentItemsJson);
    if (equipmentLines_.isEmpty() && (!o.subject.isEmpty() || !o.orderQuantity.isEmpty()))
        equipmentLines_ = equipmentLinesFromSubject(o.subject, o.orderQuantity);
    refreshEquipmentSummary();

    unitBox_->setCurrentText(MoneyUnit::normalize(o.amountDisplayUnit));
    currencyBox_->setCurrentText(o.currency.isEmpty() ? QStringLiteral("CNY") : o.currency);
    const QString u = unit();
    totalEdit_->setText(amountText(o.amountTotal, u));
    warrantyEdit_->setText(amountText(o.warrantyAmount, u));
    setTextQuietly(preTaxEdit_, amountText(o.commissionPreTax, u));
    const double rate = (o.commissionTaxPercent < 0 || o.commissionTaxPercent > 100) ? 20.0 : o.commissionTaxPercent;
    setTextQuietly(rateEdit_, QString::number(rate, 'f', 0));

    double settled = o.commissionSettledAmount;
    bool settledDerived = false;
    if (settled <= 0.0001 && o.commissionWithheldAmount <= 0.0001 && o.commissionPostTax > 0.0001) {
        settled = o.commissionPostTax;
        settledDerived = true;
    }

    paymentEntries_ = PaymentEntries::fromJson(o.paymentEntriesJson, o.amountReceived);
    paymentEntriesMode_ = !o.paymentEntriesJson.trimmed().isEmpty() || o.amountReceived > 0.01;
    refreshReceived();

    deliveryDueEdit_->setText(o.deliveryDueDate.left(10));
    warrantyDueEdit_->setText(o.warrantyDueDate.left(10));
    invoiceIssuedBox_->setChecked(o.invoiceIssued);
    invoiceExemptBox_->setChecked(o.invoiceExempt);
    commissionPaidBox_->setChecked(o.commissionPaid);
    dispatchScheduledBox_->setChecked(o.dispatchScheduled);

    currentUnit_ = u;

    const bool hasCommission = orderHasCommission(o);
    {
        const QSignalBlocker block(hasCommissionBox_);
        hasCommissionBox_->setChecked(hasCommission);
    }
    settledEditedByHand_ = false;
    setCommissionVisible(hasCommission);
    setTextQuietly(settledEdit_, amountText(settled, u));
    settledEditedByHand_ = hasCommission && !settledDerived;
    recomputeWithheld();
}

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
    setTextQuietly(preTaxEdit_, QStringLiteral("0"));
    postTaxEdit_->setText(QStringLiteral("0"));
    setTextQuietly(settledEdit_, QStringLiteral("0"));
    withheldEdit_->setText(QStringLiteral("0"));
}

void OrderEditor::recomputeCommission()
{
    if (!hasCommissionBox_->isChecked()) {
        postTaxEdit_->setText(QStringLiteral("0"));
        setTextQuietly(settledEdit_, QStringLiteral("0"));
        withheldEdit_->setText(QStringLiteral("0"));
        return;
    }
    const QString u = unit();
    const double preTax = readAmount(preTaxEdit_, u);
    const double rate = commissionRateFromText(rateEdit_->text(), 20.0);
    const QString postTax = amountText(commissionPostTax(preTax, rate), u);
    postTaxEdit_->setText(postTax);
    if (!settledEditedByHand_)
        setTextQuietly(settledEdit_, postTax);
    recomputeWithheld();
}

void OrderEditor::recomputeWithheld()
{
    if (!hasCommissionBox_->isChecked()) {
        withheldEdit_->setText(QStringLiteral("0"));
        return;
    }
    const QString u = unit();
    const double withheld = std::max(readAmount(postTaxEdit_, u) - readAmount(settledEdit_, u), 0.0);
    withheldEdit_->setText(amountText(withheld, u));
}

void OrderEditor::onSettledEdited()
{
    settledEditedByHand_ = true;
    recomputeWithheld();
}

void OrderEditor::changeMoneyUnit(const QString& newUnit)
{
    if (newUnit == currentUnit_)
        return;
    const QMessageBox::StandardButton answer = askQuestion(
        this, QStringLiteral("金额单位"),
        QStringLiteral("单位从「%1」改为「%2」。\n\n选「是」：换算数值（实际金额不变）\n选「否」：数字不变（纠正选错单位）")
            .arg(currentUnit_, newUnit),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        auto convert = [&](QLineEdit* edit, bool quietly) {
            const QString text = amountText(readAmount(edit, currentUnit_), newUnit);
            if (quietly)
                setTextQuietly(edit, text);
            else
                edit->setText(text);
        };
        convert(totalEdit_, false);
        convert(warrantyEdit_, false);
        convert(preTaxEdit_, false);
        convert(settledEdit_, true);
        if (paymentEntriesMode_)
            refreshReceived();
        else
            convert(receivedEdit_, false);
    }
    currentUnit_ = newUnit;
    recomputeCommission();
}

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
        paymentEntries_ = PaymentEntries::fromJson(QString(), readAmount(receivedEdit_, unit()));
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
    return tavrin::defaultCommissionTaxPercent(context_.db->handle(), customerId_);
}

void OrderEditor::save()
{
    const QString u = unit();
    Order order;
    if (orderId_) {
        if (std::optional<Order> stored = context_.orders->get(*orderId_))
            order = *stored;
        order.id = orderId_;
    }
    order.customerId = customerId_;
    order.contractNo = contractNoEdit_->text().trimmed();
    order.customerContractNo = customerContractNoEdit_->text().trimmed();
    order.orderTime = orderTimeEdit_->text().trimmed();
    order.subject = subjectEdit_->text().trimmed();
    order.orderQuantity = quantityEdit_->text().trimmed();

    order.equipmentItemsJson = equipmentLinesToJson(equipmentLines_);
    if (!equipmentLines_.isEmpty()) {
        const EquipmentSummary summary = equipmentSummary(equipmentLines_);
        if (!summary.subject.isEmpty())
            order.subject = summary.subject;
        if (!summary.quantity.isEmpty())
            order.orderQuantity = summary.quantity;
    }

    order.amountDisplayUnit = u;
    order.currency = currencyBox_->currentText();
    order.amountTotal = readAmount(totalEdit_, u);
    order.warrantyAmount = readAmount(warrantyEdit_, u);

    if (hasCommissionBox_->isChecked()) {
        order.commissionPreTax = readAmount(preTaxEdit_, u);
        order.commissionTaxPercent = commissionRateFromText(rateEdit_->text(), 20.0);
        order.commissionPostTax = roundMoney2(commissionPostTax(order.commissionPreTax, order.commissionTaxPercent));
        order.commissionSettledAmount = readAmount(settledEdit_, u);
        order.commissionWithheldAmount =
            roundMoney2(std::max(order.commissionPostTax - order.commissionSettledAmount, 0.0));
        order.commissionPaid = commissionPaidBox_->isChecked();
    } else {
        order.commissionPreTax = 0;
        order.commissionPostTax = 0;
        order.commissionSettledAmount = 0;
        order.commissionWithheldAmount = 0;
        order.commissionPaid = false;
        order.commissionTaxPercent = commissionRateFromText(rateEdit_->text(), defaultCommissionTaxPercent());
    }

    if (paymentEntriesMode_) {
        order.paymentEntriesJson = PaymentEntries::toJson(paymentEntries_);
        order.amountReceived = PaymentEntries::total(paymentEntries_);
    } else {
        order.amountReceived = readAmount(receivedEdit_, u);
        order.paymentEntriesJson = QString();
    }
    order.amountUnreceived = std::max(order.amountTotal - order.amountReceived, 0.0);

    order.deliveryDueDate = deliveryDueEdit_->text().trimmed();
    order.warrantyDueDate = warrantyDueEdit_->text().trimmed();
    order.invoiceIssued = invoiceIssuedBox_->isChecked();
    order.invoiceExempt = invoiceExemptBox_->isChecked();
    order.dispatchScheduled = dispatchScheduledBox_->isChecked();

    QString error;
    if (!context_.orders->save(order, &error)) {
        showWarning(this, QStringLiteral("保存失败"), error);
        return;
    }
    if (!order.contractNo.isEmpty()) {
        learnContractPatternIfUnset(*context_.settings, order.contractNo);
        commitContractNumber(context_.db->handle(), *context_.settings, order.contractNo);
    }
    saved_ = true;
    notifyOrdersChanged(this);
    accept();
}

QString OrderEditor::unit() const
{
    return unitBox_->currentText();
}

double OrderEditor::readAmount(const QLineEdit* edit, const QString& u) const
{
    return MoneyUnit::parseAmount(edit->text(), u);
}

QString OrderEditor::amountText(double yuan, const QString& u)
{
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
