#pragma once

#include "settings/gui/SettingsGroup.h"

class QCheckBox;

namespace tavrin {

class AppContext;

// 广告显示: the corner sponsor popup and the top bar's text advert, stored on toggle.
class AdDisplayGroup : public SettingsGroup
{
    Q_OBJECT
public:
    explicit AdDisplayGroup(AppContext& context, QWidget* parent = nullptr);

    void refresh() override;
    void loadAdSwitches();
    void onSponsorAdToggled(bool on);
    void onTopTextAdToggled(bool on);

signals:
    void adsVisibilityChanged();

private:
    AppContext& context_;
    QCheckBox* sponsorAd_ = nullptr;
    QCheckBox* topTextAd_ = nullptr;
};

} // namespace tavrin
