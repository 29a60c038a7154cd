/*
 * Asks the update service for its current announcement and turns the JSON into an UpgradeInfo.
 * queryUpgradeInfo tries the endpoints one after another, passing each reply from fetchJsonObject
 * to parseUpgradeInfo, and collects valid answers and failure texts separately. One valid answer
 * is enough, but several must agree on version, address and both flags. Every failure returns a
 * default UpgradeInfo, which has no version and so is never newer than the running program.
 */
#include "update/UpgradeQuery.h"

#include "common/ErrorText.h"
#include "common/Http.h"
#include "common/ServiceUrl.h"
#include "update/VersionRules.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace tavrin {

namespace {

// The first key that holds a JSON string wins, an empty string included.
QString firstString(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            return v.toString().trimmed();
    }
    return {};
}

bool readEnabled(const QJsonValue& v)
{
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        return !(s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("off")
                 || s == QLatin1String("no") || s == QStringLiteral("禁用"));
    }
    if (v.isBool())
        return v.toBool();
    // A missing field leaves the announcement enabled; switching it off takes an explicit value.
    // readForce leans the other way and needs an explicit yes.
    return true;
}

bool readForce(const QJsonValue& v)
{
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("yes")
            || s == QLatin1String("on");
    }
    return v.isBool() && v.toBool();
}

bool refuse(const QJsonObject& o, QString* error)
{
    const QJsonValue msg = o.value(QLatin1String("msg"));
    setErrorText(error, msg.isString() ? msg.toString() : QStringLiteral("升级信息不可用"));
    return false;
}

// Digits and dots, then at most a short tag such as "-beta3": the version becomes a folder
// name and a word of the install script, so nothing else may pass.
bool isPlainVersion(const QString& version)
{
    // One to six dot-separated groups of up to nine digits, then the optional tag. "2.10.0-beta3"
    // passes; "2..1", "2.1/x" and "2.1-rc.1" do not.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,5}(-?[A-Za-z][A-Za-z0-9]{0,15})?$"));
    return plain.match(version).hasMatch();
}

// Compares only what decides whether and what to install; title, changelog and dates may differ
// between endpoints.
bool sameAnnouncement(const UpgradeInfo& a, const UpgradeInfo& b)
{
    return a.version == b.version && a.downloadUrl == b.downloadUrl && a.force == b.force && a.enabled == b.enabled;
}

} // namespace

QStringList upgradeEndpoints()
{
    const QString base = serviceBaseUrl();
    return {base + QStringLiteral("/?action=query_update"), base + QStringLiteral("/api.php?r=/update"),
            base + QStringLiteral("/?r=/update")};
}

QJsonObject fetchJsonObject(const QString& url, int timeoutMs, QString* error)
{
    QString local;
    // Gives the code below a valid pointer to write and test even when the caller passed null.
    QString* e = error ? error : &local;
    const HttpResult reply = httpGet(url, timeoutMs);
    // An error page is no announcement, even when it is a JSON object.
    if (!reply.ok()) {
        *e = reply.error;
        return {};
    }
    const QByteArray& body = reply.body;
    // Checked before parsing, so an empty reply gets its own message instead of the wrong-format
    // one.
    if (body.trimmed().isEmpty()) {
        if (e->isEmpty())
            *e = QStringLiteral("升级接口返回空内容");
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        *e = QStringLiteral("升级接口返回格式不正确");
        return {};
    }
    return doc.object();
}

bool parseUpgradeInfo(const QJsonObject& json, UpgradeInfo* out, QString* error)
{
    QJsonObject o = json;
    const QJsonValue data = json.value(QLatin1String("data"));
    // Two shapes are accepted: fields wrapped in "data", or lying at the top level. In the wrapped
    // shape a missing or non-integer "code" counts as 1, success. In the flat one a present "code"
    // other than 1 refuses the reply, unless "latest_version" shows that it is an announcement
    // after all: {"code":0,"msg":"x"} fails with "x".
    if (data.isObject()) {
        if (json.value(QLatin1String("code")).toInt(1) != 1)
            return refuse(json, error);
        o = data.toObject();
    } else if (json.contains(QLatin1String("code")) && json.value(QLatin1String("code")).toInt(0) != 1
               && !json.contains(QLatin1String("latest_version"))) {
        return refuse(json, error);
    }

    UpgradeInfo info;
    info.softwareId = firstString(o, {"software_id"});
    info.version = firstString(o, {"latest_version", "version", "latest"});
    // Drops one prefix only: "V1.2" becomes "1.2", while "vv1.2" becomes "v1.2" and fails the
    // version check below.
    if (info.version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        info.version.remove(0, 1);
    info.changelog = firstString(o, {"changelog", "notes", "content"});
    info.downloadUrl = firstString(o, {"download_url", "url", "package_url"});
    info.title = firstString(o, {"title"});
    info.publishedAt = firstString(o, {"published_at", "updated_at"});
    info.updatedAt = firstString(o, {"updated_at"});
    info.enabled = readEnabled(o.value(QLatin1String("enabled")));
    info.force = readForce(o.value(QLatin1String("force")));
    info.sha256 = firstString(o, {"sha256", "package_sha256"}).toLower();

    const QString expected = serviceSoftwareId();
    // An announcement without an id is accepted; only a different one is refused, ignoring case.
    if (!info.softwareId.isEmpty() && info.softwareId.compare(expected, Qt::CaseInsensitive) != 0) {
        setErrorText(error, QStringLiteral("升级推送 software_id 不匹配（期望 %1，实际 %2）").arg(expected, info.softwareId));
        return false;
    }
    // An empty version passes here, as do an empty address and checksum below: the reply is then
    // valid but offers nothing to install.
    if (!info.version.isEmpty() && !isPlainVersion(info.version)) {
        setErrorText(error, QStringLiteral("升级信息版本号无效"));
        return false;
    }
    if (!info.downloadUrl.isEmpty() && !isTlsOrLoopbackUrl(info.downloadUrl)) {
        setErrorText(error, QStringLiteral("升级包下载地址无效（仅支持 https）"));
        return false;
    }
    // Lower case suffices because the value was lowered when read.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (!info.sha256.isEmpty() && !hex64.match(info.sha256).hasMatch()) {
        setErrorText(error, QStringLiteral("升级包校验值无效"));
        return false;
    }
    // Written only after all checks, so a refused reply leaves the caller's object untouched.
    if (out)
        *out = info;
    return true;
}

UpgradeInfo queryUpgradeInfo(QString* error, int timeoutMs)
{
    if (serviceBaseUrl().isEmpty()) {
        setErrorText(error, serviceUrlMissingText());
        return {};
    }
    QList<UpgradeInfo> answers;
    QStringList failures;
    // The requests run in turn and each gets the full timeoutMs, so the call can block for about
    // the sum of them.
    for (const QString& url : upgradeEndpoints()) {
        QString fetchError;
        const QJsonObject json = fetchJsonObject(url, timeoutMs, &fetchError);
        // Also catches a reply that is a valid but empty object, where fetchError stays empty.
        if (json.isEmpty()) {
            failures << QStringLiteral("%1: %2").arg(url, fetchError);
            continue;
        }
        UpgradeInfo info;
        QString parseError;
        if (parseUpgradeInfo(json, &info, &parseError))
            answers << info;
        else
            failures << QStringLiteral("%1: %2").arg(url, parseError);
    }
    if (answers.isEmpty()) {
        setErrorText(error, failures.isEmpty() ? QStringLiteral("无法获取升级信息") : failures.join(QStringLiteral("；")));
        return {};
    }
    const UpgradeInfo& first = answers.first();
    // Comparing with the first answer is enough, since equal to the first means equal to each
    // other. A single answer skips the loop. On a conflict none is chosen, so two endpoints naming
    // 1.2 and 1.3 give an error and no update.
    for (qsizetype i = 1; i < answers.size(); ++i) {
        if (!sameAnnouncement(first, answers.at(i))) {
            setErrorText(error, QStringLiteral("升级接口内容不一致：latest=%1/%2 url 不同或 force/enabled 冲突。请检查服务端推送。")
                                .arg(first.version, answers.at(i).version));
            return {};
        }
    }
    return first;
}

} // namespace tavrin
