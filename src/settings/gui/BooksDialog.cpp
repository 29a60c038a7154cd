/*
 * Lists the books recorded in the data folder, one row per book with its id attached, and lets the
 * user create, rename, protect or enter one. Apart from creating, an action takes the id of the
 * current row, loads that book afresh from the store, asks its questions and writes back through
 * the store. A successful change rebuilds the rows, while a failed one shows the store's error
 * text. Switching writes the new active id, sets a flag and accepts; the book open in the context
 * stays as it is, so the caller has to act on the flag.
 */
#include "settings/gui/BooksDialog.h"

#include "shell/gui/NamedButton.h"

#include "app/AppContext.h"
#include "settings/gui/CloudUploadStop.h"
#include "shell/DialogStyle.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/BooksStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Here the id only earns its row the "公司" mark; no action treats this book differently.
const QString kMainBookId = QStringLiteral("main");

} // namespace

BooksDialog::BooksDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , context_(context)
{
    setWindowTitle(QStringLiteral("帐套管理"));
    resize(520, 420);
    // Without settings there is nothing to build the style sheet from, and the dialog keeps the
    // inherited look.
    if (context_.settings)
        setStyleSheet(dialogStyleSheet(*context_.settings));

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("每个帐套使用独立数据库：客户、订单、跟进、配置互不影响。\n切换设了密码的帐套时需验证。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sidebarPickList"));
    layout->addWidget(list_, 1);

    auto* row = new QHBoxLayout;
    auto* switchButton = makeNamedButton(QStringLiteral("切换到此帐套"), QString(), this);
    auto* newButton = makeNamedButton(QStringLiteral("新建帐套…"), QStringLiteral("secondary"), this);
    auto* renameButton = makeNamedButton(QStringLiteral("重命名"), QStringLiteral("ghost"), this);
    auto* passwordButton = makeNamedButton(QStringLiteral("设置密码…"), QStringLiteral("ghost"), this);
    auto* closeButton = makeNamedButton(QStringLiteral("关闭"), QStringLiteral("secondary"), this);
    // Return switches to the selected book; Esc closes (QDialog's own reject).
    switchButton->setDefault(true);
    row->addWidget(switchButton);
    row->addWidget(newButton);
    row->addWidget(renameButton);
    row->addWidget(passwordButton);
    row->addStretch();
    row->addWidget(closeButton);
    layout->addLayout(row);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(switchButton, &QPushButton::clicked, this, &BooksDialog::onSwitch);
    connect(newButton, &QPushButton::clicked, this, &BooksDialog::onNewBook);
    connect(renameButton, &QPushButton::clicked, this, &BooksDialog::onRename);
    connect(passwordButton, &QPushButton::clicked, this, &BooksDialog::onSetPassword);
    // The lambda drops the clicked item because onSwitch() works from the current row, which the
    // double click has already set.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { onSwitch(); });

    setTabOrder(list_, switchButton);
    setTabOrder(switchButton, newButton);
    setTabOrder(newButton, renameButton);
    setTabOrder(renameButton, passwordButton);
    setTabOrder(passwordButton, closeButton);

    // Comes after list_ exists and makes the active book current, so Return straight after opening
    // acts on a known row.
    reloadList();
    list_->setFocus();
}

BooksDialog::~BooksDialog() = default;

QString BooksDialog::dataDir() const
{
    return context_.paths.dataDir;
}

QString BooksDialog::currentId() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Reads the books file on each call, so a caller sees the name and password hash as stored now,
// not as they were when the rows were built. The result is a copy, since the loaded config ends
// with this method.
std::optional<BookInfo> BooksDialog::bookOf(const QString& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    const BooksConfig config = loadBooks(dataDir());
    const BookInfo* book = config.findBook(id);
    return book ? std::optional<BookInfo>(*book) : std::nullopt;
}

// Clearing the list also drops the selection, so after any reload the current row is the active
// book again, not the one just edited. If no id matches activeId, no row is chosen here.
void BooksDialog::reloadList()
{
    list_->clear();
    const BooksConfig config = loadBooks(dataDir());
    for (const BookInfo& book : config.books) {
        QString text = book.name;
        if (book.id == config.activeId)
            text += QStringLiteral("  （当前）");
        if (!book.passwordHash.isEmpty())
            text += QStringLiteral("  ") + QString::fromUtf8("\U0001F512");
        if (book.id == kMainBookId)
            text += QStringLiteral("  · 公司");
        // Passing list_ as parent appends the item and gives the list ownership; clear() deletes
        // it on the next reload.
        auto* item = new QListWidgetItem(text, list_);
        item->setData(Qt::UserRole, book.id);
        if (book.id == config.activeId) {
            list_->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

// Both questions come before anything is created, so cancelling the password prompt also abandons
// the book. An empty password is a valid answer, distinct from cancelling. The new book is not
// made active and its row is not selected, which is why the message tells the user to pick it.
void BooksDialog::onNewBook()
{
    QString name;
    // Trimming is just for the test: a name of three spaces is dropped silently, while " A " goes
    // to the store with its spaces.
    if (!askText(this, QStringLiteral("新建帐套"), QStringLiteral("帐套名称（如：私人帐）："), QString(), &name)
        || name.trimmed().isEmpty())
        return;
    QString password;
    if (!askPasswordText(this, QStringLiteral("帐套密码（可选）"),
                         QStringLiteral("为新帐套设置密码（可留空表示切换时不验证）："), &password))
        return;
    QString error;
    const std::optional<BookInfo> book = createBook(dataDir(), name, password, &error);
    if (!book) {
        showWarning(this, QStringLiteral("创建失败"), error);
        return;
    }
    reloadList();
    showInformation(this, QStringLiteral("已创建"),
                    QStringLiteral("帐套「%1」已创建（空数据）。选中后点「切换到此帐套」进入。").arg(book->name));
}

void BooksDialog::onRename()
{
    const QString id = currentId();
    const std::optional<BookInfo> book = bookOf(id);
    if (!book)
        return;
    QString name;
    if (!askText(this, QStringLiteral("重命名帐套"), QStringLiteral("新名称："), book->name, &name))
        return;
    QString error;
    if (!renameBook(dataDir(), id, name, &error)) {
        showWarning(this, QStringLiteral("失败"), error);
        return;
    }
    if (id == context_.paths.activeBookId) {
        // The open book keeps its name in the context: the window shows it and the cloud
        // upload sends it.
        if (const std::optional<BookInfo> renamed = bookOf(id))
            context_.paths.activeBookName = renamed->name;
        // The cast gives null when the dialog has no parent or sits under another kind of window;
        // then only the button refresh is skipped.
        if (auto* window = qobject_cast<MainWindow*>(parentWidget() ? parentWidget()->window() : nullptr))
            window->refreshAccountButton();
    }
    reloadList();
}

// A cancelled prompt returns false without a message, a wrong password with `wrongText`; callers
// just stop on false.
bool BooksDialog::passesBookPassword(const BookInfo& book, const QString& title, const QString& prompt,
                                     const QString& wrongText)
{
    if (book.passwordHash.isEmpty())
        return true;
    QString password;
    if (!askPasswordText(this, title, prompt, &password))
        return false;
    if (!book.checkPassword(password)) {
        showWarning(this, QStringLiteral("密码错误"), wrongText);
        return false;
    }
    return true;
}

// The old password is asked before the new one, so a protected book cannot be changed or cleared
// without it. An empty new password removes the protection, and the closing message differs
// accordingly.
void BooksDialog::onSetPassword()
{
    const QString id = currentId();
    const std::optional<BookInfo> book = bookOf(id);
    if (!book)
        return;
    if (!passesBookPassword(*book, QStringLiteral("验证原密码"), QStringLiteral("请输入「%1」的原密码：").arg(book->name),
                            QStringLiteral("原密码不正确。")))
        return;
    QString password;
    if (!askPasswordText(this, QStringLiteral("设置帐套密码"), QStringLiteral("新密码（留空则清除密码保护）："), &password))
        return;
    QString error;
    if (!setBookPassword(dataDir(), id, password, &error)) {
        showWarning(this, QStringLiteral("失败"), error);
        return;
    }
    reloadList();
    showInformation(this, QStringLiteral("已保存"),
                    password.isEmpty() ? QStringLiteral("已清除该帐套密码。") : QStringLiteral("帐套密码已更新。"));
}

void BooksDialog::onSwitch()
{
    const QString id = currentId();
    if (id.isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选择帐套。"));
        return;
    }
    // Choosing the book already open ends the dialog as a plain close, with no password question
    // and switchRequested() still false.
    if (id == context_.paths.activeBookId) {
        reject();
        return;
    }
    const std::optional<BookInfo> book = bookOf(id);
    if (!book)
        return;
    if (!passesBookPassword(*book, QStringLiteral("验证帐套密码"), QStringLiteral("切换到「%1」需要密码：").arg(book->name),
                            QStringLiteral("帐套密码不正确。")))
        return;
    // The switch closes the open book: an upload of it ends first.
    if (!endCloudUploadFirst(context_, this, QStringLiteral("切换帐套")))
        return;
    QString error;
    if (!setActiveBook(dataDir(), id, &error)) {
        showWarning(this, QStringLiteral("切换失败"), error);
        return;
    }
    // Set before accept(), which emits its signals at once: a handler that asks switchRequested()
    // must already see true.
    switchRequested_ = true;
    accept();
}

} // namespace tavrin
