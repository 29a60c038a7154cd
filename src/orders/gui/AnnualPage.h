#pragma once

#include "office/SheetTable.h"
#include "orders/AnnualStore.h"
#include "orders/BankReceipt.h"
#include "orders/PerformanceRecord.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTabWidget;

namespace tavrin {

class AppContext;

// The year's sales and payment ledger in three tabs, kept in step with the book's orders
// and with rows the user types in; exported as one workbook.
class AnnualPage : public QWidget
{
    Q_OBJECT
public:
    explicit AnnualPage(AppContext& context, QWidget* parent = nullptr);
    ~AnnualPage() override;

    void reload();
    void syncFromOrders();
    void fillTables();
    void saveHeaderSettings();
    int selectedYear() const;

    bool editPerformanceRecord(QWidget* parent, PerformanceRecord& record);
    bool editBankReceipt(QWidget* parent, BankReceipt& receipt);
    void addPerformanceRecord();
    void addBankReceipt();
    void editSelectedPerformanceRecord();
    void editSelectedBankReceipt();
    void deletePerformanceRecord();
    void deleteBankReceipt();
    std::optional<PerformanceRecord> selectedPerformanceRecord() const;
    std::optional<BankReceipt> selectedBankReceipt() const;
    void exportExcel();

private:
    QString signerText() const;

    AppContext& context_;
    AnnualStore store_;
    QComboBox* yearCombo_ = nullptr;
    QLineEdit* signerEdit_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QLabel* ledgerTitle_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* performanceTable_ = nullptr;
    QTableWidget* contractTable_ = nullptr;
    QTableWidget* receiptTable_ = nullptr;
    QList<PerformanceRecord> records_;
    QList<BankReceipt> receipts_;
};

// A read-only table with one column per header.
QTableWidget* makeAnnualTable(QWidget* parent, const QStringList& headers);
// Tints a total row: quarter rows stronger than the others.
void styleTotalRow(QTableWidget* table, int row, bool quarter);
// The table as shown, as a sheet without a name.
SheetTable sheetFromTable(const QTableWidget* table);

} // namespace tavrin
