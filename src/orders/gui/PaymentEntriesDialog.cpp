/*
 * Edits payments in a three-column table, with amounts shown in the order's money unit.
 * fillTable() stores each entry with its shown texts in kept_ and puts the position there into the
 * amount cell. acceptEntries() uses that position to tell stored rows from added ones and rebuilds
 * the list from the table. entries_ changes only on OK, so after Cancel it still holds what was
 * passed in.
 */
#include "orders/gui/PaymentEntriesDialog.h"

#include "common/MoneyUnit.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/CellEditorDelegate.h"
#include "shell/gui/ColumnFitter.h"

#include <QAbstractItemView>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tavrin {

namespace {

// The stored entry a row shows, carried by its amount cell so it travels with the row.
constexpr int KeptRole = Qt::UserRole;

// Kept values are compared with this untrimmed text: trimming first would make a stored note with
// outer spaces differ from what was shown. A cell without an item reads as empty.
QString rawCellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QString cellText(const QTableWidget* table, int row, int column)
{
    return rawCellText(table, row, column).trimmed();
}

} // namespace

PaymentEntriesDialog::PaymentEntriesDialog(const QList<PaymentEntry>& entries, const QString& moneyUnit,
                                           QWidget* parent)
    : QDialog(parent)
    , moneyUnit_(moneyUnit)
    , entries_(entries)
{
    setWindowTitle(QStringLiteral("收款明细"));
    resize(560, 360);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* layout = new QVBoxLayout(this);
    auto* buttonRow = new QHBoxLayout;
    auto* addButton = new QPushButton(QStringLiteral("添加"), this);
    auto* removeButton = new QPushButton(QStringLiteral("删除"), this);
    removeButton->setObjectName(QStringLiteral("secondary"));
    buttonRow->addWidget(addButton);
    buttonRow->addWidget(removeButton);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("金额（%1）").arg(moneyUnit_), QStringLiteral("日期"), QStringLiteral("备注")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    table_->verticalHeader()->hide();
    table_->setItemDelegate(new CellEditorDelegate(table_));
    fitColumnsToContents(table_);
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    // Return belongs to OK, not to the row buttons.
    addButton->setAutoDefault(false);
    removeButton->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    connect(addButton, &QPushButton::clicked, this, &PaymentEntriesDialog::addRow);
    connect(removeButton, &QPushButton::clicked, this, &PaymentEntriesDialog::removeRow);
    connect(buttons, &QDialogButtonBox::accepted, this, &PaymentEntriesDialog::acceptEntries);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fillTable();
}

PaymentEntriesDialog::~PaymentEntriesDialog() = default;

void PaymentEntriesDialog::fillTable()
{
    // The C locale gives a dot and no group separators on every system, so 1234.5 shows as
    // 1234.50.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    const double factor = MoneyUnit::factor(moneyUnit_);
    kept_.clear();
    table_->setRowCount(int(entries_.size()));
    for (int row = 0; row < entries_.size(); ++row) {
        const PaymentEntry& e = entries_.at(row);
        // Two decimals can lose part of an amount. With a factor of 10000, 123456 shows as 12.35,
        // which read back would be 123500; the stored value is kept beside the text to avoid that.
        const KeptEntry kept{{e.amount, c.toString(e.amount / factor, 'f', 2)},
                             {e.date, e.date.left(10)},
                             {e.note, e.note}};
        auto* amount = new QTableWidgetItem(kept.amount.shown());
        // The position is taken before the append, so the first entry gets 0. It matches the row
        // number only until a row is removed: without row 0, the new row 0 still carries 1.
        amount->setData(KeptRole, int(kept_.size()));
        kept_.append(kept);
        table_->setItem(row, 0, amount);
        table_->setItem(row, 1, new QTableWidgetItem(kept.date.shown()));
        table_->setItem(row, 2, new QTableWidgetItem(kept.note.shown()));
    }
}

// The amount cell gets no KeptRole, so acceptEntries() reads all three cells as typed. An
// untouched 0.00 is left out there.
void PaymentEntriesDialog::addRow()
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QStringLiteral("0.00")));
    table_->setItem(row, 1, new QTableWidgetItem(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    table_->setItem(row, 2, new QTableWidgetItem(QStringLiteral("收款")));
    table_->selectRow(row);
}

void PaymentEntriesDialog::removeRow()
{
    const int row = table_->currentRow();
    if (row < 0)
        return;
    // kept_ stays as it is, because shrinking it would shift the positions that the remaining rows
    // carry.
    table_->removeRow(row);
}

void PaymentEntriesDialog::acceptEntries()
{

    const auto amountOf = [this](const QString& text) {
        // Thousands separators are read as everywhere else money is typed.
        return MoneyUnit::parseAmount(text.trimmed(), moneyUnit_);
    };
    const auto trimmed = [](const QString& text) { return text.trimmed(); };
    QList<PaymentEntry> accepted;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* amountItem = table_->item(row, 0);
        // An added row gives an invalid QVariant, whose toInt() is 0. Without the isValid() test
        // it would pass for the first stored entry.
        const QVariant keptAt = amountItem ? amountItem->data(KeptRole) : QVariant();
        PaymentEntry e;
        if (keptAt.isValid() && keptAt.toInt() >= 0 && keptAt.toInt() < kept_.size()) {
            const KeptEntry& kept = kept_.at(keptAt.toInt());
            e.amount = kept.amount.valueFor(rawCellText(table_, row, 0), amountOf);
            e.date = kept.date.valueFor(rawCellText(table_, row, 1), trimmed);
            e.note = kept.note.valueFor(rawCellText(table_, row, 2), trimmed);
        } else {
            e.amount = amountOf(rawCellText(table_, row, 0));
            e.date = cellText(table_, row, 1);
            e.note = cellText(table_, row, 2);
        }
        // Drops the row without a message. The isfinite() test is needed for NaN, for which "<= 0"
        // is false.
        if (!std::isfinite(e.amount) || e.amount <= 0)
            continue;
        accepted.append(e);
    }
    // Set before accept(), as the caller reads entries() once the dialog has closed.
    entries_ = accepted;
    accept();
}

} // namespace tavrin
