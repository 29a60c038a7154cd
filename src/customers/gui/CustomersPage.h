#pragma once

#include "storage/Customer.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace tavrin {

class AppContext;
class CustomerDetailPanel;
class CustomerListModel;
class MainWindow;
class OverflowBar;

// The home page: the paged customer list with toolbar, filters and pager, and the detail
// panel floating over the list's right edge.
class CustomersPage : public QWidget
{
    Q_OBJECT
public:
    explicit CustomersPage(AppContext& context, QWidget* parent = nullptr);
    ~CustomersPage() override;

    void reload();
    void applyColumns();
    void rebuildAndReload();
    void applyToolbarVisibility();
    QString cellText(const Customer& customer, const QString& key, int row) const;
    bool selectCustomer(qint64 customerId);
    QList<qint64> selectedCustomerIds() const;
    qint64 currentCustomerId() const;
    void onSelectionChanged();
    void layoutDetailPanel();
    void saveColumnWidths();
    int listFontSize() const;
    void setListFontSize(int px);
    void chooseRowColor();
    void clearRowColor();

    void addCustomer();
    void editSelected();
    void openCustomer(qint64 customerId);
    void addFollowup();
    void addFollowupFor(qint64 customerId);
    void addOrder();
    void runSearch();
    void clearFilters();

    // The 更多 ▾ drop-down, built afresh for each opening; the caller owns it.
    QMenu* buildMoreMenu();
    void openColumnSettings();
    void importFromOtherBook();
    void exportCustomers();
    void importCustomers();

    // The right-click popup of the table (pos in viewport coordinates) and its actions.
    void onContextMenu(const QPoint& pos);
    void deleteSelected(const QList<qint64>& ids, const std::optional<Customer>& customer, qint64 id);
    void undoDelete(const QString& token, MainWindow* mainWindow);
    void moveUp(qint64 customerId);
    void moveDown(qint64 customerId);
    void setPinGroup(qint64 customerId, int pinGroup);
    void setBlacklisted(qint64 customerId, bool blacklisted);
    void fontSizeDialog();
    void customizeToolbar();
    void showOrdersPayments();
    // The customer's orders and payments dialog over the page, behind the access password;
    // the popup's 订单/收款 and the detail panel's 订单 / 收款 both come here.
    void showOrdersPaymentsFor(qint64 customerId);

    // The pager line, e.g. "共 95 位 · 第 4/4 页 · 本页 5 条".
    QString pagerText() const;
    int pageIndex() const { return pageIndex_; }
    CustomerListModel* listModel() const { return model_; }

signals:
    void ordersForCustomerRequested(qlonglong customerId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int pageSize() const;
    int pageCount() const;
    // Every opening of the customer editor goes through here; true when it saved.
    bool runCustomerEditor(qint64 customerId);
    bool runFollowupEditor(qint64 customerId);
    // The selected customer, or 0 after telling the user to select one.
    qint64 selectedCustomerOrHint();
    // Orders are shown only to a user who passes the access password.
    bool orderAccessGranted();
    void move(qint64 customerId, bool up);
    void selectRow(int row);

    AppContext& context_;
    QLineEdit* searchBox_ = nullptr;
    QComboBox* statusFilter_ = nullptr;
    QComboBox* pageSizeBox_ = nullptr;
    QLabel* pagerLabel_ = nullptr;
    QTableView* table_ = nullptr;
    CustomerListModel* model_ = nullptr;
    QWidget* tableHost_ = nullptr;
    CustomerDetailPanel* detailPanel_ = nullptr;
    OverflowBar* toolbar_ = nullptr;
    QMap<QString, QPushButton*> actionButtons_;
    QHash<qint64, QString> orderSummaries_;
    QStringList columnKeys_;
    int pageIndex_ = 0;
    int total_ = 0;
    bool rebuildingColumns_ = false;
    // Widths are stored once a drag of a column border has settled.
    QTimer* widthSaveTimer_ = nullptr;
};

} // namespace tavrin
