#pragma once

#include <QDialog>

namespace tavrin {

class AppContext;

// The books of the data folder: create, rename, protect and switch. Accepted only after a
// switch to another book, and then switchRequested() is true. Until the dialog's own work
// lands it only closes.
class BooksDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BooksDialog(AppContext& context, QWidget* parent = nullptr);

    bool switchRequested() const { return switchRequested_; }

private:
    AppContext& context_;
    bool switchRequested_ = false;
};

} // namespace tavrin
