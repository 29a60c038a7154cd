#pragma once

#include "common/KeptValue.h"
#include "settings/gui/SettingsGroup.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace tavrin {

class AppContext;

// 合同号管理: how the sequence of contract numbers runs, its pattern, and what the next
// number will be. Every action stores at once and reloads the information rows.
class ContractNumberGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit ContractNumberGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;

    void refreshContractInfo();
    void onContractModeChanged();
    void saveContractPattern();
    void fixNextContractSequence();
    void rescanContractSequence();
    void saveContractModeAndSequence();

private:
    AppContext& context_;
    QComboBox* mode_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QLabel* next_ = nullptr;
    QLabel* highest_ = nullptr;
    QSpinBox* nextSequence_ = nullptr;
    QListWidget* recent_ = nullptr;
    // What the three fields showed after the last load: a button stores a field only when
    // the user changed it, so a stored pattern, mode or next number is never rewritten in
    // the form the page shows it (the normalised pattern, the preview's next number).
    KeptValue<QString> modeKept_;
    KeptValue<QString> patternKept_;
    KeptValue<int> sequenceKept_;
};

} // namespace tavrin
