#pragma once

#include "common/KeptValue.h"
#include "common/PaymentEntries.h"
#include "storage/EquipmentLines.h"
#include "storage/Order.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class AppContext;
class CompanyNameBanner;

// Edits one order of a customer (a new one without an order id). Exec returns Accepted only
// after the order was saved; amounts are typed in the order's money unit and stored in yuan.
// A field shows its stored value rounded (amounts to cents of the unit, dates to the day);
// what was not edited goes back exactly as stored, and the derived amounts are worked out
// again only when something they come from changed.
class OrderEditor : public QDialog
{
    Q_OBJECT
public:
    OrderEditor(AppContext& context, qint64 customerId, std::optional<qint64> orderId, QWidget* parent = nullptr);
    ~OrderEditor() override;

    bool wasSaved() const { return saved_; }

private:
    void buildForm();
    void loadOrder();
    void keepNewOrderFields();
    void setCommissionVisible(bool visible);
    void recomputeCommission();
    void recomputeWithheld();
    void onSettledEdited();
    void changeMoneyUnit(const QString& unit);
    void refreshReceived();
    void editPaymentEntries();
    void editEquipmentLines();
    void refreshEquipmentSummary();
    double defaultCommissionTaxPercent() const;
    void save();

    QString unit() const;
    // The amount a field stands for: the kept value while it shows what it was given, else
    // its text read in `unit`.
    static double amountOf(const KeptValue<double>& kept, const QLineEdit* edit, const QString& unit);
    // Shows an amount and keeps it as the value behind the field.
    static void showAmount(QLineEdit* edit, KeptValue<double>& kept, double yuan, const QString& unit,
                           bool quietly);
    static QString textOf(const KeptValue<QString>& kept, const QLineEdit* edit);
    double commissionRate() const;
    static QString amountText(double yuan, const QString& unit);
    static void setTextQuietly(QLineEdit* edit, const QString& text);

    AppContext& context_;
    qint64 customerId_;
    std::optional<qint64> orderId_;
    bool saved_ = false;
    QString currentUnit_ = QStringLiteral("元");
    QList<PaymentEntry> paymentEntries_;
    bool paymentEntriesMode_ = false;
    QList<OrderEquipmentLine> equipmentLines_;

    // The order as it was loaded (none for a new order) and what the form made of it.
    std::optional<Order> stored_;
    QList<PaymentEntry> loadedEntries_;
    QList<OrderEquipmentLine> loadedLines_;
    bool commissionAtLoad_ = false;
    KeptValue<QString> keptContractNo_;
    KeptValue<QString> keptCustomerContractNo_;
    KeptValue<QString> keptOrderTime_;
    KeptValue<QString> keptSubject_;
    KeptValue<QString> keptQuantity_;
    KeptValue<QString> keptDeliveryDue_;
    KeptValue<QString> keptWarrantyDue_;
    KeptValue<QString> keptUnit_;
    KeptValue<QString> keptCurrency_;
    KeptValue<double> keptTotal_;
    KeptValue<double> keptReceived_;
    KeptValue<double> keptWarranty_;
    KeptValue<double> keptPreTax_;
    KeptValue<double> keptRate_;
    KeptValue<double> keptSettled_;

    CompanyNameBanner* banner_ = nullptr;
    QFormLayout* form_ = nullptr;
    QLineEdit* contractNoEdit_ = nullptr;
    QLineEdit* customerContractNoEdit_ = nullptr;
    QLineEdit* orderTimeEdit_ = nullptr;
    QLineEdit* subjectEdit_ = nullptr;
    QPushButton* equipmentButton_ = nullptr;
    QLineEdit* quantityEdit_ = nullptr;
    QLabel* equipmentSummaryLabel_ = nullptr;
    QLineEdit* totalEdit_ = nullptr;
    QLineEdit* receivedEdit_ = nullptr;
    QPushButton* paymentsButton_ = nullptr;
    QLineEdit* warrantyEdit_ = nullptr;
    QCheckBox* hasCommissionBox_ = nullptr;
    QLineEdit* preTaxEdit_ = nullptr;
    QLineEdit* rateEdit_ = nullptr;
    QLineEdit* postTaxEdit_ = nullptr;
    QLineEdit* settledEdit_ = nullptr;
    QLineEdit* withheldEdit_ = nullptr;
    QCheckBox* commissionPaidBox_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    QComboBox* currencyBox_ = nullptr;
    QLineEdit* deliveryDueEdit_ = nullptr;
    QLineEdit* warrantyDueEdit_ = nullptr;
    QCheckBox* invoiceIssuedBox_ = nullptr;
    QCheckBox* invoiceExemptBox_ = nullptr;
    QCheckBox* dispatchScheduledBox_ = nullptr;
    bool settledEditedByHand_ = false;
};

} // namespace tavrin
