#pragma once

#include "settings/gui/SettingsGroup.h"

class QLabel;

namespace tavrin {

class AiPowerStatusQuery;
struct AiPowerStatus;

// AI 算力: the assistant's credit balance, display only. The query runs off the GUI thread;
// its answer fills the label when it comes, unless the page was hidden meanwhile.
class AiCreditsGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit AiCreditsGroup(QWidget* parent = nullptr);

    void refresh() override;

    void refreshAiCredits();

private:
    void showCredits(const AiPowerStatus& status);
    bool pageShown() const;

    QLabel* balance_ = nullptr;
    AiPowerStatusQuery* query_ = nullptr;
};

} // namespace tavrin
