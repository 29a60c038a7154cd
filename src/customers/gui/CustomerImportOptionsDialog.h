#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QRadioButton;

namespace tavrin {

// 导入方式: incremental or full import, and what an incremental import does with a company
// name that already exists.
class CustomerImportOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomerImportOptionsDialog(QWidget* parent = nullptr);
    ~CustomerImportOptionsDialog() override;

    // "incremental" or "full".
    QString mode() const;
    // "skip" or "overwrite".
    QString policy() const;

    QRadioButton* fullButton() const { return full_; }
    QRadioButton* overwriteButton() const { return overwrite_; }

private:
    void updateEnabled();

    QRadioButton* incremental_ = nullptr;
    QRadioButton* full_ = nullptr;
    QLabel* sameNameLabel_ = nullptr;
    QRadioButton* skip_ = nullptr;
    QRadioButton* overwrite_ = nullptr;
};

} // namespace tavrin
