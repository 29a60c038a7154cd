#pragma once

#include "storage/BooksStore.h"
#include "storage/Customer.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tavrin {

class AppContext;

// The customers of `list` whose boxes are ticked, in list order.
QList<Customer> checkedCustomers(QListWidget* list, const QList<Customer>& customers);

// 从其他帐套导入客户: lists the customers of another book (after its password, when it has one)
// and either copies the ticked ones into the open book or hands one back to fill a new form.
class ImportFromBookDialog : public QDialog
{
    Q_OBJECT
public:
    ImportFromBookDialog(AppContext& context, QWidget* parent = nullptr);
    ~ImportFromBookDialog() override;

    void reloadBooks();
    void reloadCustomers();
    bool ensureBookUnlocked(const BookInfo& book);
    void onImport();
    void onFillForm();

    QList<Customer> sourceCustomers;
    int importedCount = 0;
    std::optional<Customer> pickedCustomer;
    QString unlockedBookId;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<BookInfo> currentBook() const;

    AppContext& ctx;
    QComboBox* bookBox = nullptr;
    QLineEdit* searchEdit = nullptr;
    QListWidget* customerList = nullptr;
};

} // namespace tavrin
