#pragma once

#include "storage/BooksStore.h"

#include <QDialog>

#include <optional>

class QListWidget;

namespace tavrin {

class AppContext;

// The books of the data folder: create, rename, protect and switch. Accepted only after a
// switch to another book, and then switchRequested() is true. Every change goes through the
// books store; the dialog never opens a book database.
class BooksDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BooksDialog(AppContext& context, QWidget* parent = nullptr);
    ~BooksDialog() override;

    bool switchRequested() const { return switchRequested_; }

    void reloadList();
    void onNewBook();
    void onRename();
    void onSetPassword();
    void onSwitch();

private:
    QString dataDir() const;
    QString currentId() const;
    // The book of that id as the books store holds it now; nullopt for none.
    std::optional<BookInfo> bookOf(const QString& id) const;
    // True for a book without a password, or when the user typed its password; says why not.
    bool passesBookPassword(const BookInfo& book, const QString& title, const QString& prompt, const QString& wrongText);

    AppContext& context_;
    QListWidget* list_ = nullptr;
    bool switchRequested_ = false;
};

} // namespace tavrin
