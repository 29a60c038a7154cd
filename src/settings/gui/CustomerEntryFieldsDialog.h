#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;

namespace tavrin {

class SettingsService;

// 新增客户项目设置: which built-in fields the new-customer form shows. The company name is
// always ticked; the caller stores chosenKeys() when the dialog was accepted.
class CustomerEntryFieldsDialog : public QDialog
{
    Q_OBJECT
public:
    CustomerEntryFieldsDialog(SettingsService& settings, const QStringList& chosen, QWidget* parent = nullptr);

    // The keys of the ticked boxes in form order.
    QStringList chosenKeys() const;
    // Some box is not as the dialog opened with it.
    bool isChanged() const { return chosenKeys() != shownKeys_; }

private:
    QList<QCheckBox*> boxes_;
    QStringList shownKeys_;
};

} // namespace tavrin
