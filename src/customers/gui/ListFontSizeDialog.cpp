/*
 * Lets the user pick one size from fontSizeCandidates() and say whether it applies to the whole
 * list or to the selected row alone. The constructor records the entry first shown and whether the
 * row had a size of its own; accept() compares against both and turns an OK that changes nothing
 * into a reject. The dialog stores no setting itself: once it has closed as accepted, the caller
 * reads resetRequested(), chosenSize() and onlySelectedRow().
 */
#include "customers/gui/ListFontSizeDialog.h"

#include "customers/CustomerListSettings.h"
#include "shell/ThemeEngine.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kDefaultListFontSize = 11;

} // namespace

ListFontSizeDialog::ListFontSizeDialog(int globalSize, int rowSize, bool hasRow, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("字号设置"));
    setStyleSheet(ThemeEngine::currentStyleSheet());
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("默认作用于全体列表字号；也可仅改当前选中行。"), this);
    intro->setObjectName(QStringLiteral("pageSub"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("字号"), this);
    sizes_ = new QComboBox(this);
    for (int size : fontSizeCandidates())
        sizes_->addItem(QString::number(size), size);
    label->setBuddy(sizes_);
    // A row size of 1 or more wins over the list's size and is snapped first, so that findData()
    // can match it.
    const int start = rowSize >= 1 ? snapFontSize(rowSize) : globalSize;
    // findData() gives -1 for a size the combo lacks; qMax then shows the first entry instead of
    // an empty combo.
    sizes_->setCurrentIndex(qMax(0, sizes_->findData(start)));
    shownIndex_ = sizes_->currentIndex();
    rowHasSize_ = rowSize >= 1;
    row->addWidget(label);
    row->addWidget(sizes_);
    row->addWidget(new QLabel(QStringLiteral("（当前全体：%1）").arg(globalSize), this), 1);
    layout->addLayout(row);

    auto* wholeList = new QRadioButton(QStringLiteral("全体列表（默认）"), this);
    wholeList->setChecked(true);
    // Both radio buttons have the dialog as parent and so exclude each other; reading this one is
    // enough to know the choice.
    selectedRow_ = new QRadioButton(hasRow ? QStringLiteral("仅选中行") : QStringLiteral("仅选中行（请先选中）"), this);
    selectedRow_->setEnabled(hasRow);
    layout->addWidget(wholeList);
    layout->addWidget(selectedRow_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset = buttons->addButton(QStringLiteral("恢复默认全体字号"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("secondary"));
    // Otherwise the button would become the default when focused, and Enter would reset the sizes.
    reset->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] {
        resetRequested_ = true;
        sizes_->setCurrentIndex(qMax(0, sizes_->findData(kDefaultListFontSize)));
        // The base version, called directly: a reset counts even when the size and the rows are as
        // they opened.
        QDialog::accept();
    });
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    sizes_->setFocus();
}

void ListFontSizeDialog::accept()
{
    // The shown size for the rows it was shown for: the whole list, or a row with its own size.
    const bool unchanged = sizes_->currentIndex() == shownIndex_ && (!selectedRow_->isChecked() || rowHasSize_);
    if (!resetRequested_ && unchanged) {
        reject();
        return;
    }
    QDialog::accept();
}

int ListFontSizeDialog::chosenSize() const
{
    return snapFontSize(sizes_->currentData().toInt());
}

bool ListFontSizeDialog::onlySelectedRow() const
{
    return selectedRow_->isChecked();
}

} // namespace tavrin
