#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tavrin {

// A picture or video advert of the corner popup. URLs are absolute http(s) or empty.
struct SponsorAdEntry
{
    QString type; // "image" or "video"
    QString imageUrl;
    QString link;
    QString videoUrl;
    QString caption;
};

// A text advert of the top bar; text is never empty.
struct TopTextAd
{
    QString text;
    QString link;
};

struct SponsorAdConfig
{
    bool loaded = false;
    QString title = QStringLiteral("赞助商广告");
    int size = 172; // 80..320
    int rotateSeconds = 8; // 3..300
    QList<SponsorAdEntry> sidebarAds;
    QList<TopTextAd> topTextAds;
    QString placeholderText;
    QString placeholderLink;
    bool hasPlaceholder = false;
};

// Asks the two feed endpoints of the service in turn; every failure ends silently in the
// default configuration (loaded false). Blocks in the HTTP layer for each request.
SponsorAdConfig fetchSponsorAds(int timeoutMs);
SponsorAdConfig parseSponsorAdConfig(const QJsonObject& root, const QString& endpointUrl);
QList<QJsonObject> extractAdEntries(const QJsonObject& root);
void collectAdObjects(const QJsonObject& object, const QString& member, QList<QJsonObject>& out);
// Absolute URL of an advert's media or link; relative ones are resolved against base. A
// text with any scheme but http or https gives an empty URL.
QString resolveAdUrl(const QString& url, const QString& base);
// "scheme://host[:port]" of a URL; empty when it has no scheme or host.
QString urlOrigin(const QString& url);
// The bytes of one advert picture; empty for a blank or non-web URL and on any failure.
QByteArray fetchAdMedia(const QString& url, int timeoutMs);

} // namespace tavrin
