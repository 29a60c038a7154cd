#pragma once

#include "common/PaymentEntries.h"

#include <QDialog>
#include <QList>
#include <QString>

class QTableWidget;

namespace tavrin {

// The payments received for one order, typed in the order's money unit. Edits a copy; the
// caller takes entries() after Accepted.
class PaymentEntriesDialog : public QDialog
{
    Q_OBJECT
public:
    PaymentEntriesDialog(const QList<PaymentEntry>& entries, const QString& moneyUnit, QWidget* parent = nullptr);
    ~PaymentEntriesDialog() override;

    QList<PaymentEntry> entries() const { return entries_; }

private:
    void fillTable();
    void addRow();
    void removeRow();
    void acceptEntries();

    QString moneyUnit_;
    QList<PaymentEntry> entries_;
    QTableWidget* table_ = nullptr;
};

} // namespace tavrin
