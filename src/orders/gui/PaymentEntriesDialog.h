#pragma once

#include "common/KeptValue.h"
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

    // What each stored entry showed: an entry goes back exactly unless its cells were changed.
    struct KeptEntry
    {
        KeptValue<double> amount;
        KeptValue<QString> date;
        KeptValue<QString> note;
    };

    QString moneyUnit_;
    QList<PaymentEntry> entries_;
    QList<KeptEntry> kept_;
    QTableWidget* table_ = nullptr;
};

} // namespace tavrin
