/*
 * Lets the user tick customers of another book and either copy them into the current one or pick a
 * single one for the entry form. Choosing a book or searching reloads the list, after asking for
 * the book's password where one is set. Ticked rows are mapped back to the loaded customers by id,
 * so the list widget and sourceCustomers have to be refilled together. The outcome is left in two
 * members: pickedCustomer after filling the form, importedCount after an import; each path resets
 * the other before accepting.
 */
#include "customers/gui/ImportFromBookDialog.h"

#include "app/AppContext.h"
#include "customers/BookCustomerCopy.h"
#include "customers/gui/TransferProgress.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/UserPrompts.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace tavrin {

namespace {

QString orDash(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

} // namespace

QList<Customer> checkedCustomers(QListWidget* list, const QList<Customer>& customers)
{
    // Holds pointers into customers, which stay valid because that list is not changed while the
    // map lives. A customer without an id is left out and so can never be returned, even if its
    // row is ticked.
    QHash<qint64, const Customer*> byId;
    for (const Customer& c : customers)
        if (c.id)
            byId.insert(*c.id, &c);
    QList<Customer> result;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // The placeholder row shown for an empty result has no check state, which reads as
        // unchecked, so it drops out here.
        if (item->checkState() != Qt::Checked)
            continue;
        const auto found = byId.constFind(item->data(Qt::UserRole).toLongLong());
        if (found != byId.constEnd())
            result << *found.value();
    }
    return result;
}

ImportFromBookDialog::ImportFromBookDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , ctx(context)
{
    setWindowTitle(QStringLiteral("从其他帐套导入客户"));
    resize(640, 520);
    setMinimumSize(520, 400);
    if (ctx.settings)
        setStyleSheet(ThemeEngine::appStyleSheet(ThemeEngine::loadTokens(*ctx.settings)));

    auto* hint = new QLabel(QStringLiteral("选择来源帐套后勾选客户，可「导入到当前帐套」全量导入（客户资料、跟进、订单及关联工作令/模具单），"
                                           "或单选后「填入录入表单」仅带入资料字段。\n不复制本机文件夹绑定与工单本地文件路径。"),
                            this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);

    bookBox = new QComboBox(this);
    searchEdit = new QLineEdit(this);
    searchEdit->setPlaceholderText(QStringLiteral("搜索公司、联系人、电话、地区…"));
    searchEdit->setMaximumWidth(320);
    auto* search = new QPushButton(QStringLiteral("搜索"), this);
    search->setObjectName(QStringLiteral("secondary"));
    customerList = new QListWidget(this);
    customerList->setSelectionMode(QAbstractItemView::NoSelection);
    customerList->setUniformItemSizes(true);
    auto* fill = new QPushButton(QStringLiteral("填入录入表单"), this);
    fill->setObjectName(QStringLiteral("secondary"));
    auto* import = new QPushButton(QStringLiteral("导入到当前帐套"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("ghost"));
    import->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    auto* bookRow = new QHBoxLayout;
    bookRow->addWidget(new QLabel(QStringLiteral("来源帐套"), this));
    bookRow->addWidget(bookBox, 1);
    layout->addLayout(bookRow);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchEdit, 1);
    searchRow->addWidget(search);
    layout->addLayout(searchRow);
    layout->addWidget(customerList, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(fill);
    buttonRow->addStretch(1);
    buttonRow->addWidget(import);
    buttonRow->addWidget(cancel);
    layout->addLayout(buttonRow);

    setTabOrder(bookBox, searchEdit);
    setTabOrder(searchEdit, search);
    setTabOrder(search, customerList);
    setTabOrder(customerList, fill);
    setTabOrder(fill, import);
    setTabOrder(import, cancel);

    // Return in the search box searches; it must not also press the default button.
    searchEdit->installEventFilter(this);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search, &QPushButton::clicked, this, &ImportFromBookDialog::reloadCustomers);
    // Only one unlocked book is remembered. Switching from book A to B and back to A therefore
    // asks for A's password again.
    connect(bookBox, &QComboBox::currentIndexChanged, this, [this] {
        unlockedBookId.clear();
        reloadCustomers();
    });
    connect(import, &QPushButton::clicked, this, &ImportFromBookDialog::onImport);
    connect(fill, &QPushButton::clicked, this, &ImportFromBookDialog::onFillForm);

    // Comes last because it needs the widgets and connections above. It can already raise the
    // password prompt or the message about missing books, while the constructor is still running
    // and the dialog is not yet shown.
    reloadBooks();
}

ImportFromBookDialog::~ImportFromBookDialog() = default;

bool ImportFromBookDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            reloadCustomers();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ImportFromBookDialog::reloadBooks()
{
    {
        // Adding the first item to an empty box changes its current index, which would load
        // customers while the box is still being filled. With signals blocked, the explicit call
        // below loads them exactly once.
        const QSignalBlocker block(bookBox);
        bookBox->clear();
        for (const BookInfo& book : otherBooks(ctx.paths.dataDir, ctx.paths.activeBookId)) {
            QString text = book.name;
            // Marks books that need a password with a lock sign. The mark is display text only;
            // the book is looked up by the id stored as item data.
            if (!book.passwordHash.isEmpty())
                text += QStringLiteral("  ") + QString::fromUcs4(U"\U0001F512", 1);
            bookBox->addItem(text, book.id);
        }
    }
    if (bookBox->count() > 0) {
        unlockedBookId.clear();
        reloadCustomers();
        return;
    }
    customerList->clear();
    showInformation(this, QStringLiteral("提示"), QStringLiteral("当前没有其它帐套。请先在帐套管理中新建帐套。"));
}

// Calls loadBooks afresh each time instead of keeping the entry read at opening, so callers work
// with the book's present settings. The entry is returned by value, as the config it was found in
// is local to this call.
std::optional<BookInfo> ImportFromBookDialog::currentBook() const
{
    const QString id = bookBox->currentData().toString();
    if (id.isEmpty())
        return std::nullopt;
    const BooksConfig config = loadBooks(ctx.paths.dataDir);
    if (const BookInfo* book = config.findBook(id))
        return *book;
    return std::nullopt;
}

// Ticks do not survive a reload: every search starts with all rows unticked. Both the rows and
// sourceCustomers are cleared before the book is checked, so after a cancelled or wrong password
// nothing from the previous book can still be ticked.
void ImportFromBookDialog::reloadCustomers()
{
    customerList->clear();
    sourceCustomers.clear();
    const std::optional<BookInfo> book = currentBook();
    if (!book || !ensureBookUnlocked(*book))
        return;
    QString error;
    sourceCustomers = listBookCustomers(bookDatabasePath(ctx.paths.dataDir, *book), searchEdit->text(), &error);
    // An error is reported only when no customers came back; if some did, they are listed without
    // a warning.
    if (!error.isEmpty() && sourceCustomers.isEmpty()) {
        showWarning(this, QStringLiteral("读取失败"), error);
        return;
    }
    for (const Customer& c : std::as_const(sourceCustomers)) {
        const QString name = c.companyName.trimmed().isEmpty() ? QStringLiteral("（未命名）") : c.companyName.trimmed();
        const QString details = QStringLiteral("%1  %2  %3").arg(orDash(c.contactName), orDash(c.phone), orDash(c.countryRegion));
        auto* item = new QListWidgetItem(QStringLiteral("%1\n%2").arg(name, details), customerList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The id is the only link from a row back to its customer, see checkedCustomers(). A
        // missing id is stored as 0.
        item->setData(Qt::UserRole, c.id.value_or(0));
    }
    if (sourceCustomers.isEmpty()) {
        auto* item = new QListWidgetItem(QStringLiteral("该帐套暂无匹配客户"), customerList);
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
}

// Books without a password pass without being recorded in unlockedBookId. Cancelling fails
// silently, while a wrong password shows a warning; neither is retried here, so the user is asked
// again at the next search or book change.
bool ImportFromBookDialog::ensureBookUnlocked(const BookInfo& book)
{
    if (book.passwordHash.isEmpty())
        return true;
    if (book.id == unlockedBookId)
        return true;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("验证帐套密码"),
                                               QStringLiteral("打开「%1」需要密码：").arg(book.name),
                                               QLineEdit::Password, QString(), &ok);
    if (!ok)
        return false;
    if (book.checkPassword(text)) {
        unlockedBookId = book.id;
        return true;
    }
    showWarning(this, QStringLiteral("密码错误"), QStringLiteral("帐套密码不正确。"));
    return false;
}

// Touches neither database: it hands over the customer as it was read for the list. The dialog
// stays open unless exactly one row is ticked.
void ImportFromBookDialog::onFillForm()
{
    const QList<Customer> ticked = checkedCustomers(customerList, sourceCustomers);
    if (ticked.size() != 1) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("填入录入表单请只勾选 1 位客户。"));
        return;
    }
    pickedCustomer = ticked.first();
    importedCount = 0;
    accept();
}

void ImportFromBookDialog::onImport()
{
    const QList<Customer> ticked = checkedCustomers(customerList, sourceCustomers);
    if (ticked.isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先勾选要导入的客户。"));
        return;
    }
    const std::optional<BookInfo> book = currentBook();
    if (!book) {
        showWarning(this, QStringLiteral("导入失败"), QStringLiteral("来源帐套无效。"));
        return;
    }
    // The list may be older than the book's password: copy only what this dialog unlocked.
    if (!book->passwordHash.isEmpty() && book->id != unlockedBookId) {
        showWarning(this, QStringLiteral("密码错误"), QStringLiteral("帐套密码不正确。"));
        return;
    }
    // Both are dereferenced in the loop below, so a missing one ends the import before any
    // progress is shown.
    if (!ctx.db || !ctx.customers) {
        showWarning(this, QStringLiteral("导入失败"), QStringLiteral("未能导入任何客户。"));
        return;
    }
    const QString path = bookDatabasePath(ctx.paths.dataDir, *book);
    int imported = 0;
    int followups = 0;
    int orders = 0;
    int failures = 0;
    QString lastError;
    auto progress = std::make_unique<TransferProgress>(this, QStringLiteral("从其他帐套导入客户"));
    const int total = static_cast<int>(ticked.size());
    for (const Customer& c : ticked) {
        // Imported plus failed is the number already handled. With 3 ticked, one copied and one
        // failed, the last step reports 2 of 3.
        progress->step(QStringLiteral("正在导入客户…"), imported + failures, total);
        if (c.id.value_or(0) > 0) {
            QString error;
            const BookImportResult r = importCustomerFromBook(ctx.db->handle(), *ctx.customers, path, *c.id, &error);
            if (r.newCustomerId > 0) {
                ++imported;
                followups += r.followupsCopied;
                orders += r.ordersCopied;
            } else {
                // A failure does not stop the loop; the remaining customers are still tried. Only
                // the latest error text is kept, and it is shown only if nothing was imported.
                lastError = error;
                ++failures;
            }
        } else {
            // Customers without an id were already dropped by checkedCustomers(), so this branch
            // takes ids of zero or below.
            lastError = QStringLiteral("来源客户缺少有效 id");
            ++failures;
        }
    }
    progress.reset(); // gone before the report
    importedCount = imported;
    pickedCustomer.reset();
    // One success is enough to accept the dialog. With 5 ticked and 1 failed, the message reports
    // 4 imported and adds a line for the failure. With none imported, the dialog stays open and
    // the ticks remain, so the user can try again.
    if (imported > 0) {
        QString message = QStringLiteral("已全量导入 %1 位客户到当前帐套。").arg(imported)
                          + QStringLiteral("\n跟进 %1 条，订单 %2 笔。").arg(followups).arg(orders);
        if (failures > 0)
            message += QStringLiteral("\n另有 %1 条失败。").arg(failures);
        showInformation(this, QStringLiteral("导入完成"), message);
        accept();
        return;
    }
    showWarning(this, QStringLiteral("导入失败"), lastError.isEmpty() ? QStringLiteral("未能导入任何客户。") : lastError);
}

} // namespace tavrin
