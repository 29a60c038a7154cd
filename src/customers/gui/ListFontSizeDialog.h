#pragma once

#include <QDialog>

class QComboBox;
class QRadioButton;

namespace tavrin {

// 字号设置: one size for the whole customer list, or for the selected row only.
class ListFontSizeDialog : public QDialog
{
    Q_OBJECT
public:
    // globalSize is the list's size; rowSize the selected row's own size (below 1: none);
    // hasRow tells whether a customer is selected at all.
    ListFontSizeDialog(int globalSize, int rowSize, bool hasRow, QWidget* parent = nullptr);

    int chosenSize() const;
    bool onlySelectedRow() const;
    // "恢复默认全体字号" was pressed: the list goes back to 11 before the choice applies.
    bool resetRequested() const { return resetRequested_; }

    // OK with the size and the choice of rows as they opened closes like Cancel: the size
    // the combo starts at (the selected row's own, or a stored size snapped to the list of
    // sizes) is not written over the whole list.
    void accept() override;

private:
    QComboBox* sizes_ = nullptr;
    QRadioButton* selectedRow_ = nullptr;
    bool resetRequested_ = false;
    int shownIndex_ = -1;
    bool rowHasSize_ = false;
};

} // namespace tavrin
