#pragma once

#include "common/PaymentEntries.h"
#include "storage/EquipmentLines.h"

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
    double readAmount(const QLineEdit* edit, const QString& unit) const;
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
