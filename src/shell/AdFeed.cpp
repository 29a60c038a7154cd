/*
 * Fetches adverts from the service and turns its JSON into a configuration the shell can show.
 * fetchSponsorAds() asks the endpoints in order and hands a usable answer to
 * parseSponsorAdConfig(), which takes its entries from extractAdEntries() and sorts them into
 * sidebar adverts, top bar texts and a placeholder. Links and media pass through resolveAdUrl()
 * and a web address check before they are kept. Pictures are loaded separately, by fetchAdMedia().
 */
#include "shell/AdFeed.h"

#include "common/Http.h"
#include "common/ServiceUrl.h"
#include "shell/ShellLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <climits>
#include <cmath>
#include <optional>

namespace tavrin {

namespace {

const QString kPlaceholder = QStringLiteral("出现在这里");

// Accepts whole JSON numbers only: 8 and 8.0 give 8, while 8.5 and the string "8" give nothing.
// The range is tested before the cast, because converting a double outside the int range is
// undefined.
std::optional<int> jsonInt(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX)
        return std::nullopt;
    return int(d);
}

// Only a literal false switches a kind of advert off. A missing key, 0 or the string "false"
// leaves it on.
bool enabledFlag(const QJsonObject& root, const QString& key)
{
    if (!root.contains(key))
        return true;
    const QJsonValue v = root.value(key);
    return v.isBool() ? v.toBool() : true;
}

QString trimmedText(const QJsonObject& o, const QString& key)
{
    return o.value(key).toString().trimmed();
}

// Resolved, and dropped unless it is a web address: these come from outside.
QString webUrl(const QJsonObject& o, const QString& key, const QString& base)
{
    const QString url = resolveAdUrl(o.value(key).toString(), base);
    return isWebUrl(url) ? url : QString();
}

// One of these marks is enough. A feed may thus be usable and still hold no advert, a case
// fetchSponsorAds() treats separately.
bool isUsableAnswer(const QJsonObject& root)
{
    return root.value(QStringLiteral("api")).toString() == QLatin1String("app-ads")
        || root.value(QStringLiteral("ok")).toBool(false)
        || root.contains(QStringLiteral("products"))
        || root.contains(QStringLiteral("ads"));
}

} // namespace

QString urlOrigin(const QString& url)
{
    const QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return {};
    QString host = u.host(QUrl::FullyDecoded);
    // QUrl returns an IPv6 host without its brackets; they are put back so that its colons do not
    // run into the port.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString origin = QStringLiteral("%1://%2").arg(u.scheme(), host);
    // A service on its own port serves its relative adverts from that port too.
    const int port = u.port();
    const QString scheme = u.scheme().toLower();
    // port() is -1 when the URL names none. Port 443 is dropped for https but kept for http, where
    // it is not the default.
    const bool defaultPort = (scheme == QLatin1String("http") && port == 80)
        || (scheme == QLatin1String("https") && port == 443);
    if (port >= 0 && !defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

// The scheme test comes before the base is used, otherwise "file:x" would be appended to the base
// like a relative path.
QString resolveAdUrl(const QString& url, const QString& base)
{
    const QString u = url.trimmed();
    if (u.isEmpty())
        return {};
    // A text with a scheme is an address of its own, never a path on the service: only web
    // addresses stay, file:, smb: and the like give nothing.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    if (const QRegularExpressionMatch m = scheme.match(u); m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        return name == QLatin1String("http") || name == QLatin1String("https") ? u : QString();
    }
    if (base.isEmpty())
        return u;
    // With a base ending in "/api", "/a.png" is placed directly under the origin and "a.png" under
    // "/api/". parseSponsorAdConfig() passes a bare origin, so there both give the same URL.
    if (u.startsWith(QLatin1Char('/')))
        return urlOrigin(base) + u;
    return base.endsWith(QLatin1Char('/')) ? base + u : base + QLatin1Char('/') + u;
}

// A missing member or one that is no array adds nothing, and elements that are not objects are
// skipped. Appends to out, so calls can be chained.
void collectAdObjects(const QJsonObject& object, const QString& member, QList<QJsonObject>& out)
{
    const QJsonArray array = object.value(member).toArray();
    for (const QJsonValue& v : array) {
        if (v.isObject())
            out.append(v.toObject());
    }
}

// Falls back from the specific to the general: the product's sidebarAds and topAds, then its ads,
// then the root's ads. The first level with entries wins and levels are not mixed. With an empty
// sidebarAds and one entry in the product's ads, that one entry is returned.
QList<QJsonObject> extractAdEntries(const QJsonObject& root)
{
    QJsonObject product;
    const QJsonObject products = root.value(QStringLiteral("products")).toObject();
    // The first key with a non-empty object decides; the later ones are then not looked at.
    for (const QString& key : {QStringLiteral("tavrin"), QStringLiteral("沐衡"), QStringLiteral("林泉居沐衡")}) {
        product = products.value(key).toObject();
        if (!product.isEmpty())
            break;
    }
    QList<QJsonObject> out;
    if (!product.isEmpty()) {
        if (product.contains(QStringLiteral("sidebarAds")) || product.contains(QStringLiteral("topAds"))) {
            collectAdObjects(product, QStringLiteral("sidebarAds"), out);
            collectAdObjects(product, QStringLiteral("topAds"), out);
            if (!out.isEmpty())
                return out;
        }
        collectAdObjects(product, QStringLiteral("ads"), out);
        if (!out.isEmpty())
            return out;
    }
    collectAdObjects(root, QStringLiteral("ads"), out);
    return out;
}

SponsorAdConfig parseSponsorAdConfig(const QJsonObject& root, const QString& endpointUrl)
{
    SponsorAdConfig cfg;
    const QString base = urlOrigin(endpointUrl);

    const QString title = trimmedText(root, QStringLiteral("title"));
    if (!title.isEmpty())
        cfg.title = title;

    std::optional<int> rotate = jsonInt(root.value(QStringLiteral("rotateSeconds")));
    // Also used when rotateSeconds is present but no whole number.
    if (!rotate)
        rotate = jsonInt(root.value(QStringLiteral("rotate_seconds")));
    // A value of 1 becomes 3, 1000 becomes 300 and a missing one 8. The size below works alike:
    // 500 becomes 320, a missing one 172.
    cfg.rotateSeconds = qBound(3, rotate.value_or(8), 300);
    cfg.size = qBound(80, jsonInt(root.value(QStringLiteral("size"))).value_or(172), 320);

    const bool takeSidebar = enabledFlag(root, QStringLiteral("sidebarEnabled"));
    const bool takeTop = enabledFlag(root, QStringLiteral("topEnabled"));

    QSet<QString> seenTexts;
    for (const QJsonObject& ad : extractAdEntries(root)) {
        // A missing type means image, and an unknown one such as "banner" ends in the image branch
        // below.
        const QString type = ad.value(QStringLiteral("type")).toString(QStringLiteral("image")).trimmed().toLower();
        const QString adTitle = trimmedText(ad, QStringLiteral("title"));
        const QString text = trimmedText(ad, QStringLiteral("text"));
        const QString media = webUrl(ad, QStringLiteral("media"), base);
        const QString link = webUrl(ad, QStringLiteral("link"), base);

        if (type == QLatin1String("text")) {
            if (!takeTop)
                continue;
            // An entry carrying the placeholder text describes the empty advert slot and is no
            // advert itself. With the placeholder as title and "Call us" as text, "Call us" is
            // shown; otherwise the placeholder itself. A later such entry replaces an earlier one.
            if (adTitle == kPlaceholder || text == kPlaceholder) {
                cfg.placeholderText = (adTitle == kPlaceholder && !text.isEmpty()) ? text : kPlaceholder;
                cfg.placeholderLink = link;
                cfg.hasPlaceholder = true;
                continue;
            }
            const QString shown = text.isEmpty() ? adTitle : text;
            // Repeated texts are dropped, so the first one keeps its link. Sidebar adverts are not
            // compared this way.
            if (!shown.isEmpty() && !seenTexts.contains(shown)) {
                seenTexts.insert(shown);
                cfg.topTextAds.append(TopTextAd{shown, link});
            }
            continue;
        }

        if (!takeSidebar)
            continue;
        const QString caption = adTitle.isEmpty() ? text : adTitle;
        if (type == QLatin1String("video")) {
            // A video without media uses its link as the video address, so it is dropped only when
            // both are empty. An image has no such substitute.
            if (media.isEmpty() && link.isEmpty())
                continue;
            cfg.sidebarAds.append(SponsorAdEntry{QStringLiteral("video"), QString(), link,
                                                 media.isEmpty() ? link : media, caption});
        } else {
            if (media.isEmpty())
                continue;
            cfg.sidebarAds.append(SponsorAdEntry{QStringLiteral("image"), media, link, QString(), caption});
        }
    }

    cfg.loaded = !cfg.sidebarAds.isEmpty() || !cfg.topTextAds.isEmpty() || cfg.hasPlaceholder;
    return cfg;
}

// The first answer with adverts wins. timeoutMs is passed to each request afresh, so the whole
// call can take longer than that.
SponsorAdConfig fetchSponsorAds(int timeoutMs)
{
    const QStringList endpoints = {
        serviceUrl(QStringLiteral("/api/app-ads.php?product=tavrin")),
        serviceUrl(QStringLiteral("/api.php?r=/app-ads&product=tavrin")),
    };
    std::optional<SponsorAdConfig> retained;
    for (const QString& endpoint : endpoints) {
        if (endpoint.isEmpty())
            continue; // no service address: nothing to ask, nothing waits
        // An error page is no feed, whatever it holds.
        const HttpResult reply = httpGet(endpoint, timeoutMs);
        if (!reply.ok() || reply.body.isEmpty()) {
            qCWarning(lcShell) << "advert feed unavailable:" << endpoint << reply.error;
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        if (!doc.isObject() || !isUsableAnswer(doc.object()))
            continue;
        SponsorAdConfig cfg = parseSponsorAdConfig(doc.object(), endpoint);
        if (cfg.loaded)
            return cfg;
        // A usable answer without adverts is remembered as loaded while the next endpoint still
        // gets its chance. This lets the caller tell "no adverts" (loaded true, empty lists) from
        // "no answer" (loaded false).
        if (!retained) {
            cfg.loaded = true;
            retained = cfg;
        }
    }
    return retained.value_or(SponsorAdConfig());
}

QByteArray fetchAdMedia(const QString& url, int timeoutMs)
{
    if (url.trimmed().isEmpty() || !isWebUrl(url))
        return {};
    // A 404 page is no picture.
    HttpResult reply = httpGet(url, timeoutMs);
    if (!reply.ok()) {
        qCWarning(lcShell) << "advert picture unavailable:" << url << reply.error;
        return {};
    }
    // The move is needed to avoid a copy, since a member of a local is not moved on return by
    // itself; reply is not const for the same reason.
    return std::move(reply.body);
}

} // namespace tavrin
