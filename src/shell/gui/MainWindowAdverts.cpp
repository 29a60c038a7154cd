// The main window's sponsor advert popup and the rotating text adverts of the top bar.
#include "shell/gui/MainWindow.h"

#include "app/AppContext.h"
#include "platform/ExternalOpener.h"
#include "settings/gui/SettingsPage.h"
#include "shell/gui/CornerAdPopup.h"
#include "shell/gui/ElidedLabel.h"

#include <QDate>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tavrin {

namespace {

// Fetches the sponsor feed, fills the corner popup with its pictures and turns its text lines into
// a rotating label in the top bar. refreshSponsorAd stores the feed's answer in adConfig_;
// showTopTextAd, rotateTopTextAd and openTopTextAdLink then work on that text list through
// textAdIndex_. Both dismissals write a setting before they hide the popup, and the next refresh
// tests those settings. textAdTimer_ must exist before the first refresh, which starts or stops it
// without a null check.
const QString kAdEnabledKey = QStringLiteral("pref_sponsor_ad_enabled_v1");
const QString kAdDismissDayKey = QStringLiteral("pref_sponsor_ad_dismiss_day_v1");
const QString kTextAdEnabledKey = QStringLiteral("pref_topbar_text_ad_enabled_v1");
constexpr int kFeedTimeoutMs = 8000;
constexpr int kMediaTimeoutMs = 10000;

// The dismissal is stored and compared as this exact text, so both sides must keep one format. It
// follows the local clock: a dismissal stops matching at midnight.
QString todayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void MainWindow::buildCornerAdPopup()
{
    cornerAdPopup_ = new CornerAdPopup(this);
    connect(cornerAdPopup_, &CornerAdPopup::dismissTodayRequested, this, &MainWindow::dismissSponsorAdToday);
    connect(cornerAdPopup_, &CornerAdPopup::dismissForeverRequested, this, &MainWindow::dismissSponsorAdForever);
}

bool MainWindow::isSponsorAdDismissedToday() const
{
    // A day that was never stored reads as an empty string, which equals no date, so the popup
    // counts as not dismissed.
    return context_.settings && context_.settings->getString(kAdDismissDayKey).value_or(QString()) == todayText();
}

bool MainWindow::isTopTextAdEnabled() const
{
    return context_.settings && context_.settings->getBool(kTextAdEnabledKey, true);
}

void MainWindow::refreshSponsorAd()
{
    if (!context_.settings)
        return;
    // The window may be gone when the blocking requests return (a book switch meanwhile).
    QPointer<MainWindow> self(this);
    SponsorAdConfig config = fetchSponsorAds(kFeedTimeoutMs);
    // self is tested first because context_ is itself a member of the window. The settings are
    // tested again because the book may have closed during the request.
    if (!self || !context_.settings)
        return;
    adConfig_ = config;

    if (cornerAdPopup_) {
        if (!context_.settings->getBool(kAdEnabledKey, true) || isSponsorAdDismissedToday()) {
            cornerAdPopup_->clearAndHide();
        } else {
            QList<SponsorAdItem> items;
            for (const SponsorAdEntry& entry : std::as_const(config.sidebarAds)) {
                if (entry.type != QLatin1String("image") || entry.imageUrl.isEmpty())
                    continue;
                // The time limit applies to each picture separately, so the window can disappear
                // during any one of them and the guard is repeated after every fetch.
                const QByteArray bytes = fetchAdMedia(entry.imageUrl, kMediaTimeoutMs);
                if (!self)
                    return;
                QPixmap picture;
                // Bytes that do not decode as a picture drop this entry only; the others are still
                // shown.
                if (picture.loadFromData(bytes) && !picture.isNull())
                    items.append(SponsorAdItem{picture, entry.link, entry.caption});
            }
            if (!cornerAdPopup_)
                return;
            if (!items.isEmpty())
                cornerAdPopup_->showAds(config.title, items, config.rotateSeconds);
            else
                cornerAdPopup_->clearAndHide();
        }
    }

    QList<TopTextAd> list = config.topTextAds;
    // Without settings this is false, so a book closed during the picture fetches turns the text
    // line off here.
    const bool textOn = isTopTextAdEnabled();
    if (list.isEmpty() && textOn)
        list.append(TopTextAd{QStringLiteral("跟进不松，订单不空"), QString()});
    const bool shown = textOn && !list.isEmpty();
    if (!newsLabel_) {
        textAdTimer_->stop();
        return;
    }
    newsLabel_->setTextFormat(Qt::PlainText); // advert texts are outside text
    newsLabel_->setVisible(shown);
    if (!shown) {
        textAdTimer_->stop();
        newsLabel_->setFullText(QString());
        return;
    }
    // The list is stored with its fallback line, so that rotation and clicks see what the label
    // shows. This must come before showTopTextAd, which reads entry 0 from it.
    adConfig_.topTextAds = list;
    showTopTextAd(0);
    // The interval never falls below three seconds: rotateSeconds 1 gives 3000 ms, 8 gives 8000
    // ms, and zero or a negative number also ends at 3000.
    textAdTimer_->setInterval(std::max(3000, config.rotateSeconds * 1000));
    if (!textAdTimer_->isActive())
        textAdTimer_->start();
}

// The index must lie inside adConfig_.topTextAds, since at() does not tolerate one outside it. The
// refresh passes 0 on a list that is not empty, and the rotation passes a remainder of the list's
// size.
void MainWindow::showTopTextAd(int index)
{
    textAdIndex_ = index;
    const TopTextAd& ad = adConfig_.topTextAds.at(index);
    newsLabel_->setFullText(ad.text);
    newsLabel_->setCursor(isOpenableWebLink(ad.link) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MainWindow::rotateTopTextAd()
{
    // Hidden in the tray counts as hidden: the ticks change nothing then.
    if (!newsLabel_ || !newsLabel_->isVisible())
        return;
    const int n = int(adConfig_.topTextAds.size());
    if (n <= 0)
        return;
    // The index wraps round: with three texts, 2 leads to (2 + 1) % 3 = 0. The test above keeps
    // the divisor from being zero.
    showTopTextAd((textAdIndex_ + 1) % n);
}

void MainWindow::openTopTextAdLink()
{
    const QList<TopTextAd>& list = adConfig_.topTextAds;
    // A refresh replaces the list before it resets the index, with picture fetches in between. An
    // index of 4 can therefore meet a new list of two texts, and such a click is dropped.
    if (textAdIndex_ < 0 || textAdIndex_ >= list.size())
        return;
    const QString link = list.at(textAdIndex_).link;
    if (!link.isEmpty())
        openWebLink(link); // http or https with a host only
}

void MainWindow::dismissSponsorAdToday()
{
    if (context_.settings)
        context_.settings->setString(kAdDismissDayKey, todayText());
    if (cornerAdPopup_)
        cornerAdPopup_->clearAndHide();
}

void MainWindow::dismissSponsorAdForever()
{
    if (context_.settings)
        context_.settings->setBool(kAdEnabledKey, false);
    if (cornerAdPopup_)
        cornerAdPopup_->clearAndHide();
    // Comes after the write, so a page that reads the switch on refresh finds it off.
    if (settingsPage_)
        settingsPage_->refresh();
}

} // namespace tavrin
