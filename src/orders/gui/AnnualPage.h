#pragma once

#include "office/SheetTable.h"
#include "orders/AnnualStore.h"
#include "orders/AnnualYearTable.h"
#include "orders/BankReceipt.h"
#include "orders/PerformanceRecord.h"
#include "shell/gui/TextTableRow.h"
#include "storage/ConnectionStamp.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QAbstractItemModel;
class QTableView;
class QTabWidget;

namespace tavrin {

class AppContext;
class ElidedLabel;

// The year's sales and payment ledger in three tabs, kept in step with the book's orders
// and with rows the user types in; exported as one workbook.
class AnnualPage : public QWidget
{
    Q_OBJECT
public:
    // Where the first display gets the ledger in step with the orders: in the constructor, or
    // on the sync thread, so that a window building all its pages is not held up by it.
    enum class FirstSync { Now, InBackground };
    explicit AnnualPage(AppContext& context, QWidget* parent = nullptr, FirstSync firstSync = FirstSync::Now);
    ~AnnualPage() override;

    void reload();
    void syncFromOrders();
    void fillTables();
    void saveHeaderSettings();
    int selectedYear() const;

    // Writes a typed row; false with the reason when it was not stored.
    template <typename Row>
    using StoreRow = std::function<bool(const Row& typed, QString* error)>;
    // The dialog of one manual row; true when the user confirmed valid input. With `store`, OK
    // writes the row first and closes the dialog only once it is stored: a refused write is
    // told and everything typed stays in the dialog.
    bool editPerformanceRecord(QWidget* parent, PerformanceRecord& record, const StoreRow<PerformanceRecord>& store = {});
    bool editBankReceipt(QWidget* parent, BankReceipt& receipt, const StoreRow<BankReceipt>& store = {});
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
    // The selected row's source (null when none is selected) must be "manual"; otherwise says why not.
    bool isManualRow(const QString* source, const QString& noneText, const QString& syncedText);
    // Refills the tables after a stored change, or names the failure.
    void showChangeResult(bool ok, const QString& error);
    QString signerText() const;
    void takeSignerFromUserName();
    void setSyncBusy(bool busy);
    void finishBackgroundSync(bool synced, const QString& error);
    void waitForBackgroundSync();
    void storeSetting(const QString& key, const QString& value);

    AppContext& context_;
    AnnualStore store_;
    QComboBox* yearCombo_ = nullptr;
    QLineEdit* signerEdit_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QPushButton* syncButton_ = nullptr;
    ElidedLabel* ledgerTitle_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableView* performanceTable_ = nullptr;
    QTableView* contractTable_ = nullptr;
    QTableView* receiptTable_ = nullptr;
    QList<PerformanceRecord> records_;
    QList<BankReceipt> receipts_;
    QList<AnnualYearRow> yearRows_;
    double receiptSum_ = 0;
    std::optional<ConnectionStamp> listedStamp_;
    int listedYear_ = 0;
    QDate listedDay_;
    std::thread syncThread_;
    bool syncAgain_ = false;
};

// A read-only table with one column per header, over a TextTableModel of its own.
QTableView* makeAnnualTable(QWidget* parent, const QStringList& headers, QList<int> readColumns);
// Tints a total row: quarter rows stronger than the others.
void styleTotalRow(TextTableRow& row, bool quarter);
// The table as shown, as a sheet without a name.
SheetTable sheetFromTable(const QAbstractItemModel* model);

} // namespace tavrin
