/*
 * Keeps two check boxes in step with stored switches. refresh() copies the settings into the
 * boxes; a user's toggle goes the other way, is stored at once and is announced through
 * adsVisibilityChanged(). While the context has no settings object, loading and toggling both do
 * nothing.
 */
#include "settings/gui/AdDisplayGroup.h"

#include "app/AppContext.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kSponsorKey = QStringLiteral("pref_sponsor_ad_enabled_v1");
const QString kSponsorDismissKey = QStringLiteral("pref_sponsor_ad_dismiss_day_v1");
const QString kTopTextKey = QStringLiteral("pref_topbar_text_ad_enabled_v1");

} // namespace

AdDisplayGroup::AdDisplayGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("广告显示"), parent)
    , context_(context)
{
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(makeHint(QStringLiteral("右下角赞助商广告每日弹出；「今日关闭」当天不再显示。")));
    sponsorAd_ = new QCheckBox(QStringLiteral("显示右下角赞助商广告"), this);
    topTextAd_ = new QCheckBox(QStringLiteral("显示顶栏文字广告"), this);
    layout->addWidget(sponsorAd_);
    layout->addWidget(topTextAd_);
    connect(sponsorAd_, &QCheckBox::toggled, this, &AdDisplayGroup::onSponsorAdToggled);
    connect(topTextAd_, &QCheckBox::toggled, this, &AdDisplayGroup::onTopTextAdToggled);
}

void AdDisplayGroup::refresh()
{
    loadAdSwitches();
}

void AdDisplayGroup::loadAdSwitches()
{
    if (!context_.settings)
        return;
    // setChecked() emits toggled when the state changes. Unblocked, loading would write the value
    // back, announce a change nobody made and, for the sponsor box, clear the stored dismiss day.
    const QSignalBlocker blockSponsor(sponsorAd_);
    const QSignalBlocker blockText(topTextAd_);
    // A key that was not stored yet counts as switched on.
    sponsorAd_->setChecked(context_.settings->getBool(kSponsorKey, true));
    topTextAd_->setChecked(context_.settings->getBool(kTopTextKey, true));
}

void AdDisplayGroup::onSponsorAdToggled(bool on)
{
    if (!context_.settings)
        return;
    context_.settings->setBool(kSponsorKey, on);
    // Switched on again: a popup closed for today may show again the same day.
    if (on)
        context_.settings->setString(kSponsorDismissKey, QString());
    // Emitted after the writes, so a listener that reads the settings finds the new values.
    emit adsVisibilityChanged();
}

void AdDisplayGroup::onTopTextAdToggled(bool on)
{
    if (!context_.settings)
        return;
    context_.settings->setBool(kTopTextKey, on);
    emit adsVisibilityChanged();
}

} // namespace tavrin
